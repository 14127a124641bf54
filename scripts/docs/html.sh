#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Writes the manual (docs/manual.md) as one HTML file with its pictures inside,
# for the release archives, the setup program, the Debian package and
# make install. The same sources give the same bytes.
#   scripts/docs/html.sh OUT_FILE
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(realpath -m "$1")
command -v pandoc > /dev/null || { echo "html.sh: pandoc is missing (make docs-deps installs it)" >&2; exit 1; }
version=$(sed -n 's/^project(tarnwick VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
mkdir -p "$(dirname "$out")"
# Pictures are read relative to docs/; links into the source tree are only
# text in a manual read away from it.
(cd "$root/docs" && pandoc manual.md --from gfm --to html5 --standalone --self-contained \
  --lua-filter "$root/scripts/docs/html_links.lua" \
  --metadata pagetitle="The tarnwick $version manual" --metadata lang=en --variable maxwidth=52em \
  --output "$out")
