/*
 * Keeps the last error of each request id and the text handed out for it, in shards that each have
 * their own lock. RecordError stores a bare code with its info, GetLastCode and GetLastText turn
 * these back into the public code and message, and Forget drops both. Ids recorded as invalid are
 * also queued, so that beyond kStrayLimit the oldest makes room.
 */
#include "api/error_store.h"

#include <exception>

#include "foundation/format.h"

namespace {

// Recorded codes are kept bare; this rebuilds the interface exception that gives their message.
qvxrException Rebuild(uint32_t code, const std::string& info) {
  // Subtracting from kBase undoes itself: -13 is kept as kBase + 13, and kBase - (kBase + 13)
  // gives -13 again.
  return qvxrException(static_cast<int32_t>(qvxrException::kBase - code), info);
}

}  // namespace

qvxrErrorStore::Shard& qvxrErrorStore::ShardOf(int32_t id) {
  // Ids are handed out one after another, so the low bits spread neighbouring requests apart.
  return shards_[static_cast<uint32_t>(id) % kShards];
}

int32_t qvxrErrorStore::RecordError(int32_t id, const qvxrException& error) {
  // Id 0 stores nothing; the caller only gets the code back.
  if (id != 0) {
    bool became_stray = false;
    {
      Shard& shard = ShardOf(id);
      qvxLock lock(shard.section);
      auto [entry, added] = shard.last_error.try_emplace(id);
      const bool was_stray = !added && IsStray(entry->second.code);
      entry->second = Recorded{error.GetCode(), error.GetInfo()};
      became_stray = IsStray(entry->second.code) && !was_stray;
    }
    // Called after the shard's lock is released: KeepStray takes strays_lock_ first and a shard
    // second, and the opposite order here could deadlock.
    if (became_stray) KeepStray(id);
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
  std::lock_guard strays(strays_lock_);
  strays_.push_back(id);
  if (strays_.size() <= kStrayLimit) return;
  const int32_t oldest = strays_.front();
  strays_.pop_front();
  Shard& shard = ShardOf(oldest);
  qvxLock lock(shard.section);
  auto found = shard.last_error.find(oldest);
  // Since it was queued, the id may have been forgotten or have recorded another error, which must
  // stay.
  if (found == shard.last_error.end() || !IsStray(found->second.code)) return;
  shard.last_error.erase(found);
  shard.texts.erase(oldest);
}

int32_t qvxrErrorStore::RecordResult(int32_t id, int32_t value) {
  RecordError(id, qvxrException(value));
  return value;
}

int32_t qvxrErrorStore::RecordCurrentException(int32_t id) {
  try {
    // Rethrows the exception being handled, so this method may only be called while one is;
    // otherwise the process terminates.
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
  Shard& shard = ShardOf(id);
  qvxLock lock(shard.section);
  auto found = shard.last_error.find(id);
  if (found == shard.last_error.end()) return static_cast<int32_t>(qvxrCode::kInvalidRequestId);
  return static_cast<int32_t>(qvxrException::kBase - found->second.code);
}

const void* qvxrErrorStore::GetLastText(int32_t id) {
  Shard& shard = ShardOf(id);
  qvxLock lock(shard.section);
  auto found = shard.last_error.find(id);
  if (found == shard.last_error.end()) {
    // Not kept per id: one constant per encoding, valid for the life of the library.
    static const std::u16string wide = u"Invalid Request ID";
    static const std::string narrow = "Invalid Request ID";
    return qvxrGetTextEncoding() == qvxrTextEncoding::kUtf16
               ? static_cast<const void*>(wide.c_str())
               : narrow.c_str();
  }
  // KeepText takes the same section again while it is held here, so the lock must be re-entrant.
  return KeepText(id, Rebuild(found->second.code, found->second.info).GetMessage());
}

const void* qvxrErrorStore::KeepText(int32_t id, const std::string& text) {
  Shard& shard = ShardOf(id);
  qvxLock lock(shard.section);
  // The id's next text reuses this slot, and Forget or KeepStray erases it.
  return qvxrEncodeInto(shard.texts[id], text);
}

void qvxrErrorStore::Forget(int32_t id) {
  Shard& shard = ShardOf(id);
  qvxLock lock(shard.section);
  shard.last_error.erase(id);
  shard.texts.erase(id);
}
