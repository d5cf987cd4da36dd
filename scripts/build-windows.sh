#!/usr/bin/env bash
# Builds QVXread2.dll and its import library for 64-bit Windows with mingw-w64, into
# build/windows/. The dependencies are built once from Debian's source packages into a cache
# outside the tree; a rerun rebuilds only those whose recipe or compiler changed. jxrlib is built
# with the library itself, from its patched source (cmake/jxrlib.cmake), as on Linux.
# Usage: scripts/build-windows.sh [--test]   (--test also builds the tests and runs them under Wine)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

run_tests=false
for argument in "$@"; do
  case $argument in
    --test) run_tests=true ;;
    *) echo "usage: $0 [--test]" >&2 && exit 2 ;;
  esac
done

jobs=4
host=x86_64-w64-mingw32
cache=${QVX_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qvxread-windows}
build=$root/build/windows

install_tools() {
  local missing=() package
  for package in g++-mingw-w64-x86-64-posix wine64 libz-mingw-w64-dev dpkg-dev xz-utils bzip2 \
    cmake ninja-build pkg-config; do
    [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] ||
      missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  local as_root=()
  ((EUID == 0)) || as_root=(sudo)
  echo "Installing ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install_tools
compiler_version=$($host-g++-posix --version | head -n1)
# Everything built with another compiler lives in another prefix.
prefix=$cache/$(echo "$compiler_version" | sha1sum | cut -c1-12)
sources=$cache/sources
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$prefix/stamps" "$sources"

# GCC for Windows keeps the stack 16-byte aligned only, so spilled AVX vectors must not be moved
# with aligned instructions.
dependency_flags="-O2 -Wa,-muse-unaligned-vector-move"
toolchain=$root/cmake/mingw-w64.cmake

# --- Debian source packages, through a private list of the machine's own archives -------------

source_cache=$cache
# shellcheck source=debian-source.sh
source "$root/scripts/debian-source.sh"

# --- Recipes: each builds one static library into $prefix ---------------------------------------

cmake_dependency() {
  local source=$1
  shift
  rm -rf "$source/build-windows"
  CFLAGS=$dependency_flags CXXFLAGS=$dependency_flags \
    cmake -S "$source" -B "$source/build-windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DQVX_WINDOWS_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@" >/dev/null
  cmake --build "$source/build-windows" -j"$jobs" >/dev/null
  cmake --install "$source/build-windows" >/dev/null
}

# Compiles the listed C or C++ files into one static library.
archive() {
  local library=$1 compiler=$2
  shift 2
  local objects=() file object flags=()
  while [[ $1 != -- ]]; do flags+=("$1") && shift; done
  shift
  rm -rf "$prefix/objects/$library"
  mkdir -p "$prefix/objects/$library"
  for file in "$@"; do objects+=("$prefix/objects/$library/$(basename "${file%.*}").o"); done
  local i
  for i in "${!objects[@]}"; do
    printf '%s\0' "$compiler ${flags[*]} -c ${*:i+1:1} -o ${objects[i]}"
  done | xargs -0 -P "$jobs" -I{} sh -c '{}'
  for object in "${objects[@]}"; do [[ -f $object ]] || return 1; done
  rm -f "$prefix/lib/lib$library.a"
  $host-ar rcs "$prefix/lib/lib$library.a" "${objects[@]}"
  rm -rf "$prefix/objects/$library"
}

write_pc() {
  local name=$1 version=$2 cflags=$3 libs=$4
  cat >"$prefix/lib/pkgconfig/$name.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: $name
Description: $name for Windows, static
Version: $version
Libs: -L\${libdir} $libs
Cflags: -I\${includedir} $cflags
EOF
}

recipe_highway() {
  local source
  source=$(fetch_source highway)
  cmake_dependency "$source" -DHWY_ENABLE_TESTS=OFF -DHWY_ENABLE_EXAMPLES=OFF \
    -DHWY_ENABLE_CONTRIB=OFF -DHWY_ENABLE_INSTALL=ON -DHWY_FORCE_STATIC_LIBS=ON
}

recipe_openjpeg() {
  local source
  source=$(fetch_source openjpeg2)
  cmake_dependency "$source" -DBUILD_STATIC_LIBS=ON -DBUILD_CODEC=OFF -DBUILD_JPIP=OFF \
    -DBUILD_DOC=OFF
  # A static OpenJPEG on Windows must be declared so, or its header asks for a DLL.
  sed -i 's/^Cflags: \(.*\)$/Cflags: \1 -DOPJ_STATIC/' "$prefix/lib/pkgconfig/libopenjp2.pc"
}

recipe_libpng() {
  local source
  source=$(fetch_source libpng1.6)
  cmake_dependency "$source" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_INCLUDE_DIR=/usr/$host/include \
    -DZLIB_LIBRARY=/usr/$host/lib/libz.a
}

recipe_lcms2() {
  local source
  source=$(fetch_source lcms2)
  archive lcms2 $host-gcc-posix $dependency_flags -I"$source/include" -- "$source"/src/*.c
  cp "$source"/include/lcms2.h "$source"/include/lcms2_plugin.h "$prefix/include/"
  write_pc lcms2 2 "" "-llcms2"
}

recipe_tinyxml() {
  local source
  source=$(fetch_source tinyxml)
  archive tinyxml $host-g++-posix $dependency_flags -DTIXML_USE_STL -- \
    "$source"/{tinyxml,tinystr,tinyxmlerror,tinyxmlparser}.cpp
  cp "$source"/tinyxml.h "$source"/tinystr.h "$prefix/include/"
  write_pc tinyxml 2.6.2 "-DTIXML_USE_STL" "-ltinyxml"
}

recipe_rapidxml() {
  local source
  source=$(fetch_source rapidxml)
  mkdir -p "$prefix/include/rapidxml"
  cp "$source"/rapidxml*.hpp "$prefix/include/rapidxml/"
}

recipe_zlib() {
  # Debian ships zlib for mingw-w64 ready built; its pkg-config file points at the system.
  write_pc zlib 1.2 "" "-lz"
  sed -i "s|^prefix=.*|prefix=/usr/$host|" "$prefix/lib/pkgconfig/zlib.pc"
}

recipe_googletest() {
  local source
  source=$(fetch_source googletest)
  cmake_dependency "$source" -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
}

recipe_libjpeg() {
  local source
  source=$(fetch_source libjpeg-turbo)
  cmake_dependency "$source" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF -DWITH_CRT_DLL=ON
}

recipe_libtiff() {
  local source
  source=$(fetch_source tiff)
  cmake_dependency "$source" -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF \
    -Dtiff-docs=OFF -Dtiff-deprecated=OFF -Dcxx=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF \
    -Dzstd=OFF -Dwebp=OFF -Dlibdeflate=OFF -Dzlib=ON -Djpeg=ON \
    -DZLIB_INCLUDE_DIR=/usr/$host/include -DZLIB_LIBRARY=/usr/$host/lib/libz.a \
    -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.a"
  # Static, it needs its codecs after it on the link line.
  sed -i 's/^Libs: \(.*\)$/Libs: \1 -ljpeg -lz/' "$prefix/lib/pkgconfig/libtiff-4.pc"
}

# Runs a recipe unless the same recipe has already filled the prefix.
dependency() {
  local name=$1 stamp
  stamp=$(declare -f "recipe_$name" cmake_dependency archive write_pc | sha1sum | cut -c1-16)
  if [[ $(cat "$prefix/stamps/$name" 2>/dev/null) == "$stamp" ]]; then return 0; fi
  echo "Building $name for Windows"
  "recipe_$name"
  echo "$stamp" >"$prefix/stamps/$name"
}

dependencies=(zlib highway openjpeg libpng lcms2 tinyxml rapidxml)
$run_tests && dependencies+=(googletest libjpeg libtiff)
for name in "${dependencies[@]}"; do dependency "$name"; done

# --- The library ---------------------------------------------------------------------------------

export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:$prefix/share/pkgconfig
export PKG_CONFIG_SYSROOT_DIR=
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" -DQVX_WINDOWS_PREFIX="$prefix" \
  -DQVX_BUILD_TESTS=$($run_tests && echo ON || echo OFF) -DQVX_WARNINGS_AS_ERRORS="${CI:-OFF}" \
  >/dev/null
cmake --build "$build" -j"$jobs"

# The DLL exports the sixteen functions and nothing else, and needs only the system's DLLs.
listing=$($host-objdump -p "$build/QVXread2.dll")
exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ { listed = 1; next }
               listed && NF == 0 { exit } listed { print $NF }' <<<"$listing" | sort | tr '\n' ' ')
expected="qvxrCreateRequest qvxrExecuteRequest qvxrFreeRequest qvxrGetLastErrorCode \
qvxrGetLastErrorString qvxrGetRequestFloat qvxrGetRequestInt qvxrGetRequestInt64 \
qvxrGetRequestPointer qvxrGetRequestString qvxrSetOption qvxrSetRequestFloat qvxrSetRequestInt \
qvxrSetRequestInt64 qvxrSetRequestPointer qvxrSetRequestString "
if [[ $exports != "$expected" ]]; then
  echo "QVXread2.dll exports other names than the sixteen functions: $exports" >&2
  exit 1
fi
foreign=$(awk '/DLL Name:/ { print tolower($3) }' <<<"$listing" | sed 's/\.dll$//' |
  grep -v -x -E 'advapi32|crypt32|gdi32|kernel32|msvcrt|shlwapi|user32|version|winhttp' || true)
if [[ -n $foreign ]]; then
  echo "QVXread2.dll imports DLLs that Windows does not ship: $foreign" >&2
  exit 1
fi
echo "Built $build/QVXread2.dll and $build/QVXread2.lib"

$run_tests || exit 0

# --- The tests, under Wine -----------------------------------------------------------------------

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
# Tests of the POSIX side of the platform services have no Windows counterpart to run.
test_filter=${QVX_TEST_FILTER:--Posix*.*}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=
# The remote-file tests start the host's nginx and openssl through Wine.
(cd "$root" && scripts/install-dependencies.sh test)
# A prefix made once is copied for each run: the tests change its registry (proxy settings,
# trusted roots, personal certificates), which no other run may see.
template=$cache/wine
if [[ ! -f $template/system.reg ]]; then
  WINEPREFIX=$template "$wine" wineboot --init >/dev/null 2>&1 || true
  WINEPREFIX=$template "$wineserver" -w
fi
WINEPREFIX=$(mktemp -d "$cache/wine-run.XXXXXX")
export WINEPREFIX
slides=
trap '"$wineserver" -w; rm -rf "$WINEPREFIX" ${slides:+"$slides"}' EXIT
cp -a "$template/." "$WINEPREFIX/"
cd "$build"
status=0
"$wine" qvx_tests.exe --gtest_filter="$test_filter" || status=$?
# The barcode reader's, beside their test module; run from here, so not from the module's folder.
"$wine" tests/formats/barcode/test_module/qvx_barcode_with_test_module.exe || status=$?

# --- The example host on Linux and on Windows, on the same slides --------------------------------

# The Linux build writes the slides and runs its own example; the Windows example, against the
# DLL, must write the same pictures and print the same text (its lines end in CR LF).
linux=$root/build/release
(cd "$root" && unset PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR &&
  scripts/install-dependencies.sh build test &&
  cmake --preset release -DQVX_BUILD_TESTS=ON >/dev/null &&
  cmake --build "$linux" -j"$jobs" --target slide_info qvx_example_slides)
slides=$(mktemp -d)
"$linux/qvx_example_slides" "$slides"
mkdir "$slides/linux" "$slides/windows"
# The DLL is found beside the build's programs.
export WINEPATH="Z:${build//\//\\}"
compare_example() {
  local name=$1 output=$2
  shift 2
  (cd "$slides/linux" && "$linux/slide_info" "$@" "../$name" "$output" >"$output.txt") &&
    (cd "$slides/windows" && "$wine" "$build/slide_info.exe" "$@" "../$name" "$output" |
      tr -d '\r' >"$output.txt") &&
    cmp "$slides/linux/$output" "$slides/windows/$output" &&
    cmp "$slides/linux/$output.txt" "$slides/windows/$output.txt" &&
    echo "The example writes the same bytes on Linux and Windows: ${*:+$* }$name -> $output"
}
# Other slides than the scanner's own open only through the read callback.
compare_example scan.qvxi scan.bmp || status=1
compare_example scan.qvxi scan-callback.ppm --callback || status=1
compare_example tiles.svs tiles.bmp --callback || status=1
"$wineserver" -w
exit $status
