#include "foundation/open_depth.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include "foundation/lock.h"

namespace {

// Opens "files" that each open the next, as a link naming itself would.
int OpenChain(int remaining) {
  qvxOpenDepthGuard guard;
  if (guard.TooDeep()) return -1;
  return remaining == 0 ? 0 : OpenChain(remaining - 1);
}

TEST(OpenDepthTest, StopsChainsDeeperThanEight) {
  EXPECT_EQ(OpenChain(kMaxOpenDepth - 1), 0);
  EXPECT_EQ(OpenChain(kMaxOpenDepth), -1);
  EXPECT_EQ(OpenChain(1000), -1);
  EXPECT_EQ(OpenChain(0), 0);  // the depth unwinds with the guards
}

TEST(LockTest, HoldsAndReleasesOnceEvenWhenReentered) {
  qvxCriticalSection section;
  {
    qvxLock outer(section);
    qvxLock inner(section);  // the holder's thread may enter again
    inner.Lock();
    inner.Unlock();
    inner.Unlock();
  }
  qvxLock later(section, false);
  later.Lock();
}

// Whether another thread enters the section within the wait. A thread that does not is still
// waiting when the wait ends; `release` lets it in before its future is dropped.
bool OtherThreadEnters(qvxCriticalSection& section, std::chrono::milliseconds wait,
                       const std::function<void()>& release) {
  std::future<void> other = std::async(std::launch::async, [&section] { qvxLock lock(section); });
  const bool entered = other.wait_for(wait) == std::future_status::ready;
  release();
  other.wait();
  return entered;
}

// Long enough for a free section on a loaded machine; a held one is given a short look.
constexpr std::chrono::seconds kEnters(10);
constexpr std::chrono::milliseconds kBlocked(200);

TEST(LockTest, EntersOnConstructionOnlyWhenAskedTo) {
  qvxCriticalSection section;
  {
    qvxLock deferred(section, false);
    EXPECT_TRUE(OtherThreadEnters(section, kEnters, [&] { deferred.Unlock(); }));
    deferred.Lock();
    EXPECT_FALSE(OtherThreadEnters(section, kBlocked, [&] { deferred.Unlock(); }));
  }
  {
    qvxLock immediate(section);
    EXPECT_FALSE(OtherThreadEnters(section, kBlocked, [&] { immediate.Unlock(); }));
    EXPECT_TRUE(OtherThreadEnters(section, kEnters, [] {}));
  }
}

}  // namespace
