#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The third-party pieces a build puts into each shipped binary are exactly
# those packaging/third-party.txt names for it on this platform: a new static
# dependency (a header-only library, a static archive, a fetched source)
# without a notice fails, and so does a notice for a piece no longer used.
#   check_third_party.sh LIST PLATFORM SOURCE_DIR BUILD_DIR THIRD_PARTY_DIR NAME=TARGET...
# NAME is the shipped file (tarnwick.clap, tarnwick.lv2, tarnwick-render),
# TARGET its CMake target. What a target compiled in comes from the compiler's
# dependency files of its objects and of the project's archives it links;
# what it linked from elsewhere comes from its link map (link-maps/TARGET.map).
# Each file is placed by the Debian package that owns it (dpkg -S), else by a
# tree: origin of the list, else it is ours (under SOURCE_DIR or BUILD_DIR,
# but never under THIRD_PARTY_DIR, where the fetched sources are).
set -euo pipefail
list=$1 platform=$2 source_dir=$(realpath "$3") build_dir=$(realpath "$4") third_party_dir=$(realpath -m "$5")
shift 5
# The toolchain (C library, C++ runtime and libgcc under their runtime
# exception) and the interfaces of the shared libraries loaded at run time
# (named as package dependencies instead).
not_pieces='^(libc6-dev|linux-libc-dev|libstdc\+\+-[0-9]+-dev|libgcc-[0-9]+-dev|gcc-[0-9]+|cpp-[0-9]+|g\+\+-mingw-w64-.*|gcc-mingw-w64-.*|libx11-dev|x11proto-dev|libxcb1-dev|libgl-dev|libglx-dev|libegl-dev|libgles-dev|mesa-common-dev|libsndfile1-dev|libebur128-dev|libsoxr-dev)(-[a-z0-9]+-cross)?$'
# A cross build's headers from its sysroot (TARNWICK_SYSROOT) are placed as
# the same paths on this machine, which has the same -dev packages.
sysroot=${TARNWICK_SYSROOT:+$(realpath "$TARNWICK_SYSROOT")}
failed=0

# "PIECE ORIGIN" for this platform's entries naming NAME.
listed_for() {
  awk -v name="$1" -v platform="$platform" '/^[^#]/ && NF >= 6 {
      n = split($4, p, ","); on = 0; for (i = 1; i <= n; i++) if (p[i] == platform) on = 1
      n = split($5, b, ","); has = 0; for (i = 1; i <= n; i++) if (b[i] == name) has = 1
      if (on && has) print $1, $3 }' "$list"
}

