/*
 * Builds tiled images by laying separately encoded JPEG streams end to end in one memory file,
 * with a file region over each. Every tile borrows a shared template image and its own region, so
 * both must outlive the tiles. The first test reads the tiles through a grid that owns the
 * template; the second reads them directly and in turn, to show that state kept in the template
 * does not leak between them.
 */
#include "jpeg/images/jpeg_tile.h"

#include <gtest/gtest.h>

#include "image/property_keys.h"
#include "jpeg/indexed/jpeg_fixtures.h"
#include "support/jpeg_fixture.h"
#include "support/memory_file.h"

namespace {

TEST(TiledJpegImage, TilesDecodeThroughTheirTemplate) {
  constexpr int kTile = 64;
  const Picture picture = TissuePicture(2 * kTile, 2 * kTile, 3, 8);
  Bytes file_bytes;
  std::vector<std::pair<int64_t, int64_t>> ranges;
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 2; ++column) {
      const Bytes stream =
          EncodeJpegFixture(Crop(picture, column * kTile, row * kTile, kTile, kTile));
      // Recorded before the append, while the size of the file so far is still this stream's
      // offset.
      ranges.emplace_back(file_bytes.size(), stream.size());
      file_bytes.insert(file_bytes.end(), stream.begin(), stream.end());
    }
  }
  MemoryFile file(file_bytes);
  std::vector<std::unique_ptr<qvxFileRegion>> regions;
  regions.reserve(ranges.size());
  for (const auto& [offset, length] : ranges) {
    regions.push_back(std::make_unique<qvxFileRegion>(&file, offset, length));
  }
  // The template owns the file it is given, so it gets a clone and the region stays available for
  // the first tile.
  auto template_image = std::make_unique<qvxJpegFileImage>(regions[0]->Clone());
  template_image->ReadHeader();
  // Kept because the template moves into the grid on the next line, while the tiles still need its
  // address.
  qvxJpegFileImage* shared = template_image.get();
  qvxTiledJpegImage grid(std::move(template_image));
  qvxTileGrid tiles(2);
  // Tiles run row by row: tile 3 goes to row 3 / 2 = 1, as its second entry.
  for (int i = 0; i < 4; ++i) {
    tiles[i / 2].push_back(std::make_unique<qvxJpegTile>(shared, regions[i].get()));
  }
  EXPECT_EQ(tiles[0][1]->GetDataSize(), static_cast<uint64_t>(ranges[1].second));
  // A tile does not pass on the compression type, although a JPEG file image reports one.
  EXPECT_TRUE(tiles[0][0]->GetMetadata(qvxImageKey::kCompressionType, qvxEmptyOptions()).IsEmpty());
  // Setting the wavelength on one tile changes the template and so is shared by them all; it is
  // put back to 0 before the grid is read.
  tiles[1][1]->SetWavelength(520);
  EXPECT_EQ(shared->GetWavelength(), 520);
  shared->SetWavelength(0);
  grid.SetTiles(std::move(tiles), {0, 0});

  Picture expected(2 * kTile, 2 * kTile);
  // The expected picture is put together from reference decodes of the tiles, not from the source,
  // so encoding loss does not count against the grid. Row 5 of tile 3 lands at (64, 69).
  for (int i = 0; i < 4; ++i) {
    const Bytes stream(file_bytes.begin() + ranges[i].first,
                       file_bytes.begin() + ranges[i].first + ranges[i].second);
    const Picture tile = DecodeJpegFixture(stream);
    for (int y = 0; y < kTile; ++y) {
      std::memcpy(expected.At((i % 2) * kTile, (i / 2) * kTile + y), tile.At(0, y), tile.Stride());
    }
  }
  qvxRawBufferImage canvas = jpeg_fixtures::RgbCanvas(2 * kTile, 2 * kTile);
  grid.ScaleFromROIToROI(canvas, grid.GetBounds(), canvas.GetBounds(), qvxEmptyOptions());
  EXPECT_GE(Psnr(jpeg_fixtures::ToPicture(canvas), expected), 46.0);
}

