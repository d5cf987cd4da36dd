// JPEG tile sets (".vms"): a key file that names, for every focal plane, a grid of JPEG files
// that together form the full-resolution picture, a small map per plane, a macro picture of the
// glass slide and an optimisation file of MCU-row positions. Each plane is a tiled image of its
// JPEG files; requests go to the plane nearest their z, or to a map when the scale is small.

#pragma once

#include <memory>
#include <vector>

#include "formats/scanner/slide_key_file.h"
#include "image/file_image.h"
#include "image/zstack_image.h"

class qvxOptimisationFile;

class qvxVmsImage : public qvxFileImage, public qvxZStackImage {
 public:
  qvxVmsImage() = default;
  ~qvxVmsImage() override;

  // Reads the key file and opens every tile, map and the macro picture; throws on failure.
  void LoadVmsFile(std::unique_ptr<qvxFile> file);

  int32_t GetNoChannels() const override;
  std::string_view GetClassName() const override { return "qvxVmsImage"; }
  std::string_view GetFileTypeName() const override { return "Virtual Microscope Specimen"; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;
  // Draws nothing: a tile set is never converted whole.
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  // The slide's own values first, then those of the full-resolution plane nearest 0.
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  void Resize(qvxWritableImage& destination, const qvxOptions& options) override;
  qvxColor CalculateBackground(const qvxOptions& options) override;
  // Deletes the planes, the maps and the file; metadata, planes' offsets and the macro stay.
  void Close() override;

  // A map when the map is at least as wide as the scale asks, else a plane; nearest z.
  qvxImage* ChooseImage(float scale, int32_t z) const;

 private:
  // Tiles of one plane, with their MCU-row positions when there is an optimisation file.
  std::unique_ptr<qvxImage> LoadLayer(const qvxSlideKeyFile& keys, int32_t z_index,
                                      int32_t physical_z, qvxOptimisationFile* optimisation);
  void LoadMap(const qvxSlideKeyFile& keys, int32_t z_index, int32_t physical_z);
  void StoreMetadata(const qvxSlideKeyFile& keys);
  qvxImage& FirstLayer(std::string_view operation) const;

  std::vector<std::unique_ptr<qvxImage>> layers_;
  std::vector<std::unique_ptr<qvxImage>> maps_;
  qvxRect slide_bounds_;
};
