/*
 * Builds small TIFF files byte by byte, writes them to temporary paths and checks what
 * qvxTiffReader makes of their headers, directories and tag values. Damaged cases start from a
 * valid ClassicTiffBytes result and change one field or cut the tail, so that a single fault
 * explains the error. A reader is constructed on the file, ReadNextIFD loads a directory, and tags
 * are then asked for by number. Failures are told apart by exception code and, where two share a
 * code, by the text that names the value being read. The last test lays out a file beyond 4 GiB by
 * hand and follows it through to decoded pixels.
 */
#include "formats/tiff/tiff_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "formats/tiff/tiff_bytes.h"
#include "foundation/io/local_file.h"
#include "image/image.h"
#include "image/image_exception.h"
#include "image/raw_buffer_image.h"
#include "support/tiff_fixture.h"

namespace {

// A temporary file that lives as long as the object. The order of the members matters: path is
// initialised first because file is built from it, and the bytes are written only afterwards, in
// the constructor's body. Objects alive at the same time need different names, or the later one
// overwrites the earlier one's file.
struct Opened {
  std::string path;
  qvxLocalFile file;
  explicit Opened(const Bytes& bytes, const std::string& name = "reader.tif")
      : path(TemporaryPath(name)), file(path) {
    WriteBytes(path, bytes);
  }
  ~Opened() { std::filesystem::remove(path); }
};

// Gives the code of the qvxException the function throws, or 0 when it returns normally, so a
// missing error shows up as a mismatch with the expected code. Exceptions of other types pass
// through and fail the test.
template <typename Function>
uint32_t CodeOf(Function&& function) {
  try {
    function();
  } catch (const qvxException& e) {
    return e.GetCode();
  }
  return 0;
}

TEST(TiffReader, ReadsSingleValuesFromTheStartOfTheFieldInEitherOrder) {
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    // A short fills just the first two bytes of the four-byte value field. Taken as four bytes,
    // the big-endian 0x0102 would come out as 0x01020000 instead of 258, which is why both orders
    // are run.
    const ClassicTiffBytes b(big);
    Opened opened(b.Build({{b.Short(300, {0x0102}), b.Byte(301, {7}), b.Ascii(302, "abc"),
                            b.Ascii(303, ""), b.Ascii(304, "a longer text"), b.Rational(305, 3, 4),
                            b.Short(306, {5, 6}), b.Short(300, {9}), b.Long(307, {70000})}}));
    qvxTiffReader reader(opened.file);
    EXPECT_EQ(reader.IsLittleEndian(), !big);
    EXPECT_EQ(reader.ReadNextIFD(), true);
    // The offset is that of the directory to be read next, so 0 after the first one marks the end
    // of the chain, and the ReadNextIFD at the end of the loop returns false.
    EXPECT_EQ(reader.GetIFDOffset(), 0u) << "one directory";
    EXPECT_EQ(reader.GetTagValue(300).ToInt64(), 258) << "first of duplicate tags wins";
    EXPECT_EQ(reader.GetTagValue(301).ToInt64(), 7);
    EXPECT_EQ(reader.GetTagValue(302).ToString(), "abc");
    EXPECT_EQ(reader.GetTagValue(303).GetType(), qvxVariantType::kText);
    EXPECT_EQ(reader.GetTagValue(303).ToString(), "");
    EXPECT_EQ(reader.GetTagValue(304).ToString(), "a longer text");
    EXPECT_DOUBLE_EQ(reader.GetTagValue(305).ToDouble(), 0.75);
    EXPECT_EQ(reader.GetTagValue(307).ToInt64(), 70000);
    EXPECT_TRUE(reader.GetTagValue(999).IsEmpty());
    EXPECT_EQ(reader.ReadTagArray(306, true, 2), (std::vector<uint64_t>{5, 6}));
    // Tag 306 holds two values: asking for it as a single value is an error, not a silent pick of
    // the first, and so is an array read that expects three. A tag that is absent altogether has
    // its own code.
    EXPECT_EQ(CodeOf([&] { reader.GetTagValue(306); }), qvxImageErrorCode::kTiff);
    EXPECT_EQ(CodeOf([&] { reader.ReadTagArray(306, true, 3); }), qvxImageErrorCode::kTiff);
    EXPECT_EQ(CodeOf([&] { reader.ReadTagArray(999, true, 0); }),
              qvxImageErrorCode::kMissingTiffTag);
    EXPECT_FALSE(reader.ReadNextIFD());
  }
}

