#include "formats/plain/png_image.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <stdexcept>

#include "foundation/error_matchers.h"
#include "image/image_exception.h"
#include "image/image_factory.h"
#include "image/image_fixtures.h"
#include "image/raw_buffer_image.h"
#include "support/memory_file.h"

namespace {

struct PngShape {
  const char* name;
  int bit_depth;
  int colour_type;  // PNG_COLOR_TYPE_*
  bool interlaced;
};

void AppendBytes(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// A PNG that libpng writes from the picture: grey and palette pixels take channel 0 (the palette
// maps it to colours), alpha is a pattern, and 16-bit samples get a low byte of their own.
Bytes WritePng(const Picture& rgb, const PngShape& shape) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng write failed");
  }
  png_set_write_fn(png, &out, AppendBytes, nullptr);
  png_set_IHDR(png, info, rgb.width, rgb.height, shape.bit_depth, shape.colour_type,
               shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (shape.colour_type == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
      palette[i] = {static_cast<png_byte>(i), static_cast<png_byte>(255 - i),
                    static_cast<png_byte>(i / 2)};
    }
    png_set_PLTE(png, info, palette, 256);
  }
  png_write_info(png, info);
  if (shape.bit_depth == 16) png_set_swap(png);  // rows below are little-endian words
  const int channels =
      (shape.colour_type & PNG_COLOR_MASK_COLOR) && shape.colour_type != PNG_COLOR_TYPE_PALETTE ? 3
                                                                                                : 1;
  const int alpha = (shape.colour_type & PNG_COLOR_MASK_ALPHA) ? 1 : 0;
  const int bytes = shape.bit_depth / 8;
  std::vector<Bytes> rows(static_cast<size_t>(rgb.height));
  std::vector<png_bytep> pointers;
  for (int y = 0; y < rgb.height; ++y) {
    Bytes& row = rows[static_cast<size_t>(y)];
    for (int x = 0; x < rgb.width; ++x) {
      for (int c = 0; c < channels + alpha; ++c) {
        const int v = c < channels ? rgb.At(x, y)[c] : (x * 7 + y * 3) & 0xFF;
        if (bytes == 2) row.push_back(static_cast<uint8_t>((v * 5 + x) & 0xFF));
        row.push_back(static_cast<uint8_t>(v));
      }
    }
    pointers.push_back(row.data());
  }
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// libpng's own decode of the bytes to packed 8-bit RGB, on black.
Picture DecodeWithLibpng(const Bytes& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    throw std::runtime_error(image.message);
  }
  image.format = PNG_FORMAT_RGB;
  Picture picture(static_cast<int>(image.width), static_cast<int>(image.height), 3);
  if (!png_image_finish_read(&image, nullptr, picture.samples.data(), 0, nullptr)) {
    throw std::runtime_error(image.message);
  }
  return picture;
}

Picture DecodeWithUs(qvxImage& image, qvxPixelFormat format = kRgb24PixelFormat) {
  qvxRawBufferImage out(image.GetPixelSize(), format);
  image.ConvertTo(out, qvxEmptyOptions());
  return PictureOf(out);
}

