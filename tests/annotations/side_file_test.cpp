// The side file through a file image over a real file: saving, replacing, listing and deleting
// down to the file's disappearance, and every failure with the old file left whole.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "annotations/annotation_state.h"
#include "annotations/circle_annotation.h"
#include "foundation/exception.h"
#include "foundation/io/local_file.h"
#include "image/file_image.h"
#include "image/property_keys.h"
#include "support/slide_stub.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class SideFile : public testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    folder_ =
        fs::temp_directory_path() /
        ("qvx_annotations_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + std::to_string(counter++) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    slide_ = (folder_ / "case12.qvxi").string();
    WriteAll(slide_, "slide");
    side_ = slide_ + ".qvxa";
  }
  void TearDown() override {
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    if (fs::exists(side_)) fs::permissions(side_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }

  std::unique_ptr<SlideStub> Open(float lens = 20) {
    return std::make_unique<SlideStub>(slide_, lens);
  }

  // The frame that the image's listing uses.
  static qvxAnnotationTransform FrameOf(qvxFileImage& image) {
    const qvxPhysicalInfo info = image.GetPhysicalInfo();
    return {{info.centre_x, info.centre_y, info.nm_per_pixel_x, info.nm_per_pixel_y}, info.lens};
  }

  // Every operation fails and the side file keeps the bytes it had.
  void ExpectRefused(qvxFileImage& image, const std::string& bytes) {
    EXPECT_THROW(image.GetAnnotations(), qvxException);
    EXPECT_THROW(image.SaveAnnotation(CircleState("new", 1)), qvxException);
    EXPECT_THROW(image.DeleteAnnotation(std::string("1")), qvxException);
    EXPECT_EQ(ReadAll(side_), bytes);
  }

  fs::path folder_;
  std::string slide_;
  std::string side_;
};

std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

// Lets a test on a read-only folder or file step aside where permissions do not bind (root).
bool PermissionsBind(const fs::path& folder) {
  const fs::path probe = folder / "probe";
  std::ofstream(probe) << "x";
  const bool written = fs::exists(probe);
  fs::remove(probe);
  return !written;
}

TEST_F(SideFile, SavesReplacesAndDeletesDownToTheFilesDisappearance) {
  for (const float lens : {20.0f, 0.0f}) {
    SCOPED_TRACE(lens);
    auto image = Open(lens);
    EXPECT_TRUE(image->GetAnnotations().empty());
    EXPECT_FALSE(fs::exists(side_));

    const std::string title = "He said \"<b>\" & 'Ünïcødé' — 日本";
    EXPECT_EQ(image->SaveAnnotation(CircleState(title, 10, FrameOf(*image))), "1");
    const std::string first = ReadAll(side_);
    EXPECT_EQ(first.rfind(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>)", 0), 0u)
        << first;
    EXPECT_NE(first.find(R"(<qvxviewstate id="1">)"), std::string::npos);
    EXPECT_NE(first.find(lens == 0 ? ">pixels<" : ">nanometers<"), std::string::npos);
    EXPECT_EQ(image->SaveAnnotation(CircleState("second", 30, FrameOf(*image))), "2");
    EXPECT_FALSE(fs::exists(side_ + ".tmp"));

    // Replacing compares ids as integers and returns the integer's text.
    qvxAnnotationState replacement = CircleState("replaced", 50, FrameOf(*image));
    replacement.id = "02";
    EXPECT_EQ(image->SaveAnnotation(replacement), "2");
    image->DeleteAnnotation(std::string("01"));  // deleting compares texts: nothing goes

    auto reopened = Open(lens);
    const qvxAnnotationList list = reopened->GetAnnotations();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->id, "1");
    EXPECT_EQ(list[0]->title, title);
    EXPECT_EQ(list[1]->id, "02");
    EXPECT_EQ(list[1]->title, "replaced");
    const auto& circle = static_cast<const qvxCircleAnnotation&>(*list[1]->annotation);
    EXPECT_FLOAT_EQ(circle.GetAnchor().x, 50);
    EXPECT_FLOAT_EQ(circle.GetRadius(), 4);
    EXPECT_EQ(circle.GetColour().GetHexText(), "#0080ff");

    reopened->DeleteAnnotation(*list[0]);
    EXPECT_TRUE(fs::exists(side_));
    reopened->DeleteAnnotations(list);  // the first is gone already
    EXPECT_FALSE(fs::exists(side_));
    EXPECT_TRUE(reopened->GetAnnotations().empty());
    // The next save starts a new file.
    EXPECT_EQ(reopened->SaveAnnotation(CircleState("again", 1, FrameOf(*reopened))), "1");
    reopened->DeleteAnnotation(std::string("1"));
    EXPECT_FALSE(fs::exists(side_));
  }
}

