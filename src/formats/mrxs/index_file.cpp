/*
 * Reads the index of a slide into memory and follows its page lists to records in the data files.
 * Load has to run first: it sets the roots, the slide's version and ID, the image grid and the
 * camera positions that the other methods build on. A lookup goes from a node or entry of the
 * slide data through RootEntry to a record list, then through ReadDataRecord to OpenRecord, which
 * hands out a checked region of a data file. GetFilterSets is the exception and works from the
 * slide data's keys alone.
 */
#include "formats/mrxs/index_file.h"

#include <array>

#include "formats/mrxs/record_list.h"
#include "formats/mrxs/stored_jpeg.h"
#include "foundation/byte_cursor.h"
#include "foundation/color.h"
#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/inflate.h"
#include "foundation/io/file_region.h"
#include "foundation/io/local_file.h"
#include "foundation/log.h"
#include "foundation/no_case.h"
#include "foundation/text_encoding.h"
#include "image/image_exception.h"

namespace {

// The header of the index and data files: a version text, then the slide's ID.
constexpr size_t kVersionSize = 5;
constexpr size_t kIdSize = 32;
constexpr size_t kRootOffsets = kVersionSize + kIdSize;
constexpr size_t kNonHierarchicalRecordSize = 20;
constexpr std::string_view kPositionBuffer = "VIMSLIDE_POSITION_BUFFER";
constexpr std::string_view kCompressedPositions = "StitchingIntensityLayer";

[[noreturn]] void FailInvalid(const std::string& info) {
  throw qvxImageException(qvxImageErrorCode::kInvalidFile, info);
}

struct ScanDataLayer {
  const char* prefix;
  const char* value_name;
};

// GetScanDataImage picks a row by the number of its qvxMrxsScanData value, so the order here must
// match that enum. The prefix begins the layer's key names, as in BARCODE_IMAGE_TYPE.
constexpr std::array<ScanDataLayer, 4> kScanDataLayers{{
    {"BARCODE", "ScanDataLayer_SlideBarcode"},
    {"THUMBNAIL", "ScanDataLayer_SlideThumbnail"},
    {"SCANMAP", "ScanDataLayer_ScanMap"},
    {"STAGEPOSMAP", "ScanDataLayer_StagePositionMap"},
}};

// Non-hierarchical records: two fields that nothing reads, then the data.
qvxMrxsDataRecord ReadDataRecord(qvxByteCursor& records) {
  records.Skip(8);
  qvxMrxsDataRecord record;
  record.offset = records.ReadI32();
  record.length = records.ReadI32();
  record.file_number = records.ReadI32();
  return record;
}

int32_t KeyInt(const qvxObjectMap<std::string>& keys, std::string_view key) {
  return qvxVariant(keys.Get(key)).ToInt();
}

}  // namespace

void qvxMrxsIndex::Load() {
  const std::string name = slide_data_.GetIndexFileName();
  {
    qvxSimpleFile file(name, qvxFileMode::kRead);
    CheckFileHeader(file, false);
    // The header check has moved the file position. Reading again from 0 makes offsets in the
    // buffer equal to offsets in the file, which the roots and page addresses rely on.
    file.Seek(int64_t{0});
    index_bytes_ = file.ReadBuffer("Mirax Index");
  }
  qvxByteCursor cursor(index_bytes_.Bytes(), qvxByteOrder::kLittle, qvxMrxsIndexOutOfRange);
  // The two roots follow the header directly: 5 + 32 = 37, so they lie at bytes 37 and 41.
  cursor.Seek(kRootOffsets);
  hierarchical_root_ = cursor.ReadU32();
  non_hierarchical_root_ = cursor.ReadU32();

  images_x_ = qvxVariant(slide_data_.GetGeneral("IMAGENUMBER_X")).ToInt();
  images_y_ = qvxVariant(slide_data_.GetGeneral("IMAGENUMBER_Y")).ToInt();
  divisions_ = qvxVariant(slide_data_.GetGeneral("CameraImageDivisionsPerSide")).ToInt();
  // Zero must not get past here, as the level layout divides by the column count and by the
  // divisions.
  if (images_x_ < 1 || images_y_ < 1 || divisions_ < 1) {
    FailInvalid(qvxFormat("Invalid image grid (%d x %d, %d divisions per side)", images_x_,
                          images_y_, divisions_));
  }
  // This needs the index bytes, the non-hierarchical root, and the version and ID that the header
  // check stored, so it comes after all of them.
  ReadCameraPositions();
  first_level_bounds_.reset();
  first_level_ = -1;
}

