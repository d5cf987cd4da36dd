/*
 * Draws regions of an uncompressed picture by nearest-neighbour reads from its file, holding one
 * source row in memory at a time. Init fixes the size, pixel format and row order that drawing
 * relies on. ConvertTo and Resize both reduce to ScaleFromROIToROI, which clips the rectangles,
 * gets a raw buffer from the destination and fills it row by row, reordering channels to suit the
 * buffer's format. Close drops the file and the initialised flag, so another Init has to come
 * before the next drawing.
 */
#include "formats/plain/raw_file_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/format.h"
#include "image/image_exception.h"
#include "image/raw_buffer_image.h"

namespace {

// Which channel of a source pixel feeds the first destination channel, and how the source index
// moves per destination channel.
struct ChannelWalk {
  // Both values count channels, not bytes; the drawing loop multiplies them by the bytes per
  // channel, so one walk serves every sample depth.
  int32_t first = 0;
  int32_t step = 1;
};

ChannelWalk ChooseChannelWalk(const qvxPixelFormat& source, const qvxPixelFormat& destination) {
  if (destination.channel_order == source.channel_order || destination.channels == 1) return {};
  // A step of 0 reads the same sample again for each destination channel.
  if (source.channels == 1) return {0, 0};  // grey into every channel
  // Visits source channels 2, 1, 0, which reverses the colour order in either direction.
  return {2, -1};                           // RGB to BGR and back
}

}  // namespace

qvxRawFileImage::qvxRawFileImage(std::unique_ptr<qvxFile> file, qvxSize size,
                                 const qvxPixelFormat& format) {
  Init(std::move(file), size, format);
}

void qvxRawFileImage::Init(std::unique_ptr<qvxFile> file, qvxSize size,
                           const qvxPixelFormat& format) {
  // Closing comes before the checks, so a rejected layout leaves the image uninitialised rather
  // than still tied to its former file.
  Close();
  if (size.width < 1) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter,
                            std::string(GetClassName()) + "::Init");
  }
  SetFile(std::move(file));
  format_ = format;
  // The sign is kept here because the stored height is made positive below: a height of -600
  // becomes 600 rows with the bottom one first.
  bottom_up_ = size.height < 0;
  // The absolute value of the most negative height does not fit.
  if (size.height == INT32_MIN) {
    throw qvxImageException(qvxErrorCode::kInvalidParameter,
                            std::string(GetClassName()) + "::Init");
  }
  SetPixelSize({size.width, bottom_up_ ? -size.height : size.height});
  // Widened to 64 bits before multiplying, so pictures beyond 4 GB keep their true size.
  data_size_ = static_cast<uint64_t>(format_.GetBytesPerLine(width_)) * height_;
  SetInitialised();
}

void qvxRawFileImage::Close() {
  file_.reset();
  data_size_ = 0;
  bottom_up_ = false;
  initialised_ = false;
  wavelength_ = 0;
  colour_manager_ = nullptr;
}

// Offers only the file's own depth and packing, with any row alignment, so that drawing can copy
// samples bytewise without converting them. Grey is offered only for a grey file, because nothing
// here mixes colour down to one channel.
qvxPixelFormatRanges qvxRawFileImage::GetCompatiblePixelFormats() const {
  const uint32_t bits = format_.bits_per_channel;
  const uint32_t packing = format_.packing;
  qvxPixelFormatRanges ranges;
  for (const uint32_t order : {qvxChannelOrder::kBgr, qvxChannelOrder::kRgb}) {
    ranges.push_back({{bits, 3, packing, 0, order}, {bits, 3, packing, kAnyRowAlignment, order}});
  }
  if (format_.channels == 1) {
    ranges.push_back({{bits, 1, packing, 0, qvxChannelOrder::kGrey},
                      {bits, 1, packing, kAnyRowAlignment, qvxChannelOrder::kGrey}});
  }
  return ranges;
}

qvxPixelFormat qvxRawFileImage::GetPixelFormat() const {
  CheckInitialised("GetPixelFormat");
  return format_;
}

int32_t qvxRawFileImage::GetBitsPerChannel() const {
  CheckInitialised("GetBitsPerChannel");
  return static_cast<int32_t>(format_.bits_per_channel);
}

qvxColor qvxRawFileImage::CalculateBackground(const qvxOptions&) { return {}; }

void qvxRawFileImage::Paste(qvxImage&, qvxRect, const qvxOptions&) {}

void qvxRawFileImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("ConvertTo");
  qvxRawRegion region =
      destination.GetRawRegion(GetCompatiblePixelFormats(), qvxRectOfSize(GetPixelSize()),
                               colour_manager_, GetPixelSize(), options);
  qvxRawBufferImage& buffer = region.Buffer();
  // With a buffer of the picture's own size both sampling ratios are 1, and every pixel is copied
  // unscaled.
  ScaleFromROIToROI(buffer, qvxRectOfSize(GetPixelSize()), buffer.GetBounds(), options);
  region.Finish();
}

void qvxRawFileImage::Resize(qvxWritableImage& destination, const qvxOptions& options) {
  ScaleFromROIToROI(destination, qvxRectOfSize(GetPixelSize()), destination.GetBounds(), options);
}

void qvxRawFileImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                        qvxRect destination_rect, const qvxOptions& options) {
  const int32_t bytes_per_channel = format_.GetBytesPerChannel();
  const int32_t bytes_per_pixel = format_.GetBytesPerPixel();
  CheckInitialised("ScaleFromROIToROI", destination.IsInitialised());
  // The row and column arithmetic below relies on both rectangles having been clipped here.
  MapRectToRect(source, qvxRectOfSize(GetPixelSize()), destination_rect, destination.GetBounds());
  // Leaves before the divisions by the destination's width and height, and before the file is
  // opened.
  if (source.IsEmpty() || destination_rect.IsEmpty()) return;
  const auto sw = static_cast<int32_t>(source.Width());
  const auto sh = static_cast<int32_t>(source.Height());
  const auto dw = static_cast<int32_t>(destination_rect.Width());
  const auto dh = static_cast<int32_t>(destination_rect.Height());

  qvxRawRegion region =
      destination.GetRawRegion(GetCompatiblePixelFormats(), destination_rect, colour_manager_,
                               destination.GetPixelSize(), options);
  qvxRawBufferImage& buffer = region.Buffer();
  const qvxPixelFormat out_format = buffer.GetPixelFormat();
  const auto channels = static_cast<int32_t>(out_format.channels);
  const ChannelWalk walk = ChooseChannelWalk(format_, out_format);

  qvxFileAccessor accessor = file_->OpenRead(bottom_up_ ? 0 : qvxFileMode::kRandomAccess);
  // The end of the data is the file's length or the limit set by LimitData, whichever is smaller;
  // both range checks below use it.
  const int64_t file_size = std::min(accessor.GetSize(), data_limit_);
  // The stride spans a full file row, with whatever row alignment the format has, while row_bytes
  // covers only the wanted columns.
  const int64_t stride = format_.GetBytesPerLine(width_);
  const int64_t row_bytes = int64_t{bytes_per_pixel} * sw;
  const auto beyond_end = [&](int64_t source_row) {
    return qvxException(qvxErrorCode::kFileRead,
                        qvxFormat("Reading %s failed: row %lld lies beyond the end of the data",
                                  file_->GetName().c_str(), static_cast<long long>(source_row)));
  };
  // A row longer than the whole file is refused before its buffer is allocated.
  if (row_bytes > file_size) throw beyond_end(source.top);
  std::vector<uint8_t> row(static_cast<size_t>(row_bytes));

  // Source byte of each destination column, sampled as trunc(i * sw / dw) in single precision.
  std::vector<int64_t> columns(static_cast<size_t>(dw));
  // For example, 10 source columns drawn into 4 give a ratio of 2.5 and pick columns 0, 2, 5 and
  // 7.
  const float x_ratio = static_cast<float>(sw) / static_cast<float>(dw);
  for (int32_t i = 0; i < dw; ++i) {
    const auto x = static_cast<int64_t>(static_cast<float>(i) * x_ratio);
    // The clamp keeps a product that rounds up in single precision inside the row. Offsets are
    // relative to the source rectangle's left edge: with 8-bit RGB drawn as BGR, column 2 starts
    // at 2 * 3 + 2 = byte 8, and the walk goes on to 7 and 6.
    columns[static_cast<size_t>(i)] =
        std::min<int64_t>(x, sw - 1) * bytes_per_pixel + int64_t{walk.first} * bytes_per_channel;
  }
  const float y_ratio = static_cast<float>(sh) / static_cast<float>(dh);
  const int64_t channel_step = int64_t{walk.step} * bytes_per_channel;

  for (int32_t j = 0; j < dh; ++j) {
    const int64_t sr =
        std::min<int64_t>(static_cast<int64_t>(static_cast<float>(j) * y_ratio), sh - 1) +
        source.top;
    // Source rows count from the top, so in a bottom-up file of 100 rows, row 0 is file row 99.
    const int64_t file_row = bottom_up_ ? height_ - 1 - sr : sr;
    // The left edge is part of the seek, so the row buffer starts at the rectangle's first column.
    const int64_t position = int64_t{source.left} * bytes_per_pixel + file_row * stride;
    // A row that the file does not hold whole is a failed read, never a row of stale bytes.
    if (position > file_size || row_bytes > file_size - position) throw beyond_end(sr);
    accessor.Seek(position);
    accessor.ReadExact(row);
    // Asked for anew on each row, since the buffer's rows may be padded; within a row the output
    // pointer just runs on.
    uint8_t* out = buffer.GetPixelAddress({destination_rect.left, destination_rect.top + j});
    for (const int64_t column : columns) {
      int64_t index = column;
      for (int32_t c = 0; c < channels; ++c) {
        std::memcpy(out, row.data() + index, static_cast<size_t>(bytes_per_channel));
        out += bytes_per_channel;
        index += channel_step;
      }
    }
  }

  // The caller's option takes precedence over the image's own wavelength. A value of zero leaves
  // the samples as read, and so does a one-channel buffer, which has no room for a colour.
  const qvxVariant wavelength = options.Get("wavelength", qvxVariant(wavelength_));
  if (wavelength.ToBool() && channels == 3) {
    buffer.ColourByWavelength(wavelength.ToFloat(), wavelength_, destination_rect);
  }
  // Reached only when every row has been read; a failed read throws past Finish.
  accessor.Close();
  region.Finish();
}
