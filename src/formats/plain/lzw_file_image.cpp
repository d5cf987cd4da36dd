/*
 * Serves one LZW stream of 8-bit grey or RGB pixels as an image, decoding it from the file for
 * each drawing request. ConvertTo and one-to-one scaling obtain a raw region of the destination,
 * let DecodeInto fill its buffer and then call Finish on it. Other scaling first converts the
 * whole image to a raw buffer and scales that.
 */
#include "formats/plain/lzw_file_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/plain/lzw_decoder.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"

// A channel count other than 1 is taken as 3. The stream is not read here, so damaged data comes
// to light only when something is drawn.
qvxLZWFileImage::qvxLZWFileImage(std::unique_ptr<qvxFile> file, qvxSize size, int32_t channels,
                                 bool predictor)
    : channels_(channels == 1 ? 1 : 3), predictor_(predictor) {
  SetFile(std::move(file));
  SetPixelSize(size);
  SetInitialised();
}

qvxLZWFileImage::~qvxLZWFileImage() { Close(); }

qvxPixelFormat qvxLZWFileImage::GetPixelFormat() const {
  return {8, static_cast<uint32_t>(channels_), qvxPacking::kWholeBytes, 0,
          channels_ == 1 ? qvxChannelOrder::kGrey : qvxChannelOrder::kRgb};
}

qvxPixelFormatRanges qvxLZWFileImage::GetCompatiblePixelFormats() const {
  qvxPixelFormat maximum = GetPixelFormat();
  // Minimum and maximum differ only in row alignment, so destination rows may be padded;
  // DecodeInto copes with the stride that results.
  maximum.row_alignment = kAnyRowAlignment;
  return {{GetPixelFormat(), maximum}};
}

qvxVariant qvxLZWFileImage::GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) {
  if (key == qvxImageKey::kCompressionType) return qvxVariant("LZW");
  return qvxImage::GetMetadata(key, options);
}

void qvxLZWFileImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                        qvxRect destination_rect, const qvxOptions& options) {
  CheckInitialised("ScaleFromROIToROI", destination.IsInitialised());
  const qvxRect bounds = qvxRectOfSize(GetPixelSize());
  const qvxRect target = qvxIntersect(destination_rect, destination.GetBounds());
  // The direct path needs the whole source, an unclipped target and equal sizes. A rectangle that
  // sticks out of the destination makes `target` differ from it and takes the path through a
  // buffer.
  if (source == bounds && target == destination_rect && target.Width() == width_ &&
      target.Height() == height_) {
    // One to one: decoded straight into the destination, without a copy between.
    qvxRawRegion region = destination.GetRawRegion(
        GetCompatiblePixelFormats(), target, colour_manager_, destination.GetPixelSize(), options);
    DecodeInto(region.Buffer(), target.TopLeft());
    region.Finish();
    return;
  }
  ConvertToRawBuffer(options)->ScaleFromROIToROI(destination, source, destination_rect, options);
}

void qvxLZWFileImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("ConvertTo");
  qvxRawRegion region =
      destination.GetRawRegion(GetCompatiblePixelFormats(), qvxRectOfSize(GetPixelSize()),
                               colour_manager_, GetPixelSize(), options);
  DecodeInto(region.Buffer(), {0, 0});
  CheckInitialised("GetPhysicalBounds");
  destination.CopyPhysicalBounds(*this);
  region.Finish();
}

// `at` is where the image's first pixel falls in the buffer, and what reaches past the right or
// bottom edge is cut off. An image 64 high placed at y = 90 in a buffer of 100 rows gets 10 rows.
void qvxLZWFileImage::DecodeInto(qvxRawBufferImage& buffer, qvxPoint at) const {
  const qvxSize size = buffer.GetPixelSize();
  const auto rows = static_cast<size_t>(std::clamp(size.height - at.y, 0, height_));
  const auto row_bytes = static_cast<size_t>(std::clamp(size.width - at.x, 0, width_)) *
                         static_cast<size_t>(channels_);
  if (rows == 0 || row_bytes == 0) return;
  const auto stride = static_cast<size_t>(buffer.GetBytesPerLine());

  qvxFileAccessor accessor = file_->OpenRead();
  const qvxBuffer input = accessor.ReadBuffer("LZW input buffer");
  accessor.Close();

  // The decoder fills one run of bytes, since its strings point back into what it wrote; rows
  // of another stride are decoded aside and copied to their places.
  uint8_t* pixels = buffer.GetPixelAddress(at);
  qvxLzwTable table;
  // Both conditions count: rows without padding, and rows not cut on the right. An RGB image 100
  // wide has rows of 300 bytes, so a stride of 304 is decoded aside. A single row has no
  // successor, so its stride does not matter.
  const bool contiguous =
      stride == row_bytes && static_cast<size_t>(width_) * channels_ == row_bytes;
  if (contiguous || rows == 1) {
    table.Decode(input.Bytes(), {pixels, rows * row_bytes});
  } else {
    const size_t full_row = static_cast<size_t>(width_) * static_cast<size_t>(channels_);
    // Rows are held at full width even when cut, as the stream contains the whole row. Rows below
    // the cut are not decoded, since the decoder stops when its output is full.
    std::vector<uint8_t> packed(rows * full_row);
    const size_t decoded = table.Decode(input.Bytes(), packed);
    // Copies no more than was decoded when the stream ends early: 650 bytes in rows of 300 give
    // copies of 300, 300 and 50 at full width.
    for (size_t y = 0; y * full_row < decoded; ++y) {
      const size_t count = std::min(row_bytes, decoded - y * full_row);
      std::memcpy(pixels + y * stride, packed.data() + y * full_row, count);
    }
  }
  // Must follow the decoding, whose strings are copied from earlier output and need the
  // differences still unsummed. Cut rows come out right because a sample depends only on those to
  // its left: grey 10, 5, 250 becomes 10, 15, 9.
  if (predictor_) {
    qvxUndoHorizontalDifferencing(pixels, rows, row_bytes, stride,
                                  static_cast<uint32_t>(channels_));
  }
}
