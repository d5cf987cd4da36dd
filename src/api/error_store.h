// The outcome of the last call on each request id, and the texts handed back for it. Every call
// that names a request records here, successes included, so that a host can read back a value or
// a code and its text at any time.

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "api/exception.h"
#include "api/host_text.h"
#include "foundation/lock.h"

class qvxrErrorStore {
 public:
  // Keeps the exception's code and info under the id (not for id 0) and returns its interface
  // code.
  int32_t RecordError(int32_t id, const qvxrException& error);
  // Records the value as a success and returns it.
  int32_t RecordResult(int32_t id, int32_t value);
  // The catch-all: records the exception being handled and returns its interface code.
  int32_t RecordCurrentException(int32_t id);

  // The recorded value or code, or -4 when nothing is recorded.
  int32_t GetLastCode(int32_t id);
  // The recorded message kept in the host's encoding, or "Invalid Request ID" when nothing is
  // recorded.
  const void* GetLastText(int32_t id);
  // Stores the text for the id in the host's encoding; valid until the next text of the same
  // width for the id, or until the id is forgotten.
  const void* KeepText(int32_t id, const std::string& text);

  // Drops everything kept for a freed request.
  void Forget(int32_t id);

  // How many ids that are no request keep their outcome. Such an id is recorded like any other,
  // but a host that keeps calling with stale or mistyped ids must not grow the store without end:
  // past this many, the oldest is forgotten (and reads as never used).
  static constexpr size_t kStrayLimit = 1024;

 private:
  struct Recorded {
    uint32_t code;
    std::string info;
  };

  // Every call of a host records here, so one lock for all ids would make the host's threads
  // queue for it. The ids of one host thread's requests are spread over shards of their own, on
  // cache lines of their own.
  struct alignas(64) Shard {
    // Re-entrant: GetLastText holds it while KeepText takes it again.
    qvxCriticalSection section;
    std::map<int32_t, Recorded> last_error;
    std::map<int32_t, qvxrKeptText> texts;
  };
  static constexpr size_t kShards = 64;

  static bool IsStray(uint32_t code);
  Shard& ShardOf(int32_t id);
  // Called with no shard's lock held; takes the lock of the oldest stray's shard itself.
  void KeepStray(int32_t id);

  std::array<Shard, kShards> shards_;
  // The ids recorded as no request, oldest first. An id may stand here after it became a
  // request; it is then skipped when its turn to be forgotten comes. Taken before a shard's lock,
  // never while one is held.
  std::mutex strays_lock_;
  std::deque<int32_t> strays_;
};