TEST_F(SideFile, NewIdsFollowTheLargestIntegerId) {
  const struct {
    const char* records;
    const char* next;
  } cases[] = {
      {"", "1"},
      {R"(<qvxviewstate id="2"/><qvxviewstate id="5"/>)", "6"},
      {R"(<qvxviewstate id="x"/><qvxviewstate id="3"/><qvxviewstate/>)", "4"},
      {R"(<qvxviewstate id="99999999999"/><qvxviewstate id="7"/>)", "8"},
  };
  for (const auto& c : cases) {
    WriteAll(side_, std::string("<annotations>") + c.records + "</annotations>");
    EXPECT_EQ(Open()->SaveAnnotation(CircleState("t", 1)), c.next) << c.records;
  }
}

TEST_F(SideFile, RecordsWithoutAnnotationsStayInTheFileButAreNotListed) {
  WriteAll(side_,
           R"(<annotations><qvxviewstate id="1"><title>bare</title></qvxviewstate>)"
           R"(<qvxviewstate id="2"><annotation type="unknown"/></qvxviewstate>)"
           R"(<qvxviewstate id="3"><annotation type="circle"/></qvxviewstate></annotations>)");
  auto image = Open();
  ASSERT_EQ(image->GetAnnotations().size(), 1u);
  image->DeleteAnnotation(std::string("3"));
  const std::string kept = ReadAll(side_);
  EXPECT_NE(kept.find("bare"), std::string::npos);
  EXPECT_NE(kept.find(R"(type="unknown")"), std::string::npos);
}

TEST_F(SideFile, ClosingForgetsTheDocumentSoTheNextFileIsReadAfresh) {
  auto image = Open();
  ASSERT_EQ(image->SaveAnnotation(CircleState("first", 1)), "1");
  // Another program replaces the side file while the image holds its document.
  WriteAll(side_, R"(<annotations><qvxviewstate id="7"><title>other</title>)"
                  R"(<annotation type="circle"><radius>2</radius></annotation></qvxviewstate>)"
                  R"(</annotations>)");
  image->Close();
  image->SetFile(std::make_unique<qvxLocalFile>(slide_));
  const qvxAnnotationList list = image->GetAnnotations();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->id, "7");
  EXPECT_EQ(list[0]->title, "other");
}

TEST_F(SideFile, ReadsUtf16OfEitherByteOrder) {
  const std::u16string text =
      u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><annotations><qvxviewstate id=\"4\">"
      u"<title>Zoë ✓</title><annotation type=\"circle\"><radius>3</radius></annotation>"
      u"</qvxviewstate></annotations>";
  for (const bool big_endian : {false, true}) {
    std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
      const char high = static_cast<char>(unit >> 8);
      const char low = static_cast<char>(unit & 0xFF);
      bytes += big_endian ? std::string{high, low} : std::string{low, high};
    }
    WriteAll(side_, bytes);
    auto image = Open();
    const qvxAnnotationList list = image->GetAnnotations();
    ASSERT_EQ(list.size(), 1u) << big_endian;
    EXPECT_EQ(list[0]->title, "Zoë ✓");
    // Written back as what it now is: UTF-8.
    EXPECT_EQ(image->SaveAnnotation(CircleState("more", 2)), "5");
    const std::string written = ReadAll(side_);
    EXPECT_NE(written.find(R"(encoding="UTF-8")"), std::string::npos) << written;
    EXPECT_NE(written.find("Zoë ✓"), std::string::npos);
  }
}

