// The POSIX platform services.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/io/temp_files.h"
#include "platform/ansi_code_page.h"
#include "platform/byte_size_text.h"
#include "platform/clipboard.h"
#include "platform/dynamic_library.h"
#include "platform/file_lock.h"
#include "platform/local_time.h"
#include "platform/module.h"
#include "platform/os_file.h"
#include "platform/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(OsFileTest, ReadsWritesSeeksAndTruncates) {
  TempFolder folder;
  const std::string path = folder.Path("file");
  qvxOsFile file = qvxOsFile::Open(path, {.read = true, .write = true});
  ASSERT_TRUE(file.IsOpen());
  // Each value is its offset plus one, so a byte read back tells where the read began: 2 can only
  // come from offset 1.
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(file.Write(bytes), 5u);
  EXPECT_EQ(file.Size(), 5);
  EXPECT_EQ(file.Seek(1, qvxOsSeekOrigin::kBegin), 1);
  uint8_t back[8] = {};
  // The buffer has room for eight bytes, but only four lie between offset 1 and the end at 5. A
  // short count is how the end of the file shows.
  EXPECT_EQ(file.Read(back), 4u);
  EXPECT_EQ(back[0], 2);
  // From 5, ten back would be -5. A refused seek reports no position and leaves the old one, which
  // the next line checks.
  EXPECT_EQ(file.Seek(-10, qvxOsSeekOrigin::kCurrent), std::nullopt);
  EXPECT_EQ(file.Tell(), 5);
  EXPECT_EQ(file.Seek(-2, qvxOsSeekOrigin::kEnd), 3);
  // Truncate takes no size: it cuts at the current position, so the seek to 5 - 2 = 3 has to come
  // first.
  EXPECT_TRUE(file.Truncate());
  EXPECT_EQ(file.Size(), 3);
  qvxOsFile moved = std::move(file);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  moved.Close();
  EXPECT_TRUE(qvxOsPathExists(path));
  EXPECT_TRUE(qvxOsPathExists(folder.Path("")));
  EXPECT_TRUE(qvxOsDeleteFile(path));
  EXPECT_FALSE(qvxOsPathExists(path));
  EXPECT_FALSE(qvxOsDeleteFile(path));
  EXPECT_FALSE(qvxOsFile::Open(folder.Path("missing"), {.read = true}).IsOpen());
  EXPECT_FALSE(qvxOsFile::Open(folder.Path(""), {.read = true}).IsOpen());  // a folder
}

