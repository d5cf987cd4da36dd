#!/usr/bin/env bash
# Installs the library into a temporary prefix and builds the example host against that copy
# twice, once through pkg-config and once through find_package(QVXread), and runs both on the
# computed test image. Uses the release build folder, building what it lacks.
# Usage: scripts/install-check.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-dependencies.sh build
tests=()
[[ -f build/release/CMakeCache.txt ]] || tests=(-DQVX_BUILD_TESTS=OFF)
cmake --preset release "${tests[@]}" >/dev/null
cmake --build --preset release

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install build/release --prefix "$prefix" >/dev/null

# The library under its versioned names, the header and both package descriptions.
library=$(find "$prefix" -name libQVXread2.so.2.0.0 -type f)
libdir=$(dirname "$library")
check() { [[ $1 ]] || { echo "install-check: $2" >&2 && exit 1; }; }
check "$library" "libQVXread2.so.2.0.0 is not installed"
check "$(readlink "$libdir/libQVXread2.so.2")" "libQVXread2.so.2 is not a link"
check "$(readlink "$libdir/libQVXread2.so")" "libQVXread2.so is not a link"
check "$(objdump -p "$library" | awk '$1 == "SONAME" && $2 == "libQVXread2.so.2"')" \
  "the library's SONAME is not libQVXread2.so.2"
check "$(find "$prefix" -path '*/include/qvxread.h')" "qvxread.h is not installed"
check "$(find "$prefix" -name QVXreadConfig.cmake)" "the CMake package is not installed"
check "$(find "$prefix" -name qvxread.pc)" "qvxread.pc is not installed"

# Both hosts read the same picture of the test image, and the first tells what it read.
run() {
  local program=$1 name=$2
  "$program" "" "$work/$name.bmp" >"$work/$name.txt"
  grep -q "^wrote .*$name.bmp, 1024 x 768 pixels$" "$work/$name.txt" ||
    { cat "$work/$name.txt" >&2 && echo "install-check: the $name host failed" >&2 && exit 1; }
}

export PKG_CONFIG_PATH=$libdir/pkgconfig
[[ $(pkg-config --modversion qvxread) == 2.0.0 ]] || check "" "pkg-config does not know qvxread 2.0.0"
# shellcheck disable=SC2046 # the flags are words
cc -std=c99 -pedantic -Wall -Wextra -Werror $(pkg-config --cflags qvxread) \
  examples/slide_info.c -o "$work/pkgconfig" $(pkg-config --libs qvxread) \
  -Wl,-rpath,"$(pkg-config --variable=libdir qvxread)"
run "$work/pkgconfig" pkgconfig

cmake -S examples -B "$work/example" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_FLAGS=-Werror >/dev/null
cmake --build "$work/example" >/dev/null
run "$work/example/slide_info" cmake

cmp -s "$work/pkgconfig.bmp" "$work/cmake.bmp" || check "" "the two hosts wrote different pictures"
cat "$work/cmake.txt"
echo "Installed copy works through pkg-config and find_package"
