#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The LV2 bundle as hosts read it. Its TTL files validate against the LV2
# schemas (sord_validate; the manifest only names what tarnwick.ttl describes,
# so the bundle's files are checked together), and lv2info, reading a private
# copy of the bundle as if installed, lists the plug-in's 4 audio and
# 3 control ports with their symbols, ranges and defaults.
#   check_lv2_bundle.sh BUNDLE_DIR SCHEMA_DIR PLUGIN_URI
set -euo pipefail
bundle=$1
schemas=$2
uri=$3

# The vocabularies only (specifications and ontologies), not the plug-ins
# other packages installed beside them.
mapfile -t schema_files < <(grep -lE 'lv2:Specification|owl:Ontology' "$schemas"/*/manifest.ttl |
  xargs -n1 dirname | xargs -I{} find {} -name '*.ttl' | sort)
mapfile -t bundle_files < <(find "$bundle" -maxdepth 1 -name '*.ttl' | sort)
[ ${#bundle_files[@]} -eq 2 ] || { echo "expected manifest.ttl and tarnwick.ttl, found: ${bundle_files[*]}"; exit 1; }
if ! report=$(sord_validate "${schema_files[@]}" "${bundle_files[@]}" 2>&1) || ! grep -q '^Found 0 errors' <<< "$report"; then
  echo "$report"
  exit 1
fi
echo "valid: ${bundle_files[*]##*/}"

lv2_path=$(mktemp -d)
trap 'rm -rf "$lv2_path"' EXIT
cp -r "$bundle" "$lv2_path/"
info=$(LV2_PATH=$lv2_path lv2info "$uri")

# One line per port: index, kind, direction, symbol, minimum, maximum, default.
ports=$(awk '
  function flush() { if (port != "") print port, kind, direction, symbol, min, max, def }
  /^\tPort [0-9]+:/ { flush(); port = $2; sub(":", "", port); kind = direction = symbol = ""; min = max = def = "-" }
  /#AudioPort$/ { kind = "audio" }
  /#ControlPort$/ { kind = "control" }
  /#InputPort$/ { direction = "in" }
  /#OutputPort$/ { direction = "out" }
  /^\t\tSymbol:/ { symbol = $2 }
  /^\t\tMinimum:/ { min = $2 + 0 }
  /^\t\tMaximum:/ { max = $2 + 0 }
  /^\t\tDefault:/ { def = $2 + 0 }
  END { flush() }' <<< "$info")
expected="0 audio in in_left - - -
1 audio in in_right - - -
2 audio out out_left - - -
3 audio out out_right - - -
4 control in gain -24 24 0
5 control in clip_amount -24 0 0
6 control in softness 0 100 50"
if [ "$ports" != "$expected" ]; then
  echo "lv2info's ports differ:"
  diff <(echo "$expected") <(echo "$ports") || true
  exit 1
fi
grep -q 'Has latency: *no' <<< "$info" || { echo "lv2info reports a latency"; exit 1; }
grep -q 'lv2core#hardRTCapable' <<< "$info" || { echo "not declared hard real-time capable"; exit 1; }
grep -q "$uri#ui" <<< "$info" || { echo "lv2info lists no editor"; exit 1; }
echo "lv2info: 4 audio and 3 control ports as expected"
