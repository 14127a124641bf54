#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The Debian packages a shipped program needs are exactly those
# packaging/runtime-packages.txt names for it (with libc6): every library it
# links, as ldd resolves it, belongs to one of them, each of them is used, and
# nothing is left unresolved.
#   check_runtime_packages.sh LIST NAME BINARY [NAME BINARY...]
set -euo pipefail
list=$1
shift
failed=0

# The package that owns PATH, as dpkg knows it: under the path as given, the
# file it links to, or the same path with or without the /usr prefix.
package_of() {
  local path=$1 real candidate
  [ -n "$path" ] || return 1
  real=$(realpath "$path")
  for candidate in "$path" "$real" "${path#/usr}" "/usr$path" "${real#/usr}"; do
    dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1 | grep . && return 0
  done
  return 1
}

while [ $# -ge 2 ]; do
  name=$1 binary=$2
  shift 2
  listed=$(awk -v file="$name" '$1 == file { for (i = 2; i <= NF; i++) print $i }' "$list" | sort -u)
  [ -n "$listed" ] || { echo "$name: not in $list"; failed=1; continue; }

  resolved=$(ldd "$binary")
  if grep -q 'not found' <<< "$resolved"; then
    echo "$name: unresolved libraries:"; grep 'not found' <<< "$resolved"; failed=1; continue
  fi
  # The libraries the program names itself; theirs come with their packages.
  needed=$(readelf -d "$binary" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
  packages=$(for soname in $needed; do
    # "libx.so.1 => /path (addr)", or for the dynamic loader "/path (addr)".
    path=$(awk -v so="$soname" '($1 == so && $2 == "=>") { print $3 } $1 ~ ("/" so "$") { print $1 }' <<< "$resolved")
    package_of "$path" || echo "?$soname"
  done | sort -u)
  if grep -q '^?' <<< "$packages"; then
    echo "$name: no package holds $(grep '^?' <<< "$packages" | tr -d '?' | tr '\n' ' ')"; failed=1; continue
  fi
  expected=$(printf '%s\nlibc6\n' "$listed" | sort -u)
  if [ "$(grep -v '^libc6$' <<< "$packages" | sort -u)" != "$(grep -v '^libc6$' <<< "$expected")" ]; then
    echo "$name: links libraries of: $(echo $packages); $list names: $(echo $listed) (and libc6)"
    failed=1
    continue
  fi
  echo "$name: $(echo $needed) from $(echo $packages)"
done
exit $failed
