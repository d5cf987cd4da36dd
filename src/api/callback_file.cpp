/*
 * Serves a slide's bytes through the host's callback without buffering. The file object gives each
 * accessor its own copy of the callback source, and the accessor keeps a position that Seek moves
 * and Read sends as the offset of its request. Reading, seeking, Tell and GetSize go through
 * CheckOpen first; Write and SetEof fail with kNotImplemented.
 */
#include "api/callback_file.h"

#include <utility>

#include "api/exception.h"
#include "foundation/exception.h"

qvxrCallbackFile::qvxrCallbackFile(std::string name, qvxrCallbackSource source)
    : name_(std::move(name)), source_(source) {}

std::unique_ptr<qvxFileAccessorBase> qvxrCallbackFile::CreateAccessor(uint32_t mode) {
  if ((mode & qvxFileMode::kWrite) != 0) {
    throw qvxException(qvxErrorCode::kInvalidParameter,
                       "cannot request write access to a callback file", true);
  }
  return std::make_unique<qvxrCallbackFileAccessor>(source_);
}

uint32_t qvxrCallbackFileAccessor::Read(void* buffer, uint32_t count, const std::string&) {
  CheckOpen();
  qvxrCallbackReadRequest request{};
  request.buffer = buffer;
  request.offset = position_;
  request.size = count;
  // Cleared first, so that a callback that reports success without setting it still counts as
  // failed.
  request.filled = 0;
  const uint8_t succeeded = source_.callback(source_.file_id, 0, 1, &request);
  if (succeeded == 0 || request.filled == 0) throw qvxrException(qvxrCode::kCallbackFailed);
  // Moved only after success, so a failed read can be repeated at the same offset.
  position_ += count;
  return count;
}

uint32_t qvxrCallbackFileAccessor::Write(const void*, uint32_t, const std::string&) {
  throw qvxException(qvxErrorCode::kNotImplemented, "qvxrCallbackFileAccessor::Write", true);
}

void qvxrCallbackFileAccessor::Seek(int64_t offset, int origin) {
  CheckOpen();
  // Unsigned arithmetic: any offset is accepted, and a position before the start wraps to one
  // that the host will refuse to read.
  switch (static_cast<qvxSeekOrigin>(origin)) {
    case qvxSeekOrigin::kBegin:
      position_ = static_cast<uint64_t>(offset);
      break;
    case qvxSeekOrigin::kCurrent:
      // A negative offset works by wrapping modulo 2^64: from position 100, an offset of -30
      // leaves 70.
      position_ += static_cast<uint64_t>(offset);
      break;
    case qvxSeekOrigin::kEnd:
      position_ = source_.size + static_cast<uint64_t>(offset);
      break;
  }
}

int64_t qvxrCallbackFileAccessor::Tell() {
  CheckOpen();
  return static_cast<int64_t>(position_);
}

int64_t qvxrCallbackFileAccessor::GetSize() {
  CheckOpen();
  return static_cast<int64_t>(source_.size);
}

void qvxrCallbackFileAccessor::SetEof() {
  throw qvxException(qvxErrorCode::kNotImplemented, "qvxrCallbackFileAccessor::SetEof", true);
}
