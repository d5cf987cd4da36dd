/*
 * Extends the TIFF reader with the slide format's private tags, turning the current directory into
 * an image with metadata and, for JPEG data, an index of restart markers. The generic reader
 * builds the image, CreateJpegTile adds the index and corrects the stream's length, and the
 * private tags are applied to the finished image. Whether an index was found and whether lengths
 * may still be corrected is remembered from one directory to the next.
 */
#include "formats/scanner/qvxi_reader.h"

#include <algorithm>
#include <utility>

#include "formats/scanner/qvxi_tags.h"
#include "foundation/byte_cursor.h"
#include "image/image_exception.h"
#include "image/property_keys.h"
#include "jpeg/indexed/indexed_jpeg_image.h"
#include "jpeg/indexed/jpeg_index.h"

namespace {

// A stored byte count of a stream above 4 GiB lost its high bits; each step of the repair adds
// this much (not 2^32), as the scanner's own readers do.
constexpr uint64_t kRepairStep = 0xFFFFFFFF;
// An index value is split into a low and a high 32-bit word, kept in two separate arrays.
constexpr uint32_t kIndexWordSize = 4;
constexpr float kDefaultGamma = 1.8f;

struct MetadataTag {
  uint16_t tag;
  const qvxPropertyKey* key;
};

// The tags whose single value is stored on the level as it is.
const MetadataTag* MetadataTags(size_t& count) {
  // Static, so the returned pointer outlives the call. Tags that need a default, a substitute or a
  // conversion get their extra handling in ApplyPrivateTags.
  static const MetadataTag kTags[] = {
      {qvxQvxiTag::kFileVersion, &qvxQvxiImageKey::kFileVersion},
      {qvxQvxiTag::kLens, &qvxImageKey::kLens},
      {qvxQvxiTag::kPhysicalZ, &qvxImageKey::kPhysicalZ},
      {qvxQvxiTag::kTissueIndex, &qvxQvxiImageKey::kTissueIndex},
      {qvxQvxiTag::kReference, &qvxImageKey::kReference},
      {qvxQvxiTag::kDefaultViewingAngle, &qvxImageKey::kDefaultViewingAngle},
      {qvxQvxiTag::kAlwaysShowCopyright, &qvxImageKey::kAlwaysShowCopyright},
      {qvxQvxiTag::kFocalPlaneTolerance, &qvxImageKey::kFocalPlaneTolerance},
      {qvxQvxiTag::kFilterSetName, &qvxImageKey::kFilterSetName},
      {qvxQvxiTag::kExposureRatio, &qvxImageKey::kExposureRatio},
      {qvxQvxiTag::kGainRed, &qvxImageKey::kGainRed},
      {qvxQvxiTag::kGainGreen, &qvxImageKey::kGainGreen},
      {qvxQvxiTag::kGainBlue, &qvxImageKey::kGainBlue},
      {qvxQvxiTag::kIlluminationMode, &qvxImageKey::kIlluminationMode},
      {qvxQvxiTag::kHardwareSerial, &qvxImageKey::kHardwareSerial},
      {qvxQvxiTag::kMergedPixels, &qvxImageKey::kMergedPixels},
      {qvxQvxiTag::kJpegQuality, &qvxImageKey::kJpegQuality},
      {qvxQvxiTag::kRefocusInterval, &qvxImageKey::kRefocusInterval},
      {qvxQvxiTag::kFocusOffset, &qvxImageKey::kFocusOffset},
      {qvxQvxiTag::kFirmwareVersion, &qvxImageKey::kFirmwareVersion},
      {qvxQvxiTag::kCalibrationInfo, &qvxImageKey::kCalibrationInfo},
      {qvxQvxiTag::kLabelObscured, &qvxImageKey::kLabelObscured},
      {qvxQvxiTag::kWaveLength, &qvxImageKey::kWaveLength},
      {qvxQvxiTag::kLampAge, &qvxImageKey::kLampAge},
      {qvxQvxiTag::kExposureTime, &qvxImageKey::kExposureTime},
      {qvxQvxiTag::kFocusTime, &qvxImageKey::kFocusTime},
      {qvxQvxiTag::kScanTime, &qvxImageKey::kScanTime},
      {qvxQvxiTag::kWriteTime, &qvxImageKey::kWriteTime},
      {qvxQvxiTag::kFullyAutomaticFocus, &qvxImageKey::kFullyAutomaticFocus},
  };
  count = std::size(kTags);
  return kTags;
}

}  // namespace

