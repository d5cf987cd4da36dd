// Zoom levels whose tiles lie further apart than a level's size can say.

#include <gtest/gtest.h>

#include <climits>

#include "foundation/io/local_file.h"
#include "image/image_factory.h"
#include "image/image_fixtures.h"
#include "support/mrxs_writer.h"
#include "support/scratch_folder.h"

namespace {

TEST(MrxsZoomLevels, CamerasFurtherApartThanASizeHoldsAreRefused) {
  MrxsSlideSpec spec = MakeMrxsScan(2, 2, -1);
  spec.same_stream = true;
  // An x of INT32_MIN + 64 lies 2147483648 from a camera at x 64, one more than INT32_MAX, so the
  // distance no longer fits a signed 32-bit size.
  spec.cameras[0].x = INT32_MIN + 64;
  ScratchFolder folder;
  const std::string path = WriteMrxsSlide(folder.Path(), "far", spec);
  const auto [code, info] =
      Failure([&] { CreateImageFromFile(std::make_unique<qvxLocalFile>(path), true); });
  EXPECT_EQ(code, 1037U);
  // The text pins the refusal to the span itself.
  EXPECT_NE(info.find("spans"), std::string::npos) << info;
}

}  // namespace
