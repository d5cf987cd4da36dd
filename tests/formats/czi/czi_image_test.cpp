/*
 * Checks the CZI reader against small slides whose every pixel is known. Generated pictures are
 * cut into sub-blocks, collected in a fixture and written out as the bytes of a CZI file; the
 * bytes go to a temporary file, which is opened as an image, and regions drawn from it are
 * compared with the source pictures. Raw sub-blocks lose nothing, so those comparisons are exact,
 * apart from the borders that the scene mask trims. The later tests alter one part of a good
 * fixture, or cut the finished bytes short, and look at the error that opening reports.
 */
#include "formats/czi/czi_image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "formats/czi/czi_fixture.h"
#include "formats/czi/czi_subblock_image.h"
#include "foundation/error_matchers.h"
#include "foundation/io/local_file.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "image/zstack_image.h"
#include "support/jpeg_fixture.h"

namespace {

// A picture of kSide makes two by two tiles of kTile. At zoom 2 the stored tiles are 32 pixels, so
// a picture of kSide / 2 again gives four sub-blocks over the same area.
constexpr int kSide = 128;
constexpr int kTile = 64;

// The pixels that the scene's mask lets through at full scale: the first row, the last two
// rows and one column at each side are trimmed by the mask's row sampling.
Picture Interior(const Picture& picture, int margin_x = 1, int top = 1, int bottom = 2) {
  // With the default margins a 128 x 128 picture becomes the 126 x 125 pixels from (1, 1). Both
  // sides of a comparison must be trimmed alike, and the picture must be wider than 2 and higher
  // than 3 pixels for anything to remain.
  return Crop(picture, margin_x, top, picture.width - 2 * margin_x, picture.height - top - bottom);
}

// One brightfield scene of four raw tiles and a second level of its own pixels.
CziFixture TwoLevelFixture(const Picture& full, const Picture& half) {
  CziFixture fixture;
  fixture.sub_blocks = RawMosaic(full, kTile, 1);
  // The half picture must have half the sides of the full one, since its positions are doubled to
  // place the tiles on the slide. Moving out of the loop is allowed because the temporary vector
  // lives until the loop ends.
  for (CziSubBlock& b : RawMosaic(half, kTile, 2)) fixture.sub_blocks.push_back(std::move(b));
  return fixture;
}

// The two levels hold unrelated pictures, from seeds 1 and 7. A half-size view scaled down from
// the full level would therefore not match, so equality shows that the second level itself was
// drawn.
TEST(CziImage, DrawsEveryPyramidLevelFromItsOwnSubBlocks) {
  const Picture full = TissuePicture(kSide, kSide, 3, 1);
  const Picture half = TissuePicture(kSide / 2, kSide / 2, 3, 7);
  OpenedCzi czi(WriteCzi(TwoLevelFixture(full, half)));
  qvxImage& image = *czi.image;
  EXPECT_EQ(image.GetClassName(), "qvxCziImage");
  EXPECT_EQ(image.GetPixelSize(), (qvxSize{kSide, kSide}));
  // 250 nm per pixel, the origin at the global grid's origin.
  EXPECT_EQ(image.GetPhysicalBounds(), (qvxRect{0, 0, kSide * 250, kSide * 250}));

  const Picture drawn = RenderCzi(image, image.GetBounds(), {kSide, kSide});
  EXPECT_EQ(Interior(drawn), Interior(full));
  // The mask's trimmed edge shows the glass colour that the layer lays under its scenes.
  const qvxColor background(image.GetMetadata(qvxImageKey::kBackgroundColor, {}).ToDword());
  EXPECT_EQ(drawn.At(0, 0)[0], background.GetRed8());

  const Picture small = RenderCzi(image, image.GetBounds(), {kSide / 2, kSide / 2});
  // These numbers take one row more off the bottom than Interior would: 60 of the 64 rows are
  // compared, from row 1 to row 60.
  EXPECT_EQ(Crop(small, 1, 1, 62, 60), Crop(half, 1, 1, 62, 60));

  // A region inside one tile and across the tile seams.
  const Picture region = RenderCzi(image, {40, 30, 100, 90}, {60, 60});
  // The request gives edges, left 40 to right 100 and top 30 to bottom 90, while Crop takes a
  // position and a size. Both mean the same 60 x 60 pixels at full scale, crossing the seams at x
  // = 64 and y = 64.
  EXPECT_EQ(Interior(region), Interior(Crop(full, 40, 30, 60, 60)));
}

TEST(CziImage, OpensWithSegmentIdsThatNameNothing) {
  const Picture full = TissuePicture(kSide, kSide);
  CziFixture fixture;
  fixture.sub_blocks = RawMosaic(full, kTile, 1);
  fixture.scrambled_ids = true;
  fixture.no_attachment_directory = true;
  OpenedCzi czi(WriteCzi(fixture));
  EXPECT_EQ(Interior(RenderCzi(*czi.image, czi->GetBounds(), {kSide, kSide})), Interior(full));
}

// Scene 0 covers columns 0 to 63 and scene 1 starts at column 96, so the slide is 96 + 64 = 160
// pixels wide and columns 64 to 95 belong to no scene.
TEST(CziImage, PlacesScenesAndFillsTheGapWithTheBackground) {
  const Picture left = TissuePicture(kTile, kTile, 3, 2);
  const Picture right = TissuePicture(kTile, kTile, 3, 3);
  CziFixture fixture;
  fixture.sub_blocks = RawMosaic(left, kTile, 1, 0, 0, 0);
  for (CziSubBlock& b : RawMosaic(right, kTile, 1, 0, 0, 1, 96, 0)) {
    fixture.sub_blocks.push_back(std::move(b));
  }
  OpenedCzi czi(WriteCzi(fixture));
  qvxImage& image = *czi.image;
  ASSERT_EQ(image.GetPixelSize(), (qvxSize{160, 64}));
  const Picture drawn = RenderCzi(image, image.GetBounds(), {160, 64});
  EXPECT_EQ(Interior(Crop(drawn, 0, 0, 64, 64)), Interior(left));
  EXPECT_EQ(Interior(Crop(drawn, 96, 0, 64, 64)), Interior(right));
  // The colour is asked of the image and not written down here, so the test holds whichever
  // background the reader chooses. Column 80 is the middle of the gap, well away from the trimmed
  // scene edges.
  const qvxColor background(image.GetMetadata(qvxImageKey::kBackgroundColor, {}).ToDword());
  const uint8_t* gap = drawn.At(80, 32);
  EXPECT_EQ(gap[0], background.GetRed8());
  EXPECT_EQ(gap[1], background.GetGreen8());
  EXPECT_EQ(gap[2], background.GetBlue8());
}

// A raw mosaic of two levels and a second scene beyond a gap: windows of odd and even sides at
// odd and even offsets, across tile seams, scene edges and the gap, are the same crops of the
// whole picture.
TEST(CziImage, WindowsOfEveryParityAndOffsetAreCropsOfTheWhole) {
  // At 128-pixel tiles this gives 4 x 3 sub-blocks on the first level, and the shrunk picture
  // gives as many on the second. The other scene ends at column 640 + 128 = 768, which sets the
  // slide's width, while the height of 384 comes from this mosaic.
  const Picture mosaic = TissuePicture(512, 384, 3, 4);
  CziFixture fixture;
  fixture.sub_blocks = RawMosaic(mosaic, 128, 1);
  for (CziSubBlock& b : RawMosaic(Shrink(mosaic, 2), 128, 2)) {
    fixture.sub_blocks.push_back(std::move(b));
  }
  for (CziSubBlock& b : RawMosaic(TissuePicture(128, 128, 3, 5), 128, 1, 0, 0, 1, 640, 64)) {
    fixture.sub_blocks.push_back(std::move(b));
  }
  OpenedCzi czi(WriteCzi(fixture));
  qvxImage& image = *czi.image;
  ASSERT_EQ(image.GetPixelSize(), (qvxSize{768, 384}));
  const Picture whole = RenderCzi(image, image.GetBounds(), image.GetPixelSize());
  // The windows below are compared only with this drawing, so it is first tied to the source
  // picture; otherwise a fault common to both would go unnoticed.
  EXPECT_EQ(Interior(Crop(whole, 0, 0, 512, 384)), Interior(mosaic));
  for (const qvxSize size : {qvxSize{333, 211}, qvxSize{64, 64}, qvxSize{65, 64}, qvxSize{64, 65},
                             qvxSize{1, 1}, qvxSize{2, 3}, qvxSize{127, 129}}) {
    for (const qvxPoint at : {qvxPoint{301, 117}, qvxPoint{0, 0}, qvxPoint{1, 1},
                              qvxPoint{127, 172}, qvxPoint{435, 63}, qvxPoint{435, 173}}) {
      SCOPED_TRACE(testing::Message()
                   << size.width << " x " << size.height << " at (" << at.x << ", " << at.y << ")");
      // Every window stays within the slide. The largest at the farthest offset ends exactly at
      // its corner: 435 + 333 = 768 and 173 + 211 = 384. A larger size or offset would ask Crop
      // for pixels beyond the picture.
      const qvxRect window{at.x, at.y, at.x + size.width, at.y + size.height};
      // No margin is left out here: a window's own border pixels must equal those of the whole, so
      // trimming may follow the scene's edges but not the window's.
      EXPECT_EQ(RenderCzi(image, window, size), Crop(whole, at.x, at.y, size.width, size.height));
    }
  }
}

// Each plane is a single sub-block from its own seed, 10 to 12, so a drawing can match only the
// plane that was picked.
TEST(CziImage, NamesFocalPlanesByIndexAndPicksTheNearest) {
  CziFixture fixture;
  std::vector<Picture> planes;
  for (int32_t z = 0; z < 3; ++z) {
    planes.push_back(TissuePicture(kTile, kTile, 3, 10 + static_cast<uint32_t>(z)));
    for (CziSubBlock& b : RawMosaic(planes.back(), kTile, 1, 0, z)) {
      fixture.sub_blocks.push_back(std::move(b));
    }
  }
  OpenedCzi czi(WriteCzi(fixture));
  // The cast to a reference throws if the image is no z-stack, which ends the test before the
  // planes are asked for.
  auto& stack = dynamic_cast<qvxZStackImage&>(*czi.image);
  EXPECT_EQ(stack.GetPlanes(), (std::vector<int32_t>{0, 1, 2}));
  // Without options plane 0 is drawn. A physicalz of 5 lies beyond the last plane and falls back
  // to the nearest, plane 2, while zindex 2 names the same plane directly.
  const struct {
    qvxOptions options;
    size_t plane;
  } cases[] = {{{}, 0}, {{{"physicalz", 1}}, 1}, {{{"physicalz", 5}}, 2}, {{{"zindex", 2}}, 2}};
  for (const auto& c : cases) {
    const Picture drawn = RenderCzi(*czi.image, czi->GetBounds(), {kTile, kTile}, c.options);
    EXPECT_EQ(Interior(drawn), Interior(planes[c.plane])) << "plane " << c.plane;
  }
}

// One-channel pictures make RawMosaic write grey sub-blocks, and its fourth argument assigns them
// to channel 0 or 1 of the list given here.
TEST(CziImage, CombinesFluorescenceChannels) {
  const Picture first = TissuePicture(kTile, kTile, 1, 4);
  const Picture second = TissuePicture(kTile, kTile, 1, 5);
  CziFixture fixture;
  fixture.channels = {{"DAPI", "Fluorescence", 8, 461, 0}, {"FITC", "Fluorescence", 8, 0, 520}};
  fixture.sub_blocks = RawMosaic(first, kTile, 1, 0);
  for (CziSubBlock& b : RawMosaic(second, kTile, 1, 1)) fixture.sub_blocks.push_back(std::move(b));
  OpenedCzi czi(WriteCzi(fixture));
  qvxImage& image = *czi.image;
  EXPECT_EQ(image.GetNoChannels(), 2);
  const Picture both = RenderCzi(image, image.GetBounds(), {kTile, kTile});
  // A channel is switched off by setting its option to 0, either by index, counted from zero, or
  // by name. Turning off subimage1 thus leaves the first channel, and turning off DAPI leaves the
  // second.
  const Picture only_first =
      RenderCzi(image, image.GetBounds(), {kTile, kTile}, {{"subimage1", 0}});
  const Picture only_second =
      RenderCzi(image, image.GetBounds(), {kTile, kTile}, {{"subimage(DAPI)", 0}});
  EXPECT_NE(Interior(both), Interior(only_first));
  EXPECT_NE(Interior(only_first), Interior(only_second));
  EXPECT_EQ(image.GetMetadata(qvxImageKey::kNoSubImages, {}).ToInt(), 2);
}

TEST(CziImage, TurnsLabelAndPreviewIntoAssociatedImages) {
  const Picture label = TissuePicture(60, 30, 3, 8);
  const Picture preview = TissuePicture(40, 90, 3, 9);
  CziFixture fixture;
  fixture.sub_blocks = RawMosaic(TissuePicture(kTile, kTile), kTile, 1);
  // Both forms of the attachment directory must lead to the same pictures, so everything but the
  // flag is the same in the two rounds.
  for (bool short_directory : {false, true}) {
    fixture.short_attachment_directory = short_directory;
    fixture.attachments = {CziPicture("Thumbnail", preview), CziPicture("Label", label),
                           CziPicture("SlidePreview", preview)};
    OpenedCzi czi(WriteCzi(fixture));
    qvxImage* label_image = czi->SubImage(qvxImageKey::kLabelImage);
    qvxImage* macro = czi->SubImage(qvxImageKey::kSlideImage);
    // A fatal check, because both pointers are dereferenced next.
    ASSERT_TRUE(label_image && macro) << short_directory;
    EXPECT_EQ(label_image->GetPixelSize(), (qvxSize{60, 30}));
    // The label turned to 30 x 60 and scaled by 1.5 stands at the left of the preview.
    EXPECT_EQ(macro->GetPixelSize(), (qvxSize{45 + 40, 90}));
    EXPECT_EQ(macro->GetMetadata(qvxImageKey::kLabelRight, {}).ToInt(), 45);
    EXPECT_EQ(macro->GetMetadata(qvxImageKey::kLabelBottom, {}).ToInt(), 90);
  }

  // The fixture is used again, so the short directory from the loop's last round still applies.
  // The label now comes last and is marked deleted; the preview must then stand alone at 40 x 90,
  // without the 45 columns that the label took.
  fixture.attachments = {CziPicture("SlidePreview", preview), CziPicture("Label", label)};
  fixture.attachments[1].deleted = true;
  OpenedCzi czi(WriteCzi(fixture));
  EXPECT_EQ(czi->SubImage(qvxImageKey::kLabelImage), nullptr);
  ASSERT_NE(czi->SubImage(qvxImageKey::kSlideImage), nullptr);
  EXPECT_EQ(czi->SubImage(qvxImageKey::kSlideImage)->GetPixelSize(), (qvxSize{40, 90}));
}

// The label's 600 equal bytes form no CZI file. Opening the slide must still succeed, and only the
// label is absent.
TEST(CziImage, SkipsAnAttachmentThatCannotBeRead) {
  CziFixture fixture;
  fixture.sub_blocks = RawMosaic(TissuePicture(kTile, kTile), kTile, 1);
  fixture.attachments = {{"Label", Bytes(600, 0x55)}};
  OpenedCzi czi(WriteCzi(fixture));
  EXPECT_EQ(czi->SubImage(qvxImageKey::kLabelImage), nullptr);
}

TEST(CziImage, ReadsTheDocumentMetadata) {
  CziFixture fixture;
  fixture.sub_blocks = RawMosaic(TissuePicture(kTile, kTile), kTile, 1);
  // In metres, so rows are 300 nm apart while columns keep 250 nm. The 64-pixel tile then measures
  // 16000 by 19200 nm, which would show the two axes being swapped.
  fixture.scaling_y = 3e-7;
  fixture.gamma = 0.5;
  fixture.inner_metadata =
      "<HardwareSetting><Microscope><Manufacturer>Maker</Manufacturer><Model>M1</Model>"
      "</Microscope></HardwareSetting>";
  fixture.xml.reset();
  Bytes bytes = WriteCzi(fixture);
  OpenedCzi czi(bytes);
  EXPECT_EQ(czi->GetPhysicalBounds(), (qvxRect{0, 0, kTile * 250, kTile * 300}));
  EXPECT_EQ(czi->GetMetadata(qvxImageKey::kHardwareMake, {}).ToString(), "Maker");
  EXPECT_EQ(czi->GetMetadata(qvxImageKey::kHardwareModel, {}).ToString(), "M1");
  // The reported gamma is the inverse of the stored one: 1 / 0.5 = 2.
  EXPECT_DOUBLE_EQ(czi->GetMetadata(qvxImageKey::kDefaultGamma, {}).ToDouble(), 2.0);
  EXPECT_EQ(czi->GetMetadata(qvxImageKey::kPhysicalZ, {}).ToInt(), 0);
  EXPECT_EQ(dynamic_cast<qvxFileImage&>(*czi.image).GetFileTypeName(), "Zeiss");
  EXPECT_EQ(czi->GetDataSize(), bytes.size());
}

TEST(CziImage, DeletedSubBlockAnswersFromItsEntryAndDrawsNothing) {
  const Picture full = TissuePicture(kSide, kSide);
  CziFixture fixture;
  fixture.sub_blocks = RawMosaic(full, kTile, 1);
  // RawMosaic goes row by row, so index 3 is the lower right tile, from (64, 64). The square at
  // (70, 70) compared below lies wholly inside it.
  fixture.sub_blocks[3].deleted = true;
  OpenedCzi czi(WriteCzi(fixture));
  const Picture drawn = RenderCzi(*czi.image, czi->GetBounds(), {kSide, kSide});
  EXPECT_EQ(Interior(Crop(drawn, 0, 0, kTile, kTile)), Interior(Crop(full, 0, 0, kTile, kTile)));
  EXPECT_NE(Crop(drawn, 70, 70, 50, 50), Crop(full, 70, 70, 50, 50));

  EXPECT_EQ(czi->GetPixelFormat().channels, 3u);
}

// A region owes nothing to what its destination held: where no sub-block or scene paints, the
// glass colour does, whichever parts the view leaves uncleared.
TEST(CziImage, RegionsDoNotDependOnTheDestination) {
  const Picture full = TissuePicture(kSide, kSide, 3, 8);
  CziFixture raw;
  raw.sub_blocks = RawMosaic(full, kTile, 1);
  // Copied while the raw fixture is still intact; only the copy loses its tile.
  CziFixture deleted = raw;
  deleted.sub_blocks[3].deleted = true;
  CziFixture jpeg;
  for (int y = 0; y < kSide; y += kTile) {
    for (int x = 0; x < kSide; x += kTile) {
      CziSubBlock b;
      b.x = x;
      b.y = y;
      b.width = b.height = kTile;
      b.m = static_cast<int32_t>(jpeg.sub_blocks.size());
      b.compression = 1;
      // The last stream holds less than its entry says.
      const int side = x > 0 && y > 0 ? kTile / 2 : kTile;
      b.data = EncodeJpegFixture(Crop(full, x, y, side, side), {.quality = 90});
      jpeg.sub_blocks.push_back(std::move(b));
    }
  }
  CziFixture scenes;
  scenes.sub_blocks = RawMosaic(Crop(full, 0, 0, kTile, kTile), kTile, 1, 0, 0, 0);
  for (CziSubBlock& b : RawMosaic(Crop(full, 0, 0, kTile, kTile), kTile, 1, 0, 0, 1, 96, 0)) {
    scenes.sub_blocks.push_back(std::move(b));
  }
  const struct {
    const char* name;
    // A reference, so the table copies no pixel data and relies on the four fixtures above staying
    // alive.
    const CziFixture& fixture;
  } fixtures[] = {{"raw", raw}, {"deleted", deleted}, {"jpeg", jpeg}, {"scenes", scenes}};
  // The last two requests reach past the slide, to the left of column 0 and beyond column 128, so
  // areas outside the picture are covered as well.
  const qvxRect requests[] = {{0, 0, kSide, kSide},
                              {40, 30, 100, 90},
                              {8, 8, 120, 120},
                              {-20, 10, 60, 90},
                              {70, 70, 130, 130}};
  for (const auto& f : fixtures) {
    OpenedCzi czi(WriteCzi(f.fixture));
    for (const qvxRect& request : requests) {
      for (const qvxSize size : {qvxSize{60, 60}, qvxSize{30, 40}}) {
        qvxRawBufferImage black(size, kRgbFormat);
        qvxRawBufferImage filled(size, kRgbFormat);
        // One buffer starts at 0 and the other at 0xA5 in every byte. A pixel that drawing leaves
        // untouched would keep these values and make the two results differ.
        filled.FillBuffer(0xA5);
        czi->ScaleFromROIToROI(black, request, black.GetBounds(), {});
        czi->ScaleFromROIToROI(filled, request, filled.GetBounds(), {});
        EXPECT_EQ(PictureOf(filled), PictureOf(black))
            << f.name << " " << request.left << "," << request.top << " at " << size.width;
      }
    }
  }
}

// Builds the sub-block image directly on a file that holds nothing but a deleted segment's header,
// so each answer below has to come from the directory entry and the channel.
TEST(CziSubBlockImage, DeletedSegmentAnswersFromItsEntry) {
  Bytes segment(48, 0);
  std::memcpy(segment.data(), "DELETED", 7);
  const std::string path = TemporaryPath("deleted.czi");
  WriteBytes(path, segment);
  qvxLocalFile file(path);
  qvxCziDirectoryEntry entry;
  entry.pixel_type = 3;
  entry.dimensions['X'] = {'X', 0, 16, 0, 8};
  entry.dimensions['Y'] = {'Y', 0, 16, 0, 8};
  const qvxCziChannelInfo channel{"Bright", 8, 0, 0};
  qvxCziSubBlockImage block(&file, entry, channel, 8, {0, 0, 4000, 4000});
  EXPECT_EQ(block.GetPixelSize(), (qvxSize{8, 8}));
  EXPECT_TRUE(block.IsDeleted());
  EXPECT_EQ(block.GetPixelFormat(),
            qvxPixelFormat(8, 3, qvxPacking::kWholeBytes, 0, qvxChannelOrder::kBgr));
  EXPECT_EQ(block.GetNoChannels(), 3);
  EXPECT_EQ(block.GetBitsPerChannel(), 8);
  EXPECT_EQ(block.GetDataSize(), 0u);
  qvxRawBufferImage out({8, 8}, kRgbFormat);
  // Drawing a deleted segment must leave its destination alone, and the fill value shows that: all
  // 8 x 8 pixels still hold 0x42 afterwards.
  out.FillBuffer(0x42);
  block.ScaleFromROIToROI(out, block.GetBounds(), out.GetBounds(), {});
  EXPECT_EQ(PictureOf(out), Picture(8, 8, 3, 0x42));
  std::filesystem::remove(path);
}

struct FaultCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table can capture nothing; they work on the
  // fixture they are given.
  void (*change)(CziFixture&);
  uint32_t code;
  const char* info = nullptr;  // checked when given
};

