// The scanner's own slide file (".qvxi"): every TIFF directory is a pyramid level of one focal
// plane, the overview picture of the glass slide, or the map. The levels stay one flat list;
// a request picks the lowest magnification that still reaches its scale, on the plane nearest
// its z, and goes to that level, moved so that every plane shows the same physical area.

#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "image/colour_manager.h"
#include "image/file_image.h"
#include "image/zstack_image.h"

class qvxQvxiImage : public qvxFileImage, public qvxZStackImage {
 public:
  explicit qvxQvxiImage(std::unique_ptr<qvxFile> file);
  ~qvxQvxiImage() override;

  int32_t GetNoChannels() const override;
  std::string_view GetClassName() const override { return "qvxQvxiImage"; }
  std::string_view GetFileTypeName() const override { return "Nivaxo Digital Pathology Image"; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  void Resize(qvxWritableImage& destination, const qvxOptions& options) override;
  // Deletes the levels, the file and the associated pictures.
  void Close() override;

  // The lowest magnification at least `scale` of the full one (scales count up to 1), on the
  // plane nearest z; the first in the file on a tie.
  qvxImage& SelectLevel(float scale, int32_t z) const;

 private:
  using FocusPoint = std::array<int32_t, 3>;

  void LoadQvxiFile(std::unique_ptr<qvxFile> file);
  void AddLevel(std::unique_ptr<qvxImage> level);
  void StorePyramidRatio();
  void CutLabelImage();
  // Loads the points on first use; an image without points tries again next time.
  const std::vector<FocusPoint>& LoadFocusPoints();
  qvxImage& Reference(std::string_view operation) const;

  std::vector<std::unique_ptr<qvxImage>> levels_;
  qvxColourManager colour_manager_object_;
  qvxImage* reference_ = nullptr;
  std::mutex focus_points_mutex_;
  bool focus_points_loaded_ = false;
  std::vector<FocusPoint> focus_points_;
};
