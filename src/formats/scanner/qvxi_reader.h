// The reader of the scanner's slide file: a TIFF reader whose JPEG strips become indexed JPEG
// images over the whole stream, fed by the restart-marker index that the private tags locate,
// and whose tile offsets and byte counts take their high words from private tags. Each level it
// builds carries the private tags' placement and metadata.

#pragma once

#include <memory>

#include "formats/tiff/tiff_reader.h"

class qvxRstMarkerIndex;

class qvxQvxiReader : public qvxTiffReader {
 public:
  explicit qvxQvxiReader(qvxFile& file);

  // The image of the current IFD with the private tags applied; never null.
  std::unique_ptr<qvxImage> CreateLevelImage();

  qvxTiffOffsetHighTags GetOffsetHighTags() const override;
  // Every JPEG strip is an indexed image of its own; the prototype and the tables are not used.
  std::unique_ptr<qvxImage> CreateJpegTile(std::unique_ptr<qvxFileRegion> region,
                                           const qvxTiffJpegTileInfo& info,
                                           qvxImage* prototype) override;
  // The index over the stream (not owned by the index) from the current IFD's tags; 1032 when
  // the IFD has no signature.
  std::unique_ptr<qvxRstMarkerIndex> CreateRstMarkerIndex(qvxFile* stream);

  // Whether some JPEG strip was given an index: what makes a file a slide file.
  bool HasIndex() const { return has_index_; }

 private:
  void RepairByteCount(qvxFileRegion& region);
  void ApplyPrivateTags(qvxImage& image);
  // The file region of an index array, or none when the IFD lacks the tag.
  std::unique_ptr<qvxFileRegion> IndexRegion(uint16_t tag);

  bool repair_byte_counts_ = true;
  bool has_index_ = false;
};
