#include "api/error_store.h"

#include <exception>

#include "foundation/format.h"

namespace {

// Recorded codes are kept bare; this rebuilds the interface exception that gives their message.
qvxrException Rebuild(uint32_t code, const std::string& info) {
  return qvxrException(static_cast<int32_t>(qvxrException::kBase - code), info);
}

}  // namespace

int32_t qvxrErrorStore::RecordError(int32_t id, const qvxrException& error) {
  if (id != 0) {
    qvxLock lock(section_);
    auto [entry, added] = last_error_.try_emplace(id);
    const bool was_stray = !added && IsStray(entry->second.code);
    entry->second = Recorded{error.GetCode(), error.GetInfo()};
    if (IsStray(entry->second.code) && !was_stray) KeepStray(id);
  }
  return static_cast<int32_t>(qvxrException::kBase - error.GetCode());
}

bool qvxrErrorStore::IsStray(uint32_t code) {
  // Only the lookup of a request fails with this code, so an id that records it is no request.
  constexpr uint32_t kInvalidRequestId =
      qvxrException::kBase - static_cast<uint32_t>(qvxrCode::kInvalidRequestId);
  return code == kInvalidRequestId;
}

void qvxrErrorStore::KeepStray(int32_t id) {
  strays_.push_back(id);
  if (strays_.size() <= kStrayLimit) return;
  const int32_t oldest = strays_.front();
  strays_.pop_front();
  auto found = last_error_.find(oldest);
  if (found == last_error_.end() || !IsStray(found->second.code)) return;
  last_error_.erase(found);
  texts_.erase(oldest);
}

int32_t qvxrErrorStore::RecordResult(int32_t id, int32_t value) {
  RecordError(id, qvxrException(value));
  return value;
}

int32_t qvxrErrorStore::RecordCurrentException(int32_t id) {
  try {
    throw;
  } catch (const qvxrException& error) {
    return RecordError(id, error);
  } catch (const qvxException& error) {
    return RecordError(id, qvxrException(qvxrCode::kException, error.GetMessage()));
  } catch (const std::exception& error) {
    return RecordError(id, qvxrException(qvxrCode::kException, error.what()));
  } catch (...) {
    return RecordError(id, qvxrException(qvxrCode::kException, "unknown error"));
  }
}

int32_t qvxrErrorStore::GetLastCode(int32_t id) {
  qvxLock lock(section_);
  auto found = last_error_.find(id);
  if (found == last_error_.end()) return static_cast<int32_t>(qvxrCode::kInvalidRequestId);
  return static_cast<int32_t>(qvxrException::kBase - found->second.code);
}

const void* qvxrErrorStore::GetLastText(int32_t id) {
  qvxLock lock(section_);
  auto found = last_error_.find(id);
  if (found == last_error_.end()) {
    // Not kept per id: one constant per encoding, valid for the life of the library.
    static const std::u16string wide = u"Invalid Request ID";
    static const std::string narrow = "Invalid Request ID";
    return qvxrGetTextEncoding() == qvxrTextEncoding::kUtf16
               ? static_cast<const void*>(wide.c_str())
               : narrow.c_str();
  }
  return KeepText(id, Rebuild(found->second.code, found->second.info).GetMessage());
}

const void* qvxrErrorStore::KeepText(int32_t id, const std::string& text) {
  qvxLock lock(section_);
  return qvxrEncodeInto(texts_[id], text);
}

void qvxrErrorStore::Forget(int32_t id) {
  qvxLock lock(section_);
  last_error_.erase(id);
  texts_.erase(id);
}