qvxQvxiReader::qvxQvxiReader(qvxFile& file) : qvxTiffReader(file) {}

// These tags hold the upper halves of tile offsets and byte counts, which the 32-bit fields of a
// classic TIFF cannot express.
qvxTiffOffsetHighTags qvxQvxiReader::GetOffsetHighTags() const {
  return {qvxQvxiTag::kTileOffsetsHigh, qvxQvxiTag::kTileByteCountsHigh};
}

std::unique_ptr<qvxImage> qvxQvxiReader::CreateLevelImage() {
  // The image must exist with its bounds before the private tags are applied, because the offsets
  // move those bounds.
  std::unique_ptr<qvxImage> image = CreateImage(true);
  ApplyPrivateTags(*image);
  return image;
}

void qvxQvxiReader::ApplyPrivateTags(qvxImage& image) {
  const qvxVariant x = GetTagValue(qvxQvxiTag::kXOffset);
  const qvxVariant y = GetTagValue(qvxQvxiTag::kYOffset);
  // Both offsets must be present. The size stays the same: edges at 0 and 1000 with an x offset of
  // 250 become 250 and 1250.
  if (x.HasValue() && y.HasValue()) {
    const int32_t dx = x.ToInt();
    const int32_t dy = y.ToInt();
    const qvxRect bounds = image.GetPhysicalBounds();
    image.SetPhysicalBounds(
        {bounds.left + dx, bounds.top + dy, bounds.right + dx, bounds.bottom + dy});
  }
  size_t count = 0;
  const MetadataTag* tags = MetadataTags(count);
  for (size_t i = 0; i < count; ++i) {
    const qvxVariant value = GetTagValue(tags[i].tag);
    // An absent tag stores nothing; LoadQvxiFile depends on this to recognise a directory without
    // a lens.
    if (value.HasValue()) image.SetMetadata(*tags[i].key, value);
  }
  const qvxVariant gamma = GetTagValue(qvxQvxiTag::kDefaultGamma);
  image.SetMetadata(qvxImageKey::kDefaultGamma,
                    gamma.HasValue() ? gamma : qvxVariant(kDefaultGamma));
  // The substitute tag is read only when the regular one is absent, so it cannot replace the gain
  // stored by the table.
  if (!FindTag(qvxQvxiTag::kGainGreen)) {
    const qvxVariant early = GetTagValue(qvxQvxiTag::kGainGreenEarly);
    if (early.HasValue()) image.SetMetadata(qvxImageKey::kGainGreen, early);
  }
  const qvxVariant wavelength = GetTagValue(qvxQvxiTag::kWaveLength);
  if (wavelength.HasValue()) image.SetWavelength(wavelength.ToFloat());
  // Only position and count are noted here; qvxQvxiImage::LoadFocusPoints reads the points later.
  // The tag counts single integers, three to a point, so 30 gives 10 points and an incomplete last
  // point is dropped.
  if (const qvxTiffTagEntry* points = FindTag(qvxQvxiTag::kFocusPoints)) {
    image.SetMetadata(qvxQvxiImageKey::kFocusPointsOffset,
                      static_cast<int64_t>(ValuesPosition(*points)));
    image.SetMetadata(qvxImageKey::kNoFocusPoints, int64_t{points->count / 3});
  }
}

