/*
 * Bitmaps are laid out byte by byte here, written to temporary files and opened through
 * qvxBmpFileImage, so the reader is held to bytes that the library's own writer did not make.
 * Render turns an opened image into a Picture that can be compared with the source samples. A
 * wrong type, a wrong depth or a short header must fail in the constructor, while missing rows
 * must fail only when they are read. Saving is checked the other way round, against the same
 * hand-made layout.
 */
#include "formats/plain/bmp_file_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/io/local_file.h"
#include "image/image_exception.h"
#include "image/image_fixtures.h"
#include "image/raw_buffer_image.h"
#include "support/tiff_fixture.h"

namespace {

// Appends the low `size` bytes, least significant first: 54 in 4 bytes becomes 36 00 00 00 in
// hexadecimal. A size above 4 would shift a 32-bit value too far.
void Put(Bytes& bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A bitmap written by hand: rows of BGR samples padded to 4 bytes, in the order the height's sign
// says.
Bytes HandWrittenBitmap(const Picture& bgr, bool bottom_up, uint16_t bits = 24) {
  // Rounds a row up to a multiple of 4: 9 bytes take 12, 15 take 16 and 12 stay 12.
  const size_t stride = (bgr.Stride() + 3) / 4 * 4;
  Bytes file{'B', 'M'};
  Put(file, static_cast<uint32_t>(54 + stride * bgr.height), 4);
  Put(file, 0, 4);
  Put(file, 54, 4);
  Put(file, 40, 4);
  Put(file, static_cast<uint32_t>(bgr.width), 4);
  // A top-down file stores its height negated, so 4 rows are written as FC FF FF FF.
  Put(file, static_cast<uint32_t>(bottom_up ? bgr.height : -bgr.height), 4);
  Put(file, 1, 2);
  // Only this field follows `bits`; the rows keep 3 bytes per pixel, so depths other than 24 suit
  // only tests that expect a refusal.
  Put(file, bits, 2);
  // 30 bytes are written by now. The 24 zeros complete the headers and leave the compression field
  // at 0, which means plain rows.
  file.resize(54, 0);
  for (int r = 0; r < bgr.height; ++r) {
    // The first row of a bottom-up file is the picture's last: of 4 rows, r = 0 takes y = 3.
    const int y = bottom_up ? bgr.height - 1 - r : r;
    file.insert(file.end(), bgr.At(0, y), bgr.At(0, y) + bgr.Stride());
    file.resize(file.size() + stride - bgr.Stride(), 0);
  }
  return file;
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before a reader opens it.
void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The destination has the image's own size, so nothing is resampled. Rows are read during
// ConvertTo, so a read error is thrown from here.
Picture Render(qvxImage& image, const qvxPixelFormat& format = kDefaultPixelFormat) {
  qvxRawBufferImage out(image.GetPixelSize(), format);
  image.ConvertTo(out, qvxEmptyOptions());
  return PictureOf(out);
}

TEST(BmpFileImage, ReadsHandWrittenBitmapsInEitherRowOrder) {
  const Picture bgr = TissuePicture(3, 4, 3, 5);  // rows of 9 bytes and 3 of padding
  for (const bool bottom_up : {true, false}) {
    SCOPED_TRACE(bottom_up ? "bottom-up" : "top-down");
    TemporaryFile file("hand.bmp");
    WriteFile(file.path, HandWrittenBitmap(bgr, bottom_up));
    qvxBmpFileImage image(std::make_unique<qvxLocalFile>(file.path), true, {});
    // The height comes out positive for the top-down file too, though its header holds -4.
    EXPECT_EQ(image.GetPixelSize(), (qvxSize{3, 4}));
    EXPECT_EQ(image.IsBottomUp(), bottom_up);
    EXPECT_EQ(Render(image), bgr);
  }
}

TEST(BmpFileImage, RefusesOtherKindsOfBitmap) {
  const Picture bgr = TissuePicture(4, 2, 3, 5);
  for (const uint16_t bits : {8, 32}) {
    TemporaryFile file("other.bmp");
    WriteFile(file.path, HandWrittenBitmap(bgr, true, bits));
    try {
      // The depth must be refused by the constructor, before a row is asked for.
      qvxBmpFileImage image(std::make_unique<qvxLocalFile>(file.path), true, {});
      FAIL() << bits << " bits opened";
    } catch (const qvxException& e) {
      EXPECT_EQ(e.GetCode(), qvxImageErrorCode::kInvalidFile);
      EXPECT_EQ(e.GetInfo(), file.path);
    }
  }
}

TEST(BmpFileImage, TestsTheTypeBeforeReadingTheInformationHeader) {
  // 20 bytes: the file header is whole, the information header is not.
  const struct {
    const char* name;
    Bytes bytes;
    uint32_t code;
  } cases[] = {
      {"not a bitmap", Bytes(20, 'x'), qvxImageErrorCode::kInvalidFile},
      {"a bitmap cut short", HandWrittenBitmap(TissuePicture(2, 2, 3, 5), true),
       qvxErrorCode::kFileRead},
      {"shorter than the file header", Bytes{'B', 'M', 0}, qvxErrorCode::kFileRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFile file("cut.bmp");
    Bytes bytes = c.bytes;
    // The 2 by 2 bitmap has 54 + 2 * 8 = 70 bytes. Cut to 20, it keeps the 14-byte file header and
    // 6 bytes of the next one. The first case has the same length, so its different code shows
    // that the type is tested first.
    if (bytes.size() > 20) bytes.resize(20);
    WriteFile(file.path, bytes);
    try {
      qvxBmpFileImage image(std::make_unique<qvxLocalFile>(file.path), true, {});
      ADD_FAILURE() << "opened";
    } catch (const qvxException& e) {
      EXPECT_EQ(e.GetCode(), c.code) << e.what();
    }
  }
}

TEST(BmpFileImage, SaveBmpWritesATopDownFileCutAtItsEnd) {
  TemporaryFile file("saved.bmp");
  // The file starts out longer than the bitmap, so a save that did not truncate it would leave a
  // tail of old bytes.
  WriteFile(file.path, Bytes(1000, 'x'));
  const Picture bgr = TissuePicture(5, 2, 3, 9);
  qvxRawBufferImage source = ImageOf(bgr);
  source.SaveBmp(file.path, qvxEmptyOptions());
  // 54 bytes of headers and 2 rows of 15 bytes padded to 16.
  EXPECT_EQ(std::filesystem::file_size(file.path), 86u);
  const Bytes expected = HandWrittenBitmap(bgr, false);
  std::ifstream in(file.path, std::ios::binary);
  const Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(std::equal(written.begin() + 26, written.end(), expected.begin() + 26))
      << "headers from the height on, and the rows";

  qvxBmpFileImage image(std::make_unique<qvxLocalFile>(file.path), true, {});
  EXPECT_EQ(Render(image), bgr);
}

TEST(RawFileImage, SamplesRowsAndColumnsFromTheFile) {
  // Noise makes neighbouring columns differ, so a sample taken from the wrong column shows up.
  const Picture bgr = NoisePicture(1000, 3, 3, 4);
  TemporaryFile file("wide.bmp");
  WriteFile(file.path, HandWrittenBitmap(bgr, true));
  qvxBmpFileImage image(std::make_unique<qvxLocalFile>(file.path), true, {});

  qvxRawBufferImage shrunk({300, 3}, kDefaultPixelFormat);
  image.ScaleFromROIToROI(shrunk, image.GetBounds(), shrunk.GetBounds(), qvxEmptyOptions());
  const Picture out = PictureOf(shrunk);
  for (const int i : {0, 1, 2, 3, 299}) {
    // Columns are picked by truncation, without averaging: 2 takes 6 (6.67) and 299 takes 996. The
    // arithmetic must stay in float, where 3 times the ratio rounds to 10 exactly; a slightly
    // smaller product would give 9.
    const int x = static_cast<int>(static_cast<float>(i) * (1000.0f / 300.0f));
    EXPECT_TRUE(std::equal(out.At(i, 1), out.At(i, 1) + 3, bgr.At(x, 1))) << "column " << i;
  }
  // RGB destinations take the samples in their own order.
  const Picture rgb = Render(image, {8, 3, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kRgb});
  EXPECT_EQ(rgb.At(7, 2)[0], bgr.At(7, 2)[2]);
  EXPECT_EQ(rgb.At(7, 2)[2], bgr.At(7, 2)[0]);
}

TEST(RawFileImage, ARowCutShortByTheEndOfTheFileFails) {
  TemporaryFile file("short.bmp");
  Bytes bytes = HandWrittenBitmap(TissuePicture(4, 4, 3, 1), false);
  // The 4 rows take 48 bytes. Without the last 20, 28 remain: rows 0 and 1 whole and 4 bytes of
  // row 2. The file is top-down, so the loss falls on the lower rows.
  bytes.resize(bytes.size() - 20);
  WriteFile(file.path, bytes);
  // Opening succeeds, since the missing row data matters only once it is read.
  qvxBmpFileImage image(std::make_unique<qvxLocalFile>(file.path), true, {});
  qvxRawBufferImage top({4, 2}, kDefaultPixelFormat);
  image.ScaleFromROIToROI(top, {0, 0, 4, 2}, top.GetBounds(), qvxEmptyOptions());  // whole rows
  try {
    Render(image);
    FAIL() << "the cut row was read";
  } catch (const qvxException& e) {
    EXPECT_EQ(e.GetCode(), qvxErrorCode::kFileRead);
  }
}

}  // namespace