// The index file has to be checked before any data file, because the data-file branch compares
// with the version and ID that the index branch stores.
void qvxMrxsIndex::CheckFileHeader(qvxFileAccessor& accessor, bool data_file) {
  std::array<uint8_t, kVersionSize> version_bytes{};
  accessor.ReadExact(version_bytes, "Slide version");
  const std::string version = qvxByteCursor(version_bytes).ReadText(kVersionSize);
  // A zero at offset 6 marks an ID of 16 UTF-16 units instead of 32 bytes of text; a short read
  // names the form that was being read.
  std::array<uint8_t, 1> marker{};
  // The ID starts at byte 5. In little-endian UTF-16 a plain Latin character has a zero as its
  // second byte, which falls on byte 6; in 8-bit text that byte is the second character.
  accessor.Seek(int64_t{kVersionSize + 1});
  accessor.ReadExact(marker, "Slide UUID");
  const bool wide = marker[0] == 0;
  // Reading the marker left the position at 7, so the ID is read again from its start.
  accessor.Seek(int64_t{kVersionSize});
  std::array<uint8_t, kIdSize> id_bytes{};
  accessor.ReadExact(id_bytes, wide ? "UUID shorts" : "Slide UUID");
  qvxByteCursor cursor(id_bytes);
  std::string id;
  if (wide) {
    std::u16string units;
    for (size_t i = 0; i < kIdSize / 2; ++i) {
      const char16_t unit = cursor.ReadU16LE();
      // A zero unit ends a wide ID that is shorter than its 16 units.
      if (unit == 0) break;
      units.push_back(unit);
    }
    id = qvxWideToUtf8(units);
  } else {
    id = cursor.ReadText(kIdSize);
  }
  if (!data_file) {
    slide_version_ = version;
    slide_id_ = id;
    return;
  }
  if (!qvxEqualNoCase(version, slide_version_)) {
    qvxLog("Slide version %s in file %s did not match the slide version in the index file %s",
           version.c_str(), accessor.GetName().c_str(), slide_version_.c_str());
  }
  // A wide ID has room for 16 characters, so it is compared with just the first 16 of the index's
  // ID; a narrow one must match in full. Letter case does not count in either form.
  const std::string expected = wide ? slide_id_.substr(0, 16) : slide_id_;
  if (!qvxEqualNoCase(id, expected)) {
    throw qvxException(qvxErrorCode::kInvalidParameter, "Mirax slide ID does not match", true);
  }
}

uint32_t qvxMrxsIndex::RootEntry(bool hierarchical, int32_t index) const {
  if (index < 0) qvxMrxsIndexOutOfRange(qvxFormat("root entry %d", index));
  const uint32_t root = hierarchical ? hierarchical_root_ : non_hierarchical_root_;
  // Entries are 4 bytes wide, so entry 3 lies 12 bytes past the root. The sum is formed in size_t,
  // not in the 32 bits of the root.
  qvxByteCursor cursor =
      qvxByteCursor(index_bytes_.Bytes(), qvxByteOrder::kLittle, qvxMrxsIndexOutOfRange)
          .SubAt(size_t{root} + size_t{4} * static_cast<size_t>(index), 4);
  return cursor.ReadU32();
}

void qvxMrxsIndex::ReadCameraPositions() {
  const qvxMrxsHierarchyNode* node = slide_data_.FindNode(kPositionBuffer, false);
  // The plain table is preferred; the compressed layer is looked up when the slide has no such
  // node.
  if (node == nullptr) node = slide_data_.FindNode(kCompressedPositions, true);
  const bool compressed = qvxEqualNoCase(node->name, kCompressedPositions);

  qvxMrxsRecordList list(index_bytes_.Bytes(), RootEntry(false, node->index),
                         kNonHierarchicalRecordSize);
  if (list.GetFirstPage() == 0) {
    throw qvxException(qvxErrorCode::kFile, "Unrecognised file structure", true);
  }
  qvxMrxsPage page;
  list.Next(page);
  // A count other than 1 is logged, but just a count below 1 stops the load. With more records the
  // first is used.
  if (page.count != 1) {
    qvxLog("Unexpected file structure - page length is incorrect (%s)",
           slide_data_.GetSlidePath().c_str());
  }
  if (page.count < 1) FailInvalid("Mirax camera-position page holds no record");
  const qvxMrxsDataRecord record = ReadDataRecord(page.records);

  {
    // The data file must prove to belong to this slide before its record is used. The accessor
    // lives in its own block, so it is gone before the record is opened.
    qvxFileAccessor header = slide_data_.GetDataFile(record.file_number).OpenRead();
    CheckFileHeader(header, true);
  }
  std::unique_ptr<qvxFile> region = OpenRecord(record);
  qvxFileAccessor accessor = region->OpenRead();
  qvxBuffer bytes =
      accessor.ReadBuffer(compressed ? "compressed camera positions" : "camera positions");
  // OpenRecord has refused lengths below 1, so the cast to unsigned keeps the value. The
  // comparison is with the stored size, before any inflating.
  if (bytes.GetSize() != static_cast<uint32_t>(record.length)) {
    throw qvxException(qvxErrorCode::kFileRead, "camera positions", true);
  }
  camera_positions_ =
      qvxMrxsCameraPositions(compressed ? qvxInflateBuffer(bytes) : std::move(bytes));

  if (page.next != 0) {
    // The cursor is dropped, as the call is there for its range check: a next page must have 8
    // bytes inside the index. One that does is logged and otherwise ignored.
    qvxByteCursor(index_bytes_.Bytes(), qvxByteOrder::kLittle, qvxMrxsIndexOutOfRange)
        .SubAt(page.next, 8);
    qvxLog("Unexpected file structure - too many pages (%s)", slide_data_.GetSlidePath().c_str());
  }
}

