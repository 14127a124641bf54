#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The module must export exactly its entry points, carry no search path into
# the build tree, and need only libraries every desktop Linux has.
set -euo pipefail
module=$1
shift
expected=$(printf '%s\n' "$@" | sort)

exported=$(nm -D --defined-only "$module" | awk '{print $3}' | sort)
if [ "$exported" != "$expected" ]; then
  echo "exported symbols differ:"; diff <(echo "$expected") <(echo "$exported") || true
  exit 1
fi

if readelf -d "$module" | grep -E 'RPATH|RUNPATH'; then
  echo "module carries a library search path"; exit 1
fi

# The C library's own dynamic loader is on every system; on aarch64 the stack
# protector's guard lives there, so hardened modules name it.
allowed='^(libc\.so\.6|libm\.so\.6|libdl\.so\.2|libpthread\.so\.0|ld-linux-x86-64\.so\.2|ld-linux-aarch64\.so\.1|libX11\.so\.6|libGL\.so\.1)$'
needed=$(readelf -d "$module" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
unexpected=$(echo "$needed" | grep -v -E "$allowed" || true)
if [ -n "$unexpected" ]; then
  echo "module needs libraries a user may not have: $unexpected"; exit 1
fi
echo "exports: $(echo $exported); needs: $(echo $needed)"