// Gives null when the tag is absent, as the high words may be. The count is widened before
// multiplying, so a large one does not wrap at 32 bits.
std::unique_ptr<qvxFileRegion> qvxQvxiReader::IndexRegion(uint16_t tag) {
  const qvxTiffTagEntry* entry = FindTag(tag);
  if (!entry) return nullptr;
  // An index of one interval (a small level, a thumbnail) keeps its one offset in the entry.
  return ValuesRegion(*entry, uint64_t{entry->count} * kIndexWordSize);
}

// Either form of the signature will do, the first taking precedence; with neither, opening fails
// before an index is built.
std::unique_ptr<qvxRstMarkerIndex> qvxQvxiReader::CreateRstMarkerIndex(qvxFile* stream) {
  qvxVariant signature = GetTagValue(qvxQvxiTag::kSignature);
  if (signature.IsEmpty()) signature = GetTagValue(qvxQvxiTag::kSignatureSecondForm);
  if (signature.IsEmpty()) {
    throw qvxImageException(qvxImageErrorCode::kAuthorisation, "required signature not found");
  }
  return std::make_unique<qvxRstMarkerIndex>(stream, IndexRegion(qvxQvxiTag::kIndexLow),
                                             IndexRegion(qvxQvxiTag::kIndexHigh),
                                             signature.ToDword());
}

// Lengthens a stream whose stored byte count is too small, judging by where its last restart
// interval begins. A length above the step needs more than 32 bits and so was not cut. The first
// stream to fail the test switches the repair off for the rest of the file.
void qvxQvxiReader::RepairByteCount(qvxFileRegion& region) {
  const uint64_t file_size = static_cast<uint64_t>(GetFileSize());
  if (!repair_byte_counts_ || file_size <= kLargeClassicSize ||
      static_cast<uint64_t>(region.GetLength()) > kRepairStep) {
    repair_byte_counts_ = false;
    return;
  }
  // The offset of the last restart interval tells how far the stream really reaches.
  const auto last_word = [this](uint16_t tag) -> uint64_t {
    const qvxTiffTagEntry* entry = FindTag(tag);
    if (!entry || entry->count == 0) return 0;
    // The last word starts count - 1 words in: 5 words at position 1000 put it at 1016.
    const uint64_t at = ValuesPosition(*entry) + uint64_t{entry->count - 1} * kIndexWordSize;
    const std::vector<uint8_t> bytes = ReadAt(at, kIndexWordSize, "Restart Index");
    // The index arrays are little-endian whatever the file's order.
    return qvxByteCursor(bytes, qvxByteOrder::kLittle).ReadU32();
  };
  // The shift binds tighter than the OR: a low word of 100 and a high word of 1 give
  // 4,294,967,396. A missing high array counts as 0.
  const uint64_t last = last_word(qvxQvxiTag::kIndexLow) | last_word(qvxQvxiTag::kIndexHigh) << 32;
  // Never past the end of the file, which also ends the loop.
  const uint64_t room = file_size - static_cast<uint64_t>(region.GetOffset());
  // With a length of 1000, a last interval at 5,000,000,000 and room for 6,000,000,000, the first
  // step gives 4,294,968,295, and the second is capped at 6,000,000,000.
  uint64_t length = static_cast<uint64_t>(region.GetLength());
  while (last > length && length < room) length = std::min(length + kRepairStep, room);
  region.SetLength(static_cast<int64_t>(length));
}

std::unique_ptr<qvxImage> qvxQvxiReader::CreateJpegTile(std::unique_ptr<qvxFileRegion> region,
                                                        const qvxTiffJpegTileInfo& info,
                                                        qvxImage*) {
  std::unique_ptr<qvxRstMarkerIndex> index;
  if (FindTag(qvxQvxiTag::kIndexLow)) {
    // The index gets a plain pointer to the region. Moving the owning pointer into the image below
    // leaves the region at the same address.
    index = CreateRstMarkerIndex(region.get());
    RepairByteCount(*region);
    // LoadQvxiFile asks for this after the last directory, so it is never reset here.
    has_index_ = true;
  }
  return std::make_unique<qvxIndexedJpegImage>(std::move(region), std::move(index), info.size);
}