// The size is remembered per file number, so that the many records of one data file do not open it
// again for each range check.
int64_t qvxMrxsIndex::GetDataFileSize(int32_t number) {
  const auto found = data_file_sizes_.find(number);
  if (found != data_file_sizes_.end()) return found->second;
  qvxFileAccessor accessor = slide_data_.GetDataFile(number).OpenRead();
  const int64_t size = accessor.GetSize();
  data_file_sizes_[number] = size;
  return size;
}

// Nothing past the data file is ever asked for: a record that reaches beyond it is refused here,
// before any image is built over it.
std::unique_ptr<qvxFile> qvxMrxsIndex::OpenRecord(const qvxMrxsDataRecord& record) {
  const int64_t size = GetDataFileSize(record.file_number);
  // The end is tested by subtraction, so offset and length are never added in 32 bits. In a file
  // of 100 bytes, a record at 90 with length 20 is refused because 20 > 100 - 90; one of length 10
  // just fits.
  if (record.offset < 0 || record.length < 1 || record.offset > size ||
      record.length > size - record.offset) {
    FailInvalid(qvxFormat("Mirax record of %d bytes at %d lies outside data file %d (%lld bytes)",
                          record.length, record.offset, record.file_number,
                          static_cast<long long>(size)));
  }
  return std::make_unique<qvxFileRegion>(&slide_data_.GetDataFile(record.file_number),
                                         record.offset, record.length);
}

std::unique_ptr<qvxImage> qvxMrxsIndex::GetScanDataImage(qvxMrxsScanData kind) {
  const ScanDataLayer& layer = kScanDataLayers[static_cast<size_t>(kind)];
  const qvxMrxsHierarchyEntry& value =
      *slide_data_.FindEntry("Scan data layer", layer.value_name, true);
  const std::string prefix = layer.prefix;

  std::unique_ptr<qvxImage> image;
  qvxMrxsRecordList list(index_bytes_.Bytes(), RootEntry(false, value.index),
                         kNonHierarchicalRecordSize);
  qvxMrxsPage page;
  while (list.Next(page)) {
    // An empty page has no record for ReadDataRecord to read.
    if (page.count < 1) continue;
    if (value.keys.Get(prefix + "_IMAGE_TYPE") != "JPEG") continue;
    const qvxSize size{KeyInt(value.keys, prefix + "_IMAGE_WIDTH"),
                       KeyInt(value.keys, prefix + "_IMAGE_HEIGHT")};
    if (size.width < 1 || size.height < 1) {
      FailInvalid(
          qvxFormat("Invalid %s image size (%d x %d)", layer.prefix, size.width, size.height));
    }
    // The loop goes on after a hit, so with several usable pages the last one supplies the image.
    image = qvxMrxsStoredJpeg(OpenRecord(ReadDataRecord(page.records)), size,
                              qvxMrxsJpegColour::kYCbCr);
  }
  return image;
}

std::vector<qvxFilterSet> qvxMrxsIndex::GetFilterSets() const {
  const qvxMrxsHierarchyNode& node = slide_data_.GetFilterLevel();
  // There are as many slots as values, and the channel number picks the slot, not the order of the
  // values. If two of three values name channel 1, the later overwrites the earlier and one slot
  // keeps its defaults.
  std::vector<qvxFilterSet> sets(node.values.size());
  for (const qvxMrxsHierarchyEntry& value : node.values) {
    const auto& keys = value.keys;
    // Only the low 8 bits of each component count, as the colour keeps them.
    const qvxColor colour(qvxVariant(keys.Get("COLOR_R")).ToWord(),
                          qvxVariant(keys.Get("COLOR_G")).ToWord(),
                          qvxVariant(keys.Get("COLOR_B")).ToWord(), 8);
    const int32_t channel = KeyInt(keys, "STORING_CHANNEL_NUMBER");
    if (channel < 0 || static_cast<size_t>(channel) >= sets.size()) {
      throw qvxImageException(qvxErrorCode::kInvalidParameter,
                              qvxFormat("Invalid value for STORING_CHANNEL_NUMBER (%d)", channel));
    }
    qvxFilterSet& set = sets[static_cast<size_t>(channel)];
    set.name = keys.Get("FILTER_NAME");
    // Components become fractions of full intensity: 255 gives 1.0 and 51 gives 0.2.
    set.red = static_cast<float>(colour.GetRed8()) / 255.0F;
    set.green = static_cast<float>(colour.GetGreen8()) / 255.0F;
    set.blue = static_cast<float>(colour.GetBlue8()) / 255.0F;
    set.exposure_time = KeyInt(keys, "EXPOSURE_TIME");
    set.digital_gain = KeyInt(keys, "DIGITALGAIN");
  }
  return sets;
}
