#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Builds the Debian packages of one architecture from a release folder that
# is already built (dist/linux-x86_64 or dist/linux-aarch64), with Debian's
# own tools (dpkg-buildpackage -b, debhelper).
#   scripts/make_debs.sh ARCH RELEASE_FOLDER OUT_DIR
# ARCH is amd64 or arm64 (cross: the arm64 sysroot's libraries stand in for
# installed ones when dpkg-shlibdeps works out the dependencies). Writes
# OUT_DIR/tarnwick-{clap,vst3,lv2,render}_VERSION_ARCH.deb and
# tarnwick-doc_VERSION_all.deb (the HTML manual). The build runs in
# a copy of debian/ and packaging/, so neither the sources nor their parent
# folder receive anything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arch=$1
files=$(realpath "$2")
out=$(realpath -m "$3")
[ -f "$files/tarnwick-render" ] || { echo "make_debs.sh: $files holds no release build" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source=$work/tarnwick
mkdir -p "$source"
cp -r "$root/debian" "$root/packaging" "$root/LICENSE" "$source/"
"$root/scripts/docs/html.sh" "$source/tarnwick-manual.html"
options=(-b -us -uc --no-sign)
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
  # Cross: no build dependencies of the target to check, and the target's
  # libraries are found in the sysroot, with a dpkg database made for them.
  options+=(-a"$arch" -d)
  export TARNWICK_SHLIBDEPS_OPTIONS="$("$root/scripts/sysroot_dpkg_db.sh" "$root/build/arm64-sysroot" "$work/admin")"
fi
(cd "$source" && TARNWICK_FILES="$files" dpkg-buildpackage "${options[@]}") > "$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log" >&2; echo "make_debs.sh: dpkg-buildpackage failed" >&2; exit 1; }
mkdir -p "$out"
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
for package in tarnwick-clap tarnwick-vst3 tarnwick-lv2 tarnwick-render tarnwick-doc; do
  deb=${package}_${version}_$arch.deb
  [ "$package" = tarnwick-doc ] && deb=${package}_${version}_all.deb
  [ -f "$work/$deb" ] || { echo "make_debs.sh: dpkg-buildpackage made no $deb" >&2; exit 1; }
  mv "$work/$deb" "$out/$deb"
  echo "$out/$deb"
done
