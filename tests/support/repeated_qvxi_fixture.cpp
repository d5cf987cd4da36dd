/*
 * Presents a very large one-directory slide file while storing only a small part of it. The
 * constructor encodes one strip and keeps its JPEG headers, its entropy-coded data once, and the
 * tail with the index and the directory. The file is then an 8-byte head, the stream, a padding
 * byte if needed, and the tail. Read works out from an offset which part it falls in and computes
 * the bytes, changing no member, so reads may come in any order.
 */
#include "support/repeated_qvxi_fixture.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "support/jpeg_fixture.h"
#include "support/qvxi_fixture.h"

namespace {

void Put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The segments of a plain stream before its SOS segment, the SOS segment itself, and the
// entropy-coded data after it.
struct Parts {
  Bytes before_sos;
  Bytes sos;
  Bytes data;
};

// Starts after the two-byte start marker and hops from segment to segment. A segment's length
// counts its own two bytes but not the marker, so the next one is 2 + length further on.
Parts Split(const Bytes& stream) {
  size_t p = 2;
  while (p + 4 <= stream.size()) {
    const uint8_t code = stream[p + 1];
    const size_t length = size_t{stream[p + 2]} << 8 | stream[p + 3];
    if (code == 0xDA) {
      Parts parts;
      parts.before_sos.assign(stream.begin(), stream.begin() + static_cast<long>(p));
      parts.sos.assign(stream.begin() + static_cast<long>(p),
                       stream.begin() + static_cast<long>(p + 2 + length));
      // Leaves out the last two bytes, the end marker, because StreamByte supplies the marker
      // after each interval.
      parts.data.assign(stream.begin() + static_cast<long>(p + 2 + length), stream.end() - 2);
      return parts;
    }
    p += 2 + length;
  }
  throw std::runtime_error("no scan");
}

}  // namespace

