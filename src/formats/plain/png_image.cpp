#include "formats/plain/png_image.h"

#include <png.h>

#include <cstring>
#include <string>

#include "foundation/buffer.h"
#include "foundation/format.h"
#include "image/image_exception.h"
#include "image/raw_buffer_image.h"

namespace {

constexpr qvxPixelFormat kPngRgb{8, 3, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kRgb};
constexpr qvxPixelFormat kPngBgr{8, 3, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kBgr};

// libpng's reader over bytes held in memory; frees what libpng keeps however the read ends.
class PngReader {
 public:
  explicit PngReader(const qvxBuffer& bytes) {
    image_.version = PNG_IMAGE_VERSION;
    ok_ =
        png_image_begin_read_from_memory(&image_, bytes.Bytes().data(), bytes.Bytes().size()) != 0;
  }
  ~PngReader() { png_image_free(&image_); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  bool Ok() const { return ok_ && !PNG_IMAGE_FAILED(image_); }
  png_image& Image() { return image_; }
  std::string Message() const { return image_.message; }

 private:
  png_image image_{};
  bool ok_ = false;
};

qvxBuffer ReadWholeFile(qvxFile& file) { return file.OpenRead().ReadBuffer("PNG Data"); }

std::string Failure(const qvxFile& file, const std::string& message) {
  return qvxFormat("'%s': %s", file.GetName().c_str(), message.c_str());
}

}  // namespace

qvxPngImage::qvxPngImage(std::unique_ptr<qvxFile> file) {
  SetFile(std::move(file));
  const qvxBuffer bytes = ReadWholeFile(*file_);
  SetDataSize(bytes.GetSize());
  PngReader reader(bytes);
  if (!reader.Ok())
    throw qvxException(qvxErrorCode::kFileOpen, Failure(*file_, reader.Message()), true);
  SetPixelSize(
      {static_cast<int32_t>(reader.Image().width), static_cast<int32_t>(reader.Image().height)});
  SetInitialised();
}

qvxPixelFormatRanges qvxPngImage::GetCompatiblePixelFormats() const {
  return {{kPngRgb, kPngRgb}, {kPngBgr, kPngBgr}};
}

qvxPixelFormat qvxPngImage::GetPixelFormat() const { return kPngRgb; }

void qvxPngImage::ConvertTo(qvxWritableImage& destination, const qvxOptions& options) {
  CheckInitialised("ConvertTo");
  const qvxRect whole = GetBounds();
  const qvxBuffer bytes = ReadWholeFile(*file_);
  PngReader reader(bytes);
  png_image& png = reader.Image();
  // The file may have changed under a host's callback since it was opened.
  if (!reader.Ok() || png.width != static_cast<uint32_t>(width_) ||
      png.height != static_cast<uint32_t>(height_)) {
    throw qvxImageException(qvxImageErrorCode::kInvalidFile,
                            Failure(*file_, reader.Ok() ? "size changed" : reader.Message()));
  }

  qvxRawRegion region = destination.GetRawRegion(GetCompatiblePixelFormats(), whole,
                                                 GetColourManager(), GetPixelSize(), options);
  qvxRawBufferImage& out = region.Buffer();
  const qvxPixelFormat format = out.GetPixelFormat();
  png.format = format.channel_order == qvxChannelOrder::kBgr ? PNG_FORMAT_BGR : PNG_FORMAT_RGB;
  // The region is exactly the picture's size in one of the two packed formats.
  out.GetPixelAddress({width_ - 1, height_ - 1});
  const int64_t stride = out.GetBytesPerLine();
  if (format.bits_per_channel != 8 || format.channels != 3 || stride < int64_t{width_} * 3 ||
      stride > PNG_UINT_31_MAX) {
    throw qvxImageException(qvxImageErrorCode::kNotSupported, "qvxPngImage::ConvertTo");
  }
  if (!png_image_finish_read(&png, nullptr, out.GetPixelAddress({0, 0}),
                             static_cast<png_int_32>(stride), nullptr) ||
      PNG_IMAGE_FAILED(png)) {
    throw qvxImageException(qvxImageErrorCode::kInvalidFile, Failure(*file_, png.message));
  }
  region.Finish();
}

void qvxPngImage::ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source,
                                    qvxRect destination_rect, const qvxOptions& options) {
  CheckInitialised("ScaleFromROIToROI");
  ConvertToRawBuffer(options)->ScaleFromROIToROI(destination, source, destination_rect, options);
}

std::unique_ptr<qvxImage> qvxOpenPngFile(std::unique_ptr<qvxFile> file) {
  return std::make_unique<qvxPngImage>(std::move(file));
}