TEST_F(SideFile, DamagedFilesAreRefusedAndNeverOverwritten) {
  const std::string kept = R"(<annotations><qvxviewstate id="1"><title>t</title></qvxviewstate>)";
  const std::string no_root = "Invalid annotation XML (no annotations base tag found)";
  const struct {
    const char* name;
    std::string bytes;
    std::string info;  // empty: any info of the form "Invalid annotation XML (...)"
  } cases[] = {
      {"cut short", kept + R"(<qvxviewstate id="2"><title>half)", ""},
      {"no root", R"(<views><qvxviewstate id="1"/></views>)", no_root},
      {"not XML", "annotations, but not XML", no_root},
      {"empty", "", no_root},
      {"two bytes", "<a", no_root},
      {"too deep", "<annotations>" + Nested(300) + "</annotations>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(side_, c.bytes);
    auto image = Open();
    ExpectRefused(*image, c.bytes);
    try {
      image->GetAnnotations();
    } catch (const qvxException& e) {
      EXPECT_EQ(e.GetCode(), 1u);
      if (c.info.empty()) {
        EXPECT_EQ(e.GetInfo().rfind("Invalid annotation XML (", 0), 0u) << e.GetInfo();
      } else {
        EXPECT_EQ(e.GetInfo(), c.info);
      }
    }
  }
}

TEST_F(SideFile, UnreadableFilesAreRefused) {
  // A folder in the side file's place exists but reads as no file, even for the superuser.
  fs::create_directory(side_);
  fs::create_directory(fs::path(side_) / "inside");
  auto image = Open();
  EXPECT_THROW(image->GetAnnotations(), qvxException);
  EXPECT_THROW(image->SaveAnnotation(CircleState("new", 1)), qvxException);
  EXPECT_THROW(image->DeleteAnnotation(std::string("1")), qvxException);
  EXPECT_TRUE(fs::is_directory(fs::path(side_) / "inside"));

  fs::remove_all(side_);
  const std::string bytes = R"(<annotations><qvxviewstate id="1"/></annotations>)";
  WriteAll(side_, bytes);
  fs::permissions(side_, fs::perms::none);
  if (!std::ifstream(side_).is_open()) {  // where permissions bind
    ExpectRefused(*Open(), "");
    fs::permissions(side_, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadAll(side_), bytes);
  }
}

TEST_F(SideFile, WritesThatCannotFinishLeaveFileAndDocumentAsTheyWere) {
  auto image = Open();
  ASSERT_EQ(image->SaveAnnotation(CircleState("one", 1)), "1");
  const std::string before = ReadAll(side_);

  // The temporary cannot be written: a folder holds its name.
  fs::create_directory(side_ + ".tmp");
  EXPECT_THROW(image->SaveAnnotation(CircleState("two", 2)), qvxException);
  EXPECT_EQ(ReadAll(side_), before);
  ASSERT_EQ(image->GetAnnotations().size(), 1u);
  fs::remove(side_ + ".tmp");

  // The side file cannot be deleted with its last record: a folder took its place.
  fs::rename(side_, side_ + ".kept");
  fs::create_directories(fs::path(side_) / "inside");
  EXPECT_THROW(image->DeleteAnnotation(std::string("1")), qvxException);
  ASSERT_EQ(image->GetAnnotations().size(), 1u) << "the document still holds the record";
  fs::remove_all(side_);
  fs::rename(side_ + ".kept", side_);

  EXPECT_EQ(image->SaveAnnotation(CircleState("two", 2)), "2");
  EXPECT_EQ(Open()->GetAnnotations().size(), 2u);
}

TEST_F(SideFile, SavingAnUnknownIdFailsAndChangesNothing) {
  auto image = Open();
  ASSERT_EQ(image->SaveAnnotation(CircleState("one", 1)), "1");
  const std::string before = ReadAll(side_);
  qvxAnnotationState stranger = CircleState("lost?", 2);
  stranger.id = "9";
  try {
    image->SaveAnnotation(stranger);
    ADD_FAILURE() << "saved over no record";
  } catch (const qvxException& e) {
    EXPECT_EQ(e.GetCode(), 1036u);
  }
  EXPECT_EQ(ReadAll(side_), before);
  EXPECT_EQ(image->GetAnnotations().size(), 1u);
}

TEST_F(SideFile, AReadOnlyFolderRefusesWritesAndDeletions) {
  auto image = Open();
  ASSERT_EQ(image->SaveAnnotation(CircleState("one", 1)), "1");
  const std::string before = ReadAll(side_);
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  if (!PermissionsBind(folder_)) GTEST_SKIP() << "permissions do not bind here";

  // The temporary beside the file cannot be made.
  EXPECT_THROW(image->SaveAnnotation(CircleState("two", 2)), qvxException);
  // The last record goes, but the file cannot.
  EXPECT_THROW(image->DeleteAnnotation(std::string("1")), qvxException);
  EXPECT_EQ(ReadAll(side_), before);
  const qvxAnnotationList list = image->GetAnnotations();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->title, "one");

  fs::permissions(folder_, fs::perms::owner_all);
  EXPECT_EQ(image->SaveAnnotation(CircleState("two", 2)), "2");
  EXPECT_EQ(Open()->GetAnnotations().size(), 2u);
}

TEST_F(SideFile, AnImageWithoutAFileKeepsNoAnnotations) {
  auto image = Open();
  image->Close();
  EXPECT_THROW(image->SaveAnnotation(CircleState("x", 1)), qvxException);
  EXPECT_FALSE(fs::exists(fs::path(".qvxa")));
}

}  // namespace
