#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Runs a command (the Windows build's CTest) with Wine ready for it: its own
# prefix in the build folder, one Xvfb for the whole run (Wine keeps the first
# display it sees), and a wine server started up front so each program does
# not pay for starting one. Everything started here ends with the command.
# Usage: scripts/with_wine.sh <prefix folder> <command> [args...]
set -euo pipefail
prefix=$(realpath -m "$1")
shift

export WINEPREFIX=$prefix
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs .NET or a browser, and Wine would
# otherwise offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="

display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb_pid" >/dev/null 2>&1 || true
  wait "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.05
done
export DISPLAY=$display
# Mesa's software renderer: the machine may have no GPU.
export LIBGL_ALWAYS_SOFTWARE=1

mkdir -p "$prefix"
wineserver -p
wine cmd /c exit >/dev/null 2>&1
# Unmanaged windows close at once instead of waiting on a window manager.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

"$@"
