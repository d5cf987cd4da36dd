// The requests of the host under their ids. Ids start at 1 and are never given out again. A lock
// is held only to find, add or remove an entry, so requests with different ids run at once.

#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "foundation/lock.h"

class qvxrRequest;

class qvxrRequestRegistry {
 public:
  qvxrRequestRegistry();
  ~qvxrRequestRegistry();
  qvxrRequestRegistry(const qvxrRequestRegistry&) = delete;
  qvxrRequestRegistry& operator=(const qvxrRequestRegistry&) = delete;

  // A new request of the type (-2 for an unknown one) under a new id.
  int32_t Create(int32_t type);
  int32_t Add(std::unique_ptr<qvxrRequest> request);
  // The registry keeps ownership; -4 for an unknown id.
  qvxrRequest& Find(int32_t id);
  // Deletes the request; -4 for an unknown id.
  void Free(int32_t id);
  void DestroyAll();

 private:
  // Every call that names a request looks it up, so the entries are spread over shards with a
  // lock each, on cache lines of their own: the host's threads, each on requests of its own,
  // seldom meet.
  struct alignas(64) Shard {
    qvxCriticalSection section;
    std::map<int32_t, std::unique_ptr<qvxrRequest>> requests;
  };
  static constexpr size_t kShards = 64;

  Shard& ShardOf(int32_t id);

  std::array<Shard, kShards> shards_;
  std::atomic<int32_t> next_id_{1};
};
