// A Zeiss CZI file: a chain of segments holding an XML document, a directory of sub-blocks (tiles
// of one channel, focal plane, scene and pyramid level each) and attachments, among them the
// slide's preview and label as CZI files of their own. Everything but the pixels is read when
// the image is built; each focal plane becomes a layer image, and a region is drawn by the layer
// nearest the requested z. Focal planes are named by their Z index.

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/czi/czi_layer_image.h"
#include "image/file_image.h"
#include "image/zstack_image.h"

class qvxRawBufferImage;

class qvxCziImage : public qvxFileImage, public qvxZStackImage {
 public:
  // Takes the file and loads it completely; attachments are loaded through this constructor
  // too, over regions of their parent's file.
  explicit qvxCziImage(std::unique_ptr<qvxFile> file);
  ~qvxCziImage() override;

  // The label turned a quarter to stand at the left of the preview, scaled to its height.
  static std::unique_ptr<qvxRawBufferImage> BuildMacroImage(qvxImage& label, qvxImage& preview);
  // The layer whose Z is nearest to z (the lower one on a tie), or null without layers.
  qvxCziLayerImage* FindLayerNearestZ(int32_t z) const;

  int32_t GetNoChannels() const override;
  uint64_t GetDataSize() const override { return qvxFileImage::GetDataSize(); }
  std::string_view GetClassName() const override { return "qvxCziImage"; }
  std::string_view GetFileTypeName() const override { return "Zeiss"; }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  // The options' "physicalz" (or the plane of "zindex") picks the layer.
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  std::string GetFilename() const override { return qvxFileImage::GetFilename(); }
  // Releases the layers with the file, which their sub-blocks read.
  void Close() override;
  void Resize(qvxWritableImage& destination, const qvxOptions& options) override;
  qvxColor CalculateBackground(const qvxOptions& options) override;

 private:
  void LoadCziFile(std::unique_ptr<qvxFile> file);
  qvxCziLayerImage& FirstLayer(std::string_view operation) const;

  std::vector<std::unique_ptr<qvxCziLayerImage>> layers_;  // ascending Z
};

// The factory's opener for "czi" files.
std::unique_ptr<qvxImage> qvxOpenCziFile(std::unique_ptr<qvxFile> file);
