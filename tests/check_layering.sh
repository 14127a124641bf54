#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The layers depend one way: host -> editor -> core (params, scope, lib) -> log,
# with simd/ and text/ below them all. Checks the quoted include lines under a
# source root against that order, and that no plug-in standard reaches into
# another. The renderer, beside the source root, is a host of the module it
# loads: of the plug-in's sources it may include the CLAP declarations
# (host/clap/abi/) and the shared pieces below the core, nothing else.
#   check_layering.sh SRC_DIR [RENDER_DIR]  check a tree (and the renderer)
#   check_layering.sh --self-test           show that every rule catches a breach
set -euo pipefail

# folder under the root | include prefixes it must not use
RULES=(
  "simd|log/ text/ params/ scope/ lib/ editor/ host/"
  "text|log/ simd/ params/ scope/ lib/ editor/ host/"
  "log|params/ scope/ lib/ editor/ host/"
  "params|editor/ host/"
  "scope|editor/ host/"
  "lib|editor/ host/"
  "editor|host/"
  "host/clap|host/vst3/ host/lv2/"
  "host/vst3|host/clap/ host/lv2/"
  "host/lv2|host/clap/ host/vst3/"
)

# What the renderer must not include, as seen from the source root.
RENDER_FORBIDDEN="lib/ params/ scope/ log/ editor/ host/[a-z_]*\\.h host/clap/[a-z_]*\\.h host/clap/ext/ host/vst3/ host/lv2/"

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

# The renderer's own includes are relative to RENDER_DIR or to the source root
# beside it; a relative path that leaves RENDER_DIR is seen from that root.
check_render() {
  local render=$1 src=$2 failed=0 prefix includes top
  top=$(dirname "$render")
  includes=$(include_lines "$top" "$(basename "$render")" | sed "s#:$(basename "$src")/#:#")
  for prefix in $RENDER_FORBIDDEN; do
    if grep -E ":$prefix" <<< "$includes"; then
      echo "^ the renderer must not include $prefix"
      failed=1
    fi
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
  local header
  for header in lib/x.h params/x.h scope/x.h log/x.h editor/x.h host/x.h host/clap/x.h host/vst3/x.h host/lv2/x.h \
    host/clap/ext/x.h; do
    for path in "$header" "../../src/$header"; do
      rm -rf "$tmp/render" "$tmp/src"
      mkdir -p "$tmp/render/cli" "$tmp/src"
      printf '#include "%s"\n' "$path" > "$tmp/render/cli/x.cpp"
      if check_render "$tmp/render" "$tmp/src" > /dev/null; then
        echo "not caught: render/cli/x.cpp including $path"
        return 1
      fi
    done
  done
  printf '#include "host/clap/abi/entry.h"\n#include "simd/simd_level.h"\n#include "text/utf8.h"\n' \
    > "$tmp/render/cli/x.cpp"
  if ! check_render "$tmp/render" "$tmp/src"; then
    echo "a permitted include of the renderer was refused"
    return 1
  fi
  echo "every rule catches its breach"
}

if [ "${1:-}" = --self-test ]; then
  self_test
else
  failed=0
  check_tree "$1" || failed=1
  if [ -n "${2:-}" ]; then check_render "$2" "$1" || failed=1; fi
  [ $failed = 0 ]
  echo "include lines follow the layers"
fi
