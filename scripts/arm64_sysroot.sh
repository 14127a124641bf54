#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Builds an aarch64 Debian sysroot in DIR from the arm64 packages named on the
# command line and everything they depend on: the cross build links against
# it and qemu-aarch64 runs the tests with its loader and libraries.
#
# apt resolves and downloads with a private configuration (architecture arm64,
# its own package lists, cache and empty dpkg status under DIR.apt), and
# dpkg-deb unpacks: the machine's dpkg database, architectures and packages
# stay untouched, so this needs no root and never upgrades host packages.
# The machine's sources and keys are used, so mirrors and proxies carry over.
# The loader and C library the tests run with are this sysroot's (libc6).
#
#   scripts/arm64_sysroot.sh DIR PACKAGE...
set -euo pipefail

[ $# -ge 2 ] || { echo "usage: $0 DIR PACKAGE..." >&2; exit 2; }
sysroot=$(realpath -m "$1")
shift
packages=("$@")
stamp="$sysroot/.packages"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${packages[*]}" ]; then exit 0; fi

state="$sysroot.apt"
mkdir -p "$state/lists/partial" "$state/archives/partial" "$state/dpkg"
: > "$state/dpkg/status"
apt_options=(
  -o APT::Architecture=arm64
  -o APT::Architectures::=arm64
  -o Dir::State="$state"
  -o Dir::State::Lists="$state/lists"
  -o Dir::State::status="$state/dpkg/status"
  -o Dir::Cache="$state"
  -o Dir::Cache::Archives="$state/archives"
  -o Acquire::Languages=none
  -o Acquire::IndexTargets::deb-src::Sources::DefaultEnabled=false
  -o APT::Install-Recommends=false
)
# Root downloads as _apt, which cannot write into the build tree.
[ "$(id -u)" -ne 0 ] || apt_options+=(-o APT::Sandbox::User=root)

echo "Building the arm64 sysroot in $sysroot: ${packages[*]}"
apt-get "${apt_options[@]}" update -qq
rm -f "$state"/archives/*.deb  # only this list's packages go in
apt-get "${apt_options[@]}" install -y -qq --download-only "${packages[@]}"

rm -rf "$sysroot"
mkdir -p "$sysroot"
# The C library's and the C++ runtime's headers and link files are the cross
# compiler's own (PACKAGE-arm64-cross), ahead of the sysroot on its search path:
# a second copy here would mix two sets of the same headers.
for deb in "$state"/archives/*.deb; do
  package=$(dpkg-deb -f "$deb" Package)
  if [[ $package == *-dev ]] &&
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$package-arm64-cross" 2>/dev/null)" = installed ]; then
    continue
  fi
  dpkg-deb -x "$deb" "$sysroot"
done

# Debian's links across top-level folders are absolute (/usr/lib/…/libm.so to
# /lib/…): inside the sysroot they must point into it.
while IFS= read -r link; do
  target=$(readlink "$link")
  ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$target")" "$link"
done < <(find "$sysroot" -type l -lname '/*')

echo "${packages[*]}" > "$stamp"
