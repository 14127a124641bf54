#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Every option tarnwick-render --help lists is described in the manual page and
# offered by the bash completion, and the page passes man's and lexgrog's
# checks: a new option without documentation fails here.
#   check_render_docs.sh TARNWICK_RENDER MANUAL_PAGE COMPLETION
set -euo pipefail
render=$1 page=$2 completion=$3
failed=0

options=$("$render" --help | grep -o -- '\(^\|[ ,]\)--\?[a-z][a-z0-9-]*' | tr -d ' ,' | sort -u || true)
[ "$(wc -l <<< "$options")" -ge 10 ] || { echo "tarnwick-render --help lists too few options: $options"; exit 1; }
# roff writes a minus as \-; the page's option entries are its .TP headings.
described=$(sed -n '/^\.TP/{n;p}' "$page" | sed 's/\\-/-/g; s/\\f[BIRP]//g' | grep -o -- '--\?[a-z][a-z0-9-]*' | sort -u || true)
offered=$(grep -o -- '\(^\|[ '"'"']\)--\?[a-z][a-z0-9-]*' "$completion" | tr -d " '" | sort -u || true)
for option in $options; do
  grep -qx -- "$option" <<< "$described" || { echo "$page does not describe $option"; failed=1; }
  grep -qx -- "$option" <<< "$offered" || { echo "$completion does not offer $option"; failed=1; }
done

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 > /dev/null) || true
[ -z "$warnings" ] || { echo "man --warnings on $page:"; echo "$warnings"; failed=1; }
lexgrog "$page" > /dev/null || { echo "lexgrog cannot read the NAME section of $page"; failed=1; }

# Each exit status --help names has its entry under EXIT STATUS.
statuses=$("$render" --help | sed -n '/^Exit status:/,/^Standard error:/p' | grep -o '\b[0-9]\{1,3\} \(when\|for\|after\)' |
  cut -d' ' -f1 || true)
[ -n "$statuses" ] || { echo "tarnwick-render --help names no exit status"; failed=1; }
exit_entries=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /{/^\.TP/{n;p}}' "$page" | sed 's/^\.B //')
for status in $statuses; do
  grep -qx -- "$status" <<< "$exit_entries" || { echo "$page does not describe exit status $status"; failed=1; }
done

# The values the completion offers after an option are those --help names.
for option in --format --bits --oversample; do
  help_line=$("$render" --help | grep -- "[ ,]$option ")
  values=$(sed -n "s/^ *$option) COMPREPLY=(\$(compgen -W '\([^']*\)'.*/\1/p" "$completion")
  [ -n "$values" ] || { echo "$completion offers no values after $option"; failed=1; continue; }
  for value in $values; do
    grep -qw -- "$value" <<< "$help_line" || { echo "$completion offers $value after $option; --help does not name it"; failed=1; }
  done
done
[ "$failed" = 0 ] && echo "$(wc -w <<< "$options") options of --help: described in $(basename "$page") and completed"
exit $failed
