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
    last_error_[id] = Recorded{error.GetCode(), error.GetInfo()};
  }
  return static_cast<int32_t>(qvxrException::kBase - error.GetCode());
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
