/*
 * Opens files named by a slide's key file and places the macro picture. A required member that
 * fails to open raises an exception, while the macro picture's failures end inside the function
 * that attaches it.
 */
#include "formats/scanner/member_images.h"

#include "foundation/exception.h"
#include "image/geometry.h"
#include "image/image_exception.h"
#include "image/image_factory.h"
#include "image/property_keys.h"

std::unique_ptr<qvxImage> qvxOpenMemberImage(const std::string& path) {
  std::unique_ptr<qvxImage> image = OpenImageFromPath(qvxFilename(path), true);
  if (!image) throw qvxImageException(qvxImageErrorCode::kInvalidFile, path);
  return image;
}

void qvxSetLabelInLeftThird(qvxImage& overview) {
  overview.SetMetadata(qvxImageKey::kLabelLeft, 0);
  overview.SetMetadata(qvxImageKey::kLabelTop, 0);
  // Integer division rounds down: an overview 1000 pixels wide gets a right edge of 333.
  overview.SetMetadata(qvxImageKey::kLabelRight, overview.GetPixelWidth() / 3);
  overview.SetMetadata(qvxImageKey::kLabelBottom, overview.GetPixelHeight());
}

void qvxAttachMacroImage(qvxImage& slide, const qvxSlideKeyFile& keys) {
  try {
    const std::optional<std::string> name = keys.Text("MacroImage");
    if (!name) return;
    std::unique_ptr<qvxImage> macro = OpenImageFromPath(qvxFilename(keys.MemberPath(*name)), true);
    if (!macro) return;
    const qvxSize size{keys.Int("PhysicalMacroWidth", 0), keys.Int("PhysicalMacroHeight", 0)};
    macro->SetPhysicalBounds(qvxRectFromCentre({0, 0}, size));
    qvxSetLabelInLeftThird(*macro);
    // The slide is first touched here, once bounds and label are set, so an earlier exception
    // leaves it without a half-prepared picture.
    slide.AddSubImage(qvxImageKey::kSlideImage, std::move(macro));
  } catch (const std::exception&) {
    // The macro picture is a convenience; a slide without a readable one still opens.
  }
}
