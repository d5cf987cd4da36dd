// Local files, the accessor handle and text files.

#include "foundation/io/file.h"

#include <gtest/gtest.h>

#include <limits>

#include "foundation/error_matchers.h"
#include "foundation/io/local_file.h"
#include "foundation/io/temp_files.h"

namespace {

// A file of any size without bytes behind it, for the size limits.
class SizedAccessor : public qvxFileAccessorBase {
 public:
  explicit SizedAccessor(int64_t size) : size_(size) {}
  bool IsOpen() const override { return true; }
  uint32_t Read(void*, uint32_t, const std::string&) override { return 0; }
  uint32_t Write(const void*, uint32_t, const std::string&) override { return 0; }
  // Keeps whatever offset it is given and ignores the origin. A seek the tests see refused was
  // therefore refused by qvxFileAccessor before it reached this class.
  void Seek(int64_t offset, int) override { position_ = offset; }
  int64_t Tell() override { return position_; }
  int64_t GetSize() override { return size_; }
  void SetEof() override {}
  void Close() override {}

 private:
  int64_t size_;
  int64_t position_ = 0;
};

// Hands out a new SizedAccessor at position 0 for each open, whatever the mode, so sizes beyond 2
// GiB can be tested without writing such a file.
class SizedFile : public qvxFile {
 public:
  explicit SizedFile(int64_t size) : size_(size) {}
  std::unique_ptr<qvxFileAccessorBase> CreateAccessor(uint32_t) override {
    return std::make_unique<SizedAccessor>(size_);
  }
  std::string GetName() const override { return "sized"; }

