#include "formats/plain/lzw_file_image.h"

#include <cstring>
#include <vector>

#include "formats/plain/lzw_decoder.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"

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
  ConvertToRawBuffer(options)->ScaleFromROIToROI(destination, source, destination_rect, options);
}

void qvxLZWFileImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("ConvertTo");
  qvxRawRegion region =
      destination.GetRawRegion(GetCompatiblePixelFormats(), qvxRectOfSize(GetPixelSize()),
                               colour_manager_, GetPixelSize(), options);
  qvxRawBufferImage& buffer = region.Buffer();
  const qvxSize size = buffer.GetPixelSize();
  const auto rows = static_cast<size_t>(std::min(size.height, height_));
  const auto row_bytes = static_cast<size_t>(std::min(size.width, width_)) * channels_;
  const auto stride = static_cast<size_t>(buffer.GetBytesPerLine());

  qvxFileAccessor accessor = file_->OpenRead();
  const qvxBuffer input = accessor.ReadBuffer("LZW input buffer");
  accessor.Close();

  // The decoder fills one run of bytes, since its strings point back into what it wrote; rows
  // of another stride are decoded aside and copied to their places.
  uint8_t* pixels = buffer.GetPixelAddress({0, 0});
  qvxLzwTable table;
  if (stride == row_bytes || rows <= 1) {
    table.Decode(input.Bytes(), {pixels, rows * row_bytes});
  } else {
    std::vector<uint8_t> packed(rows * row_bytes);
    const size_t decoded = table.Decode(input.Bytes(), packed);
    const size_t whole_rows = (decoded + row_bytes - 1) / row_bytes;
    for (size_t y = 0; y < whole_rows; ++y) {
      const size_t count = std::min(row_bytes, decoded - y * row_bytes);
      std::memcpy(pixels + y * stride, packed.data() + y * row_bytes, count);
    }
  }
  if (predictor_) {
    qvxUndoHorizontalDifferencing(pixels, rows, row_bytes, stride,
                                  static_cast<uint32_t>(channels_));
  }
  CheckInitialised("GetPhysicalBounds");
  destination.CopyPhysicalBounds(*this);
  region.Finish();
}
