#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Runs a command beside N CPU-bound processes, as on a busy machine, and ends
# them when the command ends, however it ends.
#   under_load.sh N COMMAND [ARGS...]
set -euo pipefail
count=$1
shift
busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_busy EXIT
trap 'exit 130' INT TERM
for _ in $(seq "$count"); do
  (while :; do :; done) &
  busy+=("$!")
done
echo "== beside $count CPU-bound processes (${busy[*]})"
"$@"
