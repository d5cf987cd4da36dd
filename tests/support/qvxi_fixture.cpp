#include "support/qvxi_fixture.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>

namespace {

enum Type : uint16_t { kShort = 3, kLong = 4, kAscii = 2, kRational = 5, kSLong = 9, kFloat = 11 };

struct Entry {
  uint16_t type;
  uint32_t count;
  Bytes data;  // little-endian values
};

void Put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Patch32(Bytes& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

Entry Long(uint32_t v) {
  Entry e{kLong, 1, {}};
  Put32(e.data, v);
  return e;
}
Entry SLong(int32_t v) {
  Entry e{kSLong, 1, {}};
  Put32(e.data, static_cast<uint32_t>(v));
  return e;
}
Entry Short(uint16_t v) {
  Entry e{kShort, 1, {}};
  Put16(e.data, v);
  return e;
}
Entry Float(float v) {
  Entry e{kFloat, 1, {}};
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  Put32(e.data, bits);
  return e;
}
Entry Ascii(const std::string& text) {
  Entry e{kAscii, static_cast<uint32_t>(text.size() + 1), Bytes(text.begin(), text.end())};
  e.data.push_back(0);
  return e;
}
Entry Rational(uint32_t numerator, uint32_t denominator) {
  Entry e{kRational, 1, {}};
  Put32(e.data, numerator);
  Put32(e.data, denominator);
  return e;
}

}  // namespace

void WriteQvxiFixture(const std::string& path, const std::vector<QvxiDirectory>& directories,
                      std::vector<Bytes>* streams) {
  Bytes file = {'I', 'I', 42, 0, 0, 0, 0, 0};
  size_t next_link = 4;
  for (const QvxiDirectory& d : directories) {
    Bytes stream = d.stream.empty() ? EncodeJpegFixture(d.picture, d.jpeg) : d.stream;
    const std::vector<uint64_t> restarts = FindRestartOffsets(stream);
    if (streams) streams->push_back(stream);
    const auto stream_at = static_cast<uint32_t>(file.size());
    file.insert(file.end(), stream.begin(), stream.end());
    if (file.size() % 2) file.push_back(0);

    std::map<uint16_t, Entry> tags;
    tags[256] = Long(static_cast<uint32_t>(d.picture.width));
    tags[257] = Long(static_cast<uint32_t>(d.picture.height));
    tags[259] = Short(7);
    tags[262] = Short(d.picture.channels == 3 ? 6 : 1);
    tags[271] = Ascii(d.make);
    tags[272] = Ascii(d.model);
    tags[273] = Long(stream_at);
    tags[277] = Short(static_cast<uint16_t>(d.picture.channels));
    tags[278] = Long(static_cast<uint32_t>(d.picture.height));
    tags[279] = Long(static_cast<uint32_t>(stream.size()));
    // Pixels per centimetre.
    tags[282] = Rational(10000000, d.nm_per_pixel);
    tags[283] = Rational(10000000, d.nm_per_pixel);
    tags[296] = Short(3);
    tags[65421] = Float(d.lens);
    if (d.has_z) tags[65424] = SLong(d.z);
    if (d.has_offset) {
      tags[65422] = SLong(d.x_offset);
      tags[65423] = SLong(d.y_offset);
    }
    if (d.indexed) {
      Entry index{kLong, static_cast<uint32_t>(restarts.size()), {}};
      for (uint64_t offset : restarts) Put32(index.data, static_cast<uint32_t>(offset));
      tags[65426] = index;
    }
    if (d.signature) tags[65428] = Long(0x5eed5eed);
    tags[65450] = Short(d.label_obscured ? 1 : 0);
    if (!d.focus_points.empty()) {
      Entry points{kSLong, static_cast<uint32_t>(d.focus_points.size() * 3), {}};
      for (const auto& point : d.focus_points) {
        for (int32_t v : point) Put32(points.data, static_cast<uint32_t>(v));
      }
      tags[65439] = points;
    }

    // Values longer than the field go before the directory.
    std::map<uint16_t, uint32_t> value_at;
    for (auto& [tag, entry] : tags) {
      if (entry.data.size() <= 4) continue;
      value_at[tag] = static_cast<uint32_t>(file.size());
      file.insert(file.end(), entry.data.begin(), entry.data.end());
      if (file.size() % 2) file.push_back(0);
    }
    const auto ifd_at = static_cast<uint32_t>(file.size());
    Patch32(file, next_link, ifd_at);
    Put16(file, static_cast<uint16_t>(tags.size()));
    for (auto& [tag, entry] : tags) {
      Put16(file, tag);
      Put16(file, entry.type);
      Put32(file, entry.count);
      if (entry.data.size() <= 4) {
        Bytes field = entry.data;
        field.resize(4, 0);
        file.insert(file.end(), field.begin(), field.end());
      } else {
        Put32(file, value_at[tag]);
      }
    }
    next_link = file.size();
    Put32(file, 0);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}
