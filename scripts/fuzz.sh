#!/usr/bin/env bash
# Builds the fuzzers with clang, writes their seeds and runs each target over them for a while.
# Usage: scripts/fuzz.sh [seconds per target, default 10] [corpus folder, default a fresh one]
# Findings are written to build/fuzz/findings/; any finding fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-10}
build=build/fuzz
scripts/install-dependencies.sh build test check

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQVX_SANITIZERS=address,undefined,fuzzer-no-link -DQVX_BUILD_FUZZERS=ON -DQVX_BUILD_TESTS=OFF
cmake --build "$build" --parallel 4 --target qvx_fuzz_seeds qvx_fuzz_open_callback \
  qvx_fuzz_multi_file qvx_fuzz_codec qvx_fuzz_side_file

corpus=${2:-$(mktemp -d)}
[[ -n ${2:-} ]] || trap 'rm -rf "$corpus"' EXIT
"$build/qvx_fuzz_seeds" "$corpus"
mkdir -p "$build/findings"
for target in open_callback multi_file codec side_file; do
  echo "== $target: $seconds s"
  "$build/qvx_fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$target-" "$corpus/$target"
done
