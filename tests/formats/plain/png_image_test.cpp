/*
 * Checks qvxPngImage against pixels computed without any PNG decoder. A PngShape describes a file;
 * WritePng has libpng write it from the values of Sample, and ExpectedPicture works out the 8-bit
 * RGB result from the same values, so the two must agree on Sample, PaletteEntry and PaletteAlpha.
 * DecodeWithUs supplies the decoder's side of the comparison. The remaining tests start from
 * PngFile pictures and cover regions, channel order, damaged files and opening through the
 * factory.
 */
#include "formats/plain/png_image.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/error_matchers.h"
#include "image/image_exception.h"
#include "image/image_factory.h"
#include "image/image_fixtures.h"
#include "image/raw_buffer_image.h"
#include "support/memory_file.h"
#include "support/plain_files.h"

namespace {

struct PngShape {
  const char* name;
  int width;
  int height;
  int bit_depth;
  int colour_type;  // PNG_COLOR_TYPE_*
  bool interlaced;
  int gamma;         // the gAMA chunk's value in units of 1/100000; 0 writes none
  bool transparent;  // a tRNS chunk giving the first palette entries alpha
};

// Counts samples per pixel as stored, not as decoded: a palette pixel is one index.
// ExpectedPicture relies on the even counts, 2 and 4, being the ones with alpha.
int StoredChannels(int colour_type) {
  switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;  // grey, palette
  }
}

// Sample c of pixel (x, y) at the shape's depth, scattered over the whole range so that a pixel
// out of place or a sample rescaled the wrong way shows.
uint32_t Sample(const PngShape& shape, int x, int y, int c) {
  // The value depends on nothing but the arguments, which lets the writer and the expectation
  // compute it separately. The final mask keeps it within the depth: at 4 bits the result is 0 to
  // 15, also a valid index into a 16-entry palette.
  uint32_t h = static_cast<uint32_t>(x) * 73856093U ^ static_cast<uint32_t>(y) * 19349663U ^
               static_cast<uint32_t>(c + 1) * 83492791U;
  h ^= h >> 13;
  h *= 0x5BD1E995U;
  h ^= h >> 15;
  return h & ((1U << shape.bit_depth) - 1);
}

// Red rises as green falls, so swapped channels or a wrong index change the colour: entry 30 is
// (30, 225, 70). Blue wraps in the byte cast for high indices, as 255 * 7 / 3 = 595 becomes 83.
png_color PaletteEntry(uint32_t i) {
  return {static_cast<png_byte>(i), static_cast<png_byte>(255 - i),
          static_cast<png_byte>(i * 7 / 3)};
}
// The last transparent entry, 10, has alpha 230, so the products fit a byte. Being fewer than the
// 16 entries of a 4-bit palette, they leave the later ones opaque.
constexpr int kTransparentEntries = 11;
png_byte PaletteAlpha(uint32_t i) { return static_cast<png_byte>(i * 23); }

