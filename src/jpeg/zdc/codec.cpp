/*
 * Entry points of the codec, all working on a JPEG_PROPERTIES record whose state holds what must
 * last between calls. zdcInit creates that state, zdcRead and zdcWrite refuse a record without it,
 * and zdcFree releases it. A read checks the record, opens its source, and leaves the stream to
 * zdcReadMarkers; a write passes the checked record to zdcEncode. A read may stop part-way with an
 * interrupt status, and a later zdcRead with the same target picks it up. Exceptions inside these
 * calls become status codes in Guarded.
 */
#include "jpeg/zdc/codec.h"

#include <algorithm>
#include <new>
#include <utility>

#include "jpeg/zdc/codec_state.h"
#include "jpeg/zdc/decoder.h"
#include "jpeg/zdc/encoder.h"
#include "kit/jpeg/tables.h"

// The deleters are defined here, where both types are complete, so that code which only knows
// their names can still hold the pointers.
void ZdcStateDeleter::operator()(ZdcCodecState* state) const { delete state; }
void ZdcKeptBuffersDeleter::operator()(ZdcKeptBuffers* kept) const { delete kept; }

namespace {

int TypeOf(ZdcIOType type) { return static_cast<int>(type); }
// The groups below go by the enum's numbers: 0 to 7 and 14 to 21 read, 8 to 13 write, and anything
// else is refused by CheckProperties. Renumbering the enum would silently change them.
bool IsRead(ZdcIOType type) {
  const int t = TypeOf(type);
  return (t >= 0 && t <= 7) || (t >= 14 && t <= 21);
}
bool IsWrite(ZdcIOType type) { return TypeOf(type) >= 8 && TypeOf(type) <= 13; }
// The types that use the caller's image buffer, reads and writes alike.
bool IsPixelType(ZdcIOType type) {
  const int t = TypeOf(type);
  return t == 2 || t == 3 || t == 6 || t == 7 || t == 8 || t == 9 || t == 12 || t == 13 ||
         (t >= 14 && t <= 21);
}
// For these types Read forgets the tables of earlier calls; other reads keep them, so tables from
// a separate header read stay usable.
bool ParsesFromStart(ZdcIOType type) {
  const int t = TypeOf(type);
  return t == 0 || t == 1 || t == 4 || t == 5 || t == 20 || t == 21;
}

// Matches the factors in component order. 2x2, 1x1, 1x1 gives 1 (4:2:0) and 2x1, 1x1, 1x1 gives 2
// (4:2:2); 3 and 4 are the same with a fourth component at the first one's resolution. A lone
// component gives 0 whatever its factors, as there is nothing to subsample it against.
uint32_t SamplingCode(const ZdcFrame& frame) {
  const auto& c = frame.components;
  auto is = [&](size_t i, int h, int v) { return c[i].h == h && c[i].v == v; };
  bool all_one = true;
  for (size_t i = 0; i < c.size(); ++i) all_one = all_one && is(i, 1, 1);
  if (c.size() == 1 || (c.size() == 2 && all_one)) return 0;
  if (c.size() == 3) {
    if (all_one) return 0;
    if (is(0, 2, 2) && is(1, 1, 1) && is(2, 1, 1)) return 1;
    if (is(0, 2, 1) && is(1, 1, 1) && is(2, 1, 1)) return 2;
  }
  if (c.size() == 4) {
    if (all_one) return 0;
    if (is(0, 2, 2) && is(1, 1, 1) && is(2, 1, 1) && is(3, 2, 2)) return 3;
    if (is(0, 2, 1) && is(1, 1, 1) && is(2, 1, 1) && is(3, 2, 1)) return 4;
  }
  return kZdcSamplingOther;
}

// Lists the conversions a write accepts from image colour to stream colour. Four-channel RGB goes
// to YCbCr alone, while four-channel BGR is refused by the shared three-channel rule.
// Uninterpreted channels may be written in part, so the stream can have fewer components than the
// image has channels.
bool WritePairAllowed(ZdcColor image, int channels, ZdcColor stream, int components) {
  using enum ZdcColor;
  switch (image) {
    case kGrey:
      return channels == 1 &&
             ((stream == kGrey && components == 1) || (stream == kYCbCr && components == 3));
    case kRgb:
      if (channels == 4) return stream == kYCbCr && components == 3;
      [[fallthrough]];
    case kBgr:
      return channels == 3 && ((stream == kGrey && components == 1) ||
                               ((stream == kRgb || stream == kYCbCr) && components == 3));
    case kYCbCr:
      return stream == kYCbCr && components == 3;
    case kCmyk:
      return channels == 4 && (stream == kCmyk || stream == kYcck) && components == 4;
    case kOther:
      return stream == kOther && components <= channels;
    case kYcck:
      return false;
  }
  return false;
}

// Runs a call's body so that no exception leaves the codec. Running out of memory keeps its own
// status; everything else becomes kException.
template <class Function>
int32_t Guarded(Function function) {
  try {
    return ToInt(function());
  } catch (const std::bad_alloc&) {
    return ToInt(ZdcStatus::kMemoryError);
  } catch (...) {
    return ToInt(ZdcStatus::kException);
  }
}

// Makes the region a rectangle of the image at the scale, or empty for the whole of it.
ZdcRect NormaliseRegion(ZdcRect roi) {
  if (roi.Empty()) return roi;
  roi.left = std::max(roi.left, 0);
  roi.top = std::max(roi.top, 0);
  // A right or bottom of 0 or less means no limit. INT32_MAX stands for it, so the region has to
  // be clipped to the frame before it enters any sums.
  if (roi.right <= 0) roi.right = INT32_MAX;
  if (roi.bottom <= 0) roi.bottom = INT32_MAX;
  return roi;
}

// The checks that a read or write makes of its record (below).
int32_t CheckRecord(JPEG_PROPERTIES& p, ZdcIOType type);

// Tables that the caller hands over, as from a JPEGTables stream read elsewhere.
ZdcStatus InstallGivenTables(const JPEG_PROPERTIES& properties, ZdcCodecState& state) {
  // Has to run after Read has cleared the tables' `defined` flags, or the given tables would be
  // lost again. Entries that are empty or have an id outside 0 to 3 are skipped, while a Huffman
  // table that cannot be built fails the read.
  if (properties.use_given_quant_tables != 0) {
    for (const ZdcGivenQuantTable& given : properties.given_quant_tables) {
      // Entries left empty (room for an export that found no table) are not tables.
      if (given.values == nullptr || given.id > 3 ||
          std::all_of(given.values, given.values + 64, [](uint8_t v) { return v == 0; })) {
        continue;
      }
      ZdcQuantTable& table = state.quant[given.id];
      for (int k = 0; k < 64; ++k) {
        // A step of 0 would wipe out its coefficient, so it is raised to 1.
        const int16_t value = static_cast<int16_t>(std::max<int>(given.values[k], 1));
        table.values[k] = static_cast<uint16_t>(value);
        table.zigzag[k] = value;
        // The given values are taken in zigzag order; this copy is laid out for the transposed
        // blocks of the decoder.
        table.transposed[kit::jpeg::kZigZagTransposed[k]] = value;
      }
      table.defined = true;
    }
  }
  if (properties.use_given_huffman_tables != 0) {
    for (const ZdcGivenHuffmanTable& given : properties.given_huffman_tables) {
      if (given.bits == nullptr || given.values == nullptr || given.id < 0 || given.id > 3) {
        continue;
      }
      int total = 0;
      // bits[i] counts the codes of length i + 1, so their sum is the number of entries read from
      // `values`. The usual luminance DC table, with counts 0, 1, 5 and then six times 1, has 12.
      for (int i = 0; i < 16; ++i) total += given.bits[i];
      if (total == 0) continue;
      auto& table = given.table_class == 0 ? state.dc_tables[given.id] : state.ac_tables[given.id];
      // The limit is tested first because the sum decides how many bytes the span below covers; a
      // code table has at most 256 symbols.
      if (total > 256 ||
          kit::jpeg::BuildDecodeTable(std::span<const uint8_t, 16>(given.bits, 16),
                                      std::span<const uint8_t>(given.values, total),
                                      given.table_class != 0, table) != kit::jpeg::Status::kOk) {
        return ZdcStatus::kBadHuffmanTable;
      }
    }
  }
  return ZdcStatus::kSuccess;
}

// After status 1 the region's right and bottom give the pixels reached, the MCU's far edges, in
// pixels of the full-scale image at every scale. The flag is cleared: the next call goes on to
// the end unless the caller sets it again.
void ReportInterrupt(JPEG_PROPERTIES& properties, const ZdcCodecState& state) {
  const ZdcFrame& frame = state.frame;
  // On entry the region's right and bottom hold the index of the last MCU reached. Index 4 with
  // max_h 2 gives (4 + 1) * 8 * 2 = 80, cut to 75 in an image 75 pixels wide.
  properties.roi.right = std::min((properties.roi.right + 1) * 8 * frame.max_h, frame.width);
  properties.roi.bottom = std::min((properties.roi.bottom + 1) * 8 * frame.max_v, frame.height);
  properties.resume_scan = 0;
}

// Takes the kept data out of an earlier record. Tables the earlier record did not define leave
// those in the state alone, including ones just installed from the caller; defined ones replace
// them.
void TakeOver(ZdcKeptBuffersPtr kept, ZdcCodecState& state) {
  state.frame.components = std::move(kept->components);
  for (size_t i = 0; i < 4; ++i) {
    if (kept->dc_tables[i].defined) state.dc_tables[i] = kept->dc_tables[i];
    if (kept->ac_tables[i].defined) state.ac_tables[i] = kept->ac_tables[i];
  }
  state.row_entries = std::move(kept->row_entries);
}

// What must be unchanged for an interrupted read to go on. The region is not part of it, so the
// caller may move it between calls.
ZdcReadTarget TargetOf(const JPEG_PROPERTIES& properties, ZdcIOType type) {
  return {type,
          properties.image_buffer,
          properties.image_width,
          properties.image_height,
          properties.image_pad_bytes,
          properties.image_channels,
          properties.image_color};
}

// What a read that ends with status 0 reports of the stream into the caller's description.
void ReportStream(JPEG_PROPERTIES& properties, const ZdcCodecState& state) {
  properties.color_conversion = state.color_conversion;
  properties.upsampling = state.upsampling;
  properties.thumbnail_width = state.thumbnail_width;
  properties.thumbnail_height = state.thumbnail_height;
  // A stream that holds only tables has no frame, and the caller's size and colour fields keep
  // their values.
  if (state.no_frame_yet) return;
  properties.jpeg_width = static_cast<uint32_t>(state.frame.width);
  properties.jpeg_height = static_cast<uint32_t>(state.frame.height);
  properties.jpeg_channels = static_cast<uint32_t>(state.frame.components.size());
  properties.jpeg_color = zdcStreamColor(properties, state, properties.jpeg_color);
  properties.jpeg_subsampling = SamplingCode(state.frame);
}

// Status 1 keeps the stream open for the next call; any other closes it, and success reports
// what the stream holds.
ZdcStatus EndRead(JPEG_PROPERTIES& properties, ZdcCodecState& state, ZdcStatus status) {
  // Returns before the clean-up below, since the open input, its source and the scan are what the
  // next call continues with.
  if (status == ZdcStatus::kInterruptSuccess) {
    ReportInterrupt(properties, state);
    state.interrupted = TargetOf(properties, state.io_type);
    return status;
  }
  if (status == ZdcStatus::kSuccess) ReportStream(properties, state);
  // A read that ended early because its region was complete also reports the interval, though not
  // the rest of the stream's description.
  if ((status == ZdcStatus::kSuccess || status == ZdcStatus::kRoiSuccess) && !state.no_frame_yet) {
    properties.restart_interval = static_cast<uint32_t>(state.restart_interval);
  }
  state.scan.reset();
  state.output_row = -1;
  // The input reads from the source, so it is closed before the source is destroyed.
  state.input.Close();
  state.owned_source.reset();
  return status;
}

// Either continues an interrupted read or sets the state up for a new one. Both ways end in
// EndRead, which decides whether the stream stays open; the early returns before the input is
// opened bypass it.
ZdcStatus Read(JPEG_PROPERTIES& properties, ZdcIOType type) {
  ZdcCodecState& state = *properties.state;
  state.io_type = type;
  if (int32_t status = CheckRecord(properties, type); status != 0) {
    return static_cast<ZdcStatus>(status);
  }
  // Continuing a scan, or the pixels of a multi-scan stream, where status 1 stopped; only a call
  // without the interrupt flag whose region is all zero starts afresh, and so does one that reads
  // into other pixels.
  const bool resumes_scan = state.scan && state.scan->started;
  // Two things can be pending: a started scan, or rows still to be put out from the coefficients
  // of a multi-scan stream, marked by an output_row of 0 or more.
  const bool kept = resumes_scan || state.output_row >= 0;
  if (kept && !(properties.resume_scan == 0 && properties.roi.Empty()) &&
      state.interrupted == TargetOf(properties, type) && state.input.IsOpen()) {
    ZdcStatus status = ZdcStatus::kSuccess;
    if (resumes_scan) {
      status = zdcDecodeScan(properties, state);
      if (status == ZdcStatus::kSuccess) {
        // The finished scan is dropped before the markers behind it are read, as another scan may
        // follow.
        state.scan.reset();
        status = zdcReadMarkers(properties, state);
      }
    } else {
      status = zdcOutputCoefficients(properties, state);
    }
    return EndRead(properties, state, status);
  }
  state.scan.reset();
  state.output_row = -1;
  if (ParsesFromStart(type)) {
    for (size_t i = 0; i < 4; ++i) {
      // Only the flags move; the tables' contents stay where they are, and the set-aside flags
      // still tell which of them an earlier call had defined.
      state.dc_set_aside[i] = std::exchange(state.dc_tables[i].defined, false);
      state.ac_set_aside[i] = std::exchange(state.ac_tables[i].defined, false);
    }
    for (auto& table : state.quant) table.defined = false;
    state.quant_tables_read = state.dc_tables_read = state.ac_tables_read = 0;
  }
  if (IsPixelType(type)) {
    if (ZdcStatus status = InstallGivenTables(properties, state); status != ZdcStatus::kSuccess) {
      return status;
    }
  }
  state.no_frame_yet = true;
  state.jfif_seen = false;
  state.adobe_seen = false;
  state.scans_decoded = 0;
  state.non_interleaved = false;
  state.coefficient_mode = false;
  state.coefficients.clear();
  state.output_done = false;
  state.restart_interval = 0;
  // Decoding works on copies in the state, which ReportStream writes back to the record only on
  // success.
  state.color_conversion = properties.color_conversion;
  state.upsampling = properties.upsampling;
  state.thumbnail_width = state.thumbnail_height = 0;
  properties.jfif_seen = 0;
  properties.adobe_seen = 0;

  // The stream: memory, a source of the caller's, or a file by name.
  ZdcByteSource* source = nullptr;
  // Tells whether this read is from the same place as the last one. It is an address, not a look
  // at the content.
  const void* key = nullptr;
  if (!zdcIsFileType(type)) {
    // The source only views the caller's buffer, which must stay in place until the read has
    // ended, interruptions included.
    state.memory_source = std::make_unique<ZdcMemorySource>(
        std::span<const uint8_t>(properties.jpeg_buffer, properties.jpeg_buffer_size));
    source = state.memory_source.get();
    key = properties.jpeg_buffer;
  } else if (properties.jpeg_source != nullptr) {
    source = properties.jpeg_source;
    key = source;
  } else {
    state.owned_source = zdcOpenFileSource(properties.jpeg_file_name);
    if (!state.owned_source) return ZdcStatus::kInvalidFileName;
    source = state.owned_source.get();
    key = &properties.jpeg_file_name;
  }
  const uint64_t offset = zdcIsFileType(type) ? properties.start_offset : 0;
  // An offset equal to the size passes and leaves an empty stream for the marker reader.
  if (offset > source->Size()) return ZdcStatus::kFileError;
  if (properties.kept_buffers) {
    // What an earlier record of this stream left: the caller vouches for the stream.
    TakeOver(std::move(properties.kept_buffers), state);
    // Setting the key and offset here keeps the comparison below from clearing the row entries
    // that were just taken over.
    state.stream_key = key;
    state.stream_offset = offset;
  }
  // Row entries belong to one stream.
  if (key != state.stream_key || offset != state.stream_offset) state.row_entries.clear();
  state.stream_key = key;
  state.stream_offset = offset;
  state.input.Open(source, offset, zdcIsFileType(type));
  state.scale = zdcScaleOf(type);
  state.region = NormaliseRegion(properties.roi);

  return EndRead(properties, state, zdcReadMarkers(properties, state));
}

}  // namespace

