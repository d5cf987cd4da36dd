#include "formats/plain/png_image.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "foundation/buffer.h"
#include "foundation/format.h"
#include "image/image_exception.h"
#include "image/raw_buffer_image.h"

namespace {

constexpr qvxPixelFormat kPngRgb{8, 3, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kRgb};
constexpr qvxPixelFormat kPngBgr{8, 3, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kBgr};

// The bytes libpng reads and the message of the error that stopped it.
struct PngSource {
  std::span<const uint8_t> bytes;
  size_t offset = 0;
  std::string message;
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  static_cast<PngSource*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

// A warning leaves the picture readable; only errors stop a decode.
void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

void ReadPngBytes(png_structp png, png_bytep data, size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->bytes.size() - source->offset) png_error(png, "the file ends early");
  std::memcpy(data, source->bytes.data() + source->offset, length);
  source->offset += length;
}

// libpng reports an error by a long jump back to the last setjmp. Each call into it is made
// from one of these functions, whose frames hold nothing that would need destroying.

bool ReadHeader(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  return true;
}

// The file's own samples as 8-bit RGB or BGR, with alpha where the file has it (an alpha channel
// or a transparent colour). No gamma is applied: a gAMA or sRGB chunk changes nothing. Palettes
// and grey are expanded, grey below 8 bits is scaled to the full range, and 16-bit samples are
// scaled to 8 bits with rounding. Interlaced pictures are put together by libpng.
bool SetTransforms(png_structp png, png_infop info, bool bgr) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  if (bgr) png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool ReadRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

// Four-channel rows onto black: each colour sample times its alpha, rounded.
void CompositeOnBlack(const uint8_t* rgba, size_t width, size_t height, uint8_t* out,
                      int64_t stride) {
  for (size_t y = 0; y < height; ++y) {
    uint8_t* row = out + static_cast<int64_t>(y) * stride;
    for (size_t x = 0; x < width; ++x, rgba += 4) {
      const unsigned alpha = rgba[3];
      for (size_t c = 0; c < 3; ++c) {
        row[x * 3 + c] = static_cast<uint8_t>((rgba[c] * alpha + 127) / 255);
      }
    }
  }
}

// libpng's reader over bytes held in memory, with the header read; frees what libpng keeps
// however the read ends.
class PngReader {
 public:
  explicit PngReader(const qvxBuffer& bytes) : source_{bytes.Bytes(), 0, {}} {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source_, OnPngError, OnPngWarning);
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
    if (info_ == nullptr) {
      source_.message = "out of memory";
      return;
    }
    png_set_read_fn(png_, &source_, ReadPngBytes);
    ok_ = ReadHeader(png_, info_);
  }
  ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  bool Ok() const { return ok_; }
  uint32_t Width() const { return png_get_image_width(png_, info_); }
  uint32_t Height() const { return png_get_image_height(png_, info_); }
  const std::string& Message() const { return source_.message; }

  // The whole picture as 8-bit RGB or BGR rows `stride` bytes apart from `pixels`; a picture
  // with alpha is composited onto black. False, with the message, when the file does not decode.
  bool Decode(uint8_t* pixels, int64_t stride, bool bgr) {
    if (!SetTransforms(png_, info_, bgr)) return false;
    const size_t width = Width();
    const size_t height = Height();
    const size_t channels = png_get_channels(png_, info_);
    if ((channels != 3 && channels != 4) || png_get_bit_depth(png_, info_) != 8 ||
        png_get_rowbytes(png_, info_) != width * channels) {
      source_.message = "unexpected row layout";
      return false;
    }
    std::vector<uint8_t> rgba(channels == 4 ? width * height * 4 : 0);
    std::vector<png_bytep> rows(height);
    for (size_t y = 0; y < height; ++y) {
      rows[y] =
          channels == 4 ? rgba.data() + y * width * 4 : pixels + static_cast<int64_t>(y) * stride;
    }
    if (!ReadRows(png_, rows.data())) return false;
    if (channels == 4) CompositeOnBlack(rgba.data(), width, height, pixels, stride);
    return true;
  }

 private:
  PngSource source_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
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
  SetPixelSize({static_cast<int32_t>(reader.Width()), static_cast<int32_t>(reader.Height())});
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
  // The file may have changed under a host's callback since it was opened.
  if (!reader.Ok() || reader.Width() != static_cast<uint32_t>(width_) ||
      reader.Height() != static_cast<uint32_t>(height_)) {
    throw qvxImageException(qvxImageErrorCode::kInvalidFile,
                            Failure(*file_, reader.Ok() ? "size changed" : reader.Message()));
  }

  qvxRawRegion region = destination.GetRawRegion(GetCompatiblePixelFormats(), whole,
                                                 GetColourManager(), GetPixelSize(), options);
  qvxRawBufferImage& out = region.Buffer();
  const qvxPixelFormat format = out.GetPixelFormat();
  // The region is exactly the picture's size in one of the two packed formats.
  out.GetPixelAddress({width_ - 1, height_ - 1});
  const int64_t stride = out.GetBytesPerLine();
  if (format.bits_per_channel != 8 || format.channels != 3 || stride < int64_t{width_} * 3) {
    throw qvxImageException(qvxImageErrorCode::kNotSupported, "qvxPngImage::ConvertTo");
  }
  if (!reader.Decode(out.GetPixelAddress({0, 0}), stride,
                     format.channel_order == qvxChannelOrder::kBgr)) {
    throw qvxImageException(qvxImageErrorCode::kInvalidFile, Failure(*file_, reader.Message()));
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
