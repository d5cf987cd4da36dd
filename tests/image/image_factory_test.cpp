/*
 * Checks how an image class is chosen from a file's name and who owns the file meanwhile.
 * TracedFile reports its own destruction through a flag, so the tests can see that a file is
 * released after a refusal, an exception or Close. Link files are written to a scratch folder and
 * must fail on the name or URL they give.
 */
#include "image/image_factory.h"

#include <gtest/gtest.h>

#include "image/file_image.h"
#include "image/image_fixtures.h"
#include "image/property_keys.h"
#include "support/scratch_folder.h"

namespace {

// A file that records its release.
class TracedFile : public qvxFile {
 public:
  // The flag is only pointed to, so it has to outlive the file.
  TracedFile(std::string name, bool* released) : name_(std::move(name)), released_(released) {}
  ~TracedFile() override { *released_ = true; }
  std::unique_ptr<qvxFileAccessorBase> CreateAccessor(uint32_t) override { return nullptr; }
  std::string GetName() const override { return name_; }

 private:
  std::string name_;
  bool* released_;
};

TEST(ImageFactoryTest, UnknownExtensionsReleaseTheFile) {
  // Only what follows the last dot of the last path part counts as the extension: "slide.qvxi.bak"
  // is not taken for a qvxi file, and the dot in "/data/v1.2/slide" belongs to a folder.
  for (const char* name : {"notes.txt", "slide", "slide.qvxi.bak", "/data/v1.2/slide"}) {
    bool released = false;
    EXPECT_EQ(CreateImageFromFile(std::make_unique<TracedFile>(name, &released), false), nullptr);
    EXPECT_TRUE(released) << name;
    // Reset because the throwing call below gets a new file, whose release must be seen
    // separately.
    released = false;
    EXPECT_EQ(
        Failure([&] { CreateImageFromFile(std::make_unique<TracedFile>(name, &released), true); }),
        (std::pair<uint32_t, std::string>{1028, name}));
    EXPECT_TRUE(released) << name;
  }
  EXPECT_EQ(OpenImageFromPath(qvxFilename("/nowhere/picture.xyz"), false), nullptr);
}

// The least that makes qvxFileImage concrete; the test below uses only what the base does with its
// file.
class PlainFileImage : public qvxFileImage {
 public:
  int32_t GetNoChannels() const override { return 3; }
  std::string_view GetClassName() const override { return "PlainFileImage"; }
  std::string_view GetFileTypeName() const override { return "Plain"; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override { return {}; }
  qvxPixelFormat GetPixelFormat() const override { return {}; }
  int32_t GetBitsPerChannel() const override { return 8; }
  void ConvertTo(qvxWritableImage&, const qvxOptions&) override {}
  void ScaleFromROIToROI(qvxWritableImage&, qvxRect, qvxRect, const qvxOptions&) override {}
};

TEST(ImageFactoryTest, FileImagesOwnTheirFileAndTakeItsTitle) {
  // Declared before the image, so that it is still alive if the image's destructor is what
  // releases the file.
  bool released = false;
  PlainFileImage image;
  image.SetFile(std::make_unique<TracedFile>("/slides/case 7/scan.one.svs", &released));
  EXPECT_EQ(image.GetFilename(), "/slides/case 7/scan.one.svs");
  // The title drops the folder and the last extension only, so "scan.one.svs" gives "scan.one".
  EXPECT_EQ(image.GetMetadataMap().Get("qvxImage.Title").ToString(), "scan.one");
  // Never initialised, yet closing releases the file.
  image.Close();
  EXPECT_TRUE(released);
  EXPECT_EQ(image.GetFilename(), "");
}

}  // namespace

namespace {

TEST(ImageFactoryTest, LinkFilesNameTheirRemoteSlide) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.IsValid());
  struct Case {
    const char* text;
    std::pair<uint32_t, std::string> failure;
  };
  // The section header may be absent, as in the last case, and without a Filename the URL itself
  // supplies the name that is reported.
  const Case cases[] = {
      {"[Remote]\nFilename=slide.qvxi\n", {1037, "URL is required"}},
      // The remote file's own name chooses its class, and an unknown one fails even without the
      // throw flag. A given size means that nothing is asked of the server.
      {"[Remote]\nURL=http://127.0.0.1:9/notes\nFilename=notes.txt\nFileSize=10\n",
       {1028, "notes.txt"}},
      {"URL=http://127.0.0.1:9/slide.xyz\nFileSize=10\n", {1028, "http://127.0.0.1:9/slide.xyz"}},
  };
  for (const Case& c : cases) {
    const std::string path = folder / "link.QVXH";
    // Every case overwrites the same link file, so a failed write must stop the test before an
    // earlier text is read.
    ASSERT_TRUE(folder.Write("link.QVXH", c.text));
    EXPECT_EQ(Failure([&] { OpenImageFromPath(qvxFilename(path), false); }), c.failure) << c.text;
  }
}

}  // namespace