 private:
  int64_t size_;
};

TEST(FileAccessorTest, ChecksSeeksAndThirtyTwoBitSizes) {
  // One byte more than the largest signed 32-bit value, 0x7FFFFFFF.
  SizedFile huge(0x80000000LL);
  qvxFileAccessor accessor = huge.OpenRead();
  // 2^63 doesn't fit the signed 64-bit position and is refused. One less is the largest position
  // allowed.
  EXPECT_QVX_ERROR(accessor.Seek(uint64_t{0x8000000000000000}), 6, "Seek operation out of range");
  accessor.Seek(uint64_t{0x7FFFFFFFFFFFFFFF});
  EXPECT_EQ(accessor.Tell(), std::numeric_limits<int64_t>::max());
  EXPECT_QVX_ERROR(accessor.GetSizeInt(), 7, "sized");
  // The temporary file lives to the end of the full expression, and so through the GetSizeInt
  // call.
  EXPECT_EQ(SizedFile(0x7FFFFFFF).OpenRead().GetSizeInt(), 0x7FFFFFFF);
  accessor.Seek(int64_t{0});
  EXPECT_QVX_ERROR(accessor.ReadWideString(5), 7);  // the rest is checked before the limit
}

TEST(FileAccessorTest, ThirtyTwoBitPositionsEndAtTheLargestSignedValue) {
  SizedFile huge(0x100000000LL);
  qvxFileAccessor accessor = huge.OpenRead();
  // Truncation to 32 bits would turn 0x80000000 into a negative position and 0x100000000 into 0,
  // so both must be refused and not converted.
  const struct {
    int64_t position;
    bool fits;
  } cases[] = {{0, true},
               {0x12345678, true},
               {0x7FFFFFFF, true},
               {0x80000000LL, false},
               {0xFFFFFFFFLL, false},
               {0x100000000LL, false}};
  for (const auto& c : cases) {
    accessor.Seek(c.position);
    if (c.fits) {
      EXPECT_EQ(accessor.TellInt(), c.position);
    } else {
      EXPECT_QVX_ERROR(accessor.TellInt(), 7, "sized");
    }
    EXPECT_EQ(accessor.Tell(), c.position);  // a refused tell moves nothing
  }
  // EXPECT_QVX_ERROR compares code and info but not the text, so this one is caught by hand.
  try {
    accessor.TellInt();
    ADD_FAILURE() << "no exception from TellInt";
  } catch (const qvxException& error) {
    EXPECT_EQ(error.GetErrorText(), "File is too large");
  }
}

TEST(LocalFileTest, ReadsWholeRangesAndStopsAtTheEnd) {
  TempFolder folder;
  qvxLocalFile file(folder.Write("data", "0123456789"));
  qvxFileAccessor accessor = file.OpenRead();
  EXPECT_EQ(accessor.GetName(), file.GetName());
  accessor.Seek(int64_t{6});
  // Ten bytes are asked for at position 6 of a ten-byte file. The buffer comes back cut to the
  // four that exist.
  const qvxBuffer rest = accessor.ReadBuffer("rest", 10);
  EXPECT_EQ(rest.GetSize(), 4u);
  accessor.Seek(int64_t{2});
  EXPECT_EQ(accessor.ReadString(3), "234");
  // A length of 0 means the rest of the file. The read before stopped at 5, so this one starts
  // there.
  EXPECT_EQ(accessor.ReadString(0), "56789");
  accessor.Seek(int64_t{20});
  // Position 20 lies past the end, and the rest counts as empty, not as negative.
  EXPECT_EQ(accessor.ReadString(0), "");
  accessor.Seek(int64_t{-5});  // refused by the system: the position stays
  EXPECT_EQ(accessor.Tell(), 20);
}

TEST(LocalFileTest, ShortReadsFailUnlessTolerant) {
  TempFolder folder;
  const std::string path = folder.Write("data", std::string(100, 'x'));
  char bytes[100];
  // The file object is a temporary and gone after this line; the accessor goes on working without
  // it.
  qvxFileAccessor strict = qvxLocalFile(path).OpenRead();
  strict.Seek(int64_t{90});
  try {
    // Only 10 of the 100 bytes are left at position 90. A strict accessor throws instead of
    // returning a short count, and the third argument appears in the info after the '#'.
    strict.Read(bytes, 100, "header");
    FAIL();
  } catch (const qvxException& error) {
    EXPECT_EQ(error.GetCode(), 4u);
    // Tests for a prefix, since the error number that follows is not fixed here.
    EXPECT_EQ(error.GetInfo().rfind("Reading " + path + "#header failed with error ", 0), 0u)
        << error.GetInfo();
  }
  qvxLocalFile file(path);
  qvxFileAccessor tolerant = file.OpenRead(qvxFileMode::kTolerant);
  tolerant.Seek(int64_t{90});
  EXPECT_EQ(tolerant.Read(bytes, 100, ""), 10u);
  tolerant.Seek(int64_t{90});
  // ReadExact throws even on a tolerant accessor: 11 bytes are wanted and 10 remain.
  EXPECT_QVX_ERROR(tolerant.ReadExact({reinterpret_cast<uint8_t*>(bytes), 11}), 4);
  EXPECT_EQ(tolerant.Read(bytes, 0, ""), 0u);
}

TEST(LocalFileTest, OpenModesCreateButNeverEmpty) {
  TempFolder folder;
  const std::string path = folder.Path("new");
  // Opening to read creates nothing, so the file is still missing when OpenWrite creates it below.
  EXPECT_QVX_ERROR(qvxLocalFile(path).OpenRead(), 3, path);
  {
    qvxLocalFile file(path);
    qvxFileAccessor writer = file.OpenWrite();
    EXPECT_EQ(writer.Write(std::string("hello world")), 11u);
  }
  {
    qvxLocalFile file(path);
    // Opening to write keeps the content and starts at 0. "J" makes it "Jello world", and SetEof
    // at position 5 cuts it to "Jello".
    qvxFileAccessor writer = file.OpenWrite();
    writer.Write(std::string("J"));
    writer.Seek(int32_t{5}, 0);
    writer.SetEof();
  }
  EXPECT_EQ(folder.Read("new"), "Jello");
  // With kTolerant a missing file doesn't throw on opening, so callers have to ask IsOpen. The
  // other operations tried on it throw code 6.
  qvxLocalFileAccessor missing(folder.Path("missing"), qvxFileMode::kRead | qvxFileMode::kTolerant);
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.GetName(), "");
  EXPECT_QVX_ERROR(missing.GetSize(), 6, "attempt to access unopened file object");
  char byte;
  EXPECT_QVX_ERROR(missing.Read(&byte, 1, ""), 6, "attempt to access unopened file object");
}

