#include "foundation/filename.h"

#include <gtest/gtest.h>

#include "foundation/module_path.h"

namespace {

TEST(FilenameTest, TakesPathsApart) {
  const struct {
    const char* text;
    const char* path;
    const char* directory;
    const char* name;
    const char* title;
    const char* extension;
  } cases[] = {
      {"  C:\\a\\b.qvxi  ", "C:\\a\\b.qvxi", "C:\\a", "b.qvxi", "b", "qvxi"},
      {"C:\\slides/a.b.qvxi", "C:\\slides/a.b.qvxi", "C:\\slides", "a.b.qvxi", "a.b", "qvxi"},
      {"FILE://LOCALHOST/x.jpg", "/x.jpg", "", "x.jpg", "x", "jpg"},
      {"file://localhost/C:/slides/a.qvxi", "/C:/slides/a.qvxi", "/C:/slides", "a.qvxi", "a",
       "qvxi"},
      {"\\\\?\\UNC\\server\\share\\a.qvxi", "\\\\server\\share\\a.qvxi", "\\\\server\\share",
       "a.qvxi", "a", "qvxi"},
      {"\\\\?\\D:\\a.svs", "\\\\?\\D:\\a.svs", "\\\\?\\D:", "a.svs", "a", "svs"},
      {"report", "report", "", "report", "report", ""},
      {".qvxi", ".qvxi", "", ".qvxi", ".qvxi", "qvxi"},
      {"archive.tar.", "archive.tar.", "", "archive.tar.", "archive.tar", ""},
      {"C:\\dir.old\\file", "C:\\dir.old\\file", "C:\\dir.old", "file", "file", ""},
  };
  // The title ends at the last dot of the name, unless that dot is the first character: ".qvxi" is
  // its own title but still has the extension "qvxi". A dot in a folder name, as in
  // "C:\dir.old\file", gives no extension.
  for (const auto& c : cases) {
    const qvxFilename name(c.text);
    EXPECT_EQ(name.GetPath(), c.path) << c.text;
    EXPECT_EQ(name.GetDirectory(), c.directory) << c.text;
    EXPECT_EQ(name.GetName(), c.name) << c.text;
    EXPECT_EQ(name.GetTitle(), c.title) << c.text;
    EXPECT_EQ(name.GetExtension(), c.extension) << c.text;
  }
  // Indexes count from 0, so the backslash in "a/b\c" is at 3 and wins over the slash at 1.
  EXPECT_EQ(qvxFilename("a/b\\c").FindLastSeparator(), 3);
  EXPECT_EQ(qvxFilename("abc").FindLastSeparator(), -1);
}

TEST(FilenameTest, AssignmentKeepsTheTextAsItIs) {
  qvxFilename name;
  name = std::string("  x ");
  EXPECT_EQ(name.GetPath(), "  x ");
}

TEST(ModulePathTest, CombinesFoldersAndNames) {
  // The folder loses trailing blanks and then a single separator before a backslash is added, so
  // of the two slashes in the next case one remains.
  EXPECT_EQ(qvxPathCombine("C:\\data\\ ", "a.log"), "C:\\data\\a.log");
  EXPECT_EQ(qvxPathCombine("C:\\data//", "a.log"), "C:\\data/\\a.log");
  EXPECT_EQ(qvxPathCombine("", "a.log"), "\\a.log");
  EXPECT_FALSE(qvxGetModulePath().GetTitle().empty());
  EXPECT_EQ(qvxGetPathBesideModule("x.icc"), qvxGetModulePath().GetDirectory() + "\\x.icc");
}

}  // namespace