RepeatedQvxiFile::RepeatedQvxiFile(const Picture& strip, int64_t width, int64_t height,
                                   int interval_mcus, int quality) {
  const int64_t interval_width = 16 * int64_t{interval_mcus};
  // The strip must be exactly one interval, 16 pixels per MCU and one MCU row high, and the
  // picture a whole number of strips: 4 MCUs need a strip of 64 x 16. The height also has to fit
  // the 16 bits of the JPEG frame header.
  if (strip.width != interval_width || strip.height != 16 || width % interval_width != 0 ||
      height % 16 != 0 || height > 65535) {
    throw std::invalid_argument("repeated qvxi geometry");
  }
  const Parts parts = Split(EncodeJpegFixture(strip, {.quality = quality}));
  header_ = parts.before_sos;
  // The frame's size, and a restart interval before the scan.
  for (size_t p = 2; p + 9 < header_.size();) {
    const size_t length = size_t{header_[p + 2]} << 8 | header_[p + 3];
    if (header_[p + 1] == 0xC0) {
      // A width beyond 16 bits cannot be stored in the frame header, so 0 goes there and only the
      // TIFF tag holds the real one: 131072 becomes 0.
      const uint32_t w = width > 65535 ? 0 : static_cast<uint32_t>(width);
      header_[p + 5] = static_cast<uint8_t>(height >> 8);
      header_[p + 6] = static_cast<uint8_t>(height);
      header_[p + 7] = static_cast<uint8_t>(w >> 8);
      header_[p + 8] = static_cast<uint8_t>(w);
    }
    p += 2 + length;
  }
  // The restart interval segment: its length of 4 covers itself and the big-endian MCU count.
  const Bytes dri = {0xFF,
                     0xDD,
                     0x00,
                     0x04,
                     static_cast<uint8_t>(interval_mcus >> 8),
                     static_cast<uint8_t>(interval_mcus)};
  header_.insert(header_.end(), dri.begin(), dri.end());
  header_.insert(header_.end(), parts.sos.begin(), parts.sos.end());
  // A decoder resets its DC prediction at each restart marker, so the same bytes decode to the
  // same strip wherever they are repeated.
  interval_ = parts.data;
  intervals_ = static_cast<uint64_t>(width / interval_width) * static_cast<uint64_t>(height / 16);

  head_ = {'I', 'I', 42, 0, 0, 0, 0, 0};
  stream_at_ = head_.size();
  // The 2 is the marker after each interval; the last one is the end marker, so nothing more needs
  // adding.
  stream_size_ = header_.size() + intervals_ * (interval_.size() + 2);
  tail_at_ = stream_at_ + stream_size_ + (stream_size_ % 2);
  // Offsets in the file are 32 bits wide. The index, at 4 bytes per interval, is counted too, and
  // the check comes before memory is reserved for it.
  if (tail_at_ + intervals_ * 4 > 0xFFFFFFF0ull) throw std::invalid_argument("above 4 GiB");

  // The restart-marker index: where each interval begins, from the stream's start.
  Bytes restart_words;
  restart_words.reserve(intervals_ * 4);
  for (uint64_t k = 0; k < intervals_; ++k) {
    // With a header of 600 bytes and 1000 bytes of data, interval 2 begins at 600 + 2 * 1002 =
    // 2604, just after its preceding marker.
    Put32(restart_words, static_cast<uint32_t>(header_.size() + k * (interval_.size() + 2)));
  }
  const QvxiTags tags =
      QvxiLevelTags(QvxiDirectory{}, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 3,
                    static_cast<uint32_t>(stream_at_), static_cast<uint32_t>(stream_size_),
                    std::move(restart_words));
  // The tail is built as if it began at tail_at_, so the offsets inside it are already those of
  // the file.
  const uint32_t ifd_at = AppendQvxiDirectory(tail_, tail_at_, tags);
  for (int i = 0; i < 4; ++i)
    head_[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(ifd_at >> (8 * i));
}

// Restart markers cycle through D0 to D7: the one after interval 9 is D1. The last interval is
// followed by D9, the end of the image.
uint8_t RepeatedQvxiFile::StreamByte(uint64_t at) const {
  if (at < header_.size()) return header_[at];
  const uint64_t span = interval_.size() + 2;
  const uint64_t k = (at - header_.size()) / span;
  const uint64_t within = (at - header_.size()) % span;
  if (within < interval_.size()) return interval_[within];
  if (within == interval_.size()) return 0xFF;
  return k + 1 == intervals_ ? 0xD9 : static_cast<uint8_t>(0xD0 + k % 8);
}

bool RepeatedQvxiFile::Read(uint64_t offset, std::span<uint8_t> out) const {
  // Subtracting instead of adding keeps a huge offset from wrapping round. A range that passes the
  // end is refused whole, with `out` untouched.
  if (offset > Size() || Size() - offset < out.size()) return false;
  size_t i = 0;
  while (i < out.size()) {
    const uint64_t at = offset + i;
    if (at < stream_at_) {
      out[i++] = head_[at];
    } else if (at < stream_at_ + stream_size_) {
      const uint64_t s = at - stream_at_;
      // Whole stretches of an interval's data at once.
      if (s >= header_.size()) {
        const uint64_t span = interval_.size() + 2;
        const uint64_t within = (s - header_.size()) % span;
        if (within < interval_.size()) {
          // Stops at the end of this interval's data or of the request, whichever comes first; the
          // marker bytes then go through StreamByte.
          const size_t n =
              static_cast<size_t>(std::min<uint64_t>(interval_.size() - within, out.size() - i));
          std::memcpy(out.data() + i, interval_.data() + within, n);
          i += n;
          continue;
        }
      }
      out[i++] = StreamByte(s);
    } else if (at < tail_at_) {
      // The padding that puts the tail on an even offset, one byte at most.
      out[i++] = 0;
    } else {
      const size_t n =
          static_cast<size_t>(std::min<uint64_t>(tail_.size() - (at - tail_at_), out.size() - i));
      std::memcpy(out.data() + i, tail_.data() + (at - tail_at_), n);
      i += n;
    }
  }
  return true;
}