// The tiles share the codec records of their template, which keep the tables and the row entries
// that a read found: each tile's regions must still come from its own stream. The tiles differ in
// quality and tables, and each is read in parts that enter its lower MCU rows, in turn with the
// others, so that entries or tables of the tile before would show. Each part must be the crop of
// the tile decoded whole on its own.
TEST(TiledJpegImage, TilesThatShareRecordsDecodeTheirOwnStreams) {
  constexpr int kWidth = 48;
  constexpr int kHeight = 96;
  constexpr int kTiles = 3;
  const Picture picture = TissuePicture(kTiles * kWidth, kHeight, 3, 21);
  Bytes file_bytes;
  std::vector<std::pair<int64_t, int64_t>> ranges;
  std::vector<Picture> expected;
  for (int i = 0; i < kTiles; ++i) {
    // Gives qualities 60, 75 and 90, with optimise off for the middle tile only, so neighbours in
    // the reading order differ in both settings.
    const JpegFixtureSettings settings{.quality = 60 + 15 * i, .optimise = i != 1};
    const Bytes stream = EncodeJpegFixture(Crop(picture, i * kWidth, 0, kWidth, kHeight), settings);
    ranges.emplace_back(file_bytes.size(), stream.size());
    file_bytes.insert(file_bytes.end(), stream.begin(), stream.end());
  }
  MemoryFile file(file_bytes);
  std::vector<std::unique_ptr<qvxFileRegion>> regions;
  for (const auto& [offset, length] : ranges) {
    regions.push_back(std::make_unique<qvxFileRegion>(&file, offset, length));
    // Each tile is first decoded by an image of its own that shares nothing; this is the standard
    // for the exact comparisons below.
    qvxJpegFileImage alone(regions.back()->Clone());
    alone.ReadHeader();
    qvxRawBufferImage canvas = jpeg_fixtures::RgbCanvas(kWidth, kHeight);
    alone.ScaleFromROIToROI(canvas, alone.GetBounds(), canvas.GetBounds(), qvxEmptyOptions());
    expected.push_back(jpeg_fixtures::ToPicture(canvas));
    const Bytes stream(file_bytes.begin() + offset, file_bytes.begin() + offset + length);
    // Stops here if the standard itself is off, since later matches would then prove little.
    ASSERT_GE(Psnr(expected.back(), DecodeJpegFixture(stream)), 46.0);
  }
  auto template_image = std::make_unique<qvxJpegFileImage>(regions[0]->Clone());
  template_image->ReadHeader();
  std::vector<std::unique_ptr<qvxJpegTile>> tiles;
  for (int i = 0; i < kTiles; ++i) {
    tiles.push_back(std::make_unique<qvxJpegTile>(template_image.get(), regions[i].get()));
  }
  // The first part starts at row 60, inside the fourth MCU row (48 to 63), the second at row 33 in
  // the third. The whole tile comes last, when earlier reads may have left entries behind.
  const qvxRect parts[] = {{0, 60, kWidth, kHeight}, {5, 33, 41, 70}, {0, 0, kWidth, kHeight}};
  // Parts are the outer loop, so each read is of a different tile from the one before.
  for (const qvxRect& part : parts) {
    for (int i = 0; i < kTiles; ++i) {
      qvxRawBufferImage canvas = jpeg_fixtures::RgbCanvas(part.Width(), part.Height());
      tiles[i]->ScaleFromROIToROI(canvas, part, canvas.GetBounds(), qvxEmptyOptions());
      EXPECT_TRUE(jpeg_fixtures::ToPicture(canvas) ==
                  Crop(expected[i], part.left, part.top, part.Width(), part.Height()))
          << "tile " << i << " rows " << part.top << " to " << part.bottom;
    }
  }
}

}  // namespace
