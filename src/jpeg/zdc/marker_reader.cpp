// The marker loop of a read and the readers of the marker segments (T.81 B.2, JFIF, Adobe APP14).

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "jpeg/zdc/decoder.h"
#include "kit/jpeg/tables.h"

namespace {

// A bounded view of one segment's contents; reads past its end fail.
class SegmentCursor {
 public:
  explicit SegmentCursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  size_t Left() const { return bytes_.size() - position_; }
  bool Byte(uint8_t& value) {
    if (Left() < 1) return false;
    value = bytes_[position_++];
    return true;
  }
  bool Word(uint16_t& value) {
    if (Left() < 2) return false;
    value = static_cast<uint16_t>(bytes_[position_] << 8 | bytes_[position_ + 1]);
    position_ += 2;
    return true;
  }
  // Returns an empty span and consumes nothing when too few bytes are left. A count of 0 gives an
  // empty span as well, so a caller that may ask for none compares sizes instead of testing for
  // empty.
  std::span<const uint8_t> Take(size_t count) {
    if (Left() < count) return {};
    const auto part = bytes_.subspan(position_, count);
    position_ += count;
    return part;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

// Reads a segment's length and contents.
ZdcStatus ReadSegment(ZdcInput& input, std::vector<uint8_t>& contents) {
  uint16_t length;
  if (ZdcStatus status = input.Word(length); status != ZdcStatus::kSuccess) return status;
  // The length counts its own two bytes, so 2 means empty contents and anything less is invalid.
  if (length < 2) return ZdcStatus::kDataError;
  contents.resize(length - 2u);
  return input.Read(contents);
}

// Compares by the enum's numeric value, so the lists passed in depend on those numbers staying as
// they are.
bool IsRead(ZdcIOType type, std::initializer_list<int> types) {
  return std::find(types.begin(), types.end(), static_cast<int>(type)) != types.end();
}

bool StopsAtScan(ZdcIOType type) { return IsRead(type, {0, 1, 20, 21}); }

// Whether a read that only parses may end at the end of image: the size is known, from a frame
// header or set by the caller beforehand. A header read also ends there after tables alone, the
// stream that TIFF files keep in JPEGTables for their tiles.
bool MayEndBeforeAScan(const JPEG_PROPERTIES& properties, const ZdcCodecState& state) {
  const bool preset =
      properties.jpeg_width > 0 && properties.jpeg_height > 0 && properties.jpeg_channels > 0;
  const bool tables =
      state.quant_tables_read > 0 || state.dc_tables_read > 0 || state.ac_tables_read > 0;
  return !state.no_frame_yet || preset || (IsRead(state.io_type, {4, 5}) && tables);
}

// Parses into a local frame and stores it at the end, so a header that fails leaves the previous
// frame in place. The maximum factors and the MCU grid still have their defaults here;
// zdcReadMarkers calls zdcPrepareDecode right after.
ZdcStatus ReadSof(JPEG_PROPERTIES& properties, ZdcCodecState& state, int marker) {
  std::vector<uint8_t> contents;
  if (ZdcStatus status = ReadSegment(state.input, contents); status != ZdcStatus::kSuccess) {
    return status;
  }
  SegmentCursor cursor(contents);
  uint8_t precision;
  uint16_t height;
  uint16_t width;
  uint8_t count;
  if (!cursor.Byte(precision)) return ZdcStatus::kDataError;
  if (precision != 8) return ZdcStatus::kUnsupportedFrame;
  if (!cursor.Word(height) || !cursor.Word(width) || !cursor.Byte(count)) {
    return ZdcStatus::kDataError;
  }
  if (count == 0) return ZdcStatus::kErrorComp;
  ZdcFrame frame;
  frame.marker = marker;
  // A zero size in the header falls back on what the caller set in the properties; if that gives
  // no usable size either, the read ends with kErrorDnl.
  frame.height = height != 0 ? height : static_cast<int>(properties.jpeg_height);
  frame.width = width != 0 ? width : static_cast<int>(properties.jpeg_width);
  if (frame.height <= 0 || frame.width <= 0 || frame.height > 65535 || frame.width > 65535) {
    return ZdcStatus::kErrorDnl;
  }
  for (int i = 0; i < count; ++i) {
    uint8_t id;
    uint8_t sampling;
    uint8_t quant;
    if (!cursor.Byte(id) || !cursor.Byte(sampling) || !cursor.Byte(quant)) {
      return ZdcStatus::kDataError;
    }
    ZdcComponent component;
    component.id = id;
    // High four bits across, low four down: 0x21 gives h = 2 and v = 1.
    component.h = sampling >> 4;
    component.v = sampling & 15;
    component.quant_id = quant;
    if (component.h == 0 || component.v == 0 || component.h > 4 || component.v > 4) {
      return ZdcStatus::kErrorSof;
    }
    if (quant > 3) return ZdcStatus::kBadQuantizationTable;
    for (const ZdcComponent& other : frame.components) {
      // Scan headers refer to components by id, so two with the same id could not be told apart.
      if (other.id == id) return ZdcStatus::kErrorSof;
    }
    frame.components.push_back(component);
  }
  // One component is coded one block at a time, whatever factors it declares (T.81 A.2.2).
  if (count == 1) frame.components[0].h = frame.components[0].v = 1;
  state.frame = std::move(frame);
  state.no_frame_yet = false;
  return ZdcStatus::kSuccess;
}

// One segment may carry several tables, each a selector byte, 16 counts and as many symbols as the
// counts add up to. Tables are stored as they are parsed, so those ahead of a bad one stay in the
// state.
ZdcStatus ReadDht(JPEG_PROPERTIES& properties, ZdcCodecState& state) {
  std::vector<uint8_t> contents;
  if (ZdcStatus status = ReadSegment(state.input, contents); status != ZdcStatus::kSuccess) {
    return status;
  }
  // Four tables of 1 + 16 + 256 bytes at most.
  if (contents.size() > 1092) return ZdcStatus::kDataError;
  SegmentCursor cursor(contents);
  while (cursor.Left() > 0) {
    uint8_t selector;
    if (!cursor.Byte(selector)) return ZdcStatus::kDataError;
    const int table_class = selector >> 4;
    const int id = selector & 15;
    if (table_class > 1 || id > 3) return ZdcStatus::kBadHuffmanTable;
    const std::span<const uint8_t> counts = cursor.Take(16);
    if (counts.empty()) return ZdcStatus::kDataError;
    int total = 0;
    for (uint8_t count : counts) total += count;
    if (total > 256) return ZdcStatus::kBadHuffmanTable;
    const std::span<const uint8_t> symbols = cursor.Take(static_cast<size_t>(total));
    if (static_cast<int>(symbols.size()) != total) return ZdcStatus::kDataError;
    auto& table = table_class == 0 ? state.dc_tables[id] : state.ac_tables[id];
    // The flag is cleared whichever way the comparison goes, since the slot is about to take a
    // current definition. A set-aside table whose contents match is merely marked defined again,
    // which saves building it.
    const bool set_aside =
        std::exchange(table_class == 0 ? state.dc_set_aside[id] : state.ac_set_aside[id], false);
    if (set_aside &&
        kit::jpeg::HoldsDefinition(table, std::span<const uint8_t, 16>(counts.data(), 16), symbols,
                                   table_class == 1)) {
      table.defined = true;
    } else if (kit::jpeg::BuildDecodeTable(std::span<const uint8_t, 16>(counts.data(), 16), symbols,
                                           table_class == 1, table) != kit::jpeg::Status::kOk) {
      return ZdcStatus::kBadHuffmanTable;
    }
    uint32_t& read = table_class == 0 ? state.dc_tables_read : state.ac_tables_read;
    // The count saturates at 4, so redefinitions in a long stream cannot wrap it;
    // MayEndBeforeAScan tests it against 0.
    read = std::min<uint32_t>(read + 1, 4);
    // The caller asks for the stream's tables by giving room for them.
    ZdcGivenHuffmanTable& given = properties.given_huffman_tables[table_class + 2 * id];
    // The slots alternate DC and AC for each id: DC 0 is slot 0, AC 0 slot 1 and AC 3 slot 7. The
    // value array needs room for all the symbols, up to 256 bytes.
    if (given.bits != nullptr && given.values != nullptr) {
      given.table_class = static_cast<uint32_t>(table_class);
      given.id = id;
      std::copy(counts.begin(), counts.end(), given.bits);
      std::copy(symbols.begin(), symbols.end(), given.values);
    }
  }
  return ZdcStatus::kSuccess;
}

ZdcStatus ReadDqt(JPEG_PROPERTIES& properties, ZdcCodecState& state) {
  std::vector<uint8_t> contents;
  if (ZdcStatus status = ReadSegment(state.input, contents); status != ZdcStatus::kSuccess) {
    return status;
  }
  // One 8-bit table takes 1 + 64 bytes, and four 16-bit tables 4 * (1 + 128) = 516.
  if (contents.size() < 65 || contents.size() > 516) return ZdcStatus::kDataError;
  SegmentCursor cursor(contents);
  while (cursor.Left() > 0) {
    uint8_t selector;
    if (!cursor.Byte(selector)) return ZdcStatus::kDataError;
    const int precision = selector >> 4;
    const int id = selector & 15;
    if (id > 3 || precision > 1) return ZdcStatus::kBadQuantizationTable;
    ZdcQuantTable& table = state.quant[id];
    for (int k = 0; k < 64; ++k) {
      uint16_t value = 0;
      uint8_t byte = 0;
      if (precision == 0 ? !cursor.Byte(byte) : !cursor.Word(value)) return ZdcStatus::kDataError;
      if (precision == 0) value = byte;
      // This array keeps what the stream says; zigzag and transposed get the clamped numbers, so a
      // 0 turns into 1 there.
      table.values[k] = value;
    }
    for (int k = 0; k < 64; ++k) {
      // A value of 0 makes no sense; values above 32767 cannot be used in 16 bits.
      const int16_t value = static_cast<int16_t>(std::clamp<int>(table.values[k], 1, 32767));
      table.zigzag[k] = value;
      table.transposed[kit::jpeg::kZigZagTransposed[k]] = value;
    }
    table.defined = true;
    state.quant_tables_read = std::min<uint32_t>(state.quant_tables_read + 1, 4);
    if (ZdcGivenQuantTable& given = properties.given_quant_tables[id]; given.values != nullptr) {
      given.id = static_cast<uint32_t>(id);
      for (int k = 0; k < 64; ++k) {
        given.values[k] = static_cast<uint8_t>(precision == 0 ? table.values[k] : table.zigzag[k]);
      }
    }
  }
  return ZdcStatus::kSuccess;
}

// Builds the scan aside and moves it into the state once the header has parsed; CheckScan then
// judges it against the frame and tables.
ZdcStatus ReadSos(ZdcCodecState& state) {
  std::vector<uint8_t> contents;
  if (ZdcStatus status = ReadSegment(state.input, contents); status != ZdcStatus::kSuccess) {
    return status;
  }
  SegmentCursor cursor(contents);
  auto scan = std::make_unique<ZdcScan>();
  uint8_t count;
  if (!cursor.Byte(count) || count == 0 || count > 4) return ZdcStatus::kDataError;
  scan->count = count;
  for (int i = 0; i < count; ++i) {
    uint8_t id;
    uint8_t tables;
    if (!cursor.Byte(id) || !cursor.Byte(tables)) return ZdcStatus::kDataError;
    if ((tables >> 4) > 3 || (tables & 15) > 3) return ZdcStatus::kDataError;
    const auto& components = state.frame.components;
    const auto found = std::find_if(components.begin(), components.end(),
                                    [&](const ZdcComponent& c) { return c.id == id; });
    if (found == components.end()) return ZdcStatus::kDataError;
    // The scan stores the component's index in the frame, not its id, so CheckScan can index the
    // frame's components directly.
    const int index = static_cast<int>(found - components.begin());
    for (int j = 0; j < i; ++j) {
      if (scan->components[j].index == index) return ZdcStatus::kDataError;
    }
    scan->components[i] = {index, tables >> 4, tables & 15};
  }
  uint8_t ss;
  uint8_t se;
  uint8_t approximation;
  if (!cursor.Byte(ss) || !cursor.Byte(se) || !cursor.Byte(approximation)) {
    return ZdcStatus::kDataError;
  }
  scan->ss = ss;
  scan->se = se;
  scan->ah = approximation >> 4;
  scan->al = approximation & 15;
  // The interval is fixed here for this scan; a later DRI segment affects the scans after it.
  scan->restart_interval = state.restart_interval;
  state.scan = std::move(scan);
  return ZdcStatus::kSuccess;
}

// Reads a JFIF or JFXX thumbnail into the image buffer when it fits; problems end the segment.
void ReadThumbnail(JPEG_PROPERTIES& properties, SegmentCursor& cursor, int width, int height,
                   const uint8_t* palette) {
  // The thumbnail goes straight into the caller's image buffer, which must have three channels and
  // at least the thumbnail's size; otherwise the buffer stays untouched.
  const bool fits = width > 0 && height > 0 && width <= properties.image_width &&
                    height <= std::abs(properties.image_height) && properties.image_channels == 3 &&
                    properties.image_buffer != nullptr;
  // A palette thumbnail has one index byte per pixel, others three colour bytes: 160 by 120 takes
  // 19200 or 57600.
  const size_t needed = static_cast<size_t>(width) * height * (palette ? 1 : 3);
  if (!fits || cursor.Left() < needed) return;
  const int64_t stride =
      static_cast<int64_t>(properties.image_width) * 3 + properties.image_pad_bytes;
  const bool bgr = properties.image_color != ZdcColor::kRgb;
  for (int y = 0; y < height; ++y) {
    // A negative height puts the top row last: with -120, thumbnail row 0 goes to buffer row 119.
    const int row = properties.image_height < 0 ? std::abs(properties.image_height) - 1 - y : y;
    uint8_t* out = properties.image_buffer + row * stride;
    for (int x = 0; x < width; ++x, out += 3) {
      uint8_t rgb[3] = {};
      if (palette != nullptr) {
        uint8_t index = 0;
        cursor.Byte(index);
        std::memcpy(rgb, palette + 3 * index, 3);
      } else {
        for (uint8_t& value : rgb) cursor.Byte(value);
      }
      out[0] = bgr ? rgb[2] : rgb[0];
      out[1] = rgb[1];
      out[2] = bgr ? rgb[0] : rgb[2];
    }
  }
}

ZdcStatus ReadApp0(JPEG_PROPERTIES& properties, ZdcCodecState& state) {
  std::vector<uint8_t> contents;
  if (ZdcStatus status = ReadSegment(state.input, contents); status != ZdcStatus::kSuccess) {
    return status;
  }
  // APP0 matters just until the frame header; afterwards, or when too short for an identifier, the
  // segment is read and dropped.
  if (!state.no_frame_yet || contents.size() < 5) return ZdcStatus::kSuccess;
  SegmentCursor cursor(contents);
  const std::span<const uint8_t> identifier = cursor.Take(5);
  const bool thumbnail = IsRead(state.io_type, {20, 21});
  // Five bytes are compared, so the zero that ends the identifier has to match as well.
  if (std::memcmp(identifier.data(), "JFIF", 5) == 0) {
    uint16_t version, x_density, y_density;
    uint8_t units, width, height;
    if (!cursor.Word(version) || !cursor.Byte(units) || !cursor.Word(x_density) ||
        !cursor.Word(y_density) || !cursor.Byte(width) || !cursor.Byte(height)) {
      // A segment cut short is ignored rather than failing the read, and the properties are
      // untouched because the fields were read into locals.
      return ZdcStatus::kSuccess;
    }
    state.jfif_seen = true;
    properties.jfif_seen = 1;
    properties.jfif_version = version;
    properties.density_units = units;
    properties.x_density = x_density;
    properties.y_density = y_density;
    state.thumbnail_width = width;
    state.thumbnail_height = height;
    if (thumbnail) ReadThumbnail(properties, cursor, width, height, nullptr);
  } else if (std::memcmp(identifier.data(), "JFXX", 5) == 0) {
    uint8_t code, width, height;
    // Code 0x10 is a JPEG-compressed thumbnail and is passed over; 0x11 has a palette of 256 * 3 =
    // 768 bytes before its indices, and 0x13 holds plain RGB.
    if (!cursor.Byte(code) || code == 0x10 || !cursor.Byte(width) || !cursor.Byte(height)) {
      return ZdcStatus::kSuccess;
    }
    if (code != 0x11 && code != 0x13) return ZdcStatus::kSuccess;
    state.thumbnail_width = width;
    state.thumbnail_height = height;
    if (!thumbnail) return ZdcStatus::kSuccess;
    if (code == 0x11) {
      const std::span<const uint8_t> palette = cursor.Take(768);
      if (!palette.empty()) ReadThumbnail(properties, cursor, width, height, palette.data());
    } else {
      ReadThumbnail(properties, cursor, width, height, nullptr);
    }
  }
  return ZdcStatus::kSuccess;
}

ZdcStatus ReadApp14(JPEG_PROPERTIES& properties, ZdcCodecState& state) {
  std::vector<uint8_t> contents;
  if (ZdcStatus status = ReadSegment(state.input, contents); status != ZdcStatus::kSuccess) {
    return status;
  }
  // Identifier, version, two flag words and the transform make 5 + 2 + 2 + 2 + 1 = 12 bytes, so
  // the cursor reads below cannot run out. APP14 segments with another identifier are ignored.
  if (contents.size() < 12 || std::memcmp(contents.data(), "Adobe", 5) != 0) {
    return ZdcStatus::kSuccess;
  }
  SegmentCursor cursor(std::span<const uint8_t>(contents).subspan(5));
  uint8_t transform = 0;
  cursor.Word(properties.adobe_version);
  cursor.Word(properties.adobe_flags0);
  cursor.Word(properties.adobe_flags1);
  cursor.Byte(transform);
  properties.adobe_seen = 1;
  properties.adobe_transform = transform;
  state.adobe_seen = true;
  state.adobe_transform = transform;
  return ZdcStatus::kSuccess;
}

ZdcStatus ReadCom(JPEG_PROPERTIES& properties, ZdcCodecState& state) {
  std::vector<uint8_t> contents;
  if (ZdcStatus status = ReadSegment(state.input, contents); status != ZdcStatus::kSuccess) {
    return status;
  }
  if (!state.no_frame_yet || properties.jpeg_comment == nullptr) return ZdcStatus::kSuccess;
  // The size field is the room on entry and the comment's full length on return. With room for 10
  // and a comment of 25 bytes, 10 are copied, the field becomes 25 and kCommentAccess ends the
  // read.
  const size_t capacity = properties.jpeg_comment_size;
  std::memcpy(properties.jpeg_comment, contents.data(), std::min(capacity, contents.size()));
  properties.jpeg_comment_size = static_cast<uint16_t>(contents.size());
  return contents.size() > capacity ? ZdcStatus::kCommentAccess : ZdcStatus::kSuccess;
}

ZdcStatus ReadDri(ZdcCodecState& state) {
  std::vector<uint8_t> contents;
  if (ZdcStatus status = ReadSegment(state.input, contents); status != ZdcStatus::kSuccess) {
    return status;
  }
  SegmentCursor cursor(contents);
  uint16_t interval;
  if (!cursor.Word(interval)) return ZdcStatus::kDataError;
  // An interval of 0 turns restarts off; bytes after the interval are ignored.
  state.restart_interval = interval;
  return ZdcStatus::kSuccess;
}

ZdcStatus SkipSegment(ZdcInput& input) {
  uint16_t length;
  if (ZdcStatus status = input.Word(length); status != ZdcStatus::kSuccess) return status;
  if (length < 2) return ZdcStatus::kDataError;
  return input.Skip(length - 2u);
}

// Checks a scan header against the frame and the tables before any data is decoded.
ZdcStatus CheckScan(const ZdcCodecState& state) {
  const ZdcScan& scan = *state.scan;
  const bool sequential = state.frame.marker != 0xC2;
  // A sequential scan carries all 64 coefficients at full precision in one pass, so these fields
  // have a single legal setting.
  if (sequential && (scan.ss != 0 || scan.se != 63 || scan.ah != 0 || scan.al != 0)) {
    return ZdcStatus::kDataError;
  }
  if (!sequential) {
    // T.81 G.1.1.1.1: DC and AC coefficients never share a scan, and AC scans have one component.
    if (scan.ss > scan.se || scan.se > 63 || (scan.ss == 0 && scan.se != 0) ||
        (scan.ss > 0 && scan.count != 1) || scan.ah > 13 || scan.al > 13) {
      return ZdcStatus::kDataError;
    }
  }
  int blocks = 0;
  for (int i = 0; i < scan.count; ++i) {
    const ZdcScanComponent& component = scan.components[i];
    const ZdcComponent& frame_component = state.frame.components[component.index];
    // With 2x2 luma and two 1x1 chroma components this adds up to 4 + 1 + 1 = 6; four components
    // of 2x2 would reach 16 and be refused.
    blocks += frame_component.h * frame_component.v;
    // A DC refinement scan (ah above 0) sends raw bits without Huffman codes, so it needs no DC
    // table. The AC table is needed whenever the band reaches past coefficient 0, which includes
    // every sequential scan.
    const bool needs_dc = scan.ss == 0 && scan.ah == 0;
    const bool needs_ac = scan.se > 0;
    if ((needs_dc && !state.dc_tables[component.dc_table].defined) ||
        (needs_ac && !state.ac_tables[component.ac_table].defined)) {
      return ZdcStatus::kNoHuffmanTable;
    }
    if (!state.quant[frame_component.quant_id].defined) return ZdcStatus::kNoQuantizationTable;
  }
  // T.81 B.2.3: an interleaved MCU has at most 10 blocks.
  if (scan.count > 1 && blocks > 10) return ZdcStatus::kDataError;
  return ZdcStatus::kSuccess;
}

// The first scan of a sequential frame that leaves components to later scans.
bool IsFirstOfSeparateScans(const ZdcCodecState& state) {
  // One component out of three gives 1 < 3. Progressive frames, coefficient mode and later scans
  // do not qualify.
  return state.frame.marker != 0xC2 && state.scans_decoded == 0 && !state.coefficient_mode &&
         state.scan->count < static_cast<int>(state.frame.components.size());
}

}  // namespace

// Handles one marker after another until something ends the read: an error, the end of image, a
// header the read type stops at, or a status from zdcDecodeScan other than success. Progress lives
// in the state, so a further call goes on from the input's position.
ZdcStatus zdcReadMarkers(JPEG_PROPERTIES& properties, ZdcCodecState& state) {
  const ZdcIOType type = state.io_type;
  const bool header_only = IsRead(type, {4, 5});
  for (;;) {
    int marker = 0;
    if (ZdcStatus status = state.input.FindMarker(marker); status != ZdcStatus::kSuccess) {
      // A stream whose pixels are all out may lack its end-of-image marker.
      if (state.output_done) return ZdcStatus::kSuccess;
      return status;
    }
    ZdcStatus status = ZdcStatus::kSuccess;
    switch (marker) {
      case 0xC0:
      case 0xC1:
      case 0xC2:
        // Stops before the segment is parsed: the marker has been consumed and the input stands at
        // the segment's length.
        if (header_only) return ZdcStatus::kSuccess;
        // A second frame header replaces the first as long as no scan has been decoded.
        if (!state.no_frame_yet && state.scans_decoded > 0) return ZdcStatus::kMultiplyFrame;
        status = ReadSof(properties, state, marker);
        if (status == ZdcStatus::kSuccess) status = zdcPrepareDecode(properties, state);
        break;
      case 0xC3:
      case 0xC5:
      case 0xC6:
      case 0xC7:
      case 0xC8:
      case 0xC9:
      case 0xCA:
      case 0xCB:
      case 0xCD:
      case 0xCE:
      case 0xCF:
        // Lossless, differential, arithmetic-coded and reserved frame types end the read before
        // their segment is parsed.
        return ZdcStatus::kUnsupportedFrame;
      case 0xC4:
        status = ReadDht(properties, state);
        break;
      case 0xDB:
        status = ReadDqt(properties, state);
        break;
      case 0xDD:
        status = ReadDri(state);
        break;
      case 0xD8:
        // A start of image resets the restart interval here but not the tables, so tables read
        // from a stream without an image can serve the next one.
        state.restart_interval = 0;
        break;
      case 0xD0:
      case 0xD1:
      case 0xD2:
      case 0xD3:
      case 0xD4:
      case 0xD5:
      case 0xD6:
      case 0xD7:
      case 0x01:
        // These markers stand alone with no length, so SkipSegment would misread the data after
        // them as one.
        break;
      case 0xE0:
        status = ReadApp0(properties, state);
        break;
      case 0xEE:
        status = ReadApp14(properties, state);
        // The Adobe fields may have changed since the frame was prepared, so preparation runs
        // again.
        if (status == ZdcStatus::kSuccess && !state.no_frame_yet) {
          status = zdcPrepareDecode(properties, state);
        }
        break;
      case 0xFE:
        status = ReadCom(properties, state);
        break;
      case 0xD9:
        // Reads that just parse can arrive here without meeting a scan, so they are judged by what
        // is known so far instead of by decoded scans.
        if (header_only || StopsAtScan(type)) {
          return MayEndBeforeAScan(properties, state) ? ZdcStatus::kSuccess : ZdcStatus::kDataError;
        }
        if (state.no_frame_yet || state.scans_decoded == 0) return ZdcStatus::kNoImage;
        if (state.coefficient_mode && !state.output_done) {
          // Pixels still owed in coefficient mode are produced here, after the last scan.
          return zdcOutputCoefficients(properties, state);
        }
        return ZdcStatus::kSuccess;
      case 0xDA: {
        if (state.no_frame_yet) return ZdcStatus::kNoFrame;
        if (header_only) return ZdcStatus::kSuccess;
        status = ReadSos(state);
        if (status == ZdcStatus::kSuccess) status = CheckScan(state);
        if (status != ZdcStatus::kSuccess) {
          state.scan.reset();
          return status;
        }
        if (StopsAtScan(type)) {
          state.scan.reset();
          return ZdcStatus::kSuccess;
        }
        if (IsFirstOfSeparateScans(state)) {
          state.non_interleaved = true;
          // The preparation made at the frame header did not know of separate scans; it is redone
          // with non_interleaved set before any of the scan's data is decoded.
          if (status = zdcPrepareDecode(properties, state); status != ZdcStatus::kSuccess) {
            state.scan.reset();
            return status;
          }
        }
        status = zdcDecodeScan(properties, state);
        if (status == ZdcStatus::kSuccess) {
          state.scan.reset();
          continue;
        }
        // 1 keeps the scan for the next read; 2 ends a region read.
        if (status != ZdcStatus::kInterruptSuccess) state.scan.reset();
        return status;
      }
      default:
        // Other segments, such as the remaining APPn ones, are stepped over by their length.
        status = SkipSegment(state.input);
        break;
    }
    if (status != ZdcStatus::kSuccess) return status;
  }
}
