#include "foundation/open_depth.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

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

// Whether another thread enters the section within the wait. One that does not stays queued and
// gets in once the section is free, so the section must outlive it.
bool EntersWithin(qvxCriticalSection& section, std::chrono::milliseconds wait) {
  auto entered = std::make_shared<std::promise<void>>();
  std::future<void> done = entered->get_future();
  std::thread([&section, entered] {
    section.Enter();
    section.Leave();
    entered->set_value();
  }).detach();
  return done.wait_for(wait) == std::future_status::ready;
}

TEST(LockTest, HoldsAndReleasesOnceEvenWhenReentered) {
  static qvxCriticalSection section;
  {
    qvxLock outer(section);
    {
      qvxLock inner(section);  // the holder's thread may enter again
      inner.Lock();            // held already: not entered a second time
      inner.Unlock();
      inner.Unlock();  // no longer held: leaves nothing
      qvxLock unlocked(section);
      unlocked.Unlock();  // nor does its destructor
    }
    EXPECT_FALSE(EntersWithin(section, kBlocked)) << "the outer holder lost it";
    outer.Unlock();
    EXPECT_TRUE(EntersWithin(section, kEnters)) << "an inner holder still holds it";
    outer.Lock();
  }
  EXPECT_TRUE(EntersWithin(section, kEnters)) << "the destructor did not leave it";
}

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
