#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Makes every picture of docs/pictures from a build: the plots from what
# tarnwick-render (with the build's plug-in) makes of signals written by
# data.py, drawn by gnuplot; the editor as the build's module draws it in a
# CLAP host on a private Xvfb (tests/docs_pictures.cpp). The same sources and
# Debian packages give the same bytes.
#   scripts/docs/make.sh BUILD_DIR
# BUILD_DIR holds tarnwick.so, render/tarnwick-render and tests/docs_pictures.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "$1")
here=$root/scripts/docs
pictures=$root/docs/pictures
for built in tarnwick.so render/tarnwick-render tests/docs_pictures; do
  [ -x "$build/$built" ] || { echo "make.sh: $build/$built is missing (make docs builds it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$pictures"
"$here/data.py" "$build/render/tarnwick-render" "$build/tarnwick.so" "$work"

plot() {  # plot SCRIPT PICTURE DATA [MORE DATA: name=file]
  local script=$1 picture=$2 data=$3
  shift 3
  local extra=()
  for assignment in "$@"; do extra+=(-e "$assignment"); done
  gnuplot -e "dir='$here'; data='$work/$data'; out='$pictures/$picture'" "${extra[@]}" "$here/$script"
}
plot transfer.gp transfer-softness.png transfer.dat
plot drum.gp drum-gain-clip.png drum.dat
plot ramp.gp gain-ramp.png ramp.dat
plot aliases.gp oversampling-aliases.png aliases.dat
plot loudness.gp loudness-target.png loudness.dat "target='$work/target.dat'"
plot lossy.gp true-peak-lossy.png lossy.dat

TARNWICK_DOCS_LOOP=$work/loop.f32 TARNWICK_DOCS_PICTURES=$pictures "$build/tests/docs_pictures" --gtest_brief=1
gnuplot -e "dir='$here'; editor='$pictures/editor.png'; out='$pictures/editor-annotated.png'" "$here/annotate.gp"
ls -l "$pictures"
