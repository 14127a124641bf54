#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Writes the Debian packages' machine-readable copyright file to standard
# output. Our own files are under our licence; each shipped binary gets a
# paragraph naming the copyright holders and licences of everything compiled
# into it (packaging/third-party.txt), and each licence text follows once, as
# a stand-alone License paragraph. The texts come from the
# tarnwick-PIECE-license.txt files of the release folder: of a Debian
# package's copyright file, the paragraphs that cover "Files: *" or a file the
# package installs (not its documentation, build scripts or packaging).
#   debian_copyright.sh THIRD_PARTY_LIST LICENSE RELEASE_FOLDER
set -euo pipefail
list=$1 licence=$2 folder=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/licences"

# Text as a DEP-5 field body: each line indented, blank lines as " .".
as_body() { sed 's/\r$//; s/^[[:space:]]*$/./; s/^/ /'; }
# Copyright notices as a Copyright field's lines: without the word.
holder() { sed 's/^[[:space:]]*//; s/^\(copyright\|(c)\|©\)[[:space:]]*//I; s/^\(copyright\|(c)\|©\)[[:space:]]*//I'; }
# Debian's short names where they differ from SPDX's.
short_name() { sed 's/^MIT$/Expat/; s/^LicenseRef-//'; }

# A plain licence text (not a copyright file) as "C<TAB>holder" lines, one
# "L<TAB>NAME" line, and its body without its title and copyright lines in
# BODY_FILE.
plain_text() {
  local text=$1 name=$2 body=$3
  grep -iE '^[[:space:]]*(copyright ([0-9]|\(c\)|©)|\(c\) [0-9])' "$text" | holder | sed 's/^/C\t/' || true
  printf 'L\t%s\n' "$name"
  # The body: after the copyright lines of its head, else all of it; without
  # a title line ("Boost Software License - Version 1.0 - ...").
  awk 'NR == FNR { if (tolower($0) ~ /^[ \t]*(copyright ([0-9]|\(c\)|©)|\(c\) [0-9])/) last = FNR; if (FNR > 12) nextfile; next }
       FNR > last { if (!started && ($0 ~ /^[ \t\r]*$/ || (!titled++ && length($0) < 80 && tolower($0) ~ /licen[cs]e/ && $0 !~ /[.:]$/))) next
                    started = 1; print }' "$text" "$text" >"$body"
}

# A Debian copyright file's paragraphs that cover the installed files of
# PACKAGE (or "Files: *"), as "C<TAB>holder" and "L<TAB>EXPRESSION" lines;
# each licence body they use lands in DIR/NAME.
dep5_text() {
  local text=$1 package=$2 dir=$3
  mkdir -p "$dir"
  dpkg -L "$package" 2>/dev/null | sed -n 's|^/usr/||p' >"$work/installed" || true
  awk -v dir="$dir" -f <(cat <<'AWK'
    function flush(   k, ps, j, f, hit) {
      if (files_field != "") {
        k = split(files_field, ps, /[ \t]+/)
        for (j = 1; j <= k && !hit; j++) {
          if (ps[j] == "") continue
          if (ps[j] == "*") hit = 1
          for (f = 1; f <= ninstalled && !hit; f++) if (installed[f] ~ glob(ps[j])) hit = 1
        }
        if (hit) {
          n = split(copyright_field, lines, "\n")
          for (j = 1; j <= n; j++) if (lines[j] != "") print "C\t" lines[j]
          print "L\t" licence_field
          if (body_field != "") { print body_field > (dir "/" licence_field); close(dir "/" licence_field) }
          used[licence_field] = 1
        }
      } else if (licence_field != "") standalone[licence_field] = body_field
      files_field = copyright_field = licence_field = body_field = field = ""
    }
    FNR == NR { installed[++ninstalled] = $0; next }
    END {
      flush()
      # The stand-alone texts of the names the used expressions are made of.
      for (e in used) {
        k = split(e, names, / (and|or) |, */)
        for (j = 1; j <= k; j++)
          if (names[j] in standalone) { print standalone[names[j]] > (dir "/" names[j]); close(dir "/" names[j]) }
      }
    }
AWK
  ) -f "$here/dep5_fields.awk" "$work/installed" "$text" |
    while IFS=$'\t' read -r kind value; do
      if [ "$kind" = C ]; then printf 'C\t%s\n' "$(holder <<< "$value")"; else printf '%s\t%s\n' "$kind" "$value"; fi
    done
}

# Each licence body once: a text already given under its name (spacing
# aside) is that one; a different text under a name taken gets the piece's
# name added. Sets given to the name the text is given under.
declare -A body_of
licence_names=()
give_licence() {
  local name=$1 file=$2 piece=$3 flat candidate
  flat=$(tr -s ' \t\n\r' '    ' < "$file")
  for candidate in "$name" "$name-$piece"; do
    if [ -z "${body_of[$candidate]+set}" ]; then
      body_of[$candidate]=$flat
      cp "$file" "$work/licences/$(printf '%s' "$candidate" | tr '/ ' '__')"
      licence_names+=("$candidate")
      given=$candidate
      return
    fi
    [ "${body_of[$candidate]}" != "$flat" ] || { given=$candidate; return; }
  done
  echo "debian_copyright.sh: two texts of $name for $piece" >&2
  exit 1
}

