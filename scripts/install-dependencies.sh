#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing for the given groups (default: build).
set -euo pipefail

declare -A groups=(
  [build]="cmake g++ ninja-build pkg-config patch xz-utils libcurl4-openssl-dev libhwy-dev
           liblcms2-dev libopenjp2-7-dev libpng-dev librapidxml-dev libtinyxml-dev libzxing-dev
           zlib1g-dev"
  [test]="libgmock-dev libgtest-dev libjpeg62-turbo-dev libtiff-dev nginx-light openssl"
  [bench]="libbenchmark-dev libopencv-imgproc-dev"
  [check]="clang clang-format clang-tidy libclang-rt-14-dev"
)

missing=()
for group in "${@:-build}"; do
  for package in ${groups[$group]}; do
    [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] ||
      missing+=("$package")
  done
done
((${#missing[@]})) || exit 0

as_root=()
((EUID == 0)) || as_root=(sudo)
echo "Installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
