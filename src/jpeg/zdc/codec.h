// The in-house JPEG codec: baseline and progressive streams (ITU-T T.81, with JFIF and Adobe
// APP14 segments) read from and written to files, memory buffers and byte sources. Its whole face
// is four functions over one record, JPEG_PROPERTIES: zdcInit prepares it, zdcRead and zdcWrite
// perform one operation chosen by an I/O type, and zdcFree releases what it holds. Every function
// returns a status (status.h) and never lets an exception out.
//
// A record belongs to one caller at a time; different records may be used on different threads.
// The codec has no mutable globals.

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "jpeg/zdc/byte_source.h"
#include "jpeg/zdc/status.h"

// Even types work on the file named by `jpeg_file_name` (or on `jpeg_source` / `jpeg_sink` when
// set), odd types on the memory stream `jpeg_buffer`.
enum class ZdcIOType : int32_t {
  kNone = -1,
  kReadParamsFile = 0,  // Parse up to the first scan header; report size, colour, sampling.
  kReadParamsMemory = 1,
  kReadFile = 2,  // The whole image.
  kReadMemory = 3,
  kReadHeaderFile = 4,  // Tables only, up to the frame header.
  kReadHeaderMemory = 5,
  kReadEntropyFile = 6,  // Entropy-coded data after a header read.
  kReadEntropyMemory = 7,
  kWriteFile = 8,
  kWriteMemory = 9,
  kWriteHeaderFile = 10,  // Tables only.
  kWriteHeaderMemory = 11,
  kWriteEntropyFile = 12,  // Entropy-coded data; a header first when no scan is pending.
  kWriteEntropyMemory = 13,
  kReadHalfFile = 14,
  kReadHalfMemory = 15,
  kReadQuarterFile = 16,
  kReadQuarterMemory = 17,
  kReadEighthFile = 18,
  kReadEighthMemory = 19,
  kReadThumbnailFile = 20,  // The thumbnail of a JFIF or JFXX APP0 segment.
  kReadThumbnailMemory = 21,
};

enum class ZdcColor : uint32_t {
  kRgb = 1,
  kBgr = 2,
  kYCbCr = 3,  // As an image colour: packed 4:2:2, Y0 Cb Y1 Cr for each pair of pixels.
  kGrey = 4,
  kCmyk = 5,  // As an image colour with 4 channels and a YCbCr or RGB stream: RGB and 255.
  // CMYK and YCCK streams read into RGB, BGR or grey give the light through their inks:
  // (255 - C) x (255 - K) / 255 rounded for red, likewise green from M and blue from Y, with
  // samples taken as inverted (255 no ink) when an Adobe segment came with them.
  kYcck = 6,
  kOther = 255,  // Components passed through without conversion.
};

// jpeg_subsampling: 0 all 1x1; 1 2x2,1x1,1x1; 2 2x1,1x1,1x1; 3 2x2,1x1,1x1,2x2;
// 4 2x1,1x1,1x1,2x1; 255 any other layout (reported by reads only).
inline constexpr uint32_t kZdcSamplingOther = 255;

// A rectangle of output pixels at the scale of the read, right and bottom exclusive; all 0 means
// the whole image.
struct ZdcRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool Empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

// Quantised coefficients or transformed samples of each component instead of pixels. Plane c
// holds H_c x mcus_per_row x 8 values per row and V_c x mcu_rows x 8 rows; the block at block
// column bx and row by covers rows 8 by to 8 by + 7 and columns 8 bx to 8 bx + 7 (natural order).
struct ZdcCoefficientPlanes {
  // 0: quantised coefficients (decoding) or coefficients to code as they are (encoding); other
  // values: samples after the inverse transform (decoding) or samples to transform (encoding).
  int32_t mode = 0;
  std::array<int16_t*, 4> planes{};
};

// A table of the caller's. Tables given to a read replace those of the stream (with the use
// flags set); a read also exports each table that its stream defines into the entry of that table
// whose pointers are set, so the pointed-to storage must be writable and large enough: 64 values
// for a quantisation table (16-bit tables export their low bytes), 16 counts and 256 symbols for
// a Huffman table.
struct ZdcGivenQuantTable {
  uint32_t id = 0;
  uint8_t* values = nullptr;  // 64 values in zig-zag order.
};

// Exported into entry table_class + 2 x id.
struct ZdcGivenHuffmanTable {
  uint32_t table_class = 0;  // 0 DC, 1 AC.
  int32_t id = 0;
  uint8_t* bits = nullptr;  // 16 code-length counts.
  uint8_t* values = nullptr;
};

struct ZdcCodecState;
struct ZdcStateDeleter {
  void operator()(ZdcCodecState* state) const;
};

// What a record leaves to its owner when `keep_buffers` is set: the frame's components, the
// Huffman decoding tables and the MCU-row entries of region decoding, of the stream read last.
struct ZdcKeptBuffers;
struct ZdcKeptBuffersDeleter {
  void operator()(ZdcKeptBuffers* kept) const;
};
using ZdcKeptBuffersPtr = std::unique_ptr<ZdcKeptBuffers, ZdcKeptBuffersDeleter>;

struct JPEG_PROPERTIES {
  // The caller's description. A read that ends with status 0 writes the stream's values back into
  // it; any other status leaves it as it was.
  //
  // Nonzero: the caller vouches for the record, and the property checks are skipped, except those
  // without which the codec would reach outside the caller's buffers.
  uint32_t internal_fields_set = 0;
  uint8_t* image_buffer = nullptr;  // Destination of a read, source of a write.
  int32_t image_width = 0;
  int32_t image_height = 0;  // Negative: rows stored bottom-up.
  int32_t image_pad_bytes = 0;
  int32_t image_channels = 3;
  ZdcColor image_color = ZdcColor::kBgr;
  // 2: packed 4:2:2 input of a write (two bytes per pixel), only with image colour YCbCr; it is
  // written 2x1, 1x1, 1x1 whatever `jpeg_subsampling` says.
  uint32_t image_subsampling = 0;

