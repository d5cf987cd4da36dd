// Numbers of the TIFF 6.0 (and BigTIFF) tags, field types and compression schemes that the
// reader and writer use, so that no call site carries a bare tag number.

#pragma once

#include <cstdint>

// Names the numbers of TIFF directories as compile-time constants and maps a field type to its
// width in bytes. The writer builds its directory entries from the tag and type numbers and stores
// compression and photometric numbers as entry values. Tags and types are 16 bits wide like the
// entry fields that hold them, compression and photometric numbers 32 bits like an entry's value.
struct qvxTiffTag {
  static constexpr uint16_t kImageWidth = 256;
  static constexpr uint16_t kImageLength = 257;
  static constexpr uint16_t kBitsPerSample = 258;
  static constexpr uint16_t kCompression = 259;
  static constexpr uint16_t kPhotometric = 262;
  static constexpr uint16_t kImageDescription = 270;
  static constexpr uint16_t kMake = 271;
  static constexpr uint16_t kModel = 272;
  static constexpr uint16_t kStripOffsets = 273;
  static constexpr uint16_t kSamplesPerPixel = 277;
  static constexpr uint16_t kRowsPerStrip = 278;
  static constexpr uint16_t kStripByteCounts = 279;
  static constexpr uint16_t kXResolution = 282;
  static constexpr uint16_t kYResolution = 283;
  static constexpr uint16_t kPlanarConfiguration = 284;
  static constexpr uint16_t kResolutionUnit = 296;
  static constexpr uint16_t kSoftware = 305;
  static constexpr uint16_t kDateTime = 306;
  static constexpr uint16_t kPredictor = 317;
  static constexpr uint16_t kTileWidth = 322;
  static constexpr uint16_t kTileLength = 323;
  static constexpr uint16_t kTileOffsets = 324;
  static constexpr uint16_t kTileByteCounts = 325;
  static constexpr uint16_t kJpegTables = 347;
  static constexpr uint16_t kReferenceBlackWhite = 532;
  static constexpr uint16_t kCopyright = 33432;
};

// TIFF 6.0 section 2 field types, with LONG8 and SLONG8 of BigTIFF.
enum class qvxTiffType : uint16_t {
  // These are the numbers stored in files, so they cannot be reordered or closed up: 14 and 15
  // have no enumerator here.
  kByte = 1,
  kAscii = 2,
  kShort = 3,
  kLong = 4,
  kRational = 5,
  kSByte = 6,
  kUndefined = 7,
  kSShort = 8,
  kSLong = 9,
  kSRational = 10,
  kFloat = 11,
  kDouble = 12,
  kIfd = 13,
  kLong8 = 16,
  kSLong8 = 17,
  kIfd8 = 18,
};

// Bytes of one value of a type; 0 for a type the reader does not know.
constexpr uint32_t qvxTiffTypeSize(uint16_t type) {
  // The enumeration has a fixed underlying type, so the cast is valid for every 16-bit number.
  // Type 14 matches no case and ends at the 0 below.
  switch (static_cast<qvxTiffType>(type)) {
    case qvxTiffType::kByte:
    case qvxTiffType::kAscii:
    case qvxTiffType::kSByte:
    case qvxTiffType::kUndefined:
      return 1;
    case qvxTiffType::kShort:
    case qvxTiffType::kSShort:
      return 2;
    case qvxTiffType::kLong:
    case qvxTiffType::kSLong:
    case qvxTiffType::kFloat:
    case qvxTiffType::kIfd:
      return 4;
    // A rational is two 32-bit words, numerator and denominator, so three of them take 24 bytes.
    case qvxTiffType::kRational:
    case qvxTiffType::kSRational:
    case qvxTiffType::kDouble:
    case qvxTiffType::kLong8:
    case qvxTiffType::kSLong8:
    case qvxTiffType::kIfd8:
      return 8;
  }
  // Zero is no real width; a caller must test for it before dividing by the result.
  return 0;
}

struct qvxTiffCompression {
  static constexpr uint32_t kNone = 1;
  static constexpr uint32_t kLzw = 5;
  static constexpr uint32_t kJpeg = 7;
  static constexpr uint32_t kJpeg2000YCbCr = 33003;
  static constexpr uint32_t kJpeg2000Rgb = 33005;
  static constexpr uint32_t kJpeg2000 = 34712;
  static constexpr uint32_t kJpegXr = 22610;
};

// The two grey schemes run in opposite directions: sample 0 is white under kWhiteIsZero and black
// under kBlackIsZero.
struct qvxTiffPhotometric {
  static constexpr uint32_t kWhiteIsZero = 0;
  static constexpr uint32_t kBlackIsZero = 1;
  static constexpr uint32_t kRgb = 2;
  static constexpr uint32_t kPalette = 3;
  static constexpr uint32_t kYCbCr = 6;
};
