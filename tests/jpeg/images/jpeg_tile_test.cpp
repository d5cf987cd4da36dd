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
  auto template_image = std::make_unique<qvxJpegFileImage>(regions[0]->Clone());
  template_image->ReadHeader();
  qvxJpegFileImage* shared = template_image.get();
  qvxTiledJpegImage grid(std::move(template_image));
  qvxTileGrid tiles(2);
  for (int i = 0; i < 4; ++i) {
    tiles[i / 2].push_back(std::make_unique<qvxJpegTile>(shared, regions[i].get()));
  }
  EXPECT_EQ(tiles[0][1]->GetDataSize(), static_cast<uint64_t>(ranges[1].second));
  EXPECT_TRUE(tiles[0][0]->GetMetadata(qvxImageKey::kCompressionType, qvxEmptyOptions()).IsEmpty());
  tiles[1][1]->SetWavelength(520);
  EXPECT_EQ(shared->GetWavelength(), 520);
  shared->SetWavelength(0);
  grid.SetTiles(std::move(tiles), {0, 0});

  Picture expected(2 * kTile, 2 * kTile);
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

}  // namespace
