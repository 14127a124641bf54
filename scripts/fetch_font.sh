#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Fetches the Ubuntu Light face and its licence from the npm registry into the
# folder given (default build/third_party/font), unless they are already there.
# Leaves Ubuntu-Light.ttf and LICENCE-UFL.txt (the Ubuntu Font Licence 1.0).
set -euo pipefail

PACKAGE=@expo-google-fonts/ubuntu@0.4.1
dest=${1:-build/third_party/font}
if [ -f "$dest/Ubuntu-Light.ttf" ] && [ -f "$dest/LICENCE-UFL.txt" ]; then
  exit 0
fi

if ! command -v npm >/dev/null; then
  "$(dirname "$0")/install_deps.sh" npm
fi

echo "Fetching $PACKAGE from the npm registry into $dest"
parent=$(dirname "$dest")
mkdir -p "$parent"
download=$(mktemp -d "$parent/font-download.XXXXXX")
trap 'rm -rf "$download"' EXIT
(cd "$download" && npm pack --silent "$PACKAGE" >/dev/null)
tar -xzf "$download"/*.tgz -C "$download"
mkdir -p "$download/out"
cp "$download/package/300Light/Ubuntu_300Light.ttf" "$download/out/Ubuntu-Light.ttf"
cp "$download/package/LICENSE_FONT" "$download/out/LICENCE-UFL.txt"
grep -q 'UBUNTU FONT LICENCE Version 1.0' "$download/out/LICENCE-UFL.txt" || {
  echo "unexpected font licence in $PACKAGE" >&2
  exit 1
}
rm -rf "$dest"
mv "$download/out" "$dest"
