// JPEG tile sets through the C functions: a grid of libjpeg-turbo tiles per plane against the
// tiles' own decodes, read through the optimisation file's MCU-row positions; maps for small
// scales, metadata, the macro picture and broken key files.

#include <gtest/gtest.h>

#include "support/jpeg_fixture.h"
#include "support/optimisation_file_fixture.h"
#include "support/scratch_folder.h"
#include "support/slide_host.h"

namespace {

using slide_host::AsText;
using slide_host::Slide;

// Builds a small slide on disk, opens it through the host's Slide helper and compares what comes
// back with pictures kept in memory. The fixture writes three planes of 2 x 2 tiles, a map for
// each plane and one optimisation file, and keeps the decoded pixels as the expected result. The
// tests then read regions, metadata and the macro picture, or put bad values ahead of the kept key
// text and expect the open to fail.
constexpr int kTileWidth = 64;
// Tied to the key text below: 2 x 64 by 2 x 48 pixels at 1000 physical units each make its 128000
// x 96000.
constexpr int kTileHeight = 48;

class VmsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.IsValid());
    std::string keys =
        "[Virtual Microscope Specimen]\nNoLayers=3\nLayerSpacing=500\nNoJpegColumns=2\n"
        "NoJpegRows=2\nSourceLens=20\nPhysicalWidth=128000\nPhysicalHeight=96000\n"
        "MapPhysicalWidth=128000\nMapPhysicalHeight=96000\nCubeName=DAPI\nAuthCode=1\n"
        "MacroImage=macro.jpg\nOptimisationFile=slide.opt\n";
    // The plane without an index comes first, so planes_[1] lies below planes_[0] and planes_[2]
    // above it.
    const int z_indices[3] = {0, -1, 1};
    // Counts on over tiles and maps, so no two are made from the same seed: plane 0 takes 50 to 53
    // and its map 54.
    uint32_t seed = 50;
    Bytes optimisation;
    for (int layer = 0; layer < 3; ++layer) {
      const int z = z_indices[layer];
      Picture& whole = planes_[layer];
      whole = Picture(2 * kTileWidth, 2 * kTileHeight, 3);
      for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
          const Bytes tile = EncodeJpegFixture(TissuePicture(kTileWidth, kTileHeight, 3, seed++),
                                               {.restart_rows = 1});
          const Bytes records = OptimisationRecords(tile);
          // Records carry no tile name here; their place follows the loops: layer, then row, then
          // column. A changed loop order changes the file.
          optimisation.insert(optimisation.end(), records.begin(), records.end());
          const std::string name =
              "tile_" + std::to_string(layer) + std::to_string(c) + std::to_string(r) + ".jpg";
          folder_.Write(name, AsText(tile));
          // The column comes before the row. The middle plane leaves out z and its first tile the
          // brackets too: ImageFile, ImageFile(1,0), but ImageFile(-1,1,0) one plane down.
          const std::string key = z != 0 ? "ImageFile(" + std::to_string(z) + "," +
                                               std::to_string(c) + "," + std::to_string(r) + ")"
                                  : (c == 0 && r == 0) ? "ImageFile"
                                                       : "ImageFile(" + std::to_string(c) + "," +
                                                             std::to_string(r) + ")";
          keys.append(key).append("=").append(name).append("\n");
          // The expected pixels come from the encoded tile, not from the source picture, so JPEG
          // loss does not count as an error.
          const Picture decoded = DecodeJpegFixture(tile);
          for (int y = 0; y < kTileHeight; ++y) {
            std::copy(decoded.At(0, y), decoded.At(0, y) + decoded.Stride(),
                      whole.At(c * kTileWidth, r * kTileHeight + y));
          }
        }
      }
      const Bytes map = EncodeJpegFixture(TissuePicture(32, 24, 3, seed++));
      maps_[layer] = DecodeJpegFixture(map);
      const std::string map_name = "map" + std::to_string(layer) + ".jpg";
      folder_.Write(map_name, AsText(map));
      keys += (z == 0 ? std::string("MapFile") : "MapFile(" + std::to_string(z) + ")") + "=" +
              map_name + "\n";
    }
    folder_.Write("slide.opt", AsText(optimisation));
    macro_ = EncodeJpegFixture(TissuePicture(90, 30, 3, 70));
    folder_.Write("macro.jpg", AsText(macro_));
    keys_ = keys;
    folder_.Write("slide.vms", keys_);
  }

  ScratchFolder folder_;
  std::string keys_;
  Picture planes_[3];  // z index 0, -1, 1
  Picture maps_[3];
  Bytes macro_;
};

