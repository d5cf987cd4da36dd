#!/usr/bin/env bash
# Builds the example host and runs it: prints what the library knows of a slide and writes a
# picture of it. Usage: scripts/example.sh [slide] [output.bmp | output.ppm]
# Without a slide (or with an empty one) it reads the computed test image; the picture goes to
# build/slide.bmp unless an output is named. The scanner's own formats are opened by path, every
# other one through the host's read callback, as the library requires.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

slide=
if [[ -n ${1:-} ]]; then slide=$(realpath "$1"); fi
output=$(realpath -m "${2:-$root/build/slide.bmp}")

cd "$root"
scripts/install-dependencies.sh build
# A first configuration leaves the tests out, since they need more packages; a build folder that
# has them keeps them.
tests=()
[[ -f build/release/CMakeCache.txt ]] || tests=(-DQVX_BUILD_TESTS=OFF)
cmake --preset release "${tests[@]}" >/dev/null
cmake --build --preset release --target slide_info
mkdir -p "$(dirname "$output")"
how=()
case "${slide,,}" in
  '' | *.qvxi | *.qvxis | *.vms | *.vmu) ;;
  *) how=(--callback) ;;
esac
build/release/slide_info "${how[@]}" "$slide" "$output"
