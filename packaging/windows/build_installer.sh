#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Builds the Windows setup program from the files the Windows zip ships,
# reproducibly: the same files give the same bytes.
#   build_installer.sh VERSION FILES_DIR OUT_DIR
# FILES_DIR holds tarnwick.clap, the tarnwick.vst3 bundle, tarnwick-render.exe
# with its DLLs, LICENSE (else the repository's is used) and the
# tarnwick-*-license.txt notices; the HTML manual is made from docs/. Writes
# OUT_DIR/tarnwick-VERSION-windows-x86_64-setup.exe and prints its path.
# Each folder gets the notices of what goes into it, as the zip's folders
# have them: the bundle as built; beside tarnwick.clap, the notices in the
# bundle (the same module); beside tarnwick-render.exe, those of the pieces
# packaging/third-party.txt names in the renderer or in a DLL beside it.
# Time stamps: SOURCE_DATE_EPOCH, else the last commit's time.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
[ $# -eq 3 ] || { echo "usage: build_installer.sh VERSION FILES_DIR OUT_DIR" >&2; exit 2; }
version=$1
files=$(realpath "$2")
out=$(realpath -m "$3")
[[ $version =~ ^[0-9]+(\.[0-9]+){0,3}$ ]] || { echo "build_installer.sh: bad version '$version'" >&2; exit 2; }
for required in tarnwick.clap tarnwick.vst3 tarnwick-render.exe; do
  [ -e "$files/$required" ] || { echo "build_installer.sh: $files/$required is missing" >&2; exit 1; }
done
command -v makensis > /dev/null || { echo "build_installer.sh: makensis not found (Debian package nsis)" >&2; exit 1; }
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/files
mkdir -p "$stage/licences"
cp -r "$files/tarnwick.clap" "$files/tarnwick.vst3" "$files/tarnwick-render.exe" "$stage/"
"$root/scripts/docs/html.sh" "$stage/tarnwick-manual.html"
# The renderer's libraries: the DLLs beside it.
mkdir -p "$stage/libraries"
mapfile -t libraries < <(cd "$files" && LC_ALL=C find . -maxdepth 1 -iname '*.dll' -printf '%f\n' | LC_ALL=C sort)
for library in "${libraries[@]}"; do cp "$files/$library" "$stage/libraries/"; done
if [ -f "$files/LICENSE" ]; then licence=$files/LICENSE; else licence=$root/LICENSE; fi
cp "$licence" "$stage/licences/LICENSE"
# The plug-in's notices: those its bundle carries.
mapfile -t plugin_notices < <(cd "$files/tarnwick.vst3/Contents/Resources" &&
  LC_ALL=C find . -maxdepth 1 -name 'tarnwick-*-license.txt' -printf '%f\n' | LC_ALL=C sort)
[ ${#plugin_notices[@]} -gt 0 ] || { echo "build_installer.sh: the tarnwick.vst3 bundle carries no notices" >&2; exit 1; }
mkdir -p "$stage/licences/plugin" "$stage/licences/render"
for notice in "${plugin_notices[@]}"; do cp "$files/tarnwick.vst3/Contents/Resources/$notice" "$stage/licences/plugin/"; done
# The renderer's: the pieces in it or in a DLL beside it, each notice beside it in FILES_DIR.
mapfile -t render_notices < <(awk '$1 !~ /^#/ && NF >= 6 && $4 ~ /(^|,)windows(,|$)/ &&
  $5 ~ /(^|,)(tarnwick-render|[^,]*\.dll)(,|$)/ { print "tarnwick-" $1 "-license.txt" }' "$root/packaging/third-party.txt" | LC_ALL=C sort)
for notice in "${render_notices[@]}"; do
  [ -f "$files/$notice" ] || { echo "build_installer.sh: $files/$notice is missing (packaging/third-party.txt)" >&2; exit 1; }
  cp "$files/$notice" "$stage/licences/render/"
done
# A notice beside the files that belongs to neither is a list out of date.
while IFS= read -r notice; do
  [ -e "$stage/licences/plugin/$notice" ] || [ -e "$stage/licences/render/$notice" ] ||
    { echo "build_installer.sh: $notice is in no shipped file (packaging/third-party.txt)" >&2; exit 1; }
done < <(cd "$files" && LC_ALL=C find . -maxdepth 1 -name 'tarnwick-*-license.txt' -printf '%f\n')
# The licence page: our licence first, then every notice once.
mapfile -t licence_names < <(printf '%s\n' "${plugin_notices[@]}" "${render_notices[@]}" | LC_ALL=C sort -u)
licence_names=(LICENSE "${licence_names[@]}")
# Installed files keep these times (NSIS stores each file's time).
find "$stage" -exec env TZ=UTC touch -h -d "@$epoch" {} +

# The licence page: every text in turn, in CRLF for the Windows edit control.
for name in "${licence_names[@]}"; do
  [ "$name" = LICENSE ] || printf '\n\n==== %s ====\n\n' "$name"
  for text in "$stage/licences/$name" "$stage/licences/plugin/$name" "$stage/licences/render/$name"; do
    if [ -f "$text" ]; then sed 's/\r$//' "$text"; break; fi
  done
done | sed 's/$/\r/' > "$work/licences.txt"

# NSIS quotes: $ doubled; the paths here are ours, with no quotes in them.
nsis_path() { printf '%s' "${1//\$/\$\$}"; }
# A licence's name among loose files (beside tarnwick.clap or tarnwick-render.exe): a bare LICENSE would not say whose.
loose_name() { if [ "$1" = LICENSE ]; then echo tarnwick-license.txt; else echo "$1"; fi; }
plugin_licences=("$stage/licences/LICENSE" "${plugin_notices[@]/#/$stage/licences/plugin/}")
render_licences=("$stage/licences/LICENSE" "${render_notices[@]/#/$stage/licences/render/}")
# A component of loose files in one folder: its Install and Remove macros.
#   loose_component NAME STAGED_FILE...
loose_component() {
  local component=$1 file
  shift
  echo "!macro Install$component DIR"
  echo '  SetOutPath "${DIR}"'
  for file in "$@"; do
    echo "  File \"/oname=$(loose_name "$(basename "$file")")\" \"$(nsis_path "$file")\""
  done
  echo "!macroend"
  echo "!macro Remove$component DIR"
  for file in "$@"; do
    echo "  !insertmacro RemoveFile \"\${DIR}\\$(loose_name "$(basename "$file")")\""
  done
  echo "!macroend"
}

{
  echo "; Generated by build_installer.sh: each component's files, and their removal."
  loose_component Clap "$stage/tarnwick.clap" "${plugin_licences[@]}"
  loose_component Manual "$stage/tarnwick-manual.html"

  # The bundle as built.
  echo "!macro InstallVst3 DIR"
  (cd "$stage" && LC_ALL=C find tarnwick.vst3 -type d | LC_ALL=C sort) | while IFS= read -r dir; do
    echo "  SetOutPath \"\${DIR}\\${dir//\//\\}\""
    (cd "$stage/$dir" && LC_ALL=C find . -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort) | while IFS= read -r f; do
      echo "  File \"/oname=$f\" \"$(nsis_path "$stage/$dir/$f")\""
    done
  done
  echo "!macroend"
  echo "!macro RemoveVst3 DIR"
  (cd "$stage" && LC_ALL=C find tarnwick.vst3 -type f | LC_ALL=C sort) | while IFS= read -r f; do
    echo "  !insertmacro RemoveFile \"\${DIR}\\${f//\//\\}\""
  done
  # Deepest folders first, the bundle itself last.
  (cd "$stage" && LC_ALL=C find tarnwick.vst3 -type d | LC_ALL=C sort -r) | while IFS= read -r dir; do
    echo "  !insertmacro RemoveFolder \"\${DIR}\\${dir//\//\\}\""
  done
  echo "!macroend"

  # The renderer, its DLLs and their licences, in the program folder.
  loose_component Render "$stage/tarnwick-render.exe" "${libraries[@]/#/$stage/libraries/}" "${render_licences[@]}"
  # The DLLs carry no mark of ours: in the way, they are an earlier renderer's or a stranger's.
  echo "!macro RefuseForeignLibraries DIR"
  for library in "${libraries[@]}"; do
    echo "  !insertmacro RefuseUnlessEarlierRender \"\${DIR}\\$library\""
  done
  echo "!macroend"
} > "$work/files.nsh"

# VIProductVersion wants four numbers.
version4=$version
while [ "$(tr -cd . <<< "$version4" | wc -c)" -lt 3 ]; do version4=$version4.0; done

cp "$here/tarnwick.nsi" "$work/"
mkdir -p "$out"
target=$out/tarnwick-$version-windows-x86_64-setup.exe
rm -f "$target"
(cd "$work" && makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION4="$version4" \
  -DOUTFILE="$target" -DLICENCE_TEXT="$work/licences.txt" tarnwick.nsi) >&2
echo "$target"
