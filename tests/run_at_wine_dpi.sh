#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Runs a Windows program under Wine with the system DPI at <dpi>. Wine reads
# the DPI from the prefix's registry when a program starts, so the setting is
# made first and removed afterwards; CTest runs this test alone (RUN_SERIAL),
# as every program started meanwhile would see it too.
# Usage: run_at_wine_dpi.sh <wine> <dpi> <program> [args...]
set -uo pipefail
wine=$1
dpi=$2
shift 2
key='HKCU\Control Panel\Desktop'
"$wine" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 || { echo "cannot set the DPI"; exit 1; }
"$wine" "$@"
status=$?
"$wine" reg delete "$key" /v LogPixels /f >/dev/null 2>&1
exit $status
