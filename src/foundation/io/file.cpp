// The owning accessor handle: forwarding, checked seeks and sizes, whole-range reads.

#include "foundation/io/file.h"

#include <array>
#include <limits>

#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/text_encoding.h"

void qvxFileAccessorBase::CheckOpen() const {
  if (!IsOpen()) {
    throw qvxException(qvxErrorCode::kFile, "attempt to access unopened file object", true);
  }
}

// The handle keeps a plain pointer to this file object and asks it for the name in error messages,
// so the file object must outlive the handle's use.
qvxFileAccessor qvxFile::Open(uint32_t mode) { return qvxFileAccessor(this, CreateAccessor(mode)); }

qvxFileAccessor qvxFile::OpenRead(uint32_t extra_mode) {
  return Open(qvxFileMode::kRead | extra_mode);
}

qvxFileAccessor qvxFile::OpenWrite(uint32_t extra_mode) {
  return Open(qvxFileMode::kWrite | extra_mode);
}

void qvxFileAccessor::Attach(qvxFile* file, std::unique_ptr<qvxFileAccessorBase> implementation) {
  // Assigning the new implementation destroys the one held before, so attaching to a handle in use
  // ends its earlier accessor.
  file_ = file;
  implementation_ = std::move(implementation);
}

std::string qvxFileAccessor::GetName() const { return file_ != nullptr ? file_->GetName() : ""; }

// The forwarding calls get their target here, which turns an empty handle into code 6 instead of a
// null dereference. Only the pointer is tested; an accessor that is present but closed has to
// answer for itself.
qvxFileAccessorBase& qvxFileAccessor::Implementation() const {
  if (!implementation_) {
    throw qvxException(qvxErrorCode::kFile, "attempt to access unopened file object", true);
  }
  return *implementation_;
}

uint32_t qvxFileAccessor::Read(void* buffer, uint32_t count, const std::string& context) {
  return Implementation().Read(buffer, count, context);
}

uint32_t qvxFileAccessor::Write(const void* buffer, uint32_t count, const std::string& context) {
  return Implementation().Write(buffer, count, context);
}

uint32_t qvxFileAccessor::Write(const qvxBuffer& buffer, const std::string& context) {
  return Write(buffer.GetPointer().Get(), buffer.GetSize(), context);
}

uint32_t qvxFileAccessor::Write(const std::string& text, const std::string& context) {
  // The count passed on is 32 bits wide. Without this test the cast would wrap, and a text of
  // 4,294,967,297 bytes would be written as 1 byte.
  if (text.size() > std::numeric_limits<uint32_t>::max()) {
    throw qvxException(qvxErrorCode::kFileTooLarge, GetName(), true);
  }
  return Write(text.data(), static_cast<uint32_t>(text.size()), context);
}

void qvxFileAccessor::ReadExact(std::span<uint8_t> bytes, const std::string& context) {
  size_t done = 0;
  while (done < bytes.size()) {
    // A single Read takes a 32-bit count, so a longer span is filled in pieces of at most
    // 4,294,967,295 bytes. An empty span never enters the loop and needs no open accessor.
    const auto count = static_cast<uint32_t>(
        std::min<size_t>(bytes.size() - done, std::numeric_limits<uint32_t>::max()));
    const uint32_t got = Read(bytes.data() + done, count, context);
    // A tolerant accessor returns a short count instead of throwing; here that becomes an error.
    // The message gives the total over all pieces, done + got, not just the last one.
    if (got != count) {
      const std::string name = context.empty() ? GetName() : GetName() + "#" + context;
      throw qvxException(
          qvxErrorCode::kFileRead,
          qvxFormat("Reading %s failed: %zu of %zu bytes", name.c_str(), done + got, bytes.size()),
          true);
    }
    done += got;
  }
}

void qvxFileAccessor::Seek(int64_t position) {
  Implementation().Seek(position, static_cast<int>(qvxSeekOrigin::kBegin));
}

void qvxFileAccessor::Seek(uint64_t position) {
  // The signed overload would see such a position as negative after the cast, so it is refused
  // first.
  if (position > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    throw qvxException(qvxErrorCode::kFile, "Seek operation out of range", true);
  }
  Seek(static_cast<int64_t>(position));
}

void qvxFileAccessor::Seek(int32_t offset, int origin) {
  Implementation().Seek(int64_t{offset}, origin);
}

int64_t qvxFileAccessor::Tell() { return Implementation().Tell(); }

int64_t qvxFileAccessor::GetSize() { return Implementation().GetSize(); }

void qvxFileAccessor::SetEof() { Implementation().SetEof(); }

void qvxFileAccessor::Close() {
  // The implementation stays attached after closing, so later calls still reach it rather than the
  // empty-handle error. Closing an empty handle does nothing.
  if (implementation_) implementation_->Close();
}

