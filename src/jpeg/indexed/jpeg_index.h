// Where the entropy-coded data of each restart interval of a JPEG scan begins, so that a region
// decoder can start reading near its region instead of at the scan's start. Offsets count from
// the stream's SOI marker; entry 0 is the first byte after the SOS segment, entry i the first
// byte after the RSTn marker that opens interval i. Any entry past the last stands for the end of
// the stream.

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/io/file.h"
#include "foundation/lock.h"

class qvxJpegIndex {
 public:
  virtual ~qvxJpegIndex() = default;
  virtual int64_t GetEntryOffset(int32_t entry) = 0;
  // MCUs that one entry spans, given the stream's restart interval (its DRI value).
  virtual int32_t GetMcusPerEntry(int32_t restart_interval) = 0;
};

// The scan as one entry: for streams that come without stored offsets.
class qvxWholeJpegIndex final : public qvxJpegIndex {
 public:
  qvxWholeJpegIndex(int32_t scan_data_offset, int32_t stream_size, int32_t mcu_count)
      : scan_data_offset_(scan_data_offset), stream_size_(stream_size), mcu_count_(mcu_count) {}
  int64_t GetEntryOffset(int32_t entry) override {
    return entry == 0 ? scan_data_offset_ : stream_size_;
  }
  int32_t GetMcusPerEntry(int32_t) override { return mcu_count_; }

 private:
  int32_t scan_data_offset_;
  int32_t stream_size_;
  int32_t mcu_count_;
};

// The offsets that a scanner stores beside the stream as two arrays of little-endian 32-bit
// words, the low and high halves (the high array is absent for files below 4 GiB). They are read
// once, on first use, and held against the stream: they must rise and lie inside it, and at
// entries spread over it the two bytes before the offset must be the restart marker of that
// interval. An index that fails is refused with 1032 on that use and every later one.
class qvxRstMarkerIndex final : public qvxJpegIndex {
 public:
  // `stream` is not owned; `high_words` may be null. The stored signature is kept but not
  // compared: no value of our own could match what the scanner computed.
  qvxRstMarkerIndex(qvxFile* stream, std::unique_ptr<qvxFile> low_words,
                    std::unique_ptr<qvxFile> high_words, uint32_t stored_signature);

  int64_t GetEntryOffset(int32_t entry) override;
  int32_t GetMcusPerEntry(int32_t restart_interval) override;

  // The offsets, loaded and checked.
  const std::vector<uint64_t>& GetOffsets();
  uint32_t GetStoredSignature() const { return stored_signature_; }

 private:
  enum class State { kUnloaded, kLoaded, kRefused };
  void EnsureIndexLoaded();
  void LoadIndex();
  bool MatchesStream(int64_t stream_size);

  qvxFile* stream_;
  std::unique_ptr<qvxFile> low_words_;
  std::unique_ptr<qvxFile> high_words_;
  uint32_t stored_signature_;
  std::vector<uint64_t> offsets_;
  int64_t stream_size_ = 0;
  std::atomic<State> state_{State::kUnloaded};
  qvxCriticalSection lock_;
};
