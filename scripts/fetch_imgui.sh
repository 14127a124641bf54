#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Unpacks Dear ImGui 1.86 from Debian's source package into the folder given
# (default build/third_party/imgui), unless it is already there. Adds a
# deb-src entry for bookworm when none of ours exists. Uses sudo when not root.
set -euo pipefail

VERSION=1.86+ds-1
dest=${1:-build/third_party/imgui}
if [ -f "$dest/imgui.h" ] && [ -f "$dest/backends/imgui_impl_opengl3.cpp" ]; then
  exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# dpkg-source unpacks and patches the package.
if [ "$(dpkg-query -W -f='${db:Status-Status}' dpkg-dev 2>/dev/null || true)" != installed ]; then
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends dpkg-dev
fi

sources=/etc/apt/sources.list.d/tarnwick-deb-src.sources
if [ ! -f "$sources" ]; then
  echo "Adding Debian source package entries: $sources"
  $sudo tee "$sources" >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
fi

echo "Fetching the Debian source package imgui $VERSION into $dest"
$sudo apt-get update -qq
parent=$(dirname "$dest")
mkdir -p "$parent"
download=$(mktemp -d "$parent/imgui-download.XXXXXX")
trap 'rm -rf "$download"' EXIT
# apt drops privileges to _apt for downloads; that user must be able to write here.
chmod 777 "$download"
(cd "$download" && apt-get source --download-only -qq "imgui=$VERSION")
rm -rf "$dest"
# apt has checked the files against the archive's signed index already.
dpkg-source --no-check -x "$download"/imgui_*.dsc "$download/unpacked" >/dev/null
mv "$download/unpacked" "$dest"
grep -q '#define IMGUI_VERSION *"1.86"' "$dest/imgui.h" || { echo "unexpected ImGui version in $dest" >&2; exit 1; }
