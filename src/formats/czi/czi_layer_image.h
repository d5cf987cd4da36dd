// One focal plane of a CZI file: all its sub-blocks, built into composites of the image model.
// The layer is a case view of its scenes; a scene combines its channels' pyramids; a pyramid's
// levels are case views of the sub-blocks of one zoom factor, all mosaic tiles together.

#pragma once

#include <cstdint>
#include <vector>

#include "formats/czi/czi_channel_info.h"
#include "formats/czi/czi_subblock_index.h"
#include "foundation/io/file.h"
#include "image/composite/sparse_image.h"

struct qvxCziLayerInputs {
  int32_t z = 0;
  qvxFile* file = nullptr;  // not owned
  int32_t bits_per_channel = 0;
  float gamma = 1;  // 1 / display gamma
  int32_t nm_per_pixel_x = 0;
  int32_t nm_per_pixel_y = 0;
  const qvxCziChannelList* channels = nullptr;
  // Every level image built is appended here (not owned there), so that the loader can give
  // them their background colour.
  std::vector<qvxImage*>* levels = nullptr;
};

class qvxCziSceneImage;

class qvxCziLayerImage : public qvxSparseImage {
 public:
  // A scene whose lowest channel has no full-resolution sub-block, a channel index outside the
  // channel list, and physical coordinates beyond 32 bits are 1037.
  qvxCziLayerImage(const qvxCziSceneMap& scenes, const qvxCziLayerInputs& inputs);
  ~qvxCziLayerImage() override;

  std::string_view GetClassName() const override { return "qvxCziLayerImage"; }
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  // The mean of the scenes' colours.
  qvxColor CalculateBackground(const qvxOptions& options) override;
  void Close() override;

 protected:
  // A scene paints whole where its mask lets all of the request through.
  bool PaintsWhole(qvxImage& image, const qvxRect& source, const qvxRect& destination) override;

 private:
  qvxCziSceneImage& FirstScene(std::string_view operation) const;

  std::vector<qvxCziSceneImage*> scenes_;  // owned by the case view's records
};
