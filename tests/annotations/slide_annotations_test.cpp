// Annotations kept beside a real slide: a scanner slide file opened through the factory, as the
// library opens it for a host.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "annotations/annotation_state.h"
#include "annotations/ruler_annotation.h"
#include "image/file_image.h"
#include "image/image_factory.h"
#include "support/qvxi_fixture.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

std::unique_ptr<qvxFileImage> OpenSlide(const std::string& path) {
  std::unique_ptr<qvxImage> image = OpenImageFromPath(qvxFilename(path), true);
  auto* file_image = dynamic_cast<qvxFileImage*>(image.get());
  if (!file_image) return nullptr;
  // The same object, now owned through its file-image part.
  return std::unique_ptr<qvxFileImage>(dynamic_cast<qvxFileImage*>(image.release()));
}

qvxAnnotationState Ruler(qvxFileImage& image, const std::string& title, float length) {
  const qvxPhysicalInfo info = image.GetPhysicalInfo();
  const qvxAnnotationTransform frame{
      {info.centre_x, info.centre_y, info.nm_per_pixel_x, info.nm_per_pixel_y}, info.lens};
  qvxAnnotationState state(frame);
  state.title = title;
  auto ruler = std::make_unique<qvxRulerAnnotation>(frame);
  ruler->BeginCreate({-10, 5}, qvxColor(255, 0, 0, 8), false);
  ruler->DragCreate({-10 + length, 5}, true, 0, 1);
  ruler->EndCreate();
  state.annotation = std::move(ruler);
  return state;
}

TEST(SlideAnnotations, SaveReplaceAndDeleteBesideAScannerSlide) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::string path = folder / "biopsy 7.qvxi";
  QvxiDirectory level;
  level.picture = TissuePicture(256, 192, 3, 5);
  WriteQvxiFixture(path, {level});
  const std::string side = path + ".qvxa";

  std::unique_ptr<qvxFileImage> slide = OpenSlide(path);
  ASSERT_NE(slide, nullptr);
  // The side file keeps the slide's whole name, extension included.
  EXPECT_EQ(slide->GetAnnotationFileName(), side);
  EXPECT_TRUE(slide->GetAnnotations().empty());
  EXPECT_FALSE(fs::exists(side));  // reading makes no file
  EXPECT_EQ(slide->SaveAnnotation(Ruler(*slide, "margin", 40)), "1");
  EXPECT_EQ(slide->SaveAnnotation(Ruler(*slide, "depth", 80)), "2");
  qvxAnnotationState longer = Ruler(*slide, "depth, again", 120);
  longer.id = "2";
  EXPECT_EQ(slide->SaveAnnotation(longer), "2");
  ASSERT_TRUE(fs::exists(side));

  // A new open of the slide finds them as saved.
  slide = OpenSlide(path);
  const qvxAnnotationList list = slide->GetAnnotations();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->title, "margin");
  EXPECT_EQ(list[1]->title, "depth, again");
  // 120 pixels of 250 nm.
  EXPECT_EQ(list[1]->annotation->GetLengthLabel(), "30 µm");

  slide->DeleteAnnotation(std::string("1"));
  EXPECT_EQ(slide->GetAnnotations().size(), 1u);
  qvxAnnotationList all = slide->GetAnnotations();
  slide->DeleteAnnotations(all);
  EXPECT_TRUE(all.empty());
  EXPECT_FALSE(fs::exists(side));
  EXPECT_TRUE(OpenSlide(path)->GetAnnotations().empty());
}

}  // namespace