// libpng may call this many times for one file, so each call appends. The target is the pointer
// that png_set_write_fn was given.
void AppendBytes(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// A PNG that libpng writes from the shape's samples, packed big-endian as the format stores them.
Bytes WritePng(const PngShape& shape) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, where setjmp then returns nonzero; this has to be
  // set before the calls that may fail.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng write failed");
  }
  png_set_write_fn(png, &out, AppendBytes, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(shape.width),
               static_cast<png_uint_32>(shape.height), shape.bit_depth, shape.colour_type,
               shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (shape.colour_type == PNG_COLOR_TYPE_PALETTE) {
    std::vector<png_color> palette;
    // One entry for every value of the bit depth, so no sample can index past the palette.
    for (uint32_t i = 0; i < (1U << shape.bit_depth); ++i) palette.push_back(PaletteEntry(i));
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (shape.transparent) {
      std::vector<png_byte> alpha;
      for (uint32_t i = 0; i < kTransparentEntries; ++i) alpha.push_back(PaletteAlpha(i));
      // The chunk may be shorter than the palette; entries it does not reach count as opaque.
      png_set_tRNS(png, info, alpha.data(), kTransparentEntries, nullptr);
    }
  }
  if (shape.gamma != 0) png_set_gAMA_fixed(png, info, shape.gamma);
  png_write_info(png, info);
  // Sized in advance so that the row buffers stay in place while `pointers` collects their
  // addresses.
  std::vector<Bytes> rows(static_cast<size_t>(shape.height));
  std::vector<png_bytep> pointers;
  for (int y = 0; y < shape.height; ++y) {
    Bytes& row = rows[static_cast<size_t>(y)];
    uint32_t bits = 0;
    int held = 0;
    for (int x = 0; x < shape.width; ++x) {
      for (int c = 0; c < StoredChannels(shape.colour_type); ++c) {
        bits = bits << shape.bit_depth | Sample(shape, x, y, c);
        // Emits whole bytes, high bits first: a 16-bit sample gives its high byte and then its low
        // one, while samples of 1 to 4 bits gather until 8 are held.
        for (held += shape.bit_depth; held >= 8; held -= 8) {
          row.push_back(static_cast<uint8_t>(bits >> (held - 8)));
        }
      }
    }
    // Every row starts on a byte boundary. For 19 pixels of 1 bit, two bytes are full and the 3
    // bits left are shifted up by 5. The row's address is taken after this, since push_back may
    // move the buffer.
    if (held > 0) row.push_back(static_cast<uint8_t>(bits << (8 - held)));
    pointers.push_back(row.data());
  }
  // Takes complete rows for interlaced files too; libpng makes the passes itself.
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A stored sample at 8 bits: low depths stretched to the full range, 16 bits rounded.
uint8_t EightBits(uint32_t sample, int depth) {
  // Dividing by 257 maps 65535 to 255 and rounds to the nearest value: 1000 gives 4, where keeping
  // just the high byte would give 3.
  if (depth == 16) return static_cast<uint8_t>(std::lround(sample / 257.0));
  // The division leaves no remainder, as 255 is a multiple of 1, 3, 15 and 255: the 4-bit sample 7
  // becomes 119.
  return static_cast<uint8_t>(sample * 255 / ((1U << depth) - 1));
}

// What the file holds, as 8-bit RGB composited onto black, computed from the samples written.
Picture ExpectedPicture(const PngShape& shape) {
  Picture picture(shape.width, shape.height, 3);
  const int stored = StoredChannels(shape.colour_type);
  for (int y = 0; y < shape.height; ++y) {
    for (int x = 0; x < shape.width; ++x) {
      uint32_t rgb[3];
      uint32_t alpha = 255;
      if (shape.colour_type == PNG_COLOR_TYPE_PALETTE) {
        const uint32_t index = Sample(shape, x, y, 0);
        const png_color entry = PaletteEntry(index);
        rgb[0] = entry.red;
        rgb[1] = entry.green;
        rgb[2] = entry.blue;
        // Indices from 11 on have no alpha in the file and keep the 255 set above.
        if (shape.transparent && index < kTransparentEntries) alpha = PaletteAlpha(index);
      } else {
        for (int c = 0; c < 3; ++c) {
          // Grey files have a single colour sample, which is repeated in all three channels.
          rgb[c] = EightBits(Sample(shape, x, y, stored >= 3 ? c : 0), shape.bit_depth);
        }
        if (stored % 2 == 0) alpha = EightBits(Sample(shape, x, y, stored - 1), shape.bit_depth);
      }
      for (int c = 0; c < 3; ++c) {
        // Adding 127 rounds to nearest: 201 at alpha 128 gives (25728 + 127) / 255 = 101, where
        // plain division gives 100. Alpha 255 leaves the sample unchanged.
        picture.At(x, y)[c] = static_cast<uint8_t>((rgb[c] * alpha + 127) / 255);
      }
    }
  }
  return picture;
}

Picture DecodeWithUs(qvxImage& image, qvxPixelFormat format = kRgb24PixelFormat) {
  qvxRawBufferImage out(image.GetPixelSize(), format);
  image.ConvertTo(out, qvxEmptyOptions());
  return PictureOf(out);
}

Picture SwapRedAndBlue(Picture picture) {
  for (size_t i = 0; i + 2 < picture.samples.size(); i += 3) {
    std::swap(picture.samples[i], picture.samples[i + 2]);
  }
  return picture;
}

// The pixels are the file's samples: no gamma from a gAMA chunk, 16-bit samples rounded to
// 8 bits, low depths stretched, palettes and grey expanded, interlaced pictures put together.
TEST(PngImageTest, DecodesTheSamplesOfEveryShape) {
  constexpr int kLinear = 100000;
  constexpr int kSrgbLike = 45455;
  // Most widths are odd, so low depths end their rows inside a byte. The two smallest pictures
  // leave interlace passes without pixels: 1 x 1 fills just the first, and 3 x 2 has nothing in
  // passes 2, 3 and 5.
  const PngShape shapes[] = {
      {"rgb16", 37, 23, 16, PNG_COLOR_TYPE_RGB, false, 0, false},
      {"rgb16 linear", 37, 23, 16, PNG_COLOR_TYPE_RGB, false, kLinear, false},
      {"rgb16 interlaced", 37, 23, 16, PNG_COLOR_TYPE_RGB, true, 0, false},
      {"rgb16 interlaced 0.45", 41, 29, 16, PNG_COLOR_TYPE_RGB, true, kSrgbLike, false},
      {"grey16", 31, 19, 16, PNG_COLOR_TYPE_GRAY, false, kSrgbLike, false},
      {"grey16 interlaced linear", 31, 19, 16, PNG_COLOR_TYPE_GRAY, true, kLinear, false},
      {"rgb8 linear", 29, 13, 8, PNG_COLOR_TYPE_RGB, false, kLinear, false},
      {"rgb8 interlaced 0.45", 29, 13, 8, PNG_COLOR_TYPE_RGB, true, kSrgbLike, false},
      {"grey8 interlaced linear", 17, 11, 8, PNG_COLOR_TYPE_GRAY, true, kLinear, false},
      {"grey1", 19, 5, 1, PNG_COLOR_TYPE_GRAY, false, 0, false},
      {"grey2 interlaced", 13, 9, 2, PNG_COLOR_TYPE_GRAY, true, kLinear, false},
      {"grey4", 21, 7, 4, PNG_COLOR_TYPE_GRAY, false, 0, false},
      {"palette8", 23, 15, 8, PNG_COLOR_TYPE_PALETTE, false, kLinear, false},
      {"palette4 transparent interlaced", 23, 15, 4, PNG_COLOR_TYPE_PALETTE, true, 0, true},
      {"rgba16 interlaced 0.45", 27, 17, 16, PNG_COLOR_TYPE_RGB_ALPHA, true, kSrgbLike, false},
      {"grey-alpha8 linear", 27, 17, 8, PNG_COLOR_TYPE_GRAY_ALPHA, false, kLinear, false},
      {"rgb16 one pixel interlaced", 1, 1, 16, PNG_COLOR_TYPE_RGB, true, kLinear, false},
      {"rgb16 3x2 interlaced", 3, 2, 16, PNG_COLOR_TYPE_RGB, true, 0, false},
  };
  constexpr qvxPixelFormat kBgr24{8, 3, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kBgr};
  for (const PngShape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const Bytes bytes = WritePng(shape);
    qvxPngImage image(InMemory(std::string(shape.name) + ".png", bytes));
    EXPECT_EQ(image.GetPixelSize(), (qvxSize{shape.width, shape.height}));
    // Grey, palette and alpha files also report three 8-bit channels: the format describes the
    // decoded pixels, not the stored ones.
    EXPECT_EQ(image.GetNoChannels(), 3);
    EXPECT_EQ(image.GetBitsPerChannel(), 8);
    EXPECT_EQ(image.GetPixelFormat(), kRgb24PixelFormat);
    EXPECT_EQ(image.GetDataSize(), bytes.size());
    const Picture expected = ExpectedPicture(shape);
    EXPECT_EQ(MaxDifference(DecodeWithUs(image), expected), 0);
    // Decodes the same object a second time, so the first decode must not leave it used up. No
    // tolerance is allowed in either comparison.
    EXPECT_EQ(MaxDifference(DecodeWithUs(image, kBgr24), SwapRedAndBlue(expected)), 0);
  }
}

TEST(PngImageTest, WritesBgrAlignedRowsAndRegions) {
  const Picture source = TissuePicture(33, 17);
  const Bytes bytes = PngFile(source);
  qvxPngImage image(InMemory("a.png", bytes));
  EXPECT_EQ(image.GetPixelFormat(), kRgb24PixelFormat);
  // Default destination: BGR, rows aligned to 4 (goes through a copy).
  qvxRawBufferImage bgr(image.GetPixelSize(), kDefaultPixelFormat);
  image.ConvertTo(bgr, qvxEmptyOptions());
  // First, middle and last pixel of the bottom row. A row holds 33 * 3 = 99 bytes and is padded to
  // 100, so an ignored padding byte would have shifted row 16 by 16 bytes.
  for (int x : {0, 16, 32}) {
    EXPECT_EQ(PixelAt(bgr, x, 16), (std::vector<uint32_t>{source.At(x, 16)[2], source.At(x, 16)[1],
                                                          source.At(x, 16)[0]}));
  }
  qvxRawBufferImage window({10, 5}, kRgb24PixelFormat);
  image.ScaleFromROIToROI(window, {20, 10, 30, 15}, window.GetBounds(), qvxEmptyOptions());
  // The region above is given by its corners, Crop by origin and size: 30 - 20 = 10 and 15 - 10 =
  // 5.
  EXPECT_EQ(PictureOf(window), Crop(source, 20, 10, 10, 5));
}

TEST(PngImageTest, RefusesDamagedFiles) {
  const Bytes good = PngFile(TissuePicture(40, 40));
  Bytes not_png = good;
  not_png[1] = 'X';
  EXPECT_QVX_ERROR(qvxPngImage(InMemory("bad.png", not_png)), qvxErrorCode::kFileOpen);
  // Twenty bytes hold the 8-byte signature, the start of the IHDR chunk and the width, but not the
  // height.
  EXPECT_QVX_ERROR(qvxPngImage(InMemory("short.png", Bytes(good.begin(), good.begin() + 20))),
                   qvxErrorCode::kFileOpen);

  // Headers intact, pixel data cut or corrupted: an error, not a partial picture.
  Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  // Construction must succeed here, since the header is whole; the missing data shows when the
  // pixels are converted.
  qvxPngImage cut(InMemory("cut.png", truncated));
  qvxRawBufferImage out(cut.GetPixelSize(), kRgb24PixelFormat);
  EXPECT_QVX_ERROR(cut.ConvertTo(out, qvxEmptyOptions()), qvxImageErrorCode::kInvalidFile);
  Bytes corrupt = good;
  // XOR with a nonzero value changes each of the 40 bytes, whatever it held.
  for (size_t i = good.size() / 2; i < good.size() / 2 + 40; ++i) corrupt[i] ^= 0x5A;
  qvxPngImage damaged(InMemory("corrupt.png", corrupt));
  EXPECT_QVX_ERROR(damaged.ConvertTo(out, qvxEmptyOptions()), qvxImageErrorCode::kInvalidFile);
}

TEST(PngImageTest, OpensThroughTheFactoryWithoutAFileOfThatName) {
  const Picture source = TissuePicture(12, 9);
  // The upper-case extension must be recognised as well.
  auto image = CreateImageFromFile(InMemory("picture.PNG", PngFile(source)), true);
  EXPECT_EQ(image->GetClassName(), "qvxPngImage");
  EXPECT_EQ(DecodeWithUs(*image), source);
}

}  // namespace
