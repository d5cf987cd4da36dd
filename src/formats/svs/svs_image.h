// Slides of the ScanScope scanners: a TIFF file whose directories are the resolution levels of
// the scan, an overview of the slide and its label, each described by a text of "|"-separated
// "key = value" pieces. Every request is answered by the level that suits its scale.

#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/object_map.h"
#include "foundation/variant.h"
#include "image/file_image.h"

class qvxRawBufferImage;

class qvxSvsImage : public qvxFileImage {
 public:
  using Description = qvxObjectMap<qvxVariant>;

  qvxSvsImage() = default;
  ~qvxSvsImage() override;

  // Reads the slide from the file, which the image then owns. Throws when no directory gives a
  // level (1037), on the TIFF reader's errors, and on an unsupported compression met before the
  // first level (1028).
  void LoadSvsFile(std::unique_ptr<qvxFile> file);

  // The "key = value" pieces of a description, keys without case; reading stops at the first
  // empty piece.
  static Description ParseDescription(std::string_view text);
  // The smallest level still fine enough for `scale` (output to source); never null once loaded.
  qvxImage* GetLevelForScale(float scale) const;
  // The label, scaled to the overview's height, at the left of the overview.
  static std::unique_ptr<qvxRawBufferImage> CombineLabelAndMacro(qvxImage& label, qvxImage& macro);

  int32_t GetNoChannels() const override;
  uint64_t GetDataSize() const override { return qvxFileImage::GetDataSize(); }
  std::string_view GetClassName() const override { return "qvxSvsImage"; }
  std::string_view GetFileTypeName() const override { return "ScanScope Virtual Slide"; }
  std::string GetFilename() const override { return qvxFileImage::GetFilename(); }
  qvxPixelFormatRanges GetCompatiblePixelFormats() const override;
  qvxPixelFormat GetPixelFormat() const override;
  int32_t GetBitsPerChannel() const override;
  void ConvertTo(qvxWritableImage& destination, const qvxOptions& options) override;
  void ScaleFromROIToROI(qvxWritableImage& destination, qvxRect source, qvxRect destination_rect,
                         const qvxOptions& options) override;
  // Format and HardwareMake are the class's own, BackgroundColor the smallest level's; other
  // keys are this image's, else the first level's.
  qvxVariant GetMetadata(const qvxPropertyKey& key, const qvxOptions& options) override;
  // Deletes the levels, then releases the file.
  void Close() override;
  void Resize(qvxWritableImage& destination, const qvxOptions& options) override;

  size_t GetLevelCount() const { return levels_.size(); }
  qvxImage& GetLevel(size_t index) const { return *levels_.at(index); }

 private:
  // What the walk over the directories carries from one to the next.
  struct WalkState {
    float mpp = 0;
  };

  void ReadDirectory(std::unique_ptr<qvxImage> image, const std::string& text, WalkState& state);
  void AddLevel(std::unique_ptr<qvxImage> level, float app_mag, float mpp);
  void AddAssociatedImage(const qvxPropertyKey& key, qvxImage& image, bool read_barcode);
  void FinishLoad();
  qvxImage& FirstLevel(std::string_view operation) const;

  std::vector<std::unique_ptr<qvxImage>> levels_;
  qvxImage* first_level_ = nullptr;
};

// The factory's opener for "svs" files.
std::unique_ptr<qvxImage> qvxOpenSvsFile(std::unique_ptr<qvxFile> file);