// Each accessor reads and writes at a position of its own, whatever the others of the same file
// do in between; seeks from the current position and from the end count from that position and
// the file's size, and a cut falls at the accessor's position.
TEST(LocalFileTest, AccessorsOfOneFileKeepTheirOwnPositions) {
  TempFolder folder;
  const std::string path = folder.Write("data", "0123456789");
  qvxLocalFile file(path);
  // The readers let a writer in, and the writer lets them go on reading.
  qvxFileAccessor first = file.OpenRead(qvxFileMode::kShareWrite);
  qvxFileAccessor second = file.OpenRead(qvxFileMode::kShareWrite);
  EXPECT_EQ(first.ReadString(3), "012");
  second.Seek(int64_t{7});
  EXPECT_EQ(second.ReadString(2), "78");
  EXPECT_EQ(first.ReadString(3), "345");
  EXPECT_EQ(first.Tell(), 6);
  // From position 6 back by 4 gives 2, so the next read returns "23" and leaves this accessor at
  // 4.
  first.Seek(int32_t{-4}, 1);
  EXPECT_EQ(first.ReadString(2), "23");
  second.Seek(int32_t{-3}, 2);
  EXPECT_EQ(second.Tell(), 7);
  second.Seek(int32_t{-8}, 1);  // before the start: refused, the position stays
  EXPECT_EQ(second.ReadString(0), "789");
  second.Seek(int32_t{2}, 2);  // past the end: allowed, and nothing to read there
  EXPECT_EQ(second.Tell(), 12);
  EXPECT_EQ(second.ReadString(0), "");

  qvxFileAccessor writer =
      file.Open(qvxFileMode::kRead | qvxFileMode::kWrite | qvxFileMode::kShareReadWhileWriting |
                qvxFileMode::kShareWrite);
  EXPECT_EQ(writer.ReadString(4), "0123");
  // The write replaces bytes 4 and 5, which makes the file "0123ab6789".
  EXPECT_EQ(writer.Write(std::string("ab")), 2u);  // where the read stopped
  EXPECT_EQ(writer.Tell(), 6);
  EXPECT_EQ(first.ReadString(3), "ab6");  // the other accessor sees them at its position
  // One back from 6 is 5, and the cut there drops the "b" just written along with the rest.
  writer.Seek(int32_t{-1}, 1);
  writer.SetEof();
  EXPECT_EQ(writer.GetSize(), 5);
  writer.Close();
  first.Close();
  second.Close();
  EXPECT_EQ(folder.Read("data"), "0123a");
}

TEST(LocalFileTest, BackslashesSeparateFolders) {
  TempFolder folder;
  std::filesystem::create_directories(folder.Path("sub"));
  folder.Write("sub/a.txt", "abc");
  // The file was created with a slash; opening it with a backslash must reach the same file on
  // POSIX too.
  std::string path = folder.Path("sub") + "\\a.txt";
  qvxLocalFile file(path);
  EXPECT_EQ(file.OpenRead().ReadString(0), "abc");
}

TEST(LocalFileTest, ClosingClearsTheNameAndStopsOperations) {
  TempFolder folder;
  qvxLocalFileAccessor accessor(folder.Write("data", "abc"), qvxFileMode::kRead);
  EXPECT_FALSE(accessor.GetName().empty());
  // Origins run from 0 to 2, and 3 is rejected by the accessor itself with code 8.
  EXPECT_QVX_ERROR(accessor.Seek(0, 3), 8, "invalid seek type");
  accessor.Close();
  // Closing a second time is allowed and throws nothing.
  accessor.Close();
  EXPECT_EQ(accessor.GetName(), "");
  char byte;
  EXPECT_QVX_ERROR(accessor.Read(&byte, 1, ""), 6);
  // A handle that never had a file behaves like a closed one: not open, and Tell throws code 6.
  qvxFileAccessor empty;
  EXPECT_FALSE(empty.IsOpen());
  EXPECT_QVX_ERROR(empty.Tell(), 6);
}