TEST(PngImageTest, DecodesEveryShapeAsLibpngDoes) {
  const Picture source = TissuePicture(37, 23);
  const PngShape shapes[] = {
      {"rgb8", 8, PNG_COLOR_TYPE_RGB, false},        {"rgb16", 16, PNG_COLOR_TYPE_RGB, false},
      {"grey8", 8, PNG_COLOR_TYPE_GRAY, false},      {"grey16", 16, PNG_COLOR_TYPE_GRAY, true},
      {"palette", 8, PNG_COLOR_TYPE_PALETTE, false}, {"rgb8i", 8, PNG_COLOR_TYPE_RGB, true},
      {"rgba8", 8, PNG_COLOR_TYPE_RGB_ALPHA, true},
  };
  for (const PngShape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const Bytes bytes = WritePng(source, shape);
    qvxPngImage image(InMemory(std::string(shape.name) + ".png", bytes));
    EXPECT_EQ(image.GetPixelSize(), (qvxSize{37, 23}));
    EXPECT_EQ(image.GetNoChannels(), 3);
    EXPECT_EQ(image.GetBitsPerChannel(), 8);
    EXPECT_EQ(image.GetDataSize(), bytes.size());
    const Picture expected = DecodeWithLibpng(bytes);
    EXPECT_EQ(DecodeWithUs(image), expected);
    if (shape.bit_depth == 8 && shape.colour_type == PNG_COLOR_TYPE_RGB) {
      EXPECT_EQ(expected, source);
    }
    if (shape.colour_type == PNG_COLOR_TYPE_GRAY) {
      const uint8_t* p = expected.At(5, 7);
      EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
    }
  }
}

TEST(PngImageTest, WritesBgrAlignedRowsAndRegions) {
  const Picture source = TissuePicture(33, 17);
  const Bytes bytes = WritePng(source, {"rgb8", 8, PNG_COLOR_TYPE_RGB, false});
  qvxPngImage image(InMemory("a.png", bytes));
  EXPECT_EQ(image.GetPixelFormat(), kRgb24PixelFormat);
  // Default destination: BGR, rows aligned to 4 (goes through a copy).
  qvxRawBufferImage bgr(image.GetPixelSize(), kDefaultPixelFormat);
  image.ConvertTo(bgr, qvxEmptyOptions());
  for (int x : {0, 16, 32}) {
    EXPECT_EQ(PixelAt(bgr, x, 16), (std::vector<uint32_t>{source.At(x, 16)[2], source.At(x, 16)[1],
                                                          source.At(x, 16)[0]}));
  }
  qvxRawBufferImage window({10, 5}, kRgb24PixelFormat);
  image.ScaleFromROIToROI(window, {20, 10, 30, 15}, window.GetBounds(), qvxEmptyOptions());
  EXPECT_EQ(PictureOf(window), Crop(source, 20, 10, 10, 5));
}

TEST(PngImageTest, RefusesDamagedFiles) {
  const Bytes good = WritePng(TissuePicture(40, 40), {"rgb8", 8, PNG_COLOR_TYPE_RGB, false});
  Bytes not_png = good;
  not_png[1] = 'X';
  EXPECT_QVX_ERROR(qvxPngImage(InMemory("bad.png", not_png)), qvxErrorCode::kFileOpen);
  EXPECT_QVX_ERROR(qvxPngImage(InMemory("short.png", Bytes(good.begin(), good.begin() + 20))),
                   qvxErrorCode::kFileOpen);

  // Headers intact, pixel data cut or corrupted: an error, not a partial picture.
  Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  qvxPngImage cut(InMemory("cut.png", truncated));
  qvxRawBufferImage out(cut.GetPixelSize(), kRgb24PixelFormat);
  EXPECT_QVX_ERROR(cut.ConvertTo(out, qvxEmptyOptions()), qvxImageErrorCode::kInvalidFile);
  Bytes corrupt = good;
  for (size_t i = good.size() / 2; i < good.size() / 2 + 40; ++i) corrupt[i] ^= 0x5A;
  qvxPngImage damaged(InMemory("corrupt.png", corrupt));
  EXPECT_QVX_ERROR(damaged.ConvertTo(out, qvxEmptyOptions()), qvxImageErrorCode::kInvalidFile);
}

TEST(PngImageTest, OpensThroughTheFactoryWithoutAFileOfThatName) {
  const Picture source = TissuePicture(12, 9);
  auto image = CreateImageFromFile(
      InMemory("picture.PNG", WritePng(source, {"rgb8", 8, PNG_COLOR_TYPE_RGB, false})), true);
  EXPECT_EQ(image->GetClassName(), "qvxPngImage");
  EXPECT_EQ(DecodeWithUs(*image), source);
}

}  // namespace
