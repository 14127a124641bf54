#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The notices of the Windows renderer's libraries that scripts/mingw_libs.sh
# cross-built: for each Debian source package of its versions.txt, that
# package's debian/copyright (which names every part and its licence) and the
# full text of each licence it refers to in /usr/share/common-licenses, as
# <prefix>/notices/tarnwick-<name>-license.txt. The upstream sources land in
# <prefix>/sources/<name>/tree, with the copyright file beside them, for
# tests/check_mingw_notices.sh. A step of its own, so that the libraries'
# build (and its cache key) stays as it is.
# Usage: scripts/mingw_notices.sh <link to the built prefix>
set -euo pipefail

prefix=$(realpath "${1:?usage: scripts/mingw_notices.sh <link to the built prefix>}")
[ -f "$prefix/versions.txt" ] || { echo "mingw_notices.sh: $prefix holds no finished build (scripts/mingw_libs.sh)" >&2; exit 1; }
exec 9>"$prefix.notices.lock"
flock 9
# Written again when this script changes.
stamp=$(sha256sum "$0" | cut -c1-16)
[ "$(cat "$prefix/notices/done" 2>/dev/null)" = "$stamp" ] && exit 0

# debian/copyright of NAME VERSION into FILE, from the source package's Debian
# tarball; the mirror may lack that, and then it is the copyright file of a
# binary package built from that very version.
debian_copyright() {
  local name=$1 version=$2 out=$3 work=$4 tarball binary deb source
  tarball=$(ls "$work/${name}_${version#*:}".debian.tar.* 2>/dev/null | head -n 1 || true)
  if [ -n "$tarball" ] && tar -xOf "$tarball" debian/copyright >"$out" 2>/dev/null; then
    return
  fi
  for binary in $(apt-cache showsrc "$name" | awk -v v="$version" '
      /^Package:/ { binaries = "" } /^Binary:/ { sub(/^Binary: */, ""); gsub(/,/, ""); binaries = $0 }
      /^Version:/ && $2 == v { print binaries; exit }'); do
    rm -f "$work"/*.deb
    (cd "$work" && apt-get download -qq "$binary" >/dev/null 2>&1) || continue
    deb=$(ls "$work"/*.deb 2>/dev/null | head -n 1) || continue
    # Source is "NAME (VERSION)" when the binary's version differs (a
    # binNMU), NAME when it does not, and missing when NAME is the binary's.
    source=$(dpkg-deb -f "$deb" Source)
    [ -n "$source" ] || source=$binary
    case $source in *"("*) ;; *) source="$source ($(dpkg-deb -f "$deb" Version))" ;; esac
    [ "$source" = "$name ($version)" ] || continue
    if dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/doc/$binary/copyright" >"$out" 2>/dev/null && [ -s "$out" ]; then
      return
    fi
  done
  echo "mingw_notices.sh: no debian/copyright for $name $version" >&2
  exit 1
}

mkdir -p "$prefix/notices" "$prefix/sources"
while IFS='=' read -r name version; do
  dir=$prefix/sources/$name
  if [ ! -f "$dir/copyright" ]; then
    rm -rf "$dir"
    work=$(mktemp -d)
    chmod 777 "$work"
    (cd "$work" && apt-get source --download-only -qq "$name=$version" >/dev/null 2>&1) || true
    upstream=${version#*:}
    orig=$(ls "$work/${name}_${upstream%-*}".orig.tar.* 2>/dev/null | head -n 1 || true)
    [ -n "$orig" ] || { echo "mingw_notices.sh: no source package $name $version" >&2; exit 1; }
    mkdir -p "$dir/tree"
    tar -xf "$orig" -C "$dir/tree" --strip-components=1
    debian_copyright "$name" "$version" "$dir/copyright.new" "$work"
    mv "$dir/copyright.new" "$dir/copyright"
    rm -rf "$work"
  fi
  {
    echo "tarnwick-render on Windows uses $name, built from the Debian source package $name $version."
    echo "Below is that package's debian/copyright, which names the licence of every part of it,"
    echo "then the full text of each licence it refers to in /usr/share/common-licenses."
    echo
    cat "$dir/copyright"
    for common in $(grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' "$dir/copyright" | sort -u); do
      [ -f "$common" ] || { echo "mingw_notices.sh: $name refers to $common, which is missing" >&2; exit 1; }
      echo
      echo "----- $common -----"
      echo
      cat "$common"
    done
  } >"$prefix/notices/tarnwick-$name-license.txt"
done <"$prefix/versions.txt"
echo "$stamp" >"$prefix/notices/done"
