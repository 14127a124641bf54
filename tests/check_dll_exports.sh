#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The Windows DLL must export exactly its entry points and import only from
# DLLs every Windows has: nothing of MinGW's runtimes (libstdc++, libgcc,
# winpthread) may be left to find at load time.
# Usage: check_dll_exports.sh [--imports-only] [--allow DLL]... OBJDUMP MODULE EXPORT...
# --allow names a DLL shipped beside the module (the renderer's LGPL
# libraries); --imports-only leaves the exports unchecked (those libraries').
set -euo pipefail
shipped=()
imports_only=false
while [ "${1:-}" = --allow ] || [ "${1:-}" = --imports-only ]; do
  if [ "$1" = --imports-only ]; then
    imports_only=true
    shift
  else
    shipped+=("$2")
    shift 2
  fi
done
objdump=$1
module=$2
shift 2
expected=$(printf '%s\n' "$@" | sed '/^$/d' | sort)

headers=$("$objdump" -p "$module")
# The names under "[Ordinal/Name Pointer] Table", up to the next blank line.
exported=$(echo "$headers" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] \(.*\)$/\1/p' | sort)
if [ "$imports_only" = false ] && [ "$exported" != "$expected" ]; then
  echo "exported symbols differ:"; diff <(echo "$expected") <(echo "$exported") || true
  exit 1
fi

allowed='^(KERNEL32|USER32|GDI32|OPENGL32|SHELL32|SHLWAPI|msvcrt)\.dll$'
for dll in "${shipped[@]}"; do
  allowed="$allowed|^${dll//./\\.}\$"
done
imported=$(echo "$headers" | sed -n 's/^\s*DLL Name: \(.*\)$/\1/p' | sort -u)
unexpected=$(echo "$imported" | grep -v -i -E "$allowed" || true)
if [ -n "$unexpected" ]; then
  echo "DLL imports from DLLs a user may not have: $unexpected"; exit 1
fi
[ "$imports_only" = true ] && exported="(not checked)"
echo "exports: $(echo $exported); imports: $(echo $imported)"
