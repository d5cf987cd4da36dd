// Image sets through the C functions: members opened beside the key file, the union of their
// planes, the set's metadata and members of unknown kinds.

#include <gtest/gtest.h>

#include "support/scratch_folder.h"
#include "support/slide_host.h"

namespace {

using slide_host::AsText;
using slide_host::Slide;

// A grey layer set of three planes whose z indices start at `offset`.
std::string Member(ScratchFolder& folder, const std::string& name, int offset, float wavelength) {
  // For the prefix "blue" this writes blue-1.raw, blue0.raw and blue1.raw, built with 79, 80 and
  // 81 as the last argument. The names must match the ImageFile entries of the key file below.
  for (int z = -1; z <= 1; ++z) {
    folder.Write(name + std::to_string(z) + ".raw",
                 AsText(TissuePicture(32, 16, 1, static_cast<uint32_t>(80 + z)).samples));
  }
  // The map is the 32 x 16 plane divided by the MapScale of 4, hence 8 x 4.
  folder.Write(name + "map.raw", AsText(TissuePicture(8, 4, 1, 90).samples));
  // 32000 over 32 pixels and 16000 over 16 make square pixels of 1000 units.
  folder.Write(name + ".vmu",
               "[S]\nNoLayers=3\nLayerSpacing=500\nLayerOffset=" + std::to_string(offset) +
                   "\nBitsPerPixel=8\nPixelWidth=32\nPixelHeight=16\nMapScale=4\n"
                   "SourceLens=20\nPhysicalWidth=32000\nPhysicalHeight=16000\nWavelength=" +
                   std::to_string(wavelength) + "\nImageFile(-1)=" + name +
                   "-1.raw\nImageFile(0)=" + name + "0.raw\nImageFile(1)=" + name +
                   "1.raw\nMapFile=" + name + "map.raw\n");
  return name + ".vmu";
}

TEST(ImageSetTest, MembersAreChannelsWithAllTheirPlanes) {
  ScratchFolder folder;
  const std::string first = Member(folder, "blue", 0, 460);
  // With a spacing of 500, offset 1 puts the planes at 0, 500 and 1000, while offset 0 puts the
  // first member's at -500, 0 and 500. Two positions coincide, so the union has four entries, not
  // six.
  const std::string second = Member(folder, "green", 1, 520);
  folder.Write("set.qvxis", "[Set]\nNoImages=2\nImage0=" + first + "\nImage1=" + second + "\n");
  Slide slide(folder / "set.qvxis");
  ASSERT_GT(slide.Id(), 0) << slide.Error();
  EXPECT_EQ(slide.InfoText("zlayers"), "-500,0,500,1000");
  EXPECT_EQ(slide.Metadata("qvxImage.NoSubImages"), "2");
  EXPECT_EQ(slide.Metadata("qvxImage.Format"), "Nivaxo Digital Pathology Image Set (qvxis)");
  EXPECT_EQ(slide.Info("physicalwidth"), 32000);
  const Picture region = slide.Whole();
  ASSERT_EQ(region.width, 32);
  // Only a difference from a newly constructed picture is required; the channel colours are not
  // pinned here.
  EXPECT_NE(region, Picture(32, 16, 3));
}

TEST(ImageSetTest, AMemberOfUnknownKindOrNoMemberFails) {
  ScratchFolder folder;
  // No member.xyz is written, yet the expected error concerns the kind of file, not its absence.
  folder.Write("unknown.qvxis", "[Set]\nNoImages=1\nImage0=member.xyz\n");
  Slide unknown(folder / "unknown.qvxis");
  EXPECT_LT(unknown.Id(), 1);
  EXPECT_NE(unknown.Error().find("This file is not supported"), std::string::npos)
      << unknown.Error();
  folder.Write("empty.qvxis", "[Set]\nNoImages=0\n");
  Slide empty(folder / "empty.qvxis");
  EXPECT_NE(empty.Error().find("The file is invalid"), std::string::npos) << empty.Error();
  // A set that names itself stops at the depth limit.
  folder.Write("self.qvxis", "[Set]\nNoImages=1\nImage0=self.qvxis\n");
  Slide self(folder / "self.qvxis");
  EXPECT_NE(self.Error().find("The file is invalid"), std::string::npos) << self.Error();
}

}  // namespace
