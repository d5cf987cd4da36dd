// Uncompressed layer sets (".vmu"): a key file that names one picture per focal plane, a reduced
// map of the slide, and optionally a macro picture and a blob map. A file of a kind the factory
// knows is read as that kind; any other file holds bare pixel rows whose size and depth the key
// file gives. Requests go to the layer nearest the requested plane, or to the map when its
// magnification is enough for the requested scale.

#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "formats/scanner/slide_key_file.h"
#include "image/colour_manager.h"
#include "image/file_image.h"
#include "image/zstack_image.h"

class qvxVmuImage : public qvxFileImage, public qvxZStackImage {
 public:
  explicit qvxVmuImage(std::unique_ptr<qvxFile> file);
  ~qvxVmuImage() override;

  int32_t GetNoChannels() const override;
  std::string_view GetClassName() const override { return "qvxVmuImage"; }
  std::string_view GetFileTypeName() const override {
    return "Uncompressed Virtual Microscope Specimen";
  }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  // "FocusPoint" with "PointNo" and "Axis" from the key file's points; the rest stored.
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  void Resize(qvxWritableImage& destination, const qvxOptions& options) override;
  qvxColor CalculateBackground(const qvxOptions& options) override;
  // Deletes the layers and the map, then the file; the rest stays.
  void Close() override;

  // The map when its magnification reaches the scale's share of the layers', else the layer
  // nearest z.
  qvxImage* ChooseImage(float scale, int32_t z) const;

 private:
  using FocusPoint = std::array<int32_t, 3>;

  void LoadVmuFile(std::unique_ptr<qvxFile> file);
  std::unique_ptr<qvxImage> LoadRawLayer(const qvxSlideKeyFile& keys, const std::string& key,
                                         bool is_map);
  void LoadBlobMapImage(const qvxSlideKeyFile& keys);
  void StoreMetadata(const qvxSlideKeyFile& keys, int32_t bits_per_pixel);
  void LoadFocusPoints(const qvxSlideKeyFile& keys);
  qvxImage& FirstLayer(std::string_view operation) const;

  // Attaches the manager to the image, or to a member, once it holds a loaded profile.
  void AttachProfile(qvxImage& image);

  // The scanner model's profile; conversion is on only once it is loaded.
  qvxColourManager colour_manager_object_;
  std::vector<std::unique_ptr<qvxImage>> layers_;
  std::unique_ptr<qvxImage> map_;
  qvxPixelFormat format_;
  std::vector<FocusPoint> focus_points_;
};
