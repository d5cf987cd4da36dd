// The owned byte block: allocation with its 32-bit limit, resizing, copying and checked access.

#include "foundation/buffer.h"

#include <cstring>
#include <utility>

#include "foundation/exception.h"
#include "foundation/measurement.h"

void qvxBuffer::FailAllocation(const std::string& name, uint64_t size) {
  throw qvxException(
      qvxErrorCode::kOutOfMemory,
      name + " - requested buffer size " + qvxFormatByteSize(static_cast<int64_t>(size)), true);
}

qvxBuffer::qvxBuffer(uint64_t size, const std::string& name) { Allocate(size, name); }

qvxBuffer::qvxBuffer(uint32_t size, const std::string& name) { Allocate(size, name, true); }

qvxBuffer::qvxBuffer(int32_t size, const std::string& name) { Allocate(size, name, true); }

qvxBuffer::qvxBuffer(const qvxBuffer& other) {
  if (other.size_ != 0 || other.data_ != nullptr) Copy(other, other.name_);
}

qvxBuffer::qvxBuffer(qvxBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      name_(std::move(other.name_)) {
  other.name_.clear();
}

qvxBuffer& qvxBuffer::operator=(const qvxBuffer& other) {
  if (this != &other) Copy(other, other.name_);
  return *this;
}

qvxBuffer& qvxBuffer::operator=(qvxBuffer&& other) noexcept {
  if (this != &other) {
    Free();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    name_ = std::move(other.name_);
    other.name_.clear();
  }
  return *this;
}

bool qvxBuffer::Allocate(uint32_t size, const std::string& name, bool throw_on_failure) {
  Free();
  // malloc(0) may give null; a block of no bytes is still a block.
  auto* block = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (block == nullptr) {
    if (throw_on_failure) FailAllocation(name, size);
    return false;
  }
  data_ = block;
  size_ = size;
  return true;
}

bool qvxBuffer::Allocate(int32_t size, const std::string& name, bool throw_on_failure) {
  if (size < 0) FailAllocation(name, static_cast<uint64_t>(int64_t{size}));
  return Allocate(static_cast<uint32_t>(size), name, throw_on_failure);
}

bool qvxBuffer::Allocate(uint64_t size, const std::string& name) {
  if (size > kMaxSize) FailAllocation(name, size);
  return Allocate(static_cast<uint32_t>(size), name, true);
}

void qvxBuffer::AllocateZeroed(uint64_t size, const std::string& name) {
  if (size > kMaxSize) FailAllocation(name, size);
  Free();
  // The heap hands out large blocks as fresh pages, which are zero already: calloc then writes
  // nothing, where malloc and a fill would touch every page twice.
  auto* block = static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
  if (block == nullptr) FailAllocation(name, size);
  data_ = block;
  size_ = static_cast<uint32_t>(size);
}

bool qvxBuffer::Resize(uint32_t size, bool throw_on_failure) {
  if (size == size_) return true;
  auto* block = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (block == nullptr) {
    if (throw_on_failure) FailAllocation(name_, size);
    return false;
  }
  if (data_ != nullptr) std::memcpy(block, data_, std::min(size, size_));
  std::free(data_);
  data_ = block;
  size_ = size;
  return true;
}

bool qvxBuffer::Resize(int32_t size, bool throw_on_failure) {
  if (size < 0) FailAllocation(name_, static_cast<uint64_t>(int64_t{size}));
  return Resize(static_cast<uint32_t>(size), throw_on_failure);
}

bool qvxBuffer::Resize(uint64_t size) {
  if (size > kMaxSize) FailAllocation(name_, size);
  return Resize(static_cast<uint32_t>(size), true);
}

void qvxBuffer::Assign(const void* source, uint32_t size, const std::string& name) {
  if (size == 0) {
    Free();
    return;
  }
  // The new block is filled before the old one goes, so a source inside this buffer survives.
  auto* block = static_cast<uint8_t*>(std::malloc(size));
  if (block == nullptr) FailAllocation(name, size);
  std::memcpy(block, source, size);
  std::free(data_);
  data_ = block;
  size_ = size;
  name_ = name;
}

void qvxBuffer::Copy(const qvxBuffer& source, const std::string& name) {
  Assign(source.data_, source.size_, name.empty() ? source.name_ : name);
}

void qvxBuffer::Free() {
  std::free(data_);
  data_ = nullptr;
  size_ = 0;
}

void qvxBuffer::Zero() {
  if (data_ != nullptr && size_ != 0) std::memset(data_, 0, size_);
}

qvxDataPointer qvxBuffer::GetPointer(int32_t offset, bool throw_on_failure) const {
  if (offset >= 0 && static_cast<uint32_t>(offset) < size_) return {data_ + offset};
  if (throw_on_failure) {
    throw qvxException(qvxErrorCode::kInvalidParameter, "qvxBuffer::GetPointer", true);
  }
  // Only a bound; computed on integers so that no out-of-range pointer arithmetic happens.
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the address may lie outside the buffer.
  return {reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(data_) +
                                     static_cast<uintptr_t>(static_cast<intptr_t>(offset)))};
}

qvxBufferView qvxBuffer::GetView(int32_t offset, uint32_t length) const {
  return {GetPointer(offset, true), length};
}
