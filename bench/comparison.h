// Every benchmark is a comparison: our code and a reference do the same work in the same run, and
// the figure reported is the ratio of their times.

#pragma once

#include <functional>
#include <string>

struct Contenders {
  std::function<void()> ours;
  std::function<void()> reference;
};

// Registers a comparison when constructed at namespace scope. `bar` is the highest acceptable
// ratio. `prepare` builds the fixtures, and runs only when the comparison is selected.
struct Comparison {
  Comparison(const std::string& name, const std::string& reference_name, double bar,
             std::function<Contenders()> prepare);
};