// Cuts a 64-pixel picture into tiles of 32, which gives four sub-blocks, indices 0 to 3. It
// replaces the whole list, so a case must call it before changing a sub-block.
void Mosaic(CziFixture& f) { f.sub_blocks = RawMosaic(TissuePicture(kTile, kTile), kTile / 2, 1); }

// Each case departs in one respect from a mosaic that would open, except the one that leaves the
// fixture without sub-blocks. The x of 2000000000 still fits 32 bits as a pixel position, but at
// 250 nm per pixel it becomes 500000000000, which does not.
const FaultCase kFaults[] = {
    {"zstd compression", [](CziFixture& f) { Mosaic(f), f.sub_blocks[1].compression = 6; },
     qvxImageErrorCode::kUnsupportedFile},
    {"LZW compression", [](CziFixture& f) { Mosaic(f), f.sub_blocks[0].compression = 2; },
     qvxImageErrorCode::kUnsupportedFile},
    {"raw pixel type 9", [](CziFixture& f) { Mosaic(f), f.sub_blocks[0].pixel_type = 9; },
     qvxImageErrorCode::kUnsupportedFile},
    {"channel outside the list", [](CziFixture& f) { Mosaic(f), f.sub_blocks[2].c = 1; },
     qvxImageErrorCode::kInvalidFile},
    {"entry without X", [](CziFixture& f) { Mosaic(f), f.sub_blocks[0].omit_x = true; },
     qvxImageErrorCode::kInvalidFile},
    {"entry without Y", [](CziFixture& f) { Mosaic(f), f.sub_blocks[3].omit_y = true; },
     qvxImageErrorCode::kInvalidFile},
    {"scene without full resolution",
     [](CziFixture& f) {
       Mosaic(f);
       // The stored tiles stay at 32 pixels while their entries now claim 64, so every sub-block
       // is at zoom 2 and the scene has none at zoom 1.
       for (CziSubBlock& b : f.sub_blocks) b.width = b.height = 64;
     },
     qvxImageErrorCode::kInvalidFile},
    {"sub-block of no width", [](CziFixture& f) { Mosaic(f), f.sub_blocks[1].width = 0; },
     qvxErrorCode::kInvalidParameter, "all images in a case view must contain physical size data"},
    {"sub-block of no height", [](CziFixture& f) { Mosaic(f), f.sub_blocks[2].height = 0; },
     qvxErrorCode::kInvalidParameter, "all images in a case view must contain physical size data"},
    {"coordinates beyond 32 bits", [](CziFixture& f) { Mosaic(f), f.sub_blocks[0].x = 2000000000; },
     qvxImageErrorCode::kInvalidFile},
    {"no sub-blocks", [](CziFixture&) {}, qvxImageErrorCode::kInvalidFile},
    {"channel lists of different length", [](CziFixture& f) { Mosaic(f), f.display_channels = 2; },
     qvxImageErrorCode::kInvalidFile},
    {"unknown contrast method", [](CziFixture& f) { Mosaic(f), f.channels[0].contrast = "Phase"; },
     qvxImageErrorCode::kUnsupportedFile},
    {"XML nested too deeply",
     [](CziFixture& f) {
       Mosaic(f);
       // Room for 300 opening tags of three characters each, filled in below. None is closed, so
       // the nesting reaches 300.
       f.xml = std::string(300 * 3, ' ');
       for (int i = 0; i < 300; ++i) f.xml->replace(static_cast<size_t>(i) * 3, 3, "<a>");
     },
     qvxImageErrorCode::kInvalidFile},
    {"XML that is not XML", [](CziFixture& f) { Mosaic(f), f.xml = "not xml"; },
     qvxImageErrorCode::kInvalidFile},
};

