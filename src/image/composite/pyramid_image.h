// The resolution levels of one slide image shown as one image of the full resolution. A request
// at any scale is answered by the one level whose resolution suffices, addressed through the
// whole ratio between the full size and the level's.

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/zstack_image.h"

class qvxPyramidImage : public qvxZStackImage {
 public:
  // Largest level first; see SetLevels.
  explicit qvxPyramidImage(std::vector<std::unique_ptr<qvxImage>> levels);
  ~qvxPyramidImage() override;

  // Level 0 gives the pyramid its size and physical bounds; with two or more levels the ratio of
  // levels 0 and 1 is stored as PyramidRatio. No level, or a missing one, fails with code 8; an
  // uninitialised level 0 with 1029.
  void SetLevels(std::vector<std::unique_ptr<qvxImage>> levels);
  // The level that answers a request at `scale` (output to source).
  qvxImage& SelectLevel(float scale) const;
  size_t GetLevelCount() const { return levels_.size(); }

  // Always 3, whatever the levels hold.
  int32_t GetNoChannels() const override { return 3; }
  uint64_t GetDataSize() const override;
  std::string_view GetClassName() const override { return "qvxPyramidImage"; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  // BackgroundColor from the smallest level; any other key from the stored values, then level 0.
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  // Deletes the levels; size, bounds, metadata and the initialised flag stay.
  void Close() override;
  void Resize(qvxWritableImage& destination, const qvxOptions& options) override;

 private:
  qvxImage& Level0(std::string_view operation) const;

  std::vector<std::unique_ptr<qvxImage>> levels_;
};
