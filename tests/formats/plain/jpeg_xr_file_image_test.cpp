/*
 * Checks qvxJpegXrFileImage against jxrlib. The fixture builders encode known pixels with
 * EncodeJxr, decode the file again with DecodeJxr and expect the round trip to lose nothing, so
 * that this decode can serve as the reference. Open passes the same bytes from memory through the
 * image factory, and RowsOf turns both results into byte vectors to compare. Other tests place a
 * stream inside a larger file, or damage a good one and look at the error code.
 */
#include "formats/plain/jpeg_xr_file_image.h"

#include <gtest/gtest.h>

#include "formats/plain/jpeg_xr_fixture.h"
#include "formats/plain/jpeg_xr_header.h"
#include "foundation/error_matchers.h"
#include "foundation/io/file_region.h"
#include "image/image_exception.h"
#include "image/image_factory.h"
#include "image/image_fixtures.h"
#include "image/property_keys.h"
#include "image/raw_buffer_image.h"
#include "support/memory_file.h"

namespace {

constexpr qvxPixelFormat kGrey8{8, 1, qvxPacking::kWholeBytes, 4, qvxChannelOrder::kGrey};
constexpr qvxPixelFormat kGrey16{16, 1, qvxPacking::kWholeBytes, 4, qvxChannelOrder::kGrey};
constexpr qvxPixelFormat kRgb8{8, 3, qvxPacking::kWholeBytes, 4, qvxChannelOrder::kRgb};

// Integer division rounds up to a multiple of 4: 45 RGB pixels take 135 bytes, and (135 + 3) / 4 *
// 4 = 136. The result has to equal GetBytesPerLine() of the matching image, because ImageOfRows
// steps through the decoded rows by that value.
size_t Stride(size_t row_bytes) { return (row_bytes + 3) / 4 * 4; }

// A raw buffer of the format holding jxrlib's rows as they are.
qvxRawBufferImage ImageOfRows(qvxSize size, const qvxPixelFormat& format, const Bytes& rows) {
  qvxRawBufferImage image(size, format);
  const size_t stride = static_cast<size_t>(image.GetBytesPerLine());
  for (int y = 0; y < size.height; ++y) {
    // Each target row is looked up by its pixel address, so the order of rows in the image's
    // memory does not matter. Whole strides are copied, padding included, so `rows` must hold
    // height * stride bytes.
    std::copy_n(rows.begin() + static_cast<long>(y * stride), stride,
                image.GetPixelAddress({0, y}));
  }
  return image;
}

// Padding bytes are part of the result, so two images compare equal only if the ends of their rows
// agree too.
Bytes RowsOf(const qvxRawBufferImage& image) {
  Bytes rows;
  for (int y = 0; y < image.GetPixelHeight(); ++y) {
    const uint8_t* p = image.GetPixelAddress({0, y});
    rows.insert(rows.end(), p, p + image.GetBytesPerLine());
  }
  return rows;
}

struct Fixture {
  Bytes file;
  qvxRawBufferImage reference;  // jxrlib's decode
};

Fixture RgbFixture(int width, int height) {
  const Picture source = TissuePicture(width, height);
  const qvxRawBufferImage rows = [&] {
    // The picture's rows are source.Stride() bytes long while the encoder is given padded ones, so
    // the samples go through an image first, row by row.
    qvxRawBufferImage image({width, height}, kRgb8);
    for (int y = 0; y < height; ++y)
      std::copy_n(source.At(0, y), source.Stride(), image.GetPixelAddress({0, y}));
    return image;
  }();
  const size_t stride = Stride(source.Stride());
  Bytes file = EncodeJxr(GUID_PKPixelFormat24bppRGB, width, height, RowsOf(rows), stride, false);
  qvxRawBufferImage reference = ImageOfRows({width, height}, kRgb8, DecodeJxr(file, stride));
  // A mismatch is reported but the fixture is still returned: the fatal ASSERT_ macros do not
  // compile in a function that returns a value.
  EXPECT_EQ(RowsOf(reference), RowsOf(rows));  // lossless
  return {std::move(file), std::move(reference)};
}

Fixture Grey16Fixture(int width, int height) {
  qvxRawBufferImage rows({width, height}, kGrey16);
  for (int y = 0; y < height; ++y) {
    // The samples vary in both bytes, so swapped bytes or a cut to 8 bits would show. Pixel (39,
    // 20) gets 38103 + 123020 = 161123, which the mask wraps to 30051.
    for (int x = 0; x < width; ++x)
      SetPixel(rows, x, y, {static_cast<uint32_t>((x * 977 + y * 6151) & 0xFFFF)});
  }
  const size_t stride = static_cast<size_t>(rows.GetBytesPerLine());
  Bytes file = EncodeJxr(GUID_PKPixelFormat16bppGray, width, height, RowsOf(rows), stride, true);
  qvxRawBufferImage reference = ImageOfRows({width, height}, kGrey16, DecodeJxr(file, stride));
  EXPECT_EQ(RowsOf(reference), RowsOf(rows));
  return {std::move(file), std::move(reference)};
}

std::unique_ptr<qvxImage> Open(const Bytes& file, const std::string& name = "picture.jxr") {
  return CreateImageFromFile(InMemory(name, file), true);
}

TEST(JpegXrFileImageTest, DecodesRgbAndDeepGreyAsJxrlibDoes) {
  for (const Fixture& fixture : {RgbFixture(45, 37), Grey16Fixture(40, 21)}) {
    const qvxPixelFormat format = fixture.reference.GetPixelFormat();
    // The depth, 8 or 16, tells in a failure message which of the two fixtures was being decoded.
    SCOPED_TRACE(format.bits_per_channel);
    auto image = Open(fixture.file);
    EXPECT_EQ(image->GetClassName(), "qvxJpegXrFileImage");
    EXPECT_EQ(image->GetPixelSize(), fixture.reference.GetPixelSize());
    EXPECT_EQ(image->GetPixelFormat(), format);
    EXPECT_EQ(image->GetDataSize(), fixture.file.size());
    EXPECT_EQ(image->GetMetadata(qvxImageKey::kCompressionType, qvxEmptyOptions()).ToString(),
              "JPEG XR");
    // With the destination in the image's own format no conversion is involved, so the bytes must
    // equal jxrlib's exactly.
    qvxRawBufferImage same(image->GetPixelSize(), format);
    image->ConvertTo(same, qvxEmptyOptions());
    EXPECT_EQ(RowsOf(same), RowsOf(fixture.reference));

    // Other destination formats receive converted pixels, as a raw buffer converts them.
    for (const qvxPixelFormat& other : {kDefaultPixelFormat, kGrey8}) {
      qvxRawBufferImage expected(image->GetPixelSize(), other);
      qvxRawBufferImage reference = fixture.reference;
      // The expected pixels come from pasting the reference into a buffer of the other format, so
      // this checks that both paths convert alike and not what the conversion formula is.
      expected.Paste(reference, qvxEmptyOptions());
      qvxRawBufferImage converted(image->GetPixelSize(), other);
      image->ConvertTo(converted, qvxEmptyOptions());
      EXPECT_EQ(RowsOf(converted), RowsOf(expected));
    }

    // A window is decoded alone and matches the same window of the whole.
    qvxRawBufferImage window({12, 9}, format);
    // The rectangle gives left, top, right and bottom: 32 - 20 = 12 by 14 - 5 = 9 pixels, the size
    // of the window, so nothing is scaled. It has to lie inside both fixtures, 45 x 37 and 40 x
    // 21.
    image->ScaleFromROIToROI(window, {20, 5, 32, 14}, window.GetBounds(), qvxEmptyOptions());
    qvxRawBufferImage crop({12, 9}, format);
    qvxRawBufferImage reference = fixture.reference;
    reference.ScaleFromROIToROI(crop, {20, 5, 32, 14}, crop.GetBounds(), qvxEmptyOptions());
    EXPECT_EQ(RowsOf(window), RowsOf(crop));
  }
}

TEST(JpegXrFileImageTest, DropsTheFourthByteOfThirtyTwoBitBgr) {
  const Picture source = TissuePicture(19, 7);
  Bytes rows;
  for (int y = 0; y < source.height; ++y) {
    for (int x = 0; x < source.width; ++x) {
      const uint8_t* p = source.At(x, y);
      // The samples are stored blue first with a zero fourth byte. At 19 * 4 = 76 bytes a row is
      // already a multiple of 4 and needs no padding.
      rows.insert(rows.end(), {p[2], p[1], p[0], 0});
    }
  }
  auto image = Open(EncodeJxr(GUID_PKPixelFormat32bppBGR, 19, 7, rows, 19 * 4, false), "p.wdp");
  EXPECT_EQ(image->GetPixelFormat(), kDefaultPixelFormat);
  qvxRawBufferImage out(image->GetPixelSize(), kRgb24PixelFormat);
  image->ConvertTo(out, qvxEmptyOptions());
  // Reading the pixels back as RGB must undo the swap made above, so wrongly ordered channels
  // would fail here even if the reported format were right.
  EXPECT_EQ(PictureOf(out), source);
}

TEST(JpegXrFileImageTest, ReadsAStreamInsideAnotherFile) {
  const Fixture fixture = RgbFixture(32, 16);
  // The 11 bytes before the stream and the 5 after it are filler, so a decoder that started at
  // offset 0 of the outer file would not find a JPEG XR header.
  Bytes container(11, 0xEE);
  container.insert(container.end(), fixture.file.begin(), fixture.file.end());
  container.resize(container.size() + 5, 0xEE);
  // The region keeps a pointer to this file, so it must be declared before the tile and outlive
  // it.
  MemoryFile outer("slide.tif", container);
  // The tile declares more than the stream holds: that size stands and the rest is black.
  qvxJpegXrFileImage tile(std::make_unique<qvxFileRegion>(&outer, 11, fixture.file.size()),
                          {40, 16});
  EXPECT_EQ(tile.GetPixelSize(), (qvxSize{40, 16}));
  EXPECT_EQ(tile.GetStartOffset(), 11);
  qvxRawBufferImage out({40, 16}, kRgb8);
  // Filling with 0x77 first proves that the black is written by the decoder and not left over from
  // a fresh buffer. The stream is 32 pixels wide, so column 5 has a decoded pixel and column 35
  // lies beyond it.
  out.FillBuffer(0x77);
  tile.ConvertTo(out, qvxEmptyOptions());
  EXPECT_EQ(PixelAt(out, 5, 5), PixelAt(fixture.reference, 5, 5));
  EXPECT_EQ(PixelAt(out, 35, 15), (std::vector<uint32_t>{0, 0, 0}));
}

TEST(JpegXrFileImageTest, RefusesWhatIsCheckedBeforeJxrlibSeesIt) {
  const Bytes good = RgbFixture(24, 24).file;
  const qvxJpegXrHeader header = qvxReadJpegXrHeader(good, "good");
  auto code = [](const Bytes& file) { return Failure([&] { Open(file); }).first; };
  // Six bytes end inside the directory offset, which takes bytes 4 to 7 of the file.
  EXPECT_EQ(code(Bytes(good.begin(), good.begin() + 6)), qvxImageErrorCode::kInvalidFile);
  Bytes magic = good;
  magic[2] = 0xBD;
  EXPECT_EQ(code(magic), qvxImageErrorCode::kInvalidFile);
  // The image data cut short of what the directory says.
  EXPECT_EQ(code(Bytes(good.begin(), good.begin() + static_cast<long>(header.image_offset +
                                                                      header.image_bytes / 2))),
            qvxImageErrorCode::kInvalidFile);
  Bytes signature = good;
  // This is the first byte of the coded image itself; the file header and the directory stay
  // intact, so the check must look past them.
  signature[header.image_offset] = 'X';
  EXPECT_EQ(code(signature), qvxImageErrorCode::kInvalidFile);
  // An alpha format has no raw buffer layout.
  Bytes alpha = good;
  const auto at = std::search(alpha.begin(), alpha.end(), header.pixel_format.begin(),
                              header.pixel_format.end());
  // Guards the write below, which would dereference end() if the format's bytes were not found.
  // The replacement GUID is also 16 bytes long, so no offset in the file moves.
  ASSERT_NE(at, alpha.end());
  std::memcpy(&*at, &GUID_PKPixelFormat32bppBGRA, 16);
  EXPECT_EQ(code(alpha), qvxImageErrorCode::kUnsupportedFile);
}

TEST(JpegXrFileImageTest, NamesTheStepAndTheFileOnJxrlibFailures) {
  EXPECT_QVX_ERROR(
      qvxCheckJxrResult(-106, "ConvertTo(PKFormatConverter::Copy)", "a.jxr"), 1045,
      "qvxJpegXrFileImage::ConvertTo(PKFormatConverter::Copy) generated a 'Unsupported "
      "format' error from file 'a.jxr'");
  // A result without a known name, here 7, still raises error 1045, with a general text in place
  // of the name.
  EXPECT_QVX_ERROR(qvxCheckJxrResult(7, "x", "b"), 1045,
                   "qvxJpegXrFileImage::x generated a 'Unknown error' error from file 'b'");
}

}  // namespace
