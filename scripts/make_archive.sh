#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Packs one platform's built files into its release archive, reproducibly:
# the same files give the same bytes, wherever and whenever this runs.
#   scripts/make_archive.sh PLATFORM FILES_DIR OUT_DIR
# PLATFORM is linux-x86_64, linux-aarch64 or windows-x86_64; FILES_DIR holds
# what the archive ships (tarnwick.clap, tarnwick.vst3/, and where built
# tarnwick.lv2/ and tarnwick-render, with the licences). Writes
# OUT_DIR/tarnwick-VERSION-PLATFORM.tar.gz (Linux) or .zip (Windows), its files
# under one folder of that name, with INSTALL.txt, the manual as HTML
# (tarnwick-manual.html) and on Linux install.sh.
# Time stamps: SOURCE_DATE_EPOCH, else the last commit's time.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
platform=$1
files=$(realpath "$2")
out=$(realpath -m "$3")

version=$(sed -n 's/^project(tarnwick VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "make_archive.sh: no project version in CMakeLists.txt" >&2; exit 1; }
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
name=tarnwick-$version-$platform

case $platform in
  linux-*) format=tar.gz ;;
  windows-*) format=zip ;;
  *) echo "make_archive.sh: unknown platform $platform" >&2; exit 2 ;;
esac
for required in tarnwick.clap tarnwick.vst3 LICENSE tarnwick-imgui-license.txt; do
  [ -e "$files/$required" ] || { echo "make_archive.sh: $files/$required is missing" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/$name
cp -r "$files" "$stage"
"$root/scripts/docs/html.sh" "$stage/tarnwick-manual.html"
case $platform in
  linux-*)
    "$root/packaging/install_text.sh" linux "$version" "$stage" "$root/packaging/runtime-packages.txt" > "$stage/INSTALL.txt"
    cp "$root/packaging/install.sh" "$stage/install.sh"
    if [ -f "$stage/tarnwick-render" ]; then
      cp "$root/packaging/tarnwick-render.1" "$root/packaging/tarnwick-render.bash-completion" "$stage/"
    fi
    ;;
  windows-*)
    # Notepad and every Windows editor read CRLF.
    "$root/packaging/install_text.sh" windows "$version" "$stage" | sed 's/$/\r/' > "$stage/INSTALL.txt"
    ;;
esac

# Fixed modes and times: programs and folders 755, everything else 644.
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
for program in tarnwick.clap tarnwick-render install.sh; do
  [ -f "$stage/$program" ] && chmod 755 "$stage/$program"
done
find "$stage" \( -name '*.so' -o -name '*.vst3' \) -type f -exec chmod 755 {} +
find "$stage" -exec env TZ=UTC touch -h -d "@$epoch" {} +

mkdir -p "$out"
target=$out/$name.$format
rm -f "$target"
case $format in
  tar.gz)
    tar -C "$work" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
      --pax-option=exthdr.name=%d/PaxHeaders/%f,delete=atime,delete=ctime --format=posix -cf - "$name" |
      gzip -9 -n > "$target"
    ;;
  zip)
    # Sorted names, no extra fields (owners, extended times), DOS times in UTC.
    (cd "$work" && LC_ALL=C find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X -9 -@ "$target")
    ;;
esac
echo "$target"
