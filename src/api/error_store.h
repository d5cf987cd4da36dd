// The outcome of the last call on each request id, and the texts handed back for it. Every call
// that names a request records here, successes included, so that a host can read back a value or
// a code and its text at any time.

#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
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

  static bool IsStray(uint32_t code);
  // Called with the lock held.
  void KeepStray(int32_t id);

  // Re-entrant: GetLastText holds it while KeepText takes it again.
  qvxCriticalSection section_;
  std::map<int32_t, Recorded> last_error_;
  std::map<int32_t, qvxrKeptText> texts_;
  // The ids recorded as no request, oldest first. An id may stand here after it became a
  // request; it is then skipped when its turn to be forgotten comes.
  std::deque<int32_t> strays_;
};
