#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# A dpkg database for a sysroot that scripts/arm64_sysroot.sh unpacked: the
# packages of SYSROOT.apt/archives as installed, their files under SYSROOT, and
# their shlibs and symbols files. dpkg-shlibdeps reads it to find, for a
# cross-built program, the packages of the target's libraries and their
# versions. Prints the dpkg-shlibdeps options that use it.
#   scripts/sysroot_dpkg_db.sh SYSROOT ADMIN_DIR
set -euo pipefail
sysroot=$(realpath "$1")
admin=$(realpath -m "$2")
archives=$sysroot.apt/archives
ls "$archives"/*.deb > /dev/null 2>&1 || { echo "sysroot_dpkg_db.sh: no packages in $archives" >&2; exit 1; }
rm -rf "$admin"
mkdir -p "$admin/info" "$admin/updates"
: > "$admin/available"
# The multiarch layout of the info folder, and the target's architecture.
echo 1 > "$admin/info/format"
printf '%s\n' "$(dpkg --print-architecture)" arm64 > "$admin/arch"
control=$(mktemp -d)
trap 'rm -rf "$control"' EXIT
for deb in "$archives"/*.deb; do
  package=$(dpkg-deb -f "$deb" Package)
  arch=$(dpkg-deb -f "$deb" Architecture)
  # dpkg names a Multi-Arch: same package's files PACKAGE:ARCH.
  name=$package
  [ "$(dpkg-deb -f "$deb" Multi-Arch)" = same ] && name=$package:$arch
  dpkg-deb -f "$deb" | sed '/^Package:/a Status: install ok installed' >> "$admin/status"
  echo >> "$admin/status"
  dpkg-deb -c "$deb" | awk '{ print $6 }' | sed "s|^\./|$sysroot/|; s|/$||; s|^\.$|$sysroot|" > "$admin/info/$name.list"
  rm -rf "${control:?}"/*
  dpkg-deb -e "$deb" "$control"
  for kind in shlibs symbols; do
    [ -f "$control/$kind" ] && cp "$control/$kind" "$admin/info/$name.$kind"
  done
done
echo "--admindir=$admin -l$sysroot/lib/aarch64-linux-gnu -l$sysroot/usr/lib/aarch64-linux-gnu"
