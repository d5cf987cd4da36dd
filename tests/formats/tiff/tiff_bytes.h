// Classic TIFF files built byte by byte, for the structures that no ordinary writer produces:
// chosen byte orders and value placements, loops, bad headers.

#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/picture.h"

// One directory entry. `count` is in elements of the type, not in bytes: a rational has count 1
// and 8 bytes of values. Nothing here checks that the two agree.
struct TagBytes {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  Bytes values;  // in file order; inline when 4 bytes or fewer
};

class ClassicTiffBytes {
 public:
  explicit ClassicTiffBytes(bool big_endian = false) : big_(big_endian) {}

  // The low `size` bytes of the value in the file's byte order; higher bytes are dropped. Word(42,
  // 2) gives 2A 00 in a little-endian file and 00 2A in a big-endian one.
  Bytes Word(uint64_t value, int size) const {
    Bytes out(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
      const int shift = 8 * (big_ ? size - 1 - i : i);
      out[static_cast<size_t>(i)] = static_cast<uint8_t>(value >> shift);
    }
    return out;
  }
  TagBytes Short(uint16_t tag, std::vector<uint16_t> values) const {
    TagBytes t{tag, 3, static_cast<uint32_t>(values.size()), {}};
    for (auto v : values) Append(t.values, Word(v, 2));
    return t;
  }
  TagBytes Long(uint16_t tag, std::vector<uint32_t> values) const {
    TagBytes t{tag, 4, static_cast<uint32_t>(values.size()), {}};
    for (auto v : values) Append(t.values, Word(v, 4));
    return t;
  }
  TagBytes Byte(uint16_t tag, std::vector<uint8_t> values) const {
    return {tag, 1, static_cast<uint32_t>(values.size()), values};
  }
  // The count includes the closing zero, as TIFF requires: "Maker" takes 6 bytes and so is stored
  // outside the entry.
  TagBytes Ascii(uint16_t tag, const std::string& text) const {
    Bytes values(text.begin(), text.end());
    values.push_back(0);
    return {tag, 2, static_cast<uint32_t>(values.size()), values};
  }
  TagBytes Rational(uint16_t tag, uint32_t numerator, uint32_t denominator) const {
    TagBytes t{tag, 5, 1, Word(numerator, 4)};
    Append(t.values, Word(denominator, 4));
    return t;
  }

  // Header, then each directory (its values after it), chained in order; `loop_to` makes the
  // last directory point back at directory `loop_to` instead of ending the chain.
  Bytes Build(const std::vector<std::vector<TagBytes>>& directories, int loop_to = -1,
              const Bytes& trailer = {}) const {
    Bytes file = big_ ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
    Append(file, Word(42, 2));
    // The header is 8 bytes long, so the first directory starts right behind it.
    Append(file, Word(8, 4));
    // Positions of directories and of their link fields, kept because a link can be filled in only
    // once its target's place is known.
    std::vector<size_t> starts, next_fields;
    for (const auto& entries : directories) {
      starts.push_back(file.size());
      Append(file, Word(entries.size(), 2));
      std::vector<size_t> fields;
      // Entries are written in the order given. TIFF wants ascending tags, so sorting is left to
      // the caller.
      for (const auto& e : entries) {
        Append(file, Word(e.tag, 2));
        Append(file, Word(e.type, 2));
        Append(file, Word(e.count, 4));
        fields.push_back(file.size());
        Bytes field = e.values;
        field.resize(4, 0);
        // Short values sit at the front of the field, padded with zeros behind. Longer ones leave
        // four zero bytes here, to be overwritten with their offset below.
        Append(file, e.values.size() <= 4 ? field : Bytes(4, 0));
      }
      next_fields.push_back(file.size());
      Append(file, Word(0, 4));
      for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].values.size() <= 4) continue;
        // The values are about to be appended, so the file's present size is their offset.
        const Bytes at = Word(file.size(), 4);
        std::copy(at.begin(), at.end(), file.begin() + static_cast<long>(fields[i]));
        Append(file, entries[i].values);
      }
    }
    for (size_t d = 0; d + 1 <= directories.size(); ++d) {
      size_t target = d + 1 < directories.size() ? starts[d + 1] : 0;
      // `loop_to` must be the index of an existing directory; it is not checked. A negative value
      // leaves the target at 0, which ends the chain.
      if (d + 1 == directories.size() && loop_to >= 0)
        target = starts[static_cast<size_t>(loop_to)];
      const Bytes at = Word(target, 4);
      std::copy(at.begin(), at.end(), file.begin() + static_cast<long>(next_fields[d]));
    }
    // Last in the file, so a caller finds its offset as the total size less the trailer's size.
    Append(file, trailer);
    return file;
  }

 private:
  static void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
  }
  bool big_;
};
