#!/usr/bin/env bash
# Runs clang-tidy with the repo's .clang-tidy over every source in src/, using the compile
# commands of a configured build, and fails on any finding.
#   scripts/tidy.sh [build directory, default build/release] [jobs, default 4]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
jobs=${2:-4}
scripts/install-dependencies.sh check
if [[ ! -f $build/compile_commands.json ]]; then
  echo "no $build/compile_commands.json: configure first (cmake --preset release)" >&2
  exit 2
fi
runner=$(command -v run-clang-tidy || command -v run-clang-tidy-14 || true)
if [[ -z $runner ]]; then
  echo "run-clang-tidy not found" >&2
  exit 2
fi

# The runner's status is not enough on its own: keep the output and fail on any diagnostic too.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$runner" -p "$build" -j "$jobs" -quiet "$PWD/src/" 2>&1 | tee "$log" || status=$?
if grep -qE '(warning|error): ' "$log"; then
  echo "clang-tidy reported findings" >&2
  exit 1
fi
exit "$status"
