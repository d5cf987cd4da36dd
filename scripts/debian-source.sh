#!/usr/bin/env bash
# Unpacks Debian source packages of this machine's release into a cache, fetched with apt-get
# through a private list of the machine's own archives (their deb-src entries), so that the
# system's apt state is left as it is. Sourced by the build scripts for `fetch_source`, with
# `source_cache` set to the cache folder, or run on its own:
#   scripts/debian-source.sh CACHE NAME [--tar-only]   (prints the unpacked folder)
set -euo pipefail

source_cache=${source_cache:-}
apt_options=()
apt_ready=false

prepare_apt() {
  $apt_ready && return 0
  local apt_dir=$source_cache/apt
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

# Unpacks a source package into $source_cache/sources/NAME and prints that folder. Not every
# version that the index lists is served, so older ones are tried in turn. With --tar-only the
# upstream tarball is unpacked without Debian's changes.
fetch_source() {
  local name=$1 tar_only=${2:-}
  local sources=$source_cache/sources
  local folder=$sources/$name
  if [[ -f $folder/.unpacked ]]; then
    echo "$folder"
    return 0
  fi
  mkdir -p "$sources"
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

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  (($# >= 2)) || { echo "usage: $0 CACHE NAME [--tar-only]" >&2 && exit 2; }
  source_cache=$1
  fetch_source "$2" "${3:-}"
fi
