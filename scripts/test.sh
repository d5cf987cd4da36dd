#!/usr/bin/env bash
# Builds and runs the tests. Usage: scripts/test.sh [release|asan|tsan]
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-release}
packages=(build test)
[[ $preset == release ]] || packages+=(check)
scripts/install-dependencies.sh "${packages[@]}"

cmake --preset "$preset" -DQVX_BUILD_TESTS=ON
cmake --build --preset "$preset"
ctest --preset "$preset" --parallel "$(nproc)"