TEST_F(VmsTest, RegionsComeFromTheNearestPlaneOrItsMap) {
  Slide slide(folder_ / "slide.vms");
  ASSERT_GT(slide.Id(), 0) << slide.Error();
  EXPECT_EQ(slide.InfoText("zlayers"), "-500,0,500");
  EXPECT_GE(Psnr(slide.Whole(), planes_[0]), 40.0);
  // zindex counts planes from the lowest, so 0 is the one at -500, whereas a request without it
  // gets the plane at 0.
  EXPECT_GE(Psnr(slide.Whole({{"zindex", 0}}), planes_[1]), 40.0);
  // Across all four tiles of the plane above.
  EXPECT_GE(Psnr(slide.Region(40, 30, 48, 36, 48, 36, {{"physicalz", 500}}),
                 Crop(planes_[2], 40, 30, 48, 36)),
            40.0);
  // 128 to 32 is a quarter, exactly the map's size, and the map has its own seed, so a shrunken
  // plane would not match.
  EXPECT_GE(Psnr(slide.Region(0, 0, 128, 96, 32, 24), maps_[0]), 40.0);
  // The left 32 columns lie off the slide and are not compared; column 32 of the result is column
  // 0 of the plane.
  const Picture outside = slide.Region(-32, 0, 64, 48, 64, 48);
  EXPECT_GE(Psnr(Crop(outside, 32, 0, 32, 48), Crop(planes_[0], 0, 0, 32, 48)), 40.0);
}

TEST_F(VmsTest, MetadataAndTheMacroPicture) {
  Slide slide(folder_ / "slide.vms");
  ASSERT_GT(slide.Id(), 0) << slide.Error();
  EXPECT_EQ(slide.Metadata("qvxImage.Format"), "Virtual Microscope Specimen (vms)");
  EXPECT_EQ(slide.Metadata("qvxImage.Lens"), "20");
  EXPECT_EQ(slide.Metadata("qvxImage.FilterSetName"), "DAPI");
  EXPECT_EQ(slide.Metadata("qvxImage.PyramidRatio"), "4");
  EXPECT_EQ(slide.Info("physicalwidth"), 128000);
  EXPECT_GE(Psnr(slide.Associated("qvxImage.SlideImage"), DecodeJpegFixture(macro_)), 40.0);
}

// A tile whose second MCU row holds no valid code: reading below it works only by starting at a
// row position of the optimisation file.
TEST(VmsOptimisationFile, RegionsStartAtTheRowPositionsOfTheFile) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const Picture picture = TissuePicture(64, 160, 3, 90);
  Bytes tile = EncodeJpegFixture(picture, {.restart_rows = 1});
  // Decoded before the damage below, as the reference for the rows that stay intact.
  const Picture clean = DecodeJpegFixture(tile);
  const std::vector<uint64_t> rows = FindRestartOffsets(tile);
  // FF 00 is a stuffed data byte, so the row fills with one bits, which no JPEG Huffman code
  // consists of. The loop stops short of the two marker bytes ahead of rows[2]; length and row
  // positions stay as they were.
  for (uint64_t at = rows[1]; at + 2 < rows[2] - 2; at += 2) {
    tile[at] = 0xFF;
    tile[at + 1] = 0x00;
  }
  folder.Write("tile.jpg", AsText(tile));
  folder.Write("map.jpg", AsText(EncodeJpegFixture(TissuePicture(16, 40, 3, 91))));
  folder.Write("slide.opt", AsText(OptimisationRecords(tile)));
  const std::string keys = "[Virtual Microscope Specimen]\nImageFile=tile.jpg\nMapFile=map.jpg\n";
  folder.Write("with.vms", keys + "OptimisationFile=slide.opt\n");
  folder.Write("without.vms", keys);

  Slide with(folder / "with.vms");
  ASSERT_GT(with.Id(), 0) << with.Error();
  EXPECT_GE(Psnr(with.Region(0, 96, 64, 64, 64, 64), Crop(clean, 0, 96, 64, 64)), 40.0);

  // The slide still opens without the positions; the damage shows when the region is read, so the
  // request is made directly to check its result code.
  Slide without(folder / "without.vms");
  ASSERT_GT(without.Id(), 0) << without.Error();
  Request region(QVXR_REQUEST_REGION);
  region.Set("ImageID", without.Id())
      .Set("left", 0)
      .Set("top", 96)
      .Set("sourcewidth", 64)
      .Set("sourceheight", 64)
      .Set("width", 64)
      .Set("height", 64)
      .Set("format", "RGB");
  EXPECT_NE(region.Execute(), 0);
}

TEST_F(VmsTest, KeyFilesThatDescribeNoSlideAreInvalid) {
  const char* cases[] = {"NoJpegColumns=0\n", "NoJpegRows=-2\n", "NoLayers=-1\n",
                         "PhysicalWidth=-5\n", "NoJpegColumns=3\n"};
  for (const char* extra : cases) {
    // The extra line goes first because the first value of a key counts. With NoJpegColumns=3 the
    // third column has no ImageFile key.
    folder_.Write("bad.vms", "[A]\n" + std::string(extra) + keys_);
    Slide slide(folder_ / "bad.vms");
    EXPECT_LT(slide.Id(), 1) << extra;
    EXPECT_NE(slide.Error().find("The file is invalid"), std::string::npos)
        << extra << slide.Error();
  }
}

}  // namespace
