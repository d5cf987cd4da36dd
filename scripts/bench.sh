#!/usr/bin/env bash
# Builds and runs the benchmarks, printing each as a ratio to its reference.
# Usage: scripts/bench.sh [regular expression that selects benchmarks]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh build test bench
cmake --preset release -DQVX_BUILD_TESTS=ON -DQVX_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset release --target qvx_bench
build/release/qvx_bench --benchmark_filter="${1:-.}"
