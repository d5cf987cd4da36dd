#include "foundation/open_depth.h"

#include <gtest/gtest.h>

#include <functional>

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

}  // namespace