TEST(OsFileTest, PrivateAppendsFollowNoLinkAndStayPrivate) {
  TempFolder folder;
  const std::string log = folder.Path("a.log");
  // The first call has to create the file, the second to add at its end.
  EXPECT_TRUE(qvxOsAppendToPrivateFile(log, "one\n"));
  EXPECT_TRUE(qvxOsAppendToPrivateFile(log, "two\n"));
  EXPECT_EQ(folder.Read("a.log"), "one\ntwo\n");
  EXPECT_EQ(fs::status(log).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // A link planted where the log goes must not redirect the lines.
  const std::string target = folder.Write("target", "");
  fs::create_symlink(target, folder.Path("link.log"));
  EXPECT_FALSE(qvxOsAppendToPrivateFile(folder.Path("link.log"), "secret\n"));
  EXPECT_EQ(folder.Read("target"), "");

  // An existing file others may read is made private before it is written.
  const std::string open_file = folder.Write("open.log", "");
  // Starts as 0744 and must end as 0600, so the owner's execute bit goes as well as the others'
  // read bits.
  fs::permissions(open_file, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(qvxOsAppendToPrivateFile(open_file, "x"));
  EXPECT_EQ(fs::status(open_file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(OsFileTest, NewFilesAreNewAndHaveExactlyTheBitsAskedFor) {
  TempFolder folder;
  // Under this mask a plain create would turn 0664 into 0600. The mask belongs to the whole
  // process, so it is put back before the ASSERT below, which could leave the test early.
  const mode_t mask = ::umask(077);
  qvxOsFile created = qvxOsFile::CreateNew(folder.Path("new"), 0664);
  ::umask(mask);
  ASSERT_TRUE(created.IsOpen());
  EXPECT_TRUE(created.Sync());
  created.Close();
  EXPECT_EQ(qvxOsGetPermissions(folder.Path("new")), 0664u);
  // Whatever has the name, a dangling link included, is never opened.
  const std::string target = folder.Write("target", "kept");
  fs::create_symlink(target, folder.Path("link"));
  fs::create_symlink(folder.Path("nowhere"), folder.Path("dangling"));
  for (const char* name : {"new", "link", "dangling"}) {
    EXPECT_FALSE(qvxOsFile::CreateNew(folder.Path(name)).IsOpen()) << name;
    // Tells of the latest failure, so it is asked straight after the CreateNew it concerns.
    EXPECT_TRUE(qvxOsFile::LastErrorIsExisting()) << name;
  }
  EXPECT_EQ(folder.Read("target"), "kept");
  // Creating through the dangling link would have made this file.
  EXPECT_FALSE(fs::exists(folder.Path("nowhere")));
  // Here the parent folder is absent, a failure that must not pass for a name already taken.
  EXPECT_FALSE(qvxOsFile::CreateNew(folder.Path("missing/new")).IsOpen());
  EXPECT_FALSE(qvxOsFile::LastErrorIsExisting());
  // Only a regular file has bits to pass on; a link's are not its target's.
  EXPECT_EQ(qvxOsGetPermissions(folder.Path("link")), std::nullopt);
  EXPECT_EQ(qvxOsGetPermissions(folder.Path("")), std::nullopt);
}

TEST(FileLockTest, ExcludesOtherDescriptorsUntilReleasedOrTheTimeout) {
  using std::chrono::milliseconds;
  TempFolder folder;
  const std::string path = folder.Path("side.lock");
  // With a zero timeout a free lock is still taken.
  qvxOsFileLock first = qvxOsFileLock::Acquire(path, milliseconds(0));
  ASSERT_TRUE(first.IsHeld());
  const auto start = std::chrono::steady_clock::now();
  // The holder is in this same process, so the lock has to belong to the open descriptor and not
  // to the process.
  EXPECT_FALSE(qvxOsFileLock::Acquire(path, milliseconds(100)).IsHeld());
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(100));
  std::thread release([&] {
    std::this_thread::sleep_for(milliseconds(50));
    // The thread uses the caller's object by reference, so the test leaves it alone until the
    // join.
    first.Release();
  });
  qvxOsFileLock second = qvxOsFileLock::Acquire(path, milliseconds(5000));
  // An ASSERT here could return before the join, and destroying a joinable thread ends the
  // program.
  EXPECT_TRUE(second.IsHeld());
  release.join();
  qvxOsFileLock moved = std::move(second);
  EXPECT_FALSE(second.IsHeld());
  EXPECT_TRUE(moved.IsHeld());
  // Still refused, so the move carried the lock along without letting go of it.
  EXPECT_FALSE(qvxOsFileLock::Acquire(path, milliseconds(0)).IsHeld());
  EXPECT_FALSE(qvxOsFileLock::Acquire(folder.Path(""), milliseconds(0)).IsHeld());  // a folder
}

TEST(AnsiCodePageTest, MapsTheWindows1252Block) {
  EXPECT_EQ(qvxOsAnsiToUtf16("\x80\x8A\x9F\xA0\xFF"), u"\u20AC\u0160\u0178\u00A0\u00FF");
  // Windows-1252 assigns no character to these five bytes; each becomes the control code of the
  // same number.
  EXPECT_EQ(qvxOsAnsiToUtf16("\x81\x8D\x8F\x90\x9D"), u"\u0081\u008D\u008F\u0090\u009D");
  EXPECT_EQ(qvxOsUtf16ToAnsi(u"\u20AC\u2122\u00E9\u0100"), "\x80\x99\xE9?");
  // Two UTF-16 units, a surrogate pair, give one question mark and not two.
  EXPECT_EQ(qvxOsUtf16ToAnsi(u"\U0001F52C"), "?");
  // A lone high surrogate, built from its number because a string literal cannot spell one.
  EXPECT_EQ(qvxOsUtf16ToAnsi(std::u16string(1, char16_t{0xD800})), "?");
}

// Digits are cut off, not rounded: 4294967295 is a hair under 4 GB and gives 3.99, where rounding
// would give 4.00. Below 1024 the count stays whole, and a negative size is scaled by its
// magnitude.
TEST(ByteSizeTextTest, GivesThreeDigitsAndTheUnit) {
  const struct {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},          {532, "532 bytes"},
      {1023, "1023 bytes"},    {1024, "1.00 KB"},
      {1500, "1.46 KB"},       {15000, "14.6 KB"},
      {150000, "146 KB"},      {1048576, "1.00 MB"},
      {4294967295, "3.99 GB"}, {4294967296, "4.00 GB"},
      {-2048, "-2.00 KB"},     {std::numeric_limits<int64_t>::max(), "7.99 EB"},
  };
  for (const auto& c : cases) EXPECT_EQ(qvxOsFormatByteSize(c.bytes), c.text) << c.bytes;
}

TEST(ModuleTest, FindsItsOwnFileAndVersion) {
  const std::string path = qvxOsModulePath();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(qvxOsFileVersionValue(path, "ProductVersion"), "2.0.0.0");
  // An unknown name in a file with version values and a file without them give the same empty
  // result.
  EXPECT_EQ(qvxOsFileVersionValue(path, "Unknown"), std::nullopt);
  EXPECT_EQ(qvxOsFileVersionValue("/bin/sh", "ProductVersion"), std::nullopt);
}

TEST(TempFolderTest, EndsWithASeparator) {
  const std::string folder = qvxOsTempFolder();
  // Must stop the test, since back() on an empty string is undefined.
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
}

TEST(LocalTimeTest, FieldsAreInRange) {
  const qvxOsLocalTime now = qvxOsGetLocalTime();
  EXPECT_GE(now.year, 2024);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_TRUE(now.day >= 1 && now.day <= 31);
  EXPECT_TRUE(now.millisecond >= 0 && now.millisecond < 1000);
}

TEST(DynamicLibraryTest, LoadsFindsAndUnloads) {
  // Needs zlib's shared library on the machine that runs the test.
  qvxOsLibrary library = qvxOsLibrary::Load("libz.so.1");
  ASSERT_TRUE(library.IsLoaded());
  EXPECT_NE(library.Symbol("zlibVersion"), nullptr);
  EXPECT_EQ(library.Symbol("no_such_symbol_here"), nullptr);
  qvxOsLibrary moved = std::move(library);
  EXPECT_FALSE(library.IsLoaded());
  moved.Unload();
  EXPECT_FALSE(moved.IsLoaded());
  EXPECT_FALSE(qvxOsLibrary::Load("libqvx_absent_module.so").IsLoaded());
}

TEST(ClipboardTest, IsUnavailable) {
  const uint8_t header[40] = {};
  // The refusal comes back as a plain false, so callers have to check the result.
  EXPECT_FALSE(qvxOsCopyBitmapToClipboard(header, {}));
}

}  // namespace
