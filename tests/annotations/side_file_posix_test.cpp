// The side file against what only POSIX lets a test arrange: other processes saving at the
// same moment, links planted wherever a save writes, FIFOs, and permission bits.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <tinyxml.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "annotations/side_file_fixture.h"
#include "foundation/exception.h"

namespace fs = std::filesystem;

namespace {

uint32_t CodeOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const qvxException& e) {
    return e.GetCode();
  }
  return 0;
}

fs::perms PermissionsOf(const std::string& path) {
  return fs::symlink_status(path).permissions() & fs::perms::all;
}

TEST_F(SideFile, TwoProcessesSavingAtOnceKeepEveryRecord) {
  constexpr int kProcesses = 2;
  constexpr int kSaves = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A process of its own: its own image, and no test framework past this point.
      int failed = 0;
      {
        SlideStub image(slide_, 20);
        for (int i = 0; i < kSaves; ++i) {
          try {
            image.SaveAnnotation(CircleState("process " + std::to_string(p), float(i)));
          } catch (...) {
            ++failed;
          }
        }
      }
      ::_exit(failed == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const qvxAnnotationList list = Open()->GetAnnotations();
  ASSERT_EQ(list.size(), size_t{kProcesses * kSaves});
  std::set<std::string> ids;
  for (const auto& state : list) ids.insert(state->id);
  EXPECT_EQ(ids.size(), list.size()) << "an id given twice";
  EXPECT_EQ(*ids.begin(), "1");
  ExpectNoStrayFiles();
}

TEST_F(SideFile, PlantedLinksAreNeverWrittenThrough) {
  const std::string victim = (folder_ / "victim").string();
  WriteAll(victim, "precious");
  const std::string nowhere = (folder_ / "nowhere").string();
  auto image = Open();

  // At the temporary's old fixed name, and at the names a save tries first: the save passes by
  // them to a free name.
  fs::create_symlink(victim, side_ + ".tmp");
  const std::vector<std::string> tried = {side_ + ".a.tmp", side_ + ".b.tmp", side_ + ".c.tmp"};
  fs::create_symlink(victim, tried[0]);
  fs::create_symlink(nowhere, tried[1]);
  size_t next = 0;
  const auto names = [&](const std::string&) { return tried[next++]; };
  ASSERT_EQ(image->SaveAnnotation(CircleState("one", 1)), "1");
  qvxWriteAnnotationFile(*qvxLoadAnnotationDocument(side_), side_, names);
  EXPECT_EQ(next, 3u);
  EXPECT_EQ(ReadAll(victim), "precious");
  EXPECT_FALSE(fs::exists(nowhere));
  EXPECT_TRUE(fs::is_symlink(tried[0]) && fs::is_symlink(tried[1]));
  EXPECT_FALSE(fs::exists(tried[2]));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(side_)));

  // At the side file's own name: its records are read, and a plain file takes the link's place.
  const std::string elsewhere = (folder_ / "elsewhere.qvxa").string();
  fs::rename(side_, elsewhere);
  const std::string kept = ReadAll(elsewhere);
  fs::create_symlink(elsewhere, side_);
  EXPECT_EQ(image->SaveAnnotation(CircleState("two", 2)), "2");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(side_)));
  EXPECT_EQ(ReadAll(elsewhere), kept);
  EXPECT_EQ(Open()->GetAnnotations().size(), 2u);
  // Deleting the last records of a linked side file removes the link, not its target.
  fs::remove(side_);
  fs::create_symlink(elsewhere, side_);
  image->DeleteAnnotation(std::string("1"));
  EXPECT_EQ(ReadAll(elsewhere), kept);
  EXPECT_FALSE(fs::exists(fs::symlink_status(side_)));

  // At the lock file's name, a link or a FIFO: the save fails at once, and nothing is written.
  ASSERT_EQ(image->SaveAnnotation(CircleState("three", 3)), "1");
  const std::string before = ReadAll(side_);
  fs::remove(lock_);
  fs::create_symlink(victim, lock_);
  EXPECT_EQ(CodeOf([&] { image->SaveAnnotation(CircleState("four", 4)); }), 5u);
  fs::remove(lock_);
  ASSERT_EQ(::mkfifo(lock_.c_str(), 0600), 0);
  EXPECT_EQ(CodeOf([&] { image->DeleteAnnotation(std::string("1")); }), 5u);
  EXPECT_EQ(ReadAll(side_), before);
  EXPECT_EQ(ReadAll(victim), "precious");
  // Nothing but what the test planted and the side file itself.
  EXPECT_EQ(Names(),
            (std::set<std::string>{"case12.qvxi", "case12.qvxi.qvxa", "case12.qvxi.qvxa.lock",
                                   "case12.qvxi.qvxa.tmp", "case12.qvxi.qvxa.a.tmp",
                                   "case12.qvxi.qvxa.b.tmp", "elsewhere.qvxa", "victim"}));
}

TEST_F(SideFile, ASavedFileKeepsThePermissionBitsItHad) {
  const mode_t mask = ::umask(022);
  auto image = Open();
  ASSERT_EQ(image->SaveAnnotation(CircleState("one", 1)), "1");
  // A new side file has the usual bits under the user's mask.
  EXPECT_EQ(PermissionsOf(side_), fs::perms(0644));
  // Bits that the mask would take are kept too.
  for (const auto bits : {fs::perms(0600), fs::perms(0660), fs::perms(0640), fs::perms(0444)}) {
    fs::permissions(side_, bits);
    ASSERT_NE(image->SaveAnnotation(CircleState("more", 2)), "");
    EXPECT_EQ(PermissionsOf(side_), bits);
  }
  ::umask(mask);
}

}  // namespace