TEST(SimpleFileTest, IsAFileAndAnOpenHandle) {
  TempFolder folder;
  const std::string path = folder.Write("key", "a=1");
  qvxSimpleFile simple(path, qvxFileMode::kRead);
  EXPECT_EQ(simple.GetName(), path);
  EXPECT_EQ(simple.ReadString(0), "a=1");
  // The constructor opens the file, so a missing one throws right here unless kTolerant is given.
  EXPECT_QVX_ERROR(qvxSimpleFile(folder.Path("none"), qvxFileMode::kRead), 3);
  qvxSimpleFile missing(folder.Path("none"), qvxFileMode::kRead | qvxFileMode::kTolerant);
  EXPECT_FALSE(missing.IsOpen());
}

TEST(FileToStringTest, ReadsByTheByteOrderMark) {
  TempFolder folder;
  const struct {
    // Texts with zero bytes are built with an explicit length, or they would end at the first
    // zero. Literals are split after an escape where A or B follows, because these would be read
    // as further hex digits.
    std::string bytes;
    int32_t limit;
    std::string text;
  } cases[] = {
      {"\xEF\xBB\xBF"
       "AB",
       0, "AB"},
      {std::string("\xFF\xFE"
                   "A\0B\0",
                   6),
       0, "AB"},
      {std::string("\xFE\xFF\0A\0B", 6), 0, "AB"},
      {"ABCD", 0, "ABCD"},
      {"\xEF\xBB\xBF"
       "ABC",
       2, "AB"},
      {std::string("\xFF\xFE"
                   "A\0B\0C\0",
                   8),
       2, "ABC"},
      {std::string("\xFF\xFE\xAC\x20", 4), 0, "\xE2\x82\xAC"},
      {"\xEF\xBBX", 0, "\xEF\xBBX"},
  };
  // The mark selects UTF-8 or either order of UTF-16 and is not part of the text, while an
  // incomplete mark stays in it. The limit of 2 cuts the UTF-8 "ABC" to "AB" but leaves the UTF-16
  // "ABC" whole.
  for (const auto& c : cases) {
    qvxLocalFile file(folder.Write("text", c.bytes));
    qvxFileAccessor accessor = file.OpenRead();
    EXPECT_EQ(qvxFileToString(accessor, c.limit), c.text);
  }
}

TEST(FileToStringTest, ShortFilesFailUnlessTolerant) {
  TempFolder folder;
  qvxLocalFile two(folder.Write("two", "AB"));
  qvxFileAccessor strict = two.OpenRead();
  // Two bytes are fewer than the three of the UTF-8 mark, so a strict accessor reports a short
  // read. The tolerant one takes what is there as text.
  EXPECT_QVX_ERROR(qvxFileToString(strict), 4);
  qvxFileAccessor tolerant = two.OpenRead(qvxFileMode::kTolerant);
  EXPECT_EQ(qvxFileToString(tolerant), "AB");
  qvxLocalFile empty(folder.Write("empty", ""));
  qvxFileAccessor none = empty.OpenRead(qvxFileMode::kTolerant);
  EXPECT_EQ(qvxFileToString(none), "");
}

TEST(WideStringTest, AnOddLastByteIsReadButDropped) {
  TempFolder folder;
  qvxLocalFile file(folder.Write("wide", std::string("A\0B\0C\0D\0E\0", 10)));
  qvxFileAccessor accessor = file.OpenRead();
  // Five bytes hold two whole UTF-16 units and half of a third. The half is dropped, but the
  // position still moves by five.
  EXPECT_EQ(accessor.ReadWideString(5), "AB");
  EXPECT_EQ(accessor.Tell(), 5);
}

}  // namespace
