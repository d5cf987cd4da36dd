/*
 * Checks that each processor choice leads to a dispatch target of its own, and that the automatic
 * choice has the lowest index.
 */
#include "kit/processor.h"

#include <gtest/gtest.h>

#include <set>

#include "kit/dispatch.h"
#include "support/processors.h"

namespace {

TEST(Processor, EachChoiceRunsItsOwnKernels) {
  std::set<size_t> kernels;
  // insert().second is false for an index already seen, so two choices that share kernels fail.
  ForEachProcessor(
      [&](kit::Processor) { EXPECT_TRUE(kernels.insert(kit::ChosenTarget().GetIndex()).second); });
  EXPECT_EQ(kit::ChosenTarget().GetIndex(), *kernels.begin()) << "automatic means the best";
}

}  // namespace
