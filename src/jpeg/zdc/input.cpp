/*
 * Serves bytes from a source either in place, when the source offers its whole contents as one
 * span, or through a buffer that Refill tops up. In both modes start_, next_ and end_ bound the
 * bytes at hand and base_ is the source offset of start_, so positions come out the same way. Open
 * has to come first. Between Lend and TakeBack the bit reader holds the current pointers and the
 * object's own may be out of date.
 */
#include "jpeg/zdc/input.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t kChunk = 1 << 16;
}

void ZdcInput::Open(ZdcByteSource* source, uint64_t position, bool file) {
  source_ = source;
  failed_ = false;
  file_ = file;
  const std::span<const uint8_t> whole = source->Contiguous();
  // An empty source yields an empty span too; counting it as contiguous keeps it out of the chunk
  // mode.
  contiguous_ = !whole.empty() || source->Size() == 0;
  if (contiguous_) {
    start_ = whole.data();
    base_ = 0;
    end_ = start_ + whole.size();
    next_ = start_ + std::min<uint64_t>(position, whole.size());
  } else {
    buffer_.resize(kChunk);
    start_ = next_ = end_ = buffer_.data();
    base_ = std::min(position, source->Size());
  }
}

bool ZdcInput::Seek(uint64_t position) {
  if (source_ == nullptr || position > source_->Size()) return false;
  if (contiguous_) {
    next_ = start_ + position;
    return true;
  }
  if (position >= base_ && position <= base_ + static_cast<uint64_t>(end_ - start_)) {
    next_ = start_ + (position - base_);
    return true;
  }
  // This just empties the buffer; the read itself happens at the next Refill, from base_.
  start_ = next_ = end_ = buffer_.data();
  base_ = position;
  return true;
}

bool ZdcInput::Refill(const uint8_t* keep) {
  // The early returns leave the buffer and the pointers as they were, which More relies on.
  if (source_ == nullptr || contiguous_ || failed_) return false;
  const size_t kept = static_cast<size_t>(end_ - keep);
  const uint64_t offset = base_ + static_cast<uint64_t>(end_ - start_);
  if (offset >= source_->Size()) return false;
  std::memmove(buffer_.data(), keep, kept);
  base_ = offset - kept;
  start_ = buffer_.data();
  next_ = start_;
  const int64_t count =
      source_->Read(offset, std::span<uint8_t>(buffer_.data() + kept, buffer_.size() - kept));
  if (count <= 0) {
    // Stays set until the next Open, so later refills fail without another read.
    failed_ = true;
    end_ = start_ + kept;
    return false;
  }
  end_ = start_ + kept + count;
  return true;
}

bool ZdcInput::More(void* context, const uint8_t* keep, const uint8_t** next, const uint8_t** end) {
  auto* input = static_cast<ZdcInput*>(context);
  input->end_ = *end;
  const size_t offset = static_cast<size_t>(*next - keep);
  // Where the kept bytes lie afterwards: moved to the front, or where they were when the source
  // had nothing more.
  const uint64_t kept_at = input->PositionOf(keep);
  // Refill moves the kept bytes and resets next_, so the caller's position is rebuilt from keep.
  // With keep at offset 65530 and next at 65534, base_ becomes 65530 and next points 4 bytes into
  // the buffer.
  const bool more = input->Refill(keep);
  *next = input->start_ + (kept_at - input->base_) + offset;
  *end = input->end_;
  return more;
}

void ZdcInput::Lend(kit::jpeg::BitReader& reader) {
  reader.next = next_;
  reader.end = end_;
  reader.more = contiguous_ ? nullptr : &ZdcInput::More;
  reader.context = this;
}

ZdcStatus ZdcInput::Byte(uint8_t& value) {
  if (next_ == end_ && !Refill(next_)) return EndStatus();
  value = *next_++;
  return ZdcStatus::kSuccess;
}

ZdcStatus ZdcInput::Word(uint16_t& value) {
  uint8_t high;
  uint8_t low;
  if (ZdcStatus status = Byte(high); status != ZdcStatus::kSuccess) return status;
  if (ZdcStatus status = Byte(low); status != ZdcStatus::kSuccess) return status;
  value = static_cast<uint16_t>(high << 8 | low);
  return ZdcStatus::kSuccess;
}

ZdcStatus ZdcInput::Read(std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    if (next_ == end_ && !Refill(next_)) return EndStatus();
    const size_t count = std::min<size_t>(out.size() - done, static_cast<size_t>(end_ - next_));
    std::memcpy(out.data() + done, next_, count);
    next_ += count;
    done += count;
  }
  return ZdcStatus::kSuccess;
}

ZdcStatus ZdcInput::Skip(uint64_t count) {
  while (count > 0) {
    if (next_ == end_ && !Refill(next_)) return EndStatus();
    const uint64_t step = std::min<uint64_t>(count, static_cast<uint64_t>(end_ - next_));
    next_ += step;
    count -= step;
  }
  return ZdcStatus::kSuccess;
}

ZdcStatus ZdcInput::FindMarker(int& code) {
  uint8_t byte = 0;
  for (;;) {
    if (ZdcStatus status = Byte(byte); status != ZdcStatus::kSuccess) return status;
    if (byte != 0xFF) continue;
    // Fill bytes: any number of 0xFF before the code.
    do {
      if (ZdcStatus status = Byte(byte); status != ZdcStatus::kSuccess) return status;
    } while (byte == 0xFF);
    // 0xFF 0x00 stands for a data byte, not a marker, so the search goes on: 12 FF 00 FF FF D9
    // gives 0xD9.
    if (byte != 0x00) {
      code = byte;
      return ZdcStatus::kSuccess;
    }
  }
}
