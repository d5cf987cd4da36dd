// The side file through a file image over a real file: saving, replacing, listing and deleting
// down to the file's disappearance, and every failure with the old file left whole.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "annotations/annotation_state.h"
#include "annotations/circle_annotation.h"
#include "annotations/side_file_fixture.h"
#include "foundation/exception.h"
#include "foundation/io/local_file.h"
#include "image/file_image.h"
#include "image/property_keys.h"
#include "platform/file_lock.h"
#include "support/slide_stub.h"

namespace fs = std::filesystem;

namespace {

// Every operation fails and the side file keeps the bytes it had.
void ExpectRefused(qvxFileImage& image, const std::string& side, const std::string& bytes) {
  EXPECT_THROW(image.GetAnnotations(), qvxException);
  EXPECT_THROW(image.SaveAnnotation(CircleState("new", 1)), qvxException);
  EXPECT_THROW(image.DeleteAnnotation(std::string("1")), qvxException);
  EXPECT_EQ(ReadAll(side), bytes);
}

uint32_t CodeOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const qvxException& e) {
    return e.GetCode();
  }
  return 0;
}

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
    ExpectNoStrayFiles();

    // Replacing compares ids as integers and returns the integer's text.
    qvxAnnotationState replacement = CircleState("replaced", 50, FrameOf(*image));
    replacement.id = "02";
    EXPECT_EQ(image->SaveAnnotation(replacement), "2");
    image->DeleteAnnotation(std::string("01"));  // deleting compares texts: nothing goes

    auto reopened = Open(lens);
    qvxAnnotationList list = reopened->GetAnnotations();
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
    EXPECT_TRUE(list.empty());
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
      // Only integers count: not "8x", and not a sign alone; negative ids are integers.
      {R"(<qvxviewstate id="8x"/><qvxviewstate id="-"/><qvxviewstate id="-4"/>)", "1"},
      {R"(<qvxviewstate id="007"/>)", "8"},
      {R"(<qvxviewstate id="2147483646"/>)", "2147483647"},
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

TEST_F(SideFile, EveryCallSeesTheFileAsItIsNow) {
  auto image = Open();
  ASSERT_EQ(image->SaveAnnotation(CircleState("first", 1)), "1");
  ASSERT_EQ(image->GetAnnotations().size(), 1u);
  // Another program adds a record after the listing; the next save keeps it and numbers on.
  std::string text = ReadAll(side_);
  text.insert(text.rfind("</annotations>"),
              R"(<qvxviewstate id="7"><title>other</title>)"
              R"(<annotation type="circle"><radius>2</radius></annotation></qvxviewstate>)");
  WriteAll(side_, text);
  EXPECT_EQ(image->SaveAnnotation(CircleState("third", 3)), "8");
  qvxAnnotationList list = Open()->GetAnnotations();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1]->title, "other");
  // Another program removes the file: the image lists nothing and starts again at 1.
  fs::remove(side_);
  EXPECT_TRUE(image->GetAnnotations().empty());
  EXPECT_EQ(image->SaveAnnotation(CircleState("again", 1)), "1");

  // Closed, the image has no file: it lists and deletes nothing, and cannot save.
  image->Close();
  EXPECT_TRUE(image->GetAnnotations().empty());
  image->DeleteAnnotation(std::string("1"));
  image->DeleteAnnotations(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(CodeOf([&] { image->SaveAnnotation(CircleState("x", 1)); }), 1036u);
  EXPECT_EQ(Open()->GetAnnotations().size(), 1u);
  EXPECT_FALSE(fs::exists(fs::path(".qvxa")));
  // A file attached later is read as it is.
  image->SetFile(std::make_unique<qvxLocalFile>(slide_));
  EXPECT_EQ(image->GetAnnotations().size(), 1u);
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
    ExpectRefused(*image, side_, c.bytes);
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
    ExpectRefused(*Open(), side_, "");
    fs::permissions(side_, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadAll(side_), bytes);
  }
}

TEST_F(SideFile, WritesThatCannotFinishLeaveTheFileAsItWas) {
  auto image = Open();
  ASSERT_EQ(image->SaveAnnotation(CircleState("one", 1)), "1");
  const std::string before = ReadAll(side_);

  // No temporary can be made: every name tried is taken.
  const std::string taken = side_ + ".taken.tmp";
  fs::create_directory(taken);
  const auto document = qvxLoadAnnotationDocument(side_);
  EXPECT_EQ(CodeOf([&] {
              qvxWriteAnnotationFile(*document, side_, [&](const std::string&) { return taken; });
            }),
            5u);
  EXPECT_EQ(ReadAll(side_), before);

  // The lock file cannot be opened: a folder holds its name.
  fs::remove(lock_);
  fs::create_directory(lock_);
  EXPECT_EQ(CodeOf([&] { image->SaveAnnotation(CircleState("two", 2)); }), 5u);
  EXPECT_EQ(CodeOf([&] { image->DeleteAnnotation(std::string("1")); }), 5u);
  EXPECT_EQ(ReadAll(side_), before);
  ASSERT_EQ(image->GetAnnotations().size(), 1u);
  fs::remove(lock_);

  // The side file cannot be deleted with its last record: a folder took its place.
  fs::rename(side_, side_ + ".kept");
  fs::create_directories(fs::path(side_) / "inside");
  EXPECT_THROW(image->DeleteAnnotation(std::string("1")), qvxException);
  EXPECT_TRUE(fs::is_directory(fs::path(side_) / "inside"));
  fs::remove_all(side_);
  fs::rename(side_ + ".kept", side_);

  EXPECT_EQ(image->SaveAnnotation(CircleState("two", 2)), "2");
  EXPECT_EQ(Open()->GetAnnotations().size(), 2u);
}

