#include "foundation/net/http_file.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "foundation/format.h"
#include "foundation/net/internet_exception.h"
#include "foundation/variant.h"

namespace {

constexpr int32_t kPartialContent = 206;

// Requests go to the file's own URL: the connection's base is that URL, and each request's
// target keeps only the query, so that it reads the base path followed by "?query".
qvxUrl RequestUrl(const qvxUrl& file_url) {
  qvxUrl url = file_url;
  url.SetPath({});
  return url;
}

[[noreturn]] void RaiseUnsupported(const char* info) {
  throw qvxInternetException(qvxInternetErrorCode::kOperationUnsupported, info, true);
}

struct ContentRange {
  int64_t first = 0;
  int64_t last = 0;
};

// "bytes FIRST-LAST/TOTAL" (TOTAL may be "*").
std::optional<ContentRange> ParseContentRange(std::string_view text) {
  constexpr std::string_view kUnit = "bytes ";
  if (!text.starts_with(kUnit)) return std::nullopt;
  text.remove_prefix(kUnit.size());
  ContentRange range;
  const char* end = text.data() + text.size();
  auto [after_first, first_error] = std::from_chars(text.data(), end, range.first);
  if (first_error != std::errc() || after_first == end || *after_first != '-') return std::nullopt;
  auto [after_last, last_error] = std::from_chars(after_first + 1, end, range.last);
  if (last_error != std::errc() || after_last == end || *after_last != '/') return std::nullopt;
  if (range.first < 0 || range.last < range.first) return std::nullopt;
  return range;
}

// The bytes of the body that belong to the range first..last asked for. Anything but that range,
// or a part of it that begins at its start, is refused rather than taken for other bytes.
uint32_t UsableLength(int32_t status, const qvxHttpResponse& response, int64_t first,
                      int64_t last) {
  const uint32_t received = response.body->GetSize();
  if (status != kPartialContent) {
    // A whole resource is the range only when the range starts at its beginning.
    if (first != 0) RaiseUnsupported("Accept-Ranges");
    return received;
  }
  const auto range = ParseContentRange(response.GetHeader("Content-Range"));
  if (!range || range->first != first || range->last > last) RaiseUnsupported("Accept-Ranges");
  return static_cast<uint32_t>(std::min<int64_t>(received, range->last - range->first + 1));
}

}  // namespace

qvxHttpFile::qvxHttpFile(qvxUrl url, std::string name, uint64_t size)
    : name_(std::move(name)), url_(std::move(url)), size_(size) {
  if (size_ == 0) Probe();
}

void qvxHttpFile::Probe() {
  qvxInternetConnection connection(url_, {});
  qvxRawInternetRequest request(RequestUrl(url_), false);
  request.SetHead();
  qvxBuffer body;
  qvxHttpResponse response;
  response.body = &body;
  connection.ExecuteRequest(request, response);

  // The test is on the exact text, as servers write it.
  if (response.GetHeader("Accept-Ranges").find("bytes") == std::string::npos) {
    RaiseUnsupported("Accept-Ranges");
  }
  int64_t size = 0;
  try {
    size = qvxVariant(response.GetHeader("Content-Length")).ToInt64();
  } catch (const qvxException&) {
    size = 0;
  }
  if (size <= 0) RaiseUnsupported("Content-Length");
  size_ = static_cast<uint64_t>(size);
}

std::unique_ptr<qvxFileAccessorBase> qvxHttpFile::CreateAccessor(uint32_t mode) {
  if (mode & qvxFileMode::kWrite) {
    throw qvxInternetException(qvxErrorCode::kInvalidParameter, "HTTP Files are read-only", true);
  }
  return std::make_unique<qvxHttpFileAccessor>(url_, size_);
}

std::string qvxHttpFile::GetName() const { return name_.empty() ? url_.BuildUrl(true) : name_; }

qvxHttpFileAccessor::qvxHttpFileAccessor(const qvxUrl& url, uint64_t size)
    : connection_(url, {}), size_(size) {}

uint32_t qvxHttpFileAccessor::Read(void* buffer, uint32_t count, const std::string&) {
  if (count == 0) return 0;
  const int64_t first = position_;
  if (first < 0 || first > std::numeric_limits<int64_t>::max() - count) {
    throw qvxInternetException(qvxErrorCode::kInvalidParameter, "qvxHttpFileAccessor::Read", true);
  }
  const int64_t last = first + count - 1;

  qvxRawInternetRequest request(RequestUrl(connection_.GetBaseUrl()), false);
  request.SetHeader("Range", qvxFormat("bytes=%lld-%lld", static_cast<long long>(first),
                                       static_cast<long long>(last)));
  request.SetBodyLimit(count);
  qvxBuffer body;
  qvxHttpResponse response;
  response.body = &body;
  const int32_t status = connection_.ExecuteRequest(request, response);

  const uint32_t copied = std::min(UsableLength(status, response, first, last), count);
  if (copied > 0) std::memcpy(buffer, body.GetPointer().Get(), copied);
  position_ += copied;
  return copied;
}

uint32_t qvxHttpFileAccessor::Write(const void*, uint32_t, const std::string&) {
  throw qvxException(qvxErrorCode::kNotImplemented, "qvxHttpFileAccessor::Write", true);
}

void qvxHttpFileAccessor::Seek(int64_t offset, int origin) {
  // Wrapping arithmetic: a position out of range is refused by the next read, never undefined.
  const auto move_from = [offset](uint64_t base) {
    return static_cast<int64_t>(base + static_cast<uint64_t>(offset));
  };
  switch (static_cast<qvxSeekOrigin>(origin)) {
    case qvxSeekOrigin::kBegin:
      position_ = offset;
      break;
    case qvxSeekOrigin::kCurrent:
      position_ = move_from(static_cast<uint64_t>(position_));
      break;
    case qvxSeekOrigin::kEnd:
      position_ = move_from(size_);
      break;
  }
}

void qvxHttpFileAccessor::SetEof() {
  throw qvxException(qvxErrorCode::kNotImplemented, "qvxHttpFileAccessor::SetEof", true);
}
