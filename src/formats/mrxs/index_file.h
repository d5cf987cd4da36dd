// The index of a Mirax slide: the file that tells where each stored image, camera-position table
// and scan-data image lies in the data files. It lives only while the slide opens; the images it
// builds keep their own references to the data files, which belong to the slide data.

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/mrxs/camera_positions.h"
#include "formats/mrxs/slide_data.h"
#include "foundation/buffer.h"
#include "foundation/io/file.h"
#include "image/composite/interleaved_multispectral_image.h"
#include "image/geometry.h"
#include "image/image.h"

// The scan-data layers, in the order of their numbers.
enum class qvxMrxsScanData { kBarcode = 0, kThumbnail = 1, kScanMap = 2, kStagePositionMap = 3 };

// A stored piece of a data file, as an index record gives it.
struct qvxMrxsDataRecord {
  int32_t offset = 0;
  int32_t length = 0;
  int32_t file_number = 0;
};

// One zoom level: the offset-tile image and the stored images that its tiles show (the tiles do
// not own them; whoever keeps the level keeps these too).
struct qvxMrxsLevel {
  std::unique_ptr<qvxImage> image;
  std::vector<std::unique_ptr<qvxImage>> stored_images;
};

class qvxMrxsIndex {
 public:
  explicit qvxMrxsIndex(qvxMrxsSlidedat& slide_data) : slide_data_(slide_data) {}

  // Reads the index file, checks its header and reads the camera positions and the GENERAL image
  // counts; D, IMAGENUMBER_X and IMAGENUMBER_Y must be positive (1037).
  void Load();
  // Reads the 37-byte header at the accessor's start. For the index it sets version and ID; a
  // data file must carry the index's ID (code 8); another version is logged.
  void CheckFileHeader(qvxFileAccessor& accessor, bool data_file);

  // The JPEG image of a scan-data layer, or null when the layer holds none.
  std::unique_ptr<qvxImage> GetScanDataImage(qvxMrxsScanData kind);
  // One per value of "Slide filter level", at its STORING_CHANNEL_NUMBER.
  std::vector<qvxFilterSet> GetFilterSets() const;

  // Zoom levels, built in order from 0: the first sets the bounds that later levels reduce.
  void SetZoomLevel(int32_t level) { zoom_level_ = level; }
  qvxMrxsLevel CreateLevelImage();

 private:
  struct LevelTiles;

  uint32_t RootEntry(bool hierarchical, int32_t index) const;
  void ReadCameraPositions();
  // A region of a data file over a stored record, checked to lie inside that file.
  std::unique_ptr<qvxFile> OpenRecord(const qvxMrxsDataRecord& record);
  int64_t GetDataFileSize(int32_t number);
  LevelTiles ReadLevelTiles();
  void SetLevelMetadata(qvxImage& level) const;

  qvxMrxsSlidedat& slide_data_;
  qvxBuffer index_bytes_;
  uint32_t hierarchical_root_ = 0;
  uint32_t non_hierarchical_root_ = 0;
  qvxMrxsCameraPositions camera_positions_;
  std::map<int32_t, int64_t> data_file_sizes_;
  int32_t zoom_level_ = 0;
  int32_t images_x_ = 0;
  int32_t images_y_ = 0;
  int32_t divisions_ = 0;
  std::string slide_version_;
  std::string slide_id_;
  // The tile bounds of the first level built, which every later level reduces.
  std::optional<qvxRect> first_level_bounds_;
  int32_t first_level_ = -1;
};