  std::string jpeg_file_name;            // UTF-8 path, for the file types without a source or sink.
  ZdcByteSource* jpeg_source = nullptr;  // Replaces the named file of a read when set.
  ZdcByteSink* jpeg_sink = nullptr;      // Replaces the named file of a write when set.
  uint8_t* jpeg_buffer = nullptr;        // The memory stream.
  uint32_t jpeg_buffer_size = 0;         // Bytes to read, or capacity of a write; a write sets it.

  // Preset by the caller, the size counts as known to a read that meets the end of image before
  // a frame header.
  uint32_t jpeg_width = 0;
  uint32_t jpeg_height = 0;  // Also stands for a frame height of 0.
  uint32_t jpeg_channels = 3;
  ZdcColor jpeg_color = ZdcColor::kYCbCr;
  uint32_t jpeg_subsampling = 1;
  uint32_t thumbnail_width = 0;
  uint32_t thumbnail_height = 0;
  uint32_t color_conversion = 1;
  uint32_t upsampling = 1;
  uint32_t quality = 75;
  // Nonzero: zdcFree moves the component table, the MCU-row entries and the Huffman decoding
  // tables into `kept_buffers` instead of releasing them.
  uint32_t keep_buffers = 0;
  // Set by zdcFree as above, for the caller to take. Handed to a fresh record (after zdcInit),
  // they are taken over by its next read, which must be of the same stream: region reads then
  // start at the MCU rows found before, and an abbreviated stream finds its Huffman tables.
  ZdcKeptBuffersPtr kept_buffers;

  // Settings of a read or write.
  // Region of a read. After status 1, left and top (of a read; a write keeps them) give the MCU
  // reached, and right and bottom its far edges in pixels of the full-scale image.
  ZdcRect roi;
  uint32_t dct_method = 1;  // 0 or 1; both give the accurate transform.
  // Interrupt mode: a read stops with status 1 after an MCU (a multi-scan read after an MCU or MCU
  // row of its scans, then of its pixels), a write after every MCU, the last one included. Status
  // 1 clears the flag and keeps the scan; the next call goes on with it, stopping again only when
  // the flag is set again. A read without the flag whose region is all zero drops a kept scan.
  uint32_t resume_scan = 0;
  uint32_t smooth_upsampling = 0;  // Triangle filter for 2x1 and 2x2 chroma instead of boxes.
  // Nonzero: every MCU goes through the general row writer, which up-samples and then converts
  // YCbCr (and YCCK) with the byte formula of the in-place conversion, as reduced-scale and smooth
  // reads do, instead of the per-MCU conversion of the samples. Not with a coefficient source.
  uint32_t row_mode = 0;
  uint32_t restart_interval = 0;  // Write: MCUs per restart interval; read: the stream's.
  uint32_t progressive = 0;   // Write: nonzero writes SOF2; read: scans counted (0: sequential).
  uint64_t start_offset = 0;  // Where the stream begins in its file or source.
  std::span<const uint64_t> restart_offsets;           // Per restart interval, from start_offset.
  ZdcCoefficientPlanes* coefficient_planes = nullptr;  // Read: planes instead of pixels.
  ZdcCoefficientPlanes* coefficient_source = nullptr;  // Write: planes instead of the image.

  uint32_t use_given_quant_tables = 0;
  uint32_t use_given_huffman_tables = 0;
  std::array<ZdcGivenQuantTable, 4> given_quant_tables{};
  std::array<ZdcGivenHuffmanTable, 8> given_huffman_tables{};

  // Segments read or written.
  uint32_t adobe_seen = 0;
  uint32_t adobe_transform = 0;
  uint16_t adobe_version = 100;
  uint16_t adobe_flags0 = 0;
  uint16_t adobe_flags1 = 0;
  uint32_t jfif_seen = 0;
  uint16_t jfif_version = 0x0101;
  uint8_t density_units = 0;
  uint16_t x_density = 1;
  uint16_t y_density = 1;
  uint8_t* jpeg_comment = nullptr;  // Write: emitted instead of the library's comment.
  uint16_t jpeg_comment_size = 0;   // Read: capacity on entry, length on return.

  // The codec's working state; created by zdcInit, released by zdcFree.
  std::unique_ptr<ZdcCodecState, ZdcStateDeleter> state;
};

int32_t zdcInit(JPEG_PROPERTIES& properties);
int32_t zdcRead(JPEG_PROPERTIES& properties, ZdcIOType type);
int32_t zdcWrite(JPEG_PROPERTIES& properties, ZdcIOType type);
int32_t zdcFree(JPEG_PROPERTIES& properties);
int32_t zdcValidateProperties(JPEG_PROPERTIES& properties, ZdcIOType type);

// The MCU rows of the stream read last (0 before a frame header was read).
uint32_t zdcMcuRows(const JPEG_PROPERTIES& properties);

// Positions of the entropy-coded data of MCU rows, from start_offset, as an index of the stream
// gives them. Only rows that begin a restart interval can be entered from a position alone, so
// only those are taken; the others stay unknown and are found by decoding.
int32_t zdcSetRowOffsets(JPEG_PROPERTIES& properties, std::span<const uint64_t> offsets);
