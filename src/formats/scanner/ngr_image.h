// Raw tile files (".ngr"): an uncompressed slide stored as a 64-byte header and then vertical
// columns of the full height and a fixed width, one after another. Each column is a raw file
// image over its bytes; the tiled image lays them side by side.

#pragma once

#include <memory>
#include <string_view>

#include "image/composite/tiled_image.h"
#include "image/file_image.h"

class qvxNgrImage : public qvxFileImage, public qvxTiledImage {
 public:
  explicit qvxNgrImage(std::unique_ptr<qvxFile> file);
  ~qvxNgrImage() override;

  uint64_t GetDataSize() const override { return qvxFileImage::GetDataSize(); }
  std::string_view GetClassName() const override { return "qvxNgrImage"; }
  std::string_view GetFileTypeName() const override { return "Nivaxo Generic Raw"; }
  std::string GetFilename() const override { return qvxFileImage::GetFilename(); }
  // Deletes the columns before the file they read from.
  void Close() override;

 private:
  void LoadNgrFile(std::unique_ptr<qvxFile> file);
};