// Resets the whole record, so settings, a previous state and any kept buffers in it are dropped.
int32_t zdcInit(JPEG_PROPERTIES& properties) {
  return Guarded([&] {
    properties = JPEG_PROPERTIES{};
    properties.state.reset(new ZdcCodecState);
    return ZdcStatus::kSuccess;
  });
}

namespace {

// The property checks, the first failing rule deciding. Without `all_rules` only those are made
// whose failure would take the codec outside the caller's buffers.
int32_t CheckProperties(JPEG_PROPERTIES& p, ZdcIOType type, bool all_rules) {
  using enum ZdcColor;
  if (!IsRead(type) && !IsWrite(type)) return ToInt(ZdcStatus::kInvalidProperties);
  const int t = TypeOf(type);
  // A write from a coefficient source has no pixels, so the image buffer and its description are
  // not checked.
  const bool image_source = !(IsWrite(type) && p.coefficient_source != nullptr);
  if (IsPixelType(type) && image_source) {
    if (p.image_buffer == nullptr || p.image_width < 1) return ToInt(ZdcStatus::kInvalidProperties);
    if (all_rules && (t == 20 || t == 21) && p.image_color != kRgb && p.image_color != kBgr) {
      return ToInt(ZdcStatus::kThumbnailWrongColor);
    }
    if (p.image_pad_bytes < 0 || p.image_channels < 1 || p.image_channels > 255) {
      return ToInt(ZdcStatus::kInvalidProperties);
    }
    if (all_rules && p.image_color == kYCbCr && p.image_subsampling != 0 &&
        p.image_subsampling != 2) {
      return ToInt(ZdcStatus::kUnsupportedSubsampling);
    }
  }
  if (zdcIsFileType(type)) {
    // A source or sink object takes the place of a file name; one of the two is enough.
    const bool has = IsWrite(type) ? p.jpeg_sink != nullptr : p.jpeg_source != nullptr;
    if (!has && p.jpeg_file_name.empty()) return ToInt(ZdcStatus::kInvalidProperties);
  } else if (p.jpeg_buffer == nullptr || p.jpeg_buffer_size == 0) {
    return ToInt(ZdcStatus::kInvalidProperties);
  }
  if (p.jpeg_channels < 1 || p.jpeg_channels > 256) return ToInt(ZdcStatus::kInvalidProperties);
  if (IsWrite(type)) {
    const int channels = static_cast<int>(p.jpeg_channels);
    const bool pixel_write = t == 8 || t == 9 || t == 12 || t == 13;
    if (pixel_write && (p.jpeg_width < 1 || p.jpeg_height < 1)) {
      return ToInt(ZdcStatus::kInvalidProperties);
    }
    // A write may not need more channels than the image has. Grey images and YCbCr streams are
    // exempt, as a one-channel grey image may become a three-component YCbCr stream;
    // WritePairAllowed settles those pairs.
    if (pixel_write && image_source && p.image_color != kGrey && p.jpeg_color != kYCbCr &&
        channels > p.image_channels) {
      return ToInt(ZdcStatus::kInvalidProperties);
    }
    const uint32_t s = p.jpeg_subsampling;
    // The numbers are those of SamplingCode: three components allow 0 to 2, four allow 0, 3 or 4,
    // and other counts allow 0 alone.
    const bool sampling_ok = channels == 3   ? s <= 2
                             : channels == 4 ? (s == 0 || s == 3 || s == 4)
                                             : s == 0;
    if (all_rules && !sampling_ok) return ToInt(ZdcStatus::kUnsupportedSubsampling);
    // Packed 4:2:2 input holds YCbCr alone.
    if (all_rules && pixel_write && image_source && p.image_subsampling == 2 &&
        p.image_color != kYCbCr) {
      return ToInt(ZdcStatus::kUnsupportedSubsampling);
    }
    if (image_source &&
        !WritePairAllowed(p.image_color, p.image_channels, p.jpeg_color, channels)) {
      return ToInt(ZdcStatus::kInvalidProperties);
    }
  } else if (all_rules && IsPixelType(type) && p.jpeg_color == kBgr) {
    // A stream declared BGR is read as RGB into the other order, which gives the order asked.
    if (p.image_color != kRgb && p.image_color != kBgr) return ToInt(ZdcStatus::kInvalidProperties);
    // This changes the caller's record. With jpeg_color now kRgb, checking the same record again
    // does not swap the order back.
    p.jpeg_color = kRgb;
    p.image_color = p.image_color == kRgb ? kBgr : kRgb;
  }
  if (all_rules && p.dct_method > 1) return ToInt(ZdcStatus::kInvalidProperties);
  if (p.row_mode != 0 && p.coefficient_source != nullptr)
    return ToInt(ZdcStatus::kInvalidProperties);
  if (p.coefficient_planes != nullptr && p.smooth_upsampling != 0) {
    return ToInt(ZdcStatus::kInvalidProperties);
  }
  return 0;
}

// internal_fields_set marks a record whose finer rules are waived. zdcValidateProperties accepts
// such a record outright, but a read or write still makes the checks that guard the caller's
// buffers.
int32_t CheckRecord(JPEG_PROPERTIES& p, ZdcIOType type) {
  return p.internal_fields_set != 0 ? CheckProperties(p, type, false)
                                    : zdcValidateProperties(p, type);
}

}  // namespace

