/*
 * Keeps the host's requests by id, each owned by the shard its id falls in. Create builds a
 * request and Add files it under the next id; Find lends a reference and Free removes the entry.
 * The lock is released before Find returns, so a request must not be freed while another thread
 * still uses it.
 */
#include "api/request_registry.h"

#include <string>
#include <utility>

#include "api/exception.h"
#include "api/request.h"

qvxrRequestRegistry::qvxrRequestRegistry() = default;

qvxrRequestRegistry::~qvxrRequestRegistry() { DestroyAll(); }

// The unsigned cast keeps the index in range for a negative id: -1 becomes 4294967295 and picks
// shard 63, where the lookup then fails with -4.
qvxrRequestRegistry::Shard& qvxrRequestRegistry::ShardOf(int32_t id) {
  // Ids are handed out one after another, so the low bits spread neighbouring requests apart.
  return shards_[static_cast<uint32_t>(id) % kShards];
}

// An unknown type throws before Add runs, so it uses up no id.
int32_t qvxrRequestRegistry::Create(int32_t type) { return Add(qvxrCreateRequestOfType(type)); }

int32_t qvxrRequestRegistry::Add(std::unique_ptr<qvxrRequest> request) {
  // Relaxed order is enough, as the counter only has to give distinct numbers; the shard's lock
  // publishes the request itself.
  const int32_t id = next_id_.fetch_add(1, std::memory_order_relaxed);
  Shard& shard = ShardOf(id);
  qvxLock lock(shard.section);
  shard.requests[id] = std::move(request);
  return id;
}

qvxrRequest& qvxrRequestRegistry::Find(int32_t id) {
  Shard& shard = ShardOf(id);
  qvxLock lock(shard.section);
  auto found = shard.requests.find(id);
  if (found == shard.requests.end()) {
    throw qvxrException(qvxrCode::kInvalidRequestId, std::to_string(id));
  }
  return *found->second;
}

void qvxrRequestRegistry::Free(int32_t id) {
  std::unique_ptr<qvxrRequest> freed;
  {
    Shard& shard = ShardOf(id);
    qvxLock lock(shard.section);
    auto found = shard.requests.find(id);
    if (found == shard.requests.end()) {
      throw qvxrException(qvxrCode::kInvalidRequestId, std::to_string(id));
    }
    freed = std::move(found->second);
    shard.requests.erase(found);
  }
  // Unreachable once its entry is gone, so it is deleted outside the lock.
}

void qvxrRequestRegistry::DestroyAll() {
  for (Shard& shard : shards_) {
    qvxLock lock(shard.section);
    shard.requests.clear();
  }
}
