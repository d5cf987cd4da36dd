/*
 * Checks regions, windows with an offset and a length onto another file. Positions count from the
 * window's start, and reads and seeks stop at its edges. The region takes the inner file by
 * pointer, and here that file is a local declared before it, so it outlives the region and its
 * accessors. Regions can be stacked, cloned and resized.
 */
#include "foundation/io/file_region.h"

#include <gtest/gtest.h>

#include "foundation/io/local_file.h"
#include "foundation/io/temp_files.h"

namespace {

std::string Thousand() {
  std::string bytes(1000, '\0');
  // Each byte holds its offset modulo 200, so the first byte read tells where in the file a read
  // began: offset 100 gives 100, offset 150 gives 150.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 200);
  return bytes;
}

TEST(FileRegionTest, ClampsPositionsAndCutsReadsToTheWindow) {
  TempFolder folder;
  qvxLocalFile inner(folder.Write("data", Thousand()));
  qvxFileRegion region(&inner, 100, 50);
  EXPECT_EQ(region.GetName(), inner.GetName());
  qvxFileAccessor accessor = region.OpenRead();
  EXPECT_EQ(accessor.Tell(), 0);
  EXPECT_EQ(accessor.GetSize(), 50);
  uint8_t bytes[80];
  // The window covers bytes 100 to 149. Asking for 80 gives the 50 that are there without an
  // exception, and a read at the end gives 0.
  EXPECT_EQ(accessor.Read(bytes, 80), 50u);
  EXPECT_EQ(bytes[0], 100);
  EXPECT_EQ(accessor.Tell(), 50);
  EXPECT_EQ(accessor.Read(bytes, 1), 0u);

  const struct {
    int32_t offset;
    int origin;
    int64_t tell;
  } seeks[] = {{70, 0, 50}, {-10, 0, 0}, {-10, 2, 40}, {5, 1, 45}, {100, 1, 50}};
  // All steps use the same accessor, so those with origin 1 build on the step before: 10 before
  // the end is 40, plus 5 is 45, and plus 100 stops at 50.
  for (const auto& s : seeks) {
    accessor.Seek(s.offset, s.origin);
    EXPECT_EQ(accessor.Tell(), s.tell) << s.offset << " from " << s.origin;
  }
}

TEST(FileRegionTest, AnUnboundedRegionReachesTheEndOfItsFile) {
  TempFolder folder;
  qvxLocalFile inner(folder.Write("data", Thousand()));
  // A length of 0 means up to the end of the inner file, here 1000 - 100 = 900 bytes.
  qvxFileRegion region(&inner, 100, 0);
  qvxFileAccessor accessor = region.OpenRead();
  uint8_t bytes[10];
  EXPECT_EQ(accessor.Read(bytes, 10), 10u);
  EXPECT_EQ(bytes[9], 109);
  accessor.Seek(int32_t{0}, 2);
  EXPECT_EQ(accessor.Tell(), 900);
}

TEST(FileRegionTest, ClonesAndLengthsApplyToLaterAccessors) {
  TempFolder folder;
  qvxLocalFile inner(folder.Write("data", Thousand()));
  qvxFileRegion region(&inner, 10, 20);
  const std::unique_ptr<qvxFileRegion> clone = region.Clone();
  // The clone has its own offset and length, so shortening the region to 5 leaves the clone at 20.
  region.SetLength(5);
  EXPECT_EQ(region.OpenRead().GetSize(), 5);
  EXPECT_EQ(clone->OpenRead().GetSize(), 20);
  EXPECT_EQ(clone->GetOffset(), 10);
  // Offsets from a file may be absurd; positions saturate instead of overflowing.
  qvxFileRegion far(&inner, std::numeric_limits<int64_t>::max() - 5, 100);
  qvxFileAccessor accessor = far.OpenRead(qvxFileMode::kTolerant);
  accessor.Seek(int32_t{0}, 2);
  uint8_t byte;
  EXPECT_EQ(accessor.Read(&byte, 1), 0u);
}

TEST(FileRegionTest, NestedRegionsAddTheirOffsets) {
  TempFolder folder;
  qvxLocalFile inner(folder.Write("data", Thousand()));
  qvxFileRegion outer(&inner, 100, 500);
  qvxFileRegion nested(&outer, 50, 10);
  qvxFileAccessor accessor = nested.OpenRead();
  uint8_t bytes[20];
  // The offsets add up to 150 in the file, and the inner length of 10 cuts the read although the
  // outer window has more.
  EXPECT_EQ(accessor.Read(bytes, 20), 10u);
  EXPECT_EQ(bytes[0], 150);
}

}  // namespace