int32_t zdcValidateProperties(JPEG_PROPERTIES& p, ZdcIOType type) {
  if (p.internal_fields_set != 0) return 0;
  return CheckProperties(p, type, true);
}

int32_t zdcRead(JPEG_PROPERTIES& properties, ZdcIOType type) {
  if (!properties.state) return ToInt(ZdcStatus::kInvalidProperties);
  return Guarded([&] {
    const ZdcStatus status = Read(properties, type);
    // Failures are negative. An interrupt is positive and must keep input, source and scan for the
    // next call, so they are released for negative values only.
    if (ToInt(status) < 0) {
      properties.state->input.Close();
      properties.state->owned_source.reset();
      properties.state->scan.reset();
    }
    return status;
  });
}

int32_t zdcWrite(JPEG_PROPERTIES& properties, ZdcIOType type) {
  if (!properties.state) return ToInt(ZdcStatus::kInvalidProperties);
  return Guarded([&] {
    ZdcCodecState& state = *properties.state;
    state.io_type = type;
    if (int32_t status = CheckRecord(properties, type); status != 0) {
      return static_cast<ZdcStatus>(status);
    }
    const bool memory = !zdcIsFileType(type);
    std::unique_ptr<ZdcByteSink> owned;
    // While a session is open the output already has its sink. Creating the file again would
    // truncate what earlier calls wrote.
    if (!memory && properties.jpeg_sink == nullptr && !state.session) {
      owned = zdcCreateFileSink(properties.jpeg_file_name);
      if (!owned) return ZdcStatus::kInvalidFileName;
    }
    const ZdcStatus status = zdcEncode(properties, state, std::move(owned),
                                       memory ? nullptr : properties.jpeg_sink, memory);
    return status;
  });
}

