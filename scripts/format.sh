#!/usr/bin/env bash
# Formats every C and C++ source in place; with --check, only reports what would change.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=(-i)
[[ ${1:-} != --check ]] || mode=(--dry-run -Werror)
git ls-files -z --cached --others --exclude-standard '*.c' '*.cpp' '*.h' |
  xargs -0 -n 32 -P "$(nproc)" clang-format "${mode[@]}"
