#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The layers depend one way: host -> editor -> core (params, scope, lib) -> log.
# Checks the quoted include lines under a source root against that order, and
# that no plug-in standard reaches into another.
#   check_layering.sh SRC_DIR     check a tree
#   check_layering.sh --self-test show that every rule catches a breach
set -euo pipefail

# folder under the root | include prefixes it must not use
RULES=(
  "log|params/ scope/ lib/ editor/ host/"
  "params|editor/ host/"
  "scope|editor/ host/"
  "lib|editor/ host/"
  "editor|host/"
  "host/clap|host/vst3/ host/lv2/"
  "host/vst3|host/clap/ host/lv2/"
  "host/lv2|host/clap/ host/vst3/"
)

# Prints "file:line:path" for every quoted include under a folder, the path as
# seen from the root (relative includes resolved against their file).
include_lines() {
  local root=$1 folder=$2 file line path
  grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/$folder" --include='*.h' --include='*.cpp' |
    while IFS=: read -r file line path; do
      path=${path#*\"}
      path=${path%%\"*}
      if [[ $path == ./* || $path == ../* ]]; then
        path=$(realpath -m --relative-to="$root" "$(dirname "$file")/$path")
      fi
      echo "$file:$line:$path"
    done
}

check_tree() {
  local root=$1 failed=0 rule folder prefix includes
  for rule in "${RULES[@]}"; do
    folder=${rule%%|*}
    [ -d "$root/$folder" ] || continue
    includes=$(include_lines "$root" "$folder")
    for prefix in ${rule#*|}; do
      if grep -E ":$prefix" <<< "$includes"; then
        echo "^ $folder/ must not include $prefix"
        failed=1
      fi
    done
  done
  return $failed
}

# A tree whose only file, in FOLDER, includes PATH must fail the check.
expect_caught() {
  local root=$1 folder=$2 path=$3
  rm -rf "$root"
  mkdir -p "$root/$folder"
  printf '#include "%s"\n' "$path" > "$root/$folder/x.cpp"
  if check_tree "$root" > /dev/null; then
    echo "not caught: $folder/x.cpp including $path"
    return 1
  fi
}

self_test() {
  local tmp rule folder prefix up
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  for rule in "${RULES[@]}"; do
    folder=${rule%%|*}
    up=$(realpath -m --relative-to="$tmp/src/$folder" "$tmp/src")
    for prefix in ${rule#*|}; do
      expect_caught "$tmp/src" "$folder" "${prefix}x.h"
      expect_caught "$tmp/src" "$folder" "$up/${prefix}x.h"
    done
  done
  rm -rf "$tmp/src"
  mkdir -p "$tmp/src/lib"
  printf '#include "params/float_parameter.h"\n#include <vector>\n' > "$tmp/src/lib/x.cpp"
  if ! check_tree "$tmp/src"; then
    echo "a permitted include was refused"
    return 1
  fi
  echo "every rule catches its breach"
}

if [ "${1:-}" = --self-test ]; then
  self_test
else
  check_tree "$1"
  echo "include lines follow the layers"
fi
