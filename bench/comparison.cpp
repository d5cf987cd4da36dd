/*
 * Times pairs of contenders under Google Benchmark and prints one row per pair. Constructing a
 * `Comparison` registers a benchmark; when `main` runs it, the fixtures are built, both sides are
 * timed in turn, and the medians and the bar travel as counters to the reporter. The reporter
 * reads them with `at`, which throws if one is absent, so all three must be set.
 */
#include "comparison.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kMinRounds = 9;
constexpr double kSecondsPerComparison = 2.0;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::ranges::sort(values);
  // Needs at least one value. Nine values give index 4, the middle; ten give index 5, the upper of
  // the two middle ones.
  return values[values.size() / 2];
}

// The contenders take turns, so that a change in the machine's load meets both alike.
void Race(benchmark::State& state, const Contenders& contenders) {
  // One untimed run of each side keeps first-use costs out of the samples.
  contenders.ours();
  contenders.reference();
  std::vector<double> ours;
  std::vector<double> reference;
  for ([[maybe_unused]] auto iteration : state) {
    // Stops only when both limits are met: pairs of 0.1 s run about 20 rounds, pairs of 1 s run
    // nine.
    for (double spent = 0; ours.size() < kMinRounds || spent < kSecondsPerComparison;) {
      ours.push_back(Seconds(contenders.ours));
      reference.push_back(Seconds(contenders.reference));
      spent += ours.back() + reference.back();
    }
  }
  state.counters["ours"] = Median(ours);
  state.counters["reference"] = Median(reference);
}

class RatioReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override {
    std::printf("%-46s %10s %10s %6s %5s  %s\n", "benchmark", "ours ms", "ref ms", "ratio", "bar",
                "reference");
    return true;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const double ours = run.counters.at("ours");
      const double reference = run.counters.at("reference");
      const double bar = run.counters.at("bar");
      std::printf("%-46s %10.3f %10.3f %6.2f %5.2f  %s%s\n", run.run_name.function_name.c_str(),
                  ours * 1e3, reference * 1e3, ours / reference, bar, run.report_label.c_str(),
                  ours / reference > bar ? "  << ABOVE THE BAR" : "");
      std::fflush(stdout);
    }
  }
};

}  // namespace

Comparison::Comparison(const std::string& name, const std::string& reference_name, double bar,
                       std::function<Contenders()> prepare) {
  // Captures copies, because the constructor's reference arguments may be gone by the time the
  // benchmark runs.
  auto run = [=, prepare = std::move(prepare)](benchmark::State& state) {
    Race(state, prepare());
    state.counters["bar"] = bar;
    state.SetLabel(reference_name);
  };
  // One iteration is enough, since the timing loop inside repeats the work itself.
  benchmark::RegisterBenchmark(name.c_str(), std::move(run))->Iterations(1);
}

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
}
