/*
 * Passes codec records from one read to the next: Take empties the pool's single slot, and a
 * lease's destructor either refills it through Keep or frees the record. The generation number
 * ties a record to the positions it was made under.
 */
#include "jpeg/images/jpeg_read_record.h"

std::unique_ptr<qvxJpegReadRecord> qvxJpegRecordPool::Take(std::vector<uint64_t>& offsets,
                                                           uint64_t& generation) {
  qvxLock lock(lock_);
  offsets = offsets_;
  generation = generation_;
  return std::move(idle_);
}

void qvxJpegRecordPool::Keep(std::unique_ptr<qvxJpegReadRecord> read) {
  qvxLock lock(lock_);
  // A record leased at generation 3 and returned after Clear made it 4 is dropped, since its
  // entries may describe the old stream.
  if (idle_ || read->generation != generation_) return;
  idle_ = std::move(read);
}

void qvxJpegRecordPool::Clear() {
  qvxLock lock(lock_);
  idle_.reset();
  offsets_.clear();
  ++generation_;
}

void qvxJpegRecordPool::SetRowOffsets(std::span<const uint64_t> offsets) {
  qvxLock lock(lock_);
  idle_.reset();
  offsets_.assign(offsets.begin(), offsets.end());
  ++generation_;
}

qvxJpegRecordLease::~qvxJpegRecordLease() {
  if (!read_) return;
  // Multi-scan streams keep coefficients of the whole image in the record, and their region
  // reads use no entries: such records are not worth their memory.
  if (succeeded_ && read_->record.progressive == 0) {
    read_->record.image_buffer = nullptr;
    read_->record.jpeg_source = nullptr;
    read_->record.jpeg_buffer = nullptr;
    pool_->Keep(std::move(read_));
    return;
  }
  zdcFree(read_->record);
}

void qvxResetJpegRecord(JPEG_PROPERTIES& record) {
  // Moved out first, because the assignment below replaces the whole record.
  auto state = std::move(record.state);
  record = JPEG_PROPERTIES{};
  record.state = std::move(state);
}
