#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Everything that shows a version shows the build's project version: the
# newest CHANGELOG.md entry, `tarnwick-render --version`, the VST3 bundle's
# moduleinfo.json and the LV2 description (the host tests check the CLAP
# descriptor and the VST3 factory), the Debian packages' changelog and the
# renderer's manual page (its footer).
#   check_versions.sh VERSION CHANGELOG.md TARNWICK_RENDER MODULEINFO_JSON TARNWICK_TTL DEBIAN_CHANGELOG MANUAL_PAGE
set -euo pipefail
version=$1 changelog=$2 render=$3 moduleinfo=$4 ttl=$5 debian_changelog=$6 page=$7
failed=0
check() {
  if [ "$2" != "$version" ]; then
    echo "$1 says \"$2\", the project version is $version"
    failed=1
  fi
}
check "$changelog (newest entry)" "$(sed -n 's/^## \[\{0,1\}\([0-9][0-9.]*\).*/\1/p' "$changelog" | head -n 1)"
check "$debian_changelog (newest entry)" "$(dpkg-parsechangelog -l "$debian_changelog" -S Version)"
# .TH's fourth field, the source, is the footer's left side: "tarnwick VERSION".
check "$page (.TH footer)" "$(sed -n 's/^\.TH [^"]*"tarnwick \([^"]*\)".*/\1/p' "$page")"
check "tarnwick-render --version" "$("$render" --version | sed -n 's/^tarnwick-render //p')"
for field in $(grep -o '"Version": *"[^"]*"' "$moduleinfo" | sed 's/.*: *"\(.*\)"/\1/'); do
  check "$moduleinfo" "$field"
done
[ "$(grep -c '"Version"' "$moduleinfo")" = 2 ] || { echo "$moduleinfo: expected two Version fields"; failed=1; }
# LV2 versions have no major part: minor and micro carry the last two.
lv2=$(sed -n 's/.*lv2:minorVersion \([0-9]*\).*/\1/p' "$ttl").$(sed -n 's/.*lv2:microVersion \([0-9]*\).*/\1/p' "$ttl")
if [ "$lv2" != "${version#*.}" ]; then
  echo "$ttl says minor.micro \"$lv2\", the project version is $version"
  failed=1
fi
[ $failed = 1 ] || echo "version $version everywhere"
exit $failed
