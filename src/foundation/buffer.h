// The library's owned block of bytes, at most 4,294,967,295 of them. A request for more, or for a
// negative size, fails with code 2 whose info names the buffer and the size asked for.

#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

// A raw byte address handed out by a buffer; null when it points nowhere.
struct qvxDataPointer {
  uint8_t* pointer = nullptr;

  explicit operator bool() const { return pointer != nullptr; }
  uint8_t* Get() const { return pointer; }
  template <typename T>
  T* As() const {
    return reinterpret_cast<T*>(pointer);
  }
  qvxDataPointer operator+(std::ptrdiff_t offset) const { return {pointer + offset}; }
  bool operator==(const qvxDataPointer&) const = default;
};

// A window into a buffer; only its start was checked.
struct qvxBufferView {
  qvxDataPointer pointer;
  uint32_t length = 0;
};

class qvxBuffer {
 public:
  static constexpr uint64_t kMaxSize = 0xFFFFFFFFu;

  qvxBuffer() = default;
  // Allocate at once, throwing on failure. The name is used in the failure message only.
  qvxBuffer(uint64_t size, const std::string& name);
  qvxBuffer(uint32_t size, const std::string& name);
  qvxBuffer(int32_t size, const std::string& name);
  qvxBuffer(const qvxBuffer& other);
  qvxBuffer(qvxBuffer&& other) noexcept;
  qvxBuffer& operator=(const qvxBuffer& other);
  qvxBuffer& operator=(qvxBuffer&& other) noexcept;
  ~qvxBuffer() { Free(); }

  // Frees the old block and allocates size bytes, uninitialised. Without the throw flag a heap
  // refusal leaves no block; a size beyond 32 bits or below 0 fails whatever the flag.
  bool Allocate(uint32_t size, const std::string& name, bool throw_on_failure = true);
  bool Allocate(int32_t size, const std::string& name, bool throw_on_failure = true);
  bool Allocate(uint64_t size, const std::string& name);
  // The same, with every byte zero; throws on failure.
  void AllocateZeroed(uint64_t size, const std::string& name);
  // Keeps the first min(old, new) bytes; on failure the old block survives.
  bool Resize(uint32_t size, bool throw_on_failure = true);
  bool Resize(int32_t size, bool throw_on_failure = true);
  bool Resize(uint64_t size);
  void Assign(const void* source, uint32_t size, const std::string& name);
  // The name is the given one, or the source's when the given one is empty.
  void Copy(const qvxBuffer& source, const std::string& name);
  // The name is kept.
  void Free();
  void Zero();

  qvxDataPointer GetPointer() const { return {data_}; }
  // With the throw flag an offset outside [0, size) fails with code 8; without it the address
  // is computed unchecked and serves only as a bound.
  qvxDataPointer GetPointer(int32_t offset, bool throw_on_failure = true) const;
  qvxBufferView GetView(int32_t offset, uint32_t length) const;
  qvxDataPointer GetEnd() const { return {data_ + size_}; }
  uint32_t GetSize() const { return size_; }
  const std::string& GetName() const { return name_; }
  bool IsAllocated() const { return data_ != nullptr; }

  std::span<uint8_t> Bytes() { return {data_, size_}; }
  std::span<const uint8_t> Bytes() const { return {data_, size_}; }

 private:
  [[noreturn]] static void FailAllocation(const std::string& name, uint64_t size);

  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  std::string name_;
};