TEST_F(SideFile, SavingAnIdThatMatchesNoRecordFailsAndChangesNothing) {
  WriteAll(side_, R"(<annotations><qvxviewstate id="x"><title>x</title></qvxviewstate>)"
                  R"(<qvxviewstate id="1"><title>one</title></qvxviewstate></annotations>)");
  auto image = Open();
  const std::string before = ReadAll(side_);
  // Texts that are no integer match nothing, not even one another or the record "x".
  for (const char* id : {"9", "y", "x", "1x", " 1", "+", "99999999999", "0"}) {
    qvxAnnotationState stranger = CircleState("lost?", 2);
    stranger.id = id;
    EXPECT_EQ(CodeOf([&] { image->SaveAnnotation(stranger); }), 1036u) << id;
  }
  EXPECT_EQ(ReadAll(side_), before);
  qvxAnnotationState update = CircleState("kept", 2);
  update.id = "+01";
  EXPECT_EQ(image->SaveAnnotation(update), "1");
  const std::string after = ReadAll(side_);
  EXPECT_NE(after.find("<title>x</title>"), std::string::npos);
  EXPECT_NE(after.find("<title>kept</title>"), std::string::npos);
  EXPECT_EQ(after.find("<title>one</title>"), std::string::npos);
}

TEST_F(SideFile, IdsEndAtTheLargest32BitIdInsteadOfRepeating) {
  WriteAll(side_, R"(<annotations><qvxviewstate id="2147483647"><title>t</title>)"
                  R"(</qvxviewstate></annotations>)");
  const std::string before = ReadAll(side_);
  auto image = Open();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(CodeOf([&] { image->SaveAnnotation(CircleState("next", 1)); }), 1036u);
  }
  EXPECT_EQ(ReadAll(side_), before);
}

TEST_F(SideFile, TextsComeBackExactlyWithTheirWhiteSpace) {
  const std::vector<std::string> texts = {"  two  spaces", "\ttab", "trailing ", "   ", "\n",
                                          "a\r\nb \n c", "\t \n", "", "x\vy",
                                          // TinyXML skips U+FEFF where it skips white space.
                                          "\xEF\xBB\xBF mark",
                                          // Texts that look like references are texts.
                                          "&#x41; &#x< &amp; &#x\"", "&#x"};
  auto image = Open();
  for (const std::string& text : texts) {
    qvxAnnotationState state = CircleState(text, 1);
    state.details = "[" + text + "]\n" + text;
    image->SaveAnnotation(state);
  }
  // What another program wrote with raw white space, a CDATA section among it, is read as it
  // stands; the gaps between elements are no text.
  std::string text = ReadAll(side_);
  text.insert(text.rfind("</annotations>"),
              "<qvxviewstate id=\"50\">\n  <title>\n\t raw  title\n</title>\n"
              "  <details><![CDATA[  kept ]]></details>\n"
              "  <annotation type=\"circle\">\n    <radius>2</radius>\n  </annotation>\n"
              "</qvxviewstate>\n");
  WriteAll(side_, text);
  // Read, changed and written again by another image: the texts survive both trips.
  auto other = Open();
  qvxAnnotationState more = CircleState(" last ", 1);
  other->SaveAnnotation(more);
  const qvxAnnotationList list = Open()->GetAnnotations();
  ASSERT_EQ(list.size(), texts.size() + 2);
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(list[i]->title, texts[i]) << i;
    EXPECT_EQ(list[i]->details, "[" + texts[i] + "]\n" + texts[i]) << i;
  }
  EXPECT_EQ(list[texts.size()]->title, "\n\t raw  title\n");
  EXPECT_EQ(list[texts.size()]->details, "  kept ");
  EXPECT_EQ(list.back()->title, " last ");
  // TinyXML's process-wide switch is left as every other reader expects it.
  EXPECT_TRUE(TiXmlBase::IsWhiteSpaceCondensed());
}