TEST(TiffReader, WidensShortArraysStoredAfterTheDirectory) {
  const ClassicTiffBytes b(true);
  // Three shorts take 6 bytes and the five bytes take 5, so neither fits the four-byte field and
  // the entry holds an offset instead. 65535 shows that shorts are widened without a sign. An
  // expected count of 0 accepts whatever count the entry has.
  Opened opened(b.Build({{b.Short(273, {1, 2, 65535}), b.Byte(274, {1, 2, 3, 4, 5})}}));
  qvxTiffReader reader(opened.file);
  reader.ReadNextIFD();
  EXPECT_EQ(reader.ReadTagArray(273, true, 3), (std::vector<uint64_t>{1, 2, 65535}));
  EXPECT_EQ(reader.ReadTagArray(274, true, 0), (std::vector<uint64_t>{1, 2, 3, 4, 5}));
}

TEST(TiffReader, ValuesBeyondTheFileReadAsZero) {
  const ClassicTiffBytes b;
  Bytes bytes = b.Build({{b.Rational(282, 1, 2)}});
  // The header takes 8 bytes, the entry count 2, and the entry's tag, type and value count another
  // 8, which puts index 18 on the first byte of the value field.
  bytes[8 + 2 + 8] = 0xF0;  // the rational's offset, far beyond the end
  Opened opened(bytes);
  qvxTiffReader reader(opened.file);
  reader.ReadNextIFD();
  const qvxVariant value = reader.GetTagValue(282);
  // The unreachable rational comes back as an integer zero rather than as a rational or an empty
  // variant, so callers can't tell it from a stored 0 by its value.
  EXPECT_EQ(value.GetType(), qvxVariantType::kInteger);
  EXPECT_EQ(value.ToInt64(), 0);
}

// Here the offset is good and the numerator is present, so the read starts and then runs out.
// Unlike an offset beyond the end, that is an error. Tag 282 is 0x11a in the message.
TEST(TiffReader, ValuesCutShortByTheEndOfTheFileFailNamingTheTag) {
  const ClassicTiffBytes b;
  Bytes bytes = b.Build({{b.Rational(282, 1, 2)}});
  bytes.resize(bytes.size() - 4);  // the denominator is gone
  Opened opened(bytes);
  qvxTiffReader reader(opened.file);
  reader.ReadNextIFD();
  try {
    reader.GetTagValue(282);
    ADD_FAILURE() << "a rational without its denominator was read";
  } catch (const qvxException& e) {
    EXPECT_EQ(e.GetCode(), 4u);
    EXPECT_NE(std::string(e.what()).find("Rational Tag:0x11a"), std::string::npos) << e.what();
  }
}

TEST(TiffReader, ABigTiffNextOffsetCutShortNamesTheHalfThatIsMissing) {
  // Header, an empty directory at 16, and `kept` bytes of its 8-byte next offset.
  const struct {
    size_t kept;
    const char* context;
  } cases[] = {{2, "#IFD Offset"}, {4, "#Tag Block High"}};
  // The next offset is read as two 32-bit halves. With 2 bytes kept the low half is already short;
  // with 4 the low half is complete and the high half fails, under a different context text.
  for (const auto& c : cases) {
    Bytes bytes{'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
    bytes.resize(16 + 8 + c.kept, 0);
    Opened opened(bytes, "big.tif");
    qvxTiffReader reader(opened.file);
    ASSERT_TRUE(reader.IsBigTiff());
    try {
      reader.ReadNextIFD();
      ADD_FAILURE() << "a directory without its next offset was read";
    } catch (const qvxException& e) {
      EXPECT_EQ(e.GetCode(), 4u);
      EXPECT_NE(std::string(e.what()).find(c.context), std::string::npos) << e.what();
    }
  }
}

TEST(TiffReader, RefusesBadHeadersAndLoopingChains) {
  const ClassicTiffBytes b;
  Bytes bad_version = b.Build({{b.Short(256, {1})}});
  // Version 42 marks a classic file and 43 a BigTIFF; 41 is neither, so the constructor itself
  // throws, with the path as the error's info.
  bad_version[2] = 41;
  Opened version(bad_version, "version.tif");
  try {
    qvxTiffReader reader(version.file);
    FAIL() << "version 41 opened";
  } catch (const qvxException& e) {
    EXPECT_EQ(e.GetCode(), qvxErrorCode::kFile);
    EXPECT_EQ(e.GetInfo(), version.path);
  }

  for (const int loop_to : {0, 1}) {
    Opened looping(b.Build({{b.Short(256, {1})}, {b.Short(256, {2})}}, loop_to), "loop.tif");
    qvxTiffReader reader(looping.file);
    const uint32_t code = CodeOf([&] {
      // Ten steps are more than the two directories need. The bound ends the test with code 0 if a
      // loop goes unnoticed, where an open loop would hang.
      for (int i = 0; i < 10 && reader.ReadNextIFD(); ++i) {
      }
    });
    EXPECT_EQ(code, qvxImageErrorCode::kInvalidFile) << "loop to directory " << loop_to;
  }

  Bytes truncated = b.Build({{b.Short(256, {1}), b.Short(257, {1})}});
  // Sixteen bytes leave the header, an entry count of 2 and the first 6 bytes of the first 12-byte
  // entry. The header is whole, so the reader still constructs and the failure comes from
  // ReadNextIFD.
  truncated.resize(16);
  Opened cut(truncated, "cut.tif");
  qvxTiffReader reader(cut.file);
  EXPECT_EQ(CodeOf([&] { reader.ReadNextIFD(); }), qvxErrorCode::kFileRead);
}

}  // namespace