int32_t qvxFileAccessor::CheckIntSize(int64_t value) const {
  // Only the upper bound is tested: a negative value passes through unchanged, and callers that
  // can meet one must handle it.
  if (value > std::numeric_limits<int32_t>::max()) {
    throw qvxException(qvxErrorCode::kFileTooLarge, GetName(), true);
  }
  return static_cast<int32_t>(value);
}

// With 4 bytes left, a limit of 10 gives 4, a limit of 3 gives 3 and a limit of 0 gives 4. The
// result is negative when the position lies past the end.
int64_t qvxFileAccessor::RestCount(int32_t limit) {
  const int64_t rest = GetSize() - Tell();
  return limit < 1 ? rest : std::min<int64_t>(limit, rest);
}

qvxBuffer qvxFileAccessor::ReadBuffer(const std::string& name, int32_t limit) {
  // The limit is applied before the size test, so reading 100 bytes from a file with 3 GB left
  // works, while an unlimited read of it fails with code 7.
  const int32_t count = CheckIntSize(RestCount(limit));
  qvxBuffer buffer(count, name);
  if (count > 0) {
    const uint32_t got = Read(buffer.GetPointer().Get(), static_cast<uint32_t>(count), name);
    // A tolerant accessor may come up short; the buffer holds what was read and no more.
    if (got < static_cast<uint32_t>(count)) buffer.Resize(got);
  }
  return buffer;
}

std::string qvxFileAccessor::ReadString(int32_t limit) {
  const int32_t count = CheckIntSize(RestCount(limit));
  // Covers the end of the file and a position past it, where the count is negative and would
  // become a huge size in the next cast.
  if (count <= 0) return {};
  std::string text(static_cast<size_t>(count), '\0');
  // Cuts the text to the bytes really read, so no zero padding remains after a short read.
  text.resize(Read(text.data(), static_cast<uint32_t>(count), {}));
  return text;
}

namespace {

std::u16string UnitsFromBytes(const std::string& bytes, bool big_endian) {
  // An odd last byte is dropped: 5 bytes give 2 units.
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    // Going through uint8_t matters where char is signed: a byte such as 0xE9 would otherwise
    // extend its sign over the other half of the unit. The bytes 0x41 0x00 give 0x0041 in
    // little-endian order.
    const auto first = static_cast<uint8_t>(bytes[2 * i]);
    const auto second = static_cast<uint8_t>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(big_endian ? first << 8 | second : second << 8 | first);
  }
  return units;
}

std::string ReadWide(qvxFileAccessor& accessor, int32_t limit, bool big_endian) {
  // Unlike ReadString, this tests the whole rest before applying the limit, so more than
  // 0x7FFFFFFF bytes left fails even with a small limit.
  int64_t count = accessor.CheckIntSize(accessor.GetSize() - accessor.Tell());
  // The limit counts bytes, not characters: 10 allows 5 UTF-16 units.
  if (limit >= 1 && limit < count) count = limit;
  if (count <= 0) return {};
  std::string bytes(static_cast<size_t>(count), '\0');
  bytes.resize(accessor.Read(bytes.data(), static_cast<uint32_t>(count), {}));
  return qvxWideToUtf8(UnitsFromBytes(bytes, big_endian));
}

}  // namespace

std::string qvxFileAccessor::ReadWideString(int32_t limit) { return ReadWide(*this, limit, false); }

std::string qvxFileToString(qvxFileAccessor& accessor, int32_t limit) {
  std::array<uint8_t, 3> mark{};
  const uint32_t got = accessor.Read(mark.data(), 3, "qvxFileToString BOM check");
  // The three mark bytes are already consumed, so the limit counts only the text after them.
  if (got == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
    return accessor.ReadString(limit);
  }
  if (got >= 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
    // A UTF-16 mark has two bytes but up to three were read. With got at 3 this steps back 1, with
    // got at 2 it stays, so the text starts right after the mark and the byte pairs stay aligned.
    accessor.Seek(-(static_cast<int32_t>(got) - 2), static_cast<int>(qvxSeekOrigin::kCurrent));
    return ReadWide(accessor, 0, false);
  }
  if (got >= 2 && mark[0] == 0xFE && mark[1] == 0xFF) {
    accessor.Seek(-(static_cast<int32_t>(got) - 2), static_cast<int>(qvxSeekOrigin::kCurrent));
    return ReadWide(accessor, 0, true);
  }
  // No mark: the text begins where the mark read began. Stepping back by what was read, not by
  // 3, keeps a short tolerant read from seeking before the start.
  accessor.Seek(-static_cast<int32_t>(got), static_cast<int>(qvxSeekOrigin::kCurrent));
  return accessor.ReadString(limit);
}
