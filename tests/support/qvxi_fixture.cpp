/*
 * Builds a whole TIFF file in memory and writes it out once at the end. For each directory it
 * appends the JPEG stream, makes the tags that point back to it, appends the directory, and then
 * patches the previous link to point there. Tags travel as a map from number to ready-made
 * little-endian bytes, so the code that lays out a directory needs to know nothing of their
 * meaning. File offsets are 32 bits wide, as in classic TIFF.
 */
#include "support/qvxi_fixture.h"

#include <cstring>
#include <map>
#include <utility>

#include "support/file_bytes.h"

namespace {

// The field type codes of the TIFF standard.
enum Type : uint16_t { kShort = 3, kLong = 4, kAscii = 2, kRational = 5, kSLong = 9, kFloat = 11 };

void Put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Overwrites four bytes that are already there, for links whose target is known only later.
void Patch32(Bytes& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

QvxiEntry Long(uint32_t v) {
  QvxiEntry e{kLong, 1, {}};
  Put32(e.data, v);
  return e;
}
QvxiEntry SLong(int32_t v) {
  QvxiEntry e{kSLong, 1, {}};
  Put32(e.data, static_cast<uint32_t>(v));
  return e;
}
// Only two bytes are kept here; AppendQvxiDirectory pads the field to four.
QvxiEntry Short(uint16_t v) {
  QvxiEntry e{kShort, 1, {}};
  Put16(e.data, v);
  return e;
}
QvxiEntry Float(float v) {
  QvxiEntry e{kFloat, 1, {}};
  uint32_t bits;
  // Copies the float's bit pattern; a plain conversion would store 40.0 as the integer 40.
  std::memcpy(&bits, &v, 4);
  Put32(e.data, bits);
  return e;
}
QvxiEntry Ascii(const std::string& text) {
  // TIFF counts the terminating zero, so "Kestravia" has a count of 10.
  QvxiEntry e{kAscii, static_cast<uint32_t>(text.size() + 1), Bytes(text.begin(), text.end())};
  e.data.push_back(0);
  return e;
}
QvxiEntry Rational(uint32_t numerator, uint32_t denominator) {
  QvxiEntry e{kRational, 1, {}};
  Put32(e.data, numerator);
  Put32(e.data, denominator);
  return e;
}

}  // namespace

QvxiTags QvxiLevelTags(const QvxiDirectory& d, uint32_t width, uint32_t height, int channels,
                       uint32_t stream_at, uint32_t stream_size, Bytes restart_words) {
  QvxiTags tags;
  tags[256] = Long(width);
  tags[257] = Long(height);
  // Compression 7 is JPEG; below, photometric 6 is YCbCr and 1 is grey with black at zero.
  tags[259] = Short(7);
  tags[262] = Short(channels == 3 ? 6 : 1);
  tags[271] = Ascii(d.make);
  tags[272] = Ascii(d.model);
  tags[273] = Long(stream_at);
  tags[277] = Short(static_cast<uint16_t>(channels));
  // As many rows per strip as the picture has, so there is a single strip.
  tags[278] = Long(height);
  tags[279] = Long(stream_size);
  // Pixels per centimetre.
  tags[282] = Rational(10000000, d.nm_per_pixel);
  tags[283] = Rational(10000000, d.nm_per_pixel);
  // Unit 3 is the centimetre, which is 10,000,000 nm: at 250 nm per pixel the two ratios above
  // come to 40,000.
  tags[296] = Short(3);
  tags[65421] = Float(d.lens);
  if (d.has_z) tags[65424] = SLong(d.z);
  if (d.has_offset) {
    tags[65422] = SLong(d.x_offset);
    tags[65423] = SLong(d.y_offset);
  }
  if (d.indexed) {
    // Taken before the words are moved away on the next line.
    const auto count = static_cast<uint32_t>(restart_words.size() / 4);
    tags[65426] = QvxiEntry{kLong, count, std::move(restart_words)};
  }
  if (d.signature) tags[65428] = Long(0x5eed5eed);
  tags[65450] = Short(d.label_obscured ? 1 : 0);
  if (!d.focus_points.empty()) {
    // The count is of single values, three to a point: two points give a count of 6 and 24 bytes.
    QvxiEntry points{kSLong, static_cast<uint32_t>(d.focus_points.size() * 3), {}};
    for (const auto& point : d.focus_points) {
      for (int32_t v : point) Put32(points.data, static_cast<uint32_t>(v));
    }
    tags[65439] = points;
  }
  return tags;
}

uint32_t AppendQvxiDirectory(Bytes& out, uint64_t at, const QvxiTags& tags) {
  // Values longer than the field go before the directory.
  std::map<uint16_t, uint32_t> value_at;
  for (const auto& [tag, entry] : tags) {
    if (entry.data.size() <= 4) continue;
    value_at[tag] = static_cast<uint32_t>(at + out.size());
    out.insert(out.end(), entry.data.begin(), entry.data.end());
    // Keeps values and the directory on even offsets, as TIFF asks. This looks only at the size of
    // `out`, so `at` must be even too.
    if (out.size() % 2) out.push_back(0);
  }
  const auto ifd_at = static_cast<uint32_t>(at + out.size());
  Put16(out, static_cast<uint16_t>(tags.size()));
  // The map yields tags in ascending order, which TIFF requires of a directory.
  for (const auto& [tag, entry] : tags) {
    Put16(out, tag);
    Put16(out, entry.type);
    Put32(out, entry.count);
    if (entry.data.size() <= 4) {
      // A short value sits at the start of its field, followed by zeros: 7 becomes 07 00 00 00.
      Bytes field = entry.data;
      field.resize(4, 0);
      out.insert(out.end(), field.begin(), field.end());
    } else {
      Put32(out, value_at.at(tag));
    }
  }
  Put32(out, 0);
  return ifd_at;
}

void WriteQvxiFixture(const std::string& path, const std::vector<QvxiDirectory>& directories,
                      std::vector<Bytes>* streams) {
  Bytes file = {'I', 'I', 42, 0, 0, 0, 0, 0};
  // The first link is in the file header, at byte 4; each later one is the last four bytes of the
  // directory before.
  size_t next_link = 4;
  for (const QvxiDirectory& d : directories) {
    Bytes stream = d.stream.empty() ? EncodeJpegFixture(d.picture, d.jpeg) : d.stream;
    Bytes restart_words;
    for (uint64_t offset : FindRestartOffsets(stream)) {
      Put32(restart_words, static_cast<uint32_t>(offset));
    }
    if (streams) streams->push_back(stream);
    const auto stream_at = static_cast<uint32_t>(file.size());
    file.insert(file.end(), stream.begin(), stream.end());
    // The padding byte is not part of the stream, whose own size goes into the tags.
    if (file.size() % 2) file.push_back(0);
    const QvxiTags tags =
        QvxiLevelTags(d, static_cast<uint32_t>(d.picture.width),
                      static_cast<uint32_t>(d.picture.height), d.picture.channels, stream_at,
                      static_cast<uint32_t>(stream.size()), std::move(restart_words));
    // The append runs before Patch32 is entered, and Patch32 takes the vector by reference, so
    // growth of the file does no harm.
    Patch32(file, next_link, AppendQvxiDirectory(file, 0, tags));
    next_link = file.size() - 4;
  }
  WriteBytes(path, file);
}