# Per piece, "C<TAB>holder" and "L<TAB>expression" lines, with the
# expression's names as given.
own_body=$work/own-body
plain_text "$licence" Expat "$own_body" >/dev/null
give_licence Expat "$own_body" tarnwick
mkdir -p "$work/pieces"
while read -r piece spdx origin platforms binaries text what; do
  [[ ",$platforms," == *",linux,"* ]] || continue
  file=$folder/tarnwick-$piece-license.txt
  [ -f "$file" ] || { echo "debian_copyright.sh: $file is missing" >&2; exit 1; }
  if head -n 1 "$file" | grep -q '^Format:'; then
    package=${origin%%,*}
    dep5_text "$file" "${package#deb:}" "$work/bodies-$piece" >"$work/raw"
  else
    mkdir -p "$work/bodies-$piece"
    name=$(short_name <<< "${spdx%%,*}")
    plain_text "$file" "$name" "$work/bodies-$piece/$name" >"$work/raw"
  fi
  grep -q '^C' "$work/raw" || printf 'C\tthe authors of %s\n' "${what%%,*}" >>"$work/raw"
  # The licence names as given once, in each expression.
  declare -A renamed=()
  for body in "$work/bodies-$piece"/*; do
    [ -f "$body" ] || continue
    name=$(basename "$body")
    give_licence "$name" "$body" "$piece"
    renamed[$name]=$given
  done
  while IFS=$'\t' read -r kind value; do
    if [ "$kind" = L ]; then
      for name in "${!renamed[@]}"; do
        [ "$name" = "${renamed[$name]}" ] || value=$(sed -E "s/(^| )$(sed 's/[.+]/\\&/g' <<< "$name")( |,|$)/\1${renamed[$name]}\2/g" <<< "$value")
      done
    fi
    printf '%s\t%s\n' "$kind" "$value"
  done <"$work/raw" >"$work/pieces/$piece"
  unset renamed
  printf '%s\t%s\t%s\n' "$piece" "$binaries" "${what%%,*}" >>"$work/index"
done < <(awk '/^[^#]/ && NF >= 7' "$list")

cat << EOF
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tarnwick
Upstream-Contact: Vontair <plugins@vontair.com>
Source: https://vontair.com/plugins/tarnwick
Comment: No third-party code is in the source: it comes from Debian's
 development packages and fetched sources when the binaries are built. So
 the paragraphs after the first name installed files (paths under /), each
 shipped binary with what is compiled into it.

Files: *
Copyright: 2026 Vontair
License: Expat
Comment: tarnwick's own files: the plug-in bundles' descriptions, the
 renderer's manual page and completion, this packaging.
EOF

# The shipped binaries, each with what is compiled into it.
for binary in "tarnwick.clap:usr/lib/clap/tarnwick.clap usr/lib/vst3/tarnwick.vst3/Contents/*/tarnwick.so:the plug-in module (CLAP, and the VST3 bundle's)" \
  "tarnwick.lv2:usr/lib/lv2/tarnwick.lv2/tarnwick.so:the LV2 plug-in's module" \
  "tarnwick-render:usr/bin/tarnwick-render:the renderer"; do
  name=${binary%%:*} rest=${binary#*:}
  patterns=${rest%%:*} about=${rest#*:}
  pieces=$(awk -F'\t' -v b="$name" '{ n = split($2, bs, ","); for (i = 1; i <= n; i++) if (bs[i] == b) print $1 }' "$work/index")
  holders=$(for piece in $pieces; do sed -n 's/^C\t//p' "$work/pieces/$piece"; done | awk '!seen[$0]++')
  expressions=$( (echo Expat; for piece in $pieces; do sed -n 's/^L\t//p' "$work/pieces/$piece"; done) |
    awk '{ n = split($0, parts, / and /); for (i = 1; i <= n; i++) if (!seen[parts[i]]++)
             printf "%s%s", (count++ ? " and " : ""), (parts[i] ~ / or / ? "(" parts[i] ")" : parts[i]) }')
  echo
  echo "Files: $patterns"
  echo "Copyright: 2026 Vontair"
  sed 's/^/ /' <<< "$holders"
  echo "License: $expressions"
  echo "Comment: $about, with these compiled in:"
  for piece in $pieces; do awk -F'\t' -v p="$piece" '$1 == p { print " " $3 }' "$work/index"; done
done

for name in "${licence_names[@]}"; do
  echo
  echo "License: $name"
  as_body < "$work/licences/$(printf '%s' "$name" | tr '/ ' '__')"
done
