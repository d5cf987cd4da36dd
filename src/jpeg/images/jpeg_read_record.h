// Codec records that a JPEG image keeps between reads of its stream. A record remembers, per MCU
// row, where the row's entropy-coded data starts (the entries that region reads save as they walk
// forward), so a later read starts at the first row it needs instead of at the start of the scan.
// The entries belong to the byte source they were found in; a record therefore keeps its source.
//
// Reads on several threads each lease a record of their own: an idle one when there is one, else
// a new one. One idle record is kept; positions given from outside (a tile set's optimisation
// file) are installed into every new record. The tiles of a grid share one pool, so that a tile's
// read finds the codec's state set up (its tables built, its buffers grown) by the tile before.

#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/lock.h"
#include "jpeg/zdc/codec.h"

struct qvxJpegReadRecord {
  JPEG_PROPERTIES record;
  // The source the record's row entries were found in, when the image reads through one.
  std::unique_ptr<ZdcByteSource> source;
  // The positions given from outside are installed.
  bool primed = false;
  uint64_t generation = 0;
  // In a pool that several streams share (the tiles of a grid), the stream whose entries the
  // record holds.
  const void* stream = nullptr;
};

class qvxJpegRecordPool {
 public:
  // An idle record, or nullptr; `offsets` receives the positions given from outside and
  // `generation` the count of their changes, which a new record carries.
  std::unique_ptr<qvxJpegReadRecord> Take(std::vector<uint64_t>& offsets, uint64_t& generation);
  // Keeps the record for the next read, unless one is kept already or it predates the last
  // change of positions.
  void Keep(std::unique_ptr<qvxJpegReadRecord> read);
  // Forgets the kept record and every position: the stream changed.
  void Clear();
  // Forgets the kept record; new records take these positions.
  void SetRowOffsets(std::span<const uint64_t> offsets);

 private:
  mutable qvxCriticalSection lock_;
  std::unique_ptr<qvxJpegReadRecord> idle_;
  std::vector<uint64_t> offsets_;
  uint64_t generation_ = 0;
};

// A record for one read; gives the record back to its pool when the read succeeded, and frees
// it otherwise.
class qvxJpegRecordLease {
 public:
  qvxJpegRecordLease(qvxJpegRecordPool& pool, std::unique_ptr<qvxJpegReadRecord> read)
      : pool_(&pool), read_(std::move(read)) {}
  ~qvxJpegRecordLease();
  qvxJpegRecordLease(qvxJpegRecordLease&&) = default;
  qvxJpegRecordLease& operator=(qvxJpegRecordLease&&) = delete;

  qvxJpegReadRecord& Read() { return *read_; }
  JPEG_PROPERTIES& Record() { return read_->record; }
  // The read succeeded; the entries it saved may serve the next one.
  void Succeeded() { succeeded_ = true; }

 private:
  qvxJpegRecordPool* pool_;
  std::unique_ptr<qvxJpegReadRecord> read_;
  bool succeeded_ = false;
};

// Clears the caller's part of a record for another read; the codec's state, with its row
// entries, stays.
void qvxResetJpegRecord(JPEG_PROPERTIES& record);