# Every file the target's objects were compiled from, one a line.
compiled_from() {
  local target=$1 link dir depfiles=() archive
  link=$(find "$build_dir" -path "*/CMakeFiles/$target.dir/link.txt" | head -n 1)
  [ -n "$link" ] || { echo "no link.txt for $target under $build_dir" >&2; return 1; }
  dir=$(dirname "$(dirname "$(dirname "$link")")")
  # The link line, with the response files (@FILE) it names read in.
  words=$(tr ' ' '\n' < "$link")
  for response in $(grep '^@' <<< "$words" || true); do words+=$'\n'$(tr ' ' '\n' < "$dir/${response#@}"); done
  for object in $(grep '\.o\(bj\)\?$' <<< "$words" || true); do depfiles+=("$dir/$object.d"); done
  # Of the project's archives, only the members the link took (its map):
  # code of a member left out is not in the binary.
  members=$(archive_members "$target")
  for archive in $(grep '\.a$' <<< "$words" || true); do
    archive=$(basename -- "$archive" .a)
    while IFS= read -r -d '' depfile; do
      grep -qxF "$archive.a($(basename -- "${depfile%.d}"))" <<< "$members" && depfiles+=("$depfile")
    done < <(find "$build_dir" -path "*/CMakeFiles/${archive#lib}.dir/*" \( -name '*.o.d' -o -name '*.obj.d' \) -print0)
  done
  [ ${#depfiles[@]} -gt 0 ] || { echo "no dependency files for $target" >&2; return 1; }
  # A relative path is relative to the folder the compiler ran in: the one
  # holding the target's CMakeFiles.
  for depfile in "${depfiles[@]}"; do
    tr ' \\' '\n\n' < "$depfile" | grep -v ':$' | grep . |
      awk -v base="${depfile%%/CMakeFiles/*}" '{ print (substr($0, 1, 1) == "/" ? $0 : base "/" $0) }'
  done | sort -u
}

# The "ARCHIVE(MEMBER)" lines of the link map's included archive members,
# the archive a path.
included_members() {
  local map=$build_dir/link-maps/$1.map
  [ -f "$map" ] || { echo "no link map $map" >&2; return 1; }
  sed -n '/^Archive member included/,/^Discarded input sections/p; /^Allocating common symbols/q' "$map" |
    grep -o '^[^ ()]*\.a([^)]*)' | sort -u || true
}

# The archives outside the build the link took members from.
linked_archives() { included_members "$1" | grep '^/' | sed 's/(.*//' | sort -u || true; }

# "libNAME.a(MEMBER)" for every member the link took from an archive.
archive_members() { included_members "$1" | sed 's|^.*/||'; }

# "PIECE" per file: the list's piece, "ours", or "?FILE".
pieces_of() {
  local resolved owners
  resolved=$(grep . | xargs -d '\n' realpath -m | { if [ -n "$sysroot" ]; then sed "s|^$sysroot/|/|"; else cat; fi; } | sort -u)
  # dpkg -S once for them all: "package: path" lines.
  owners=$(xargs -d '\n' dpkg -S 2>/dev/null <<< "$resolved" | sed 's/^\([^:,]*\)[^ ]* \(.*\)$/\1 \2/' || true)
  # "deb PACKAGE", "piece PIECE", or "? PATH"; nothing for our own files.
  awk -v src="$source_dir/" -v build="$build_dir/" -v fetched="$third_party_dir/" '
    FNR == 1 { part++ }
    part == 1 { owner[$2] = $1; next }
    part == 2 { if ($2 ~ /^tree:/) tree[substr($2, 6)] = $1; next }
    $0 in owner { print "deb", owner[$0]; next }
    {
      relative = "/" (index($0, src) == 1 ? substr($0, length(src) + 1) : $0)
      for (t in tree) if (index(relative, "/" t)) { print "piece", tree[t]; next }
      if (index($0, fetched) == 1 || (index($0, src) != 1 && index($0, build) != 1)) print "?", $0
    }' <(echo "$owners") <(echo "$all_origins") <(echo "$resolved") | sort -u |
    while read -r kind what; do
      case $kind in
        deb)
          grep -Eq "$not_pieces" <<< "$what" && continue
          piece=$(awk -v o="deb:$what" '$2 == o { print $1; exit }' <<< "$all_origins")
          echo "${piece:-?Debian package $what}"
          ;;
        piece) echo "$what" ;;
        *) echo "?$what" ;;
      esac
    done | sort -u
}

# "PIECE ORIGIN", one line per origin.
all_origins=$(awk '/^[^#]/ && NF >= 6 { n = split($3, o, ","); for (i = 1; i <= n; i++) print $1, o[i] }' "$list")
for pair in "$@"; do
  name=${pair%%=*} target=${pair#*=}
  found=$({ compiled_from "$target"; linked_archives "$target"; } | pieces_of) || { failed=1; continue; }
  if grep -q '^?' <<< "$found"; then
    echo "$name: holds files of no listed piece:"; grep '^?' <<< "$found" | sed 's/^?/  /'
    failed=1
  fi
  found=$(grep -v '^?' <<< "$found" || true)
  listed=$(listed_for "$name" | cut -d' ' -f1 | sort -u)
  for piece in $(comm -23 <(echo "$found") <(echo "$listed")); do
    echo "$name: holds $piece, which $list does not name for it on $platform"; failed=1
  done
  for piece in $(comm -13 <(echo "$found") <(echo "$listed")); do
    echo "$name: $list names $piece for it on $platform, but the build does not use it"; failed=1
  done
  echo "$name: $(echo $found)"
done
exit $failed
