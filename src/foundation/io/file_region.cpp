// File regions: a window of another file, with positions clamped to the window.

#include "foundation/io/file_region.h"

#include <algorithm>
#include <limits>

namespace {

// Offsets come from files; the sum saturates instead of overflowing.
int64_t AddSaturated(int64_t a, int64_t b) {
  int64_t sum;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return sum;
}

}  // namespace

qvxFileRegion::qvxFileRegion(qvxFile* inner, int64_t offset, int64_t length)
    : inner_(inner), offset_(offset), length_(length) {}

std::unique_ptr<qvxFileAccessorBase> qvxFileRegion::CreateAccessor(uint32_t mode) {
  return std::make_unique<qvxFileRegionAccessor>(inner_->CreateAccessor(mode), offset_, length_);
}

std::unique_ptr<qvxFileRegion> qvxFileRegion::Clone() const {
  return std::make_unique<qvxFileRegion>(inner_, offset_, length_);
}

qvxFileRegionAccessor::qvxFileRegionAccessor(std::unique_ptr<qvxFileAccessorBase> inner,
                                             int64_t offset, int64_t length)
    : inner_(std::move(inner)), offset_(offset), length_(length), position_(offset) {
  // A tolerant open that failed leaves a closed inner accessor; seeking it would fail.
  if (inner_->IsOpen()) Seek(0, 0);
}

int64_t qvxFileRegionAccessor::End() const { return AddSaturated(offset_, length_); }

int64_t qvxFileRegionAccessor::Clamp(int64_t position) const {
  return Bounded() ? std::clamp(position, offset_, End()) : position;
}

uint32_t qvxFileRegionAccessor::CutCount(uint32_t count) const {
  if (!Bounded()) return count;
  const int64_t left = std::max<int64_t>(End() - position_, 0);
  return static_cast<uint32_t>(std::min<int64_t>(count, left));
}

uint32_t qvxFileRegionAccessor::Read(void* buffer, uint32_t count, const std::string& context) {
  const uint32_t got = inner_->Read(buffer, CutCount(count), context);
  position_ += got;
  return got;
}

uint32_t qvxFileRegionAccessor::Write(const void* buffer, uint32_t count,
                                      const std::string& context) {
  const uint32_t done = inner_->Write(buffer, CutCount(count), context);
  position_ += done;
  return done;
}

void qvxFileRegionAccessor::Seek(int64_t offset, int origin) {
  int64_t base;
  switch (origin) {
    case 1:
      base = position_;
      break;
    case 2:
      base = Bounded() ? End() : inner_->GetSize();
      break;
    default:
      base = offset_;  // an unknown origin counts from the start
      break;
  }
  position_ = Clamp(AddSaturated(base, offset));
  inner_->Seek(position_, 0);
}