// With keep_buffers set, the parts another read of the same stream can use are moved out before
// the state goes. They stay in this record until a read takes them or zdcInit clears it, so a
// caller moves them to the new record after initialising that one.
int32_t zdcFree(JPEG_PROPERTIES& properties) {
  return Guarded([&] {
    if (properties.state && properties.keep_buffers != 0) {
      ZdcCodecState& state = *properties.state;
      properties.kept_buffers.reset(new ZdcKeptBuffers);
      ZdcKeptBuffers& kept = *properties.kept_buffers;
      kept.components = std::move(state.frame.components);
      kept.dc_tables = state.dc_tables;
      kept.ac_tables = state.ac_tables;
      kept.row_entries = std::move(state.row_entries);
    }
    properties.state.reset();
    return ZdcStatus::kSuccess;
  });
}

// 0 until a frame header has been read.
uint32_t zdcMcuRows(const JPEG_PROPERTIES& properties) {
  return properties.state ? static_cast<uint32_t>(properties.state->frame.mcu_rows) : 0;
}

// Needs the frame and restart interval from an earlier read, and replaces all existing row
// entries. Surplus offsets are ignored, and rows without one keep an empty entry.
int32_t zdcSetRowOffsets(JPEG_PROPERTIES& properties, std::span<const uint64_t> offsets) {
  if (!properties.state) return ToInt(ZdcStatus::kInvalidProperties);
  return Guarded([&] {
    ZdcCodecState& state = *properties.state;
    const ZdcFrame& frame = state.frame;
    if (frame.mcu_rows == 0) return ZdcStatus::kNoFrame;
    state.row_entries.assign(static_cast<size_t>(frame.mcu_rows), ZdcMcuRowEntry{});
    const int interval = state.restart_interval;
    for (size_t row = 0; row < offsets.size() && row < state.row_entries.size(); ++row) {
      const bool starts_interval =
          interval > 0 && (static_cast<int64_t>(row) * frame.mcus_per_row) % interval == 0;
      // Decoding can only enter a row whose first MCU opens a restart interval. With 100 MCUs per
      // row and an interval of 40, row 1 starts at MCU 100, inside an interval, and is skipped;
      // row 2 starts at 200 = 5 * 40 and is kept. The offsets count from the JPEG's start, so
      // start_offset makes them positions in the source.
      if (starts_interval) state.row_entries[row].position = properties.start_offset + offsets[row];
    }
    return ZdcStatus::kSuccess;
  });
}