TEST_F(SideFile, ReadsDeclaredEightBitEncodingsAndWritesUtf8) {
  const auto file = [](const std::string& encoding, const std::string& title) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding +
           "\"?><annotations><qvxviewstate id=\"3\"><title>" + title +
           "</title><annotation type=\"circle\"><radius>3</radius></annotation>"
           "</qvxviewstate></annotations>";
  };
  const struct {
    std::string encoding;
    std::string title;  // the file's bytes
    std::string read;   // UTF-8
  } cases[] = {
      {"ISO-8859-1", "Zo\xEB \xB5m \x80", "Zo\u00EB \u00B5m \u0080"},
      {"latin1", "\xE9", "\u00E9"},
      {"windows-1252", "\x80 \x93q\x94 \xE9", "\u20AC \u201Cq\u201D \u00E9"},
      {"utf-8", "Zo\u00EB", "Zo\u00EB"},
      {"Shift_JIS", "plain", "plain"},  // nothing beyond ASCII to misread
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    WriteAll(side_, file(c.encoding, c.title));
    auto image = Open();
    qvxAnnotationList list = image->GetAnnotations();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->title, c.read);
    EXPECT_EQ(image->SaveAnnotation(CircleState("more", 2)), "4");
    const std::string written = ReadAll(side_);
    const std::string declaration = written.substr(0, written.find("?>"));
    EXPECT_TRUE(declaration.find(R"(encoding="UTF-8")") != std::string::npos ||
                declaration.find(R"(encoding="utf-8")") != std::string::npos)
        << written;
    EXPECT_NE(written.find("<title>" + c.read + "</title>"), std::string::npos) << written;
  }
  // A byte-order mark decides over the declaration.
  WriteAll(side_, "\xEF\xBB\xBF" + file("ISO-8859-1", "Zo\u00EB"));
  const qvxAnnotationList marked = Open()->GetAnnotations();
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(marked[0]->title, "Zo\u00EB");
  // Bytes of an encoding that is not read are refused rather than misread.
  const std::string unread = file("Shift_JIS", "\x82\xA0");
  WriteAll(side_, unread);
  auto image = Open();
  ExpectRefused(*image, side_, unread);
}

TEST_F(SideFile, TwoImagesOfOneSlideKeepEachOthersRecords) {
  auto first = Open();
  auto second = Open();
  EXPECT_TRUE(first->GetAnnotations().empty());
  EXPECT_TRUE(second->GetAnnotations().empty());
  EXPECT_EQ(first->SaveAnnotation(CircleState("first", 1)), "1");
  EXPECT_EQ(second->SaveAnnotation(CircleState("second", 2)), "2");
  qvxAnnotationState changed = CircleState("first, changed", 3);
  changed.id = "1";
  EXPECT_EQ(first->SaveAnnotation(changed), "1");
  second->DeleteAnnotation(std::string("1"));
  EXPECT_EQ(first->SaveAnnotation(CircleState("third", 4)), "3");
  const qvxAnnotationList list = second->GetAnnotations();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->title, "second");
  EXPECT_EQ(list[1]->title, "third");
}

TEST_F(SideFile, EightThreadsThroughEightImagesKeepEveryRecord) {
  constexpr int kThreads = 8;
  constexpr int kSaves = 12;
  std::vector<std::vector<std::string>> ids(kThreads);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      auto image = Open();
      for (int i = 0; i < kSaves; ++i) {
        try {
          ids[t].push_back(image->SaveAnnotation(CircleState(std::to_string(t), float(i))));
          image->GetAnnotations();
        } catch (const qvxException&) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  std::multiset<std::string> saved;
  for (const auto& own : ids) saved.insert(own.begin(), own.end());
  qvxAnnotationList list = Open()->GetAnnotations();
  EXPECT_EQ(IdsOf(list), saved);
  ASSERT_EQ(list.size(), size_t{kThreads * kSaves});
  EXPECT_EQ(std::set<std::string>(saved.begin(), saved.end()).size(), saved.size());

  // Each thread deletes its own records at once; the file goes with the last.
  threads.clear();
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      auto image = Open();
      for (const std::string& id : ids[t]) image->DeleteAnnotation(id);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(fs::exists(side_));
  ExpectNoStrayFiles();
}

TEST_F(SideFile, ALockHeldElsewhereFailsChangesWithCode5AndLosesNothing) {
  auto image = Open();
  ASSERT_EQ(image->SaveAnnotation(CircleState("one", 1)), "1");
  const std::string before = ReadAll(side_);
  qvxOsFileLock held = qvxOsFileLock::Acquire(lock_, std::chrono::milliseconds(0));
  ASSERT_TRUE(held.IsHeld());
  // Listing takes no lock.
  EXPECT_EQ(image->GetAnnotations().size(), 1u);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(CodeOf([&] { image->SaveAnnotation(CircleState("two", 2)); }), 5u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(ReadAll(side_), before);
  // A lock given up in time lets the waiting save through.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    held.Release();
  });
  EXPECT_EQ(image->SaveAnnotation(CircleState("two", 2)), "2");
  release.join();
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

}  // namespace
