/*
 * Joins one or two arrays of 32-bit words into the byte offsets of a JPEG stream's restart
 * intervals, and refuses them when they do not fit the stream's markers. Nothing is read until
 * offsets are first asked for; EnsureIndexLoaded then loads them under the lock and publishes the
 * outcome through the atomic state. A refusal is remembered, so later requests for offsets throw
 * too.
 */
#include <algorithm>
#include <array>

#include "foundation/byte_cursor.h"
#include "image/image_exception.h"
#include "jpeg/indexed/jpeg_index.h"

namespace {

// Entries whose markers are compared with the stream: the first after entry 0, the last, and
// evenly between.
constexpr int kSampledEntries = 8;

[[noreturn]] void Refuse() {
  throw qvxImageException(qvxImageErrorCode::kAuthorisation, "invalid image signature");
}

qvxBuffer ReadAll(qvxFile& file, const std::string& name) {
  qvxFileAccessor reader = file.OpenRead();
  return reader.ReadBuffer(name);
}

}  // namespace

qvxRstMarkerIndex::qvxRstMarkerIndex(qvxFile* stream, std::unique_ptr<qvxFile> low_words,
                                     std::unique_ptr<qvxFile> high_words, uint32_t stored_signature)
    : stream_(stream),
      low_words_(std::move(low_words)),
      high_words_(std::move(high_words)),
      stored_signature_(stored_signature) {}

// An entry past the last gives the stream's size, so the end of entry i can be asked for as the
// start of entry i + 1, even for the last one.
int64_t qvxRstMarkerIndex::GetEntryOffset(int32_t entry) {
  EnsureIndexLoaded();
  if (entry >= 0 && static_cast<size_t>(entry) < offsets_.size()) {
    return static_cast<int64_t>(offsets_[entry]);
  }
  return stream_size_;
}

// Each entry is one restart interval, so a stream without intervals has no entries to count in.
int32_t qvxRstMarkerIndex::GetMcusPerEntry(int32_t restart_interval) {
  if (restart_interval <= 0) {
    throw qvxImageException(qvxImageErrorCode::kJpeg, "invalid restart interval");
  }
  return restart_interval;
}

const std::vector<uint64_t>& qvxRstMarkerIndex::GetOffsets() {
  EnsureIndexLoaded();
  return offsets_;
}

// The acquire load pairs with the release store in LoadIndex: a thread that sees kLoaded also sees
// the offsets and the size. The second look under the lock stops a thread that waited from loading
// again, when the word files are already released.
void qvxRstMarkerIndex::EnsureIndexLoaded() {
  State state = state_.load(std::memory_order_acquire);
  if (state == State::kUnloaded) {
    qvxLock lock(lock_);
    state = state_.load(std::memory_order_acquire);
    if (state == State::kUnloaded) {
      LoadIndex();
      state = state_.load(std::memory_order_acquire);
    }
  }
  if (state == State::kRefused) Refuse();
}

// If a read throws, the state stays kUnloaded and the word files are kept, so the next request
// tries again.
void qvxRstMarkerIndex::LoadIndex() {
  const qvxBuffer low = ReadAll(*low_words_, "index low");
  qvxBuffer high;
  if (high_words_) high = ReadAll(*high_words_, "index high");
  const size_t count = low.GetSize() / 4;
  // A high array shorter than the low one is not used: every high word counts as 0.
  const bool use_high = high.GetSize() >= low.GetSize();
  std::vector<uint64_t> offsets(count);
  qvxByteCursor low_cursor(low.Bytes());
  qvxByteCursor high_cursor(high.Bytes());
  for (uint64_t& offset : offsets) {
    offset = low_cursor.ReadU32LE();
    // A low word of 0x10 with a high word of 1 gives offset 0x100000010.
    if (use_high) offset |= uint64_t{high_cursor.ReadU32LE()} << 32;
  }
  int64_t size = 0;
  {
    qvxFileAccessor reader = stream_->OpenRead();
    size = reader.GetSize();
  }
  offsets_ = std::move(offsets);
  stream_size_ = size;
  const bool matches = MatchesStream(size);
  low_words_.reset();
  high_words_.reset();
  state_.store(matches ? State::kLoaded : State::kRefused, std::memory_order_release);
}

// Offsets must rise strictly and stay within the stream, which leaves no interval empty or running
// backwards.
bool qvxRstMarkerIndex::MatchesStream(int64_t stream_size) {
  const size_t count = offsets_.size();
  for (size_t i = 0; i < count; ++i) {
    if (offsets_[i] > static_cast<uint64_t>(stream_size)) return false;
    if (i > 0 && offsets_[i] <= offsets_[i - 1]) return false;
  }
  // Entry 0 has no marker before it to compare, and count - 2 below would wrap.
  if (count < 2) return true;
  // Entry i opens with the marker RST((i - 1) mod 8) (T.81 E.1.4), which ends two bytes before.
  std::array<size_t, kSampledEntries> entries;
  for (int k = 0; k < kSampledEntries; ++k) {
    // With 100 entries this picks 1, 15, 29 and so on to 99; with 2 entries, entry 1 each time.
    entries[k] = 1 + (count - 2) * k / (kSampledEntries - 1);
  }
  qvxFileAccessor reader = stream_->OpenRead(qvxFileMode::kRandomAccess);
  for (const size_t entry : entries) {
    const uint64_t offset = offsets_[entry];
    if (offset < 2) return false;
    std::array<uint8_t, 2> marker{};
    reader.Seek(static_cast<int64_t>(offset - 2));
    reader.ReadExact(marker, "Restart Marker");
    // Entry 10 must follow RST1: (10 - 1) & 7 = 1, the byte D1.
    if (marker[0] != 0xFF || marker[1] != 0xD0 + ((entry - 1) & 7)) return false;
  }
  return true;
}
