#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Writes the Debian packages' machine-readable copyright file to standard
# output: our licence, then one paragraph per third-party piece the Linux
# binaries hold (packaging/third-party.txt), its notice and licence text taken
# from the tarnwick-PIECE-license.txt files of the release folder.
#   debian_copyright.sh THIRD_PARTY_LIST LICENSE RELEASE_FOLDER
set -euo pipefail
list=$1 licence=$2 folder=$3

# Text as a DEP-5 field body: each line indented, blank lines as " .".
as_body() { sed 's/\r$//; s/^[[:space:]]*$/./; s/^/ /'; }

# A text's copyright lines: the first Copyright field of a machine-readable
# copyright file, else the lines that start with a copyright notice.
copyright_of() {
  if head -n 1 "$1" | grep -q '^Format:'; then
    awk '/^Copyright:/ { sub(/^Copyright: */, ""); print; on = 1; next }
         on && /^[ \t]/ { sub(/^[ \t]+/, ""); print; next }
         on { exit }' "$1"
  else
    grep -iE '^[[:space:]]*(copyright ([0-9]|\(c\)|©)|\(c\) [0-9])' "$1" | sed 's/^[[:space:]]*//' | head -n 10 || true
  fi
}

cat << EOF
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tarnwick
Upstream-Contact: Vontair <plugins@vontair.com>
Source: https://vontair.com/plugins/tarnwick

Files: *
Copyright: 2026 Vontair
License: Expat
EOF
# LICENSE without its title and copyright line.
sed '1,/^Copyright/d' "$licence" | sed '1{/^$/d}' | as_body

awk '/^[^#]/ && NF >= 7 && $4 ~ /(^|,)linux(,|$)/' "$list" | while read -r piece spdx origin _ binaries _ what; do
  text=$folder/tarnwick-$piece-license.txt
  [ -f "$text" ] || { echo "debian_copyright.sh: $text is missing" >&2; exit 1; }
  copyright=$(copyright_of "$text")
  [ -n "$copyright" ] || copyright="the authors of ${what%%,*}"
  # Debian's short names where they differ from SPDX's.
  license=$(sed 's/^MIT$/Expat/; s/^LicenseRef-//; s/,/ and /g' <<< "$spdx")
  echo
  echo "Files: third-party/$piece/*"
  echo "Copyright: $(head -n 1 <<< "$copyright")"
  tail -n +2 <<< "$copyright" | sed 's/^/ /'
  echo "License: $license"
  as_body < "$text"
  echo "Comment: $what, compiled into ${binaries//,/, }; from ${origin#*:}."
done
