#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The libraries cross-built from Debian's source packages (scripts/mingw_libs.sh)
# carry a notice for every part of them that went into what we ship:
#   check_mingw_notices.sh LIST PREFIX
# LIST is packaging/third-party.txt, PREFIX the built libraries (with the
# sources and notices scripts/mingw_notices.sh puts beside them). The parts
# are found in the built files themselves: the source file names their
# objects record (COFF .file symbols) and the source paths their assertions
# name (all a stripped DLL keeps), in each DLL and in each static archive the
# list names, with the headers those sources include. Each such file's
# Files: paragraph of its package's debian/copyright must have its copyright
# lines and licence texts, and the full text of each licence those refer to
# in /usr/share/common-licenses, in the package's notice. And each DLL's row
# in the list is right: every package whose files it holds names it, and so
# does MinGW-w64's runtime when the DLL holds that.
set -euo pipefail
list=$1 prefix=$(realpath "$2")
packaging=$(cd "$(dirname "$0")/../packaging" && pwd)
objdump=x86_64-w64-mingw32-objdump
failed=0

# "PIECE BINARIES ORIGINS TEXT" of the cross-built pieces (text under mingw-libs/).
pieces=$(awk '/^[^#]/ && NF >= 6 && $6 ~ /^mingw-libs\// { print $1, $5, $3, $6 }' "$list")
mingw_binaries=$(awk '/^[^#]/ && $1 == "mingw-w64" { print $5 }' "$list")
has() { [[ ",$1," == *",$2,"* ]]; }

# The source files an object file, archive or DLL was compiled from.
sources_of() { "$objdump" -t "$1" | awk '/\(scl 103\)/ { print $NF }' | sort -u; }

# "NAME PIECE PATH" for the files of the PIECEs' source trees named as in
# stdin. COFF keeps 14 characters of some names: those match a name's start.
declare -A index
in_trees() {
  local piece names
  names=$(cat)
  [ -n "$names" ] || return 0
  awk 'FNR == 1 { part++ } part == 1 { want[$1] = 1; if (length($1) == 14) cut[$1] = 1; next }
       $2 in want { print $2, $1, $3; next } substr($2, 1, 14) in cut { print substr($2, 1, 14), $1, $3 }' \
    <(echo "$names") $(for piece in "$@"; do echo "${index[$piece]}"; done)
}
# "PIECE PATH" for the source paths a binary names in its text (assertions'
# __FILE__, which the libraries' build makes relative to the folder of the
# source packages), where PATH is a file of PIECE's tree. They are all a
# stripped DLL tells.
named_paths() {
  { strings -a "$1" | grep -oE '^[A-Za-z0-9_+-]+/[A-Za-z0-9_./+-]+\.(c|h|cc|cpp)$' || true; } | sort -u |
    awk 'FNR == NR { split($0, p, "/"); piece = p[1]; sub(/^[^\/]*\//, ""); want[piece " " $0] = 1; next }
         ($1 " " $3) in want { print $1, $3 }' - $(for piece in $all_pieces; do echo "${index[$piece]}"; done)
}

for piece in $(cut -d' ' -f1 <<< "$pieces"); do
  tree=$prefix/sources/$piece/tree
  [ -d "$tree" ] && [ -f "$prefix/sources/$piece/copyright" ] ||
    { echo "$piece: no sources in $prefix/sources (run scripts/mingw_notices.sh)"; exit 1; }
  # "PIECE BASENAME PATH", one line per file of the tree.
  [ -f "$prefix/sources/$piece/files.txt" ] ||
    (cd "$tree" && find . -type f -printf "$piece %f %P\n") > "$prefix/sources/$piece/files.txt"
  index[$piece]=$prefix/sources/$piece/files.txt
done
all_pieces=$(cut -d' ' -f1 <<< "$pieces")

