#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Runs make test's stages, each a make target of its own, one after another,
# and prints how long each took: wall time, and CPU time (user + system of
# every process the stage waited for). A stage written NAME& runs beside the
# stages after it (a test suite beside the next compile), its output kept in
# build/stage-logs/NAME.log and shown when it ends; everything is waited for
# before the end. Stops after the first stage that fails, printing the times so
# far.
#   test_stages.sh MAKE STAGE...
set -uo pipefail
make_command=$1
shift
logs=build/stage-logs
mkdir -p "$logs"
rm -f "$logs"/*.time "$logs"/*.times

# Runs one stage and writes "name wall cpu status" to its .time file.
run_stage() {
  local name=$1 start end cpu status
  start=$EPOCHREALTIME
  $make_command --no-print-directory "$name"
  status=$?
  end=$EPOCHREALTIME
  # The times builtin's second line: the children's user and system time. It
  # writes to a file, since in a pipe or $(...) it would run in a fork of its
  # own, whose children are none.
  times > "$logs/$name.times"
  cpu=$(tail -n 1 "$logs/$name.times" | awk '{ t = 0; for (i = 1; i <= 2; ++i) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } print t }')
  echo "$name $(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }') $cpu $status" > "$logs/$name.time"
  return "$status"
}

failed=""
background=()
for stage in "$@"; do
  if [ -n "$failed" ]; then break; fi
  if [[ $stage == *'&' ]]; then
    stage=${stage%&}
    echo "== $stage: beside the next stages (output in $logs/$stage.log)"
    (run_stage "$stage") > "$logs/$stage.log" 2>&1 &
    background+=("$!:$stage")
  else
    (run_stage "$stage") || failed=$stage
  fi
done
for job in "${background[@]}"; do
  pid=${job%%:*}
  stage=${job#*:}
  wait "$pid" || failed="$failed${failed:+ }$stage"
  echo "== $stage (ran beside the stages after it)"
  cat "$logs/$stage.log"
done

echo "== Stage times (wall; CPU: user + system of the stage's processes)"
total_cpu=0
for stage in "$@"; do
  file=$logs/${stage%&}.time
  [ -f "$file" ] || continue
  read -r name wall cpu status < "$file"
  result=ok
  [ "$status" = 0 ] || result=FAILED
  printf '  %-14s %4d:%02d wall  %5d:%02d CPU  %s\n' "$name" "$((${wall%.*} / 60))" "$((${wall%.*} % 60))" \
    "$((${cpu%.*} / 60))" "$((${cpu%.*} % 60))" "$result"
  total_cpu=$(awk -v a="$total_cpu" -v b="$cpu" 'BEGIN { print a + b }')
done
printf '  %-14s %4d:%02d wall  %5d:%02d CPU\n' total "$((SECONDS / 60))" "$((SECONDS % 60))" \
  "$((${total_cpu%.*} / 60))" "$((${total_cpu%.*} % 60))"
if [ -n "$failed" ]; then
  echo "failed: $failed" >&2
  exit 1
fi