namespace {

// A classic file of 4 GiB and more carries the high words after each directory; a sparse file
// keeps the test cheap. The directory and the strip both lie beyond 4 GiB.
TEST(TiffReader, ReadsTheFarEndOfAClassicFileAbove4GiB) {
  constexpr uint64_t kFar = 0x100000000ull + 0x1000;
  const ClassicTiffBytes b;
  // The usual 8-byte header is kept and extended by 4 bytes for the high word of the first
  // directory's offset: 0x1000 goes at byte 4 and 1 at byte 8.
  Bytes header = b.Build({{}});
  header.resize(12);
  const Bytes low = b.Word(kFar & 0xFFFFFFFF, 4), high = b.Word(kFar >> 32, 4);
  std::copy(low.begin(), low.end(), header.begin() + 4);
  std::copy(high.begin(), high.end(), header.begin() + 8);

  // The directory takes 2 + 8 * 12 + 8 + 8 * 4 = 138 bytes, so it ends before the strip that
  // starts 0x100 further on.
  const uint64_t strip = kFar + 0x100;
  // An uncompressed grey image of 3 x 2 pixels in one strip of 6 bytes. The strip's entry can hold
  // only the low word of its offset, 0x1100.
  const std::vector<TagBytes> tags{b.Long(256, {3}),  b.Long(257, {2}),
                                   b.Short(258, {8}), b.Short(259, {1}),
                                   b.Short(262, {1}), b.Long(273, {0x100 + 0x1000}),
                                   b.Long(278, {2}),  b.Long(279, {6})};
  Bytes directory = b.Word(tags.size(), 2);
  for (const auto& t : tags) {
    for (const Bytes& part : {b.Word(t.tag, 2), b.Word(t.type, 2), b.Word(t.count, 4)}) {
      directory.insert(directory.end(), part.begin(), part.end());
    }
    Bytes field = t.values;
    field.resize(4, 0);
    directory.insert(directory.end(), field.begin(), field.end());
  }
  directory.resize(directory.size() + 8, 0);  // next directory, low and high words
  // One high word per entry, in the order of the entries. The 1 for tag 273 turns 0x1100 into
  // 0x100001100.
  for (const auto& t : tags) {
    const Bytes word = b.Word(t.tag == 273 ? 1 : 0, 4);  // only the strip offset is high
    directory.insert(directory.end(), word.begin(), word.end());
  }

  const std::string path = TemporaryPath("large.tif");
  {
    // The stream has a scope of its own so that it is flushed and closed before the reader opens
    // the file. Seeking past the end before writing leaves the gap unwritten.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), 12);
    out.seekp(static_cast<std::streamoff>(kFar));
    out.write(reinterpret_cast<const char*>(directory.data()),
              static_cast<std::streamsize>(directory.size()));
    out.seekp(static_cast<std::streamoff>(strip));
    out.write("abcdef", 6);
    ASSERT_TRUE(out.good()) << "no room for a sparse file";
  }
  {
    // The file and its reader go out of scope before the path is removed.
    qvxLocalFile file(path);
    qvxTiffReader reader(file);
    EXPECT_TRUE(reader.IsLargeClassic());
    EXPECT_EQ(reader.GetIFDOffset(), kFar);
    reader.ReadNextIFD();
    EXPECT_EQ(reader.GetTagValue(273).ToInt64(), static_cast<int64_t>(strip));
    std::unique_ptr<qvxImage> image = reader.CreateImage(true);
    qvxRawBufferImage out({3, 2}, {8, 1, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kGrey});
    image->ScaleFromROIToROI(out, image->GetBounds(), out.GetBounds(), qvxEmptyOptions());
    // Reading 6 bytes from the first pixel covers both rows, as the 3-byte rows of the buffer
    // follow each other without padding.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.GetPixelAddress({0, 0})), 6), "abcdef");
  }
  std::filesystem::remove(path);
}

}  // namespace