used=""   # "PIECE PATH" lines
for dll in "$prefix"/bin/*.dll; do
  name=$(basename "$dll")
  owners=$(awk -v d="$name" '{ n = split($2, b, ","); for (i = 1; i <= n; i++) if (b[i] == d) print $1 }' <<< "$pieces")
  [ -n "$owners" ] || { echo "$name: $list names no piece for it"; failed=1; continue; }
  if strings -a "$dll" | grep -c 'Mingw-w64 runtime failure' >/dev/null && ! has "$mingw_binaries" "$name"; then
    echo "$name: holds MinGW-w64's runtime, but $list does not name mingw-w64 for it"; failed=1
  fi
  matches=$({ sources_of "$dll" | in_trees $all_pieces; named_paths "$dll" | sed 's/^/- /'; } | sort -u)
  # A file of a piece that does not name this DLL (a name no piece that
  # does has) is a missing notice.
  owners=" $(echo $owners) "
  found=$(awk -v owners="$owners" 'index(owners, " " $2 " ") { print $2, $3 }' <<< "$matches")
  missing=$(awk -v owners="$owners" '
    { mine = index(owners, " " $2 " ") }
    $1 == "-" { if (!mine) print $2 "/" $3 " of " $2; next }
    { if (mine) ok[$1] = 1; else if (index(other[$1] " ", " " $2 " ") == 0) other[$1] = other[$1] " " $2 }
    END { for (n in other) if (!(n in ok)) print n " of" other[n] }' <<< "$matches")
  if [ -n "$missing" ]; then
    echo "$name: holds files of pieces $list does not name for it:"; sed 's/^/  /' <<< "$missing"; failed=1
  fi
  used+=$found$'\n'
done
# Static archives: each of the piece whose origins name it.
while read -r piece _ origins _; do
  for origin in ${origins//,/ }; do
    case $origin in
      tree:lib/*.dll.a) ;;
      tree:lib/*.a) used+=$(sources_of "$prefix/${origin#tree:}" | in_trees "$piece" | cut -d' ' -f2-)$'\n' ;;
    esac
  done
done <<< "$pieces"

for piece in $all_pieces; do
  tree=$prefix/sources/$piece/tree
  files=$(awk -v p="$piece" '$1 == p { print $2 }' <<< "$used" | sort -u)
  [ -n "$files" ] || { echo "$piece: no file of it found in the built libraries"; failed=1; continue; }
  # The headers the sources include, and theirs, matched by the path's end.
  new=$files
  while [ -n "$new" ]; do
    included=$(cd "$tree" && sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*/\1/p' $new 2>/dev/null | sort -u)
    new=$(awk 'FNR == 1 { part++ } part == 1 { want[$0] = 1; next }
        { for (w in want) if ($3 == w || substr($3, length($3) - length(w)) == "/" w) { print $3; break } }' \
        <(echo "$included") "${index[$piece]}" | sort -u | comm -23 - <(echo "$files"))
    files=$(printf '%s\n%s\n' "$files" "$new" | grep . | sort -u)
  done
  notice=$prefix/notices/tarnwick-$piece-license.txt
  text=$(awk -v p="$piece" '$1 == p { print $4 }' <<< "$pieces")
  [ "$notice" = "$prefix/${text#mingw-libs/}" ] || { echo "$piece: its notice in $list is $text, not notices/$(basename "$notice")"; failed=1; }
  [ -f "$notice" ] || { echo "$piece: no notice $notice"; failed=1; continue; }
  # What the paragraphs covering the used files (the last whose pattern
  # matches each) require of the notice: "T<TAB>TEXT" for a copyright line or
  # a licence's text (the paragraph's own, else the stand-alone one), and
  # "F<TAB>FILE" for a licence file those texts refer to.
  required=$(awk -v files="$files" -v body_joiner=" " -f <(cat <<'AWK'
    function flush() {
      if (files_field != "") { n++; patterns[n] = files_field; copyright[n] = copyright_field; name[n] = licence_field; body[n] = body_field }
      else if (licence_field != "") standalone[licence_field] = body_field
      files_field = copyright_field = licence_field = body_field = field = ""
    }
    function text(t) {
      print "T\t" t
      while (match(t, /\/usr\/share\/common-licenses\/[A-Za-z0-9.+-]*[A-Za-z0-9+]/)) {
        print "F\t" substr(t, RSTART, RLENGTH); t = substr(t, RSTART + RLENGTH)
      }
    }
    END {
      flush()
      m = split(files, used, "\n")
      for (f = 1; f <= m; f++) {
        hit = 0
        for (i = 1; i <= n; i++) {
          k = split(patterns[i], ps, /[ \t]+/)
          for (j = 1; j <= k; j++) if (ps[j] != "" && used[f] ~ glob(ps[j])) hit = i
        }
        if (hit) needed[hit] = 1
      }
      for (i in needed) {
        k = split(copyright[i], lines, "\n")
        for (j = 1; j <= k; j++) if (lines[j] != "") print "T\t" lines[j]
        if (body[i] != "") { text(body[i]); continue }
        k = split(name[i], names, / (and|or) |, */)
        for (j = 1; j <= k; j++) text(names[j] in standalone ? standalone[names[j]] : "License: " names[j])
      }
    }
AWK
  ) -f "$packaging/dep5_fields.awk" "$prefix/sources/$piece/copyright" | sort -u)
  # Spacing differs between a DEP-5 field and the text; compare words.
  flat() { sed 's/^[ \t]*\.[ \t]*$//' | tr -s ' \t\n\r' '   '; }
  flat_notice=$(flat < "$notice")
  while IFS=$'\t' read -r kind what; do
    if [ "$kind" = F ]; then
      [ -f "$what" ] || { echo "$piece: its debian/copyright refers to $what, which is missing here"; failed=1; continue; }
      snippet=$(flat < "$what")
    else
      snippet=$(flat <<< "$what")
    fi
    snippet=${snippet# } snippet=${snippet% }
    [ -n "$snippet" ] || continue
    [[ $flat_notice == *"$snippet"* ]] || { echo "$piece: its notice lacks \"${snippet:0:100}\""; failed=1; }
  done <<< "$required"
  echo "$piece: $(wc -l <<< "$files") files in use, under $(grep -c '^T' <<< "$required") copyright lines and licence texts"
done
exit $failed