TEST(CziImage, RefusesDamagedAndUnsupportedFiles) {
  for (const FaultCase& fault : kFaults) {
    // A new fixture for each case, so that no change carries over to the next.
    CziFixture fixture;
    fault.change(fixture);
    SCOPED_TRACE(fault.name);
    if (fault.info) {
      EXPECT_QVX_ERROR(OpenCziBytes(WriteCzi(fixture)), fault.code, fault.info);
    } else {
      EXPECT_QVX_ERROR(OpenCziBytes(WriteCzi(fixture)), fault.code);
    }
  }
}

// The code and info of what opening the bytes throws.
std::pair<uint32_t, std::string> OpenFailure(const Bytes& bytes) {
  try {
    OpenCziBytes(bytes);
  } catch (const qvxException& e) {
    return {e.GetCode(), e.GetInfo()};
  }
  // Code 0 and this text match no expected failure, so a file that opens after all is reported by
  // the caller's checks. Exceptions of other types pass through.
  return {0, "nothing thrown"};
}

TEST(CziImage, ShortFilesAndShortPixelDataFail) {
  CziFixture fixture;
  Mosaic(fixture);
  fixture.no_attachment_directory = true;
  const Bytes whole = WriteCzi(fixture);
  // The sub-block directory comes last; its position stands at byte 84.
  size_t directory = 0;
  // The position is eight bytes, lowest first, so the loop starts at the highest, byte 91, and
  // shifts each lower one in. Bytes 10 02 followed by six zeros, in hexadecimal, give 0x02 and
  // then 0x0210, which is 528.
  for (int i = 7; i >= 0; --i) directory = directory << 8 | whole[84 + static_cast<size_t>(i)];
  // A file cut inside its header, metadata or directory is a failed read naming what was read.
  const std::pair<size_t, const char*> cuts[] = {
      {10, "CziFileSegmentHeader"},
      {100, "CziFileSegment"},
      {200, "CziMetadataSegmentHeader"},
      {560, "CziMetadataSegmentHeader"},
      {700, "rapidxml::XmlDocument::XmlDocument(qvxFileAccessor, const unsigned int)"},
      {directory + 20, "CziSubBlockDirectorySegmentHeader"},
      {directory + 100, "CziSubBlockDirectorySegment"},
      {whole.size() - 10, "DirectoryEntryBuffer"},
  };
  for (const auto& [size, context] : cuts) {
    SCOPED_TRACE(size);
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    const auto [code, info] = OpenFailure(cut);
    EXPECT_EQ(code, qvxErrorCode::kFileRead) << info;
    // The leading # and the word after the name make the match exact: CziFileSegment is not
    // satisfied by a message about CziFileSegmentHeader.
    EXPECT_NE(info.find(std::string("#") + context + " failed"), std::string::npos) << info;
  }
  // Where the middle falls depends on the sizes of the parts, so only the type of the exception is
  // checked.
  EXPECT_THROW(OpenCziBytes(Bytes(whole.begin(), whole.begin() + whole.size() / 2)), qvxException);
  // Pixel data shorter than its rows: a failed read, wherever it is met first.
  fixture.sub_blocks[1].data.resize(100);
  // Opening and drawing stand in one call because either may be the first to read the short data.
  const auto open_and_draw = [](const Bytes& bytes) {
    OpenedCzi czi(bytes);
    RenderCzi(*czi.image, czi->GetBounds(), {kTile, kTile});
  };
  EXPECT_THROW(open_and_draw(WriteCzi(fixture)), qvxException);
}

}  // namespace
