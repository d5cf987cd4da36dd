#!/usr/bin/env bash
# Builds QVXread2.dll and its import library for 64-bit Windows with mingw-w64, into
# build/windows/. The dependencies are built once from Debian's source packages into a cache
# outside the tree; a rerun rebuilds only those whose recipe or compiler changed.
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

apt_dir=$cache/apt
apt_options=()
apt_ready=false

prepare_apt() {
  $apt_ready && return 0
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/archives/partial"
  # The archives of this release that the machine already uses, asked for their sources too.
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  {
    if [[ -f /etc/apt/sources.list ]]; then
      awk -v code="$codename" '$1 == "deb" && $0 ~ (" " code "([ -]|$)") { $1 = "deb-src"; print }' \
        /etc/apt/sources.list
    fi
  } >"$apt_dir/sources.list.d/release-src.list"
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -e $file ]] || continue
    awk -v code="$codename" '
      BEGIN { RS = ""; ORS = "" }
      {
        keep = 0; text = ""; n = split($0, lines, "\n")
        for (i = 1; i <= n; i++) {
          line = lines[i]
          if (line ~ /^Suites:/) {
            m = split(line, words, /[ \t]+/)
            for (j = 2; j <= m; j++) if (words[j] ~ ("^" code "(-[a-z]+)?$")) keep = 1
          }
          if (line ~ /^Types:/) line = "Types: deb-src"
          text = text line "\n"
        }
        if (keep) print text "\n"
      }' "$file"
  done >"$apt_dir/sources.list.d/release-src.sources"
  apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::Archives=$apt_dir/archives"
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" update -qq
  apt_ready=true
}

# Unpacks a source package into $sources/NAME and prints that folder. Not every version that
# the index lists is served, so older ones are tried in turn. With --tar-only the upstream
# tarball is unpacked without Debian's changes.
fetch_source() {
  local name=$1 tar_only=${2:-}
  local folder=$sources/$name
  if [[ -f $folder/.unpacked ]]; then
    echo "$folder"
    return 0
  fi
  prepare_apt >&2
  rm -rf "$folder" "$sources/download-$name"
  mkdir -p "$sources/download-$name"
  local version fetched=false
  for version in $(apt-cache "${apt_options[@]}" showsrc "$name" |
    awk '/^Version:/ { print $2 }' | sort -u -r -V); do
    if (cd "$sources/download-$name" &&
      apt-get "${apt_options[@]}" source -qq ${tar_only:+--tar-only} "$name=$version" >&2); then
      fetched=true
      break
    fi
  done
  $fetched || { echo "No source of $name could be fetched" >&2 && return 1; }
  local unpacked
  if [[ -n $tar_only ]]; then
    mkdir -p "$folder"
    tar -xf "$(ls "$sources/download-$name"/*.orig.tar.*)" -C "$folder" --strip-components=1
  else
    unpacked=$(find "$sources/download-$name" -mindepth 1 -maxdepth 1 -type d | head -n1)
    mv "$unpacked" "$folder"
  fi
  rm -rf "$sources/download-$name"
  touch "$folder/.unpacked"
  echo "$folder"
}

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

recipe_jxrlib() {
  local source
  source=$(fetch_source jxrlib --tar-only)
  # The library's own byte swap would clash with the compiler's intrinsic of that name.
  grep -rl _byteswap_ulong "$source/image" "$source/jxrgluelib" |
    xargs sed -i 's/_byteswap_ulong/jxr_byteswap_ulong/g'
  # Built as on POSIX: the Windows paths of its sources want the vendor's compiler.
  local flags=($dependency_flags -w -UWIN32 -D__ANSI__ -D__LP64__=1 -DDISABLE_PERF_MEASUREMENT
    -I"$source" -I"$source/common/include" -I"$source/image/sys" -I"$source/jxrgluelib"
    -I"$source/jxrtestlib")
  archive jpegxr $host-gcc-posix "${flags[@]}" -- \
    "$source"/image/sys/{adapthuff,image,strcodec,strPredQuant,strTransform,perfTimerANSI}.c \
    "$source"/image/decode/{decode,postprocess,segdec,strdec,strInvTransform,strPredQuantDec,JXRTranscode}.c \
    "$source"/image/encode/{encode,segenc,strenc,strFwdTransform,strPredQuantEnc}.c
  archive jxrglue $host-gcc-posix "${flags[@]}" -- \
    "$source"/jxrgluelib/{JXRGlue,JXRMeta,JXRGluePFC,JXRGlueJxr}.c \
    "$source"/jxrtestlib/{JXRTest,JXRTestBmp,JXRTestHdr,JXRTestPnm,JXRTestTif,JXRTestYUV}.c
  mkdir -p "$prefix/include/jxrlib"
  # Its copy of guiddef.h stays out: it would hide the system's own from windows.h, and the
  # system's defines the same GUID layout.
  cp "$source"/jxrgluelib/{JXRGlue,JXRMeta}.h "$source"/jxrtestlib/JXRTest.h \
    "$source"/common/include/{wmsal,wmspecstring,wmspecstrings_adt,wmspecstrings_strict}.h \
    "$source"/common/include/wmspecstrings_undef.h "$source"/image/sys/windowsmediaphoto.h \
    "$prefix/include/jxrlib/"
  write_pc libjxr 1.2 "-I\${includedir}/jxrlib -UWIN32 -D__ANSI__ -DDISABLE_PERF_MEASUREMENT" \
    "-ljxrglue -ljpegxr"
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

dependencies=(zlib highway openjpeg libpng lcms2 tinyxml jxrlib rapidxml)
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
