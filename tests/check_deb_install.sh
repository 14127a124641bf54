#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The Debian packages as a user has them: apt-get installs them with what they
# depend on; lv2ls lists the plug-in, tarnwick-render finds the CLAP plug-in
# with no environment set, the VST3 bundle is where hosts look, man shows the
# page and bash completes the options; a newer version installs over an older
# one; purge leaves no file behind. It all happens in a mount namespace of its
# own over throwaway layers of /usr, /etc and /var, so the machine is never
# changed, and the packages' own dpkg runs are checked against the layer.
#   check_deb_install.sh DEB_DIR   (as root)
set -euo pipefail
debs=$(realpath "$1")
[ "$(id -u)" = 0 ] || { echo "check_deb_install.sh: needs root (a mount namespace)"; exit 1; }
if [ "${TARNWICK_IN_NAMESPACE:-}" != 1 ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  TARNWICK_IN_NAMESPACE=1 TARNWICK_LAYERS=$work unshare --mount --propagation private "$0" "$@"
  exit
fi

for folder in usr etc var; do
  mkdir -p "$TARNWICK_LAYERS/$folder/upper" "$TARNWICK_LAYERS/$folder/work"
  mount -t overlay overlay -o "lowerdir=/$folder,upperdir=$TARNWICK_LAYERS/$folder/upper,workdir=$TARNWICK_LAYERS/$folder/work" "/$folder"
done
export DEBIAN_FRONTEND=noninteractive
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# The files the packages may touch, without dpkg's and apt's own records.
files() {
  find /usr /etc /var /opt \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache -o -path /var/log \) -prune -o -print 2>/dev/null | sort
}
apt() { apt-get -o DPkg::Lock::Timeout=60 -y -qq "$@" > "$TARNWICK_LAYERS/apt.log" 2>&1 || { cat "$TARNWICK_LAYERS/apt.log"; return 1; }; }

arch=$(dpkg --print-architecture)
packages=("$debs"/tarnwick-*_"$arch".deb "$debs"/tarnwick-doc_*_all.deb)
[ -f "${packages[0]}" ] || { echo "check_deb_install.sh: no $arch packages in $debs"; exit 1; }
version=$(dpkg-deb -f "$debs"/tarnwick-clap_*_"$arch".deb Version)
# An older version of the same packages, to upgrade from.
old=$TARNWICK_LAYERS/old
mkdir -p "$old"
for deb in "${packages[@]}"; do
  unpacked=$old/$(basename "$deb" .deb)
  dpkg-deb -R "$deb" "$unpacked"
  sed -i "s/^Version: .*/Version: 0.0.0/; s/(= $version)/(= 0.0.0)/" "$unpacked/DEBIAN/control"
  dpkg-deb -b "$unpacked" "$old/$(basename "$deb" | sed "s/_${version}_/_0.0.0_/")" > /dev/null
done

before=$(files)
apt install "$old"/tarnwick-*.deb || fail "apt-get install of version 0.0.0"
apt install "${packages[@]}" || fail "apt-get install of $version over 0.0.0"
for package in tarnwick-clap tarnwick-vst3 tarnwick-lv2 tarnwick-render tarnwick-doc; do
  installed=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || true)
  [ "$installed" = "$version" ] || fail "$package is at \"$installed\" after the upgrade, not $version"
done

home=$(mktemp -d -p "$TARNWICK_LAYERS")
lv2ls | grep -qx 'https://vontair.com/plugins/tarnwick' || fail "lv2ls does not list tarnwick"
module=$(env -i HOME="$home" PATH=/usr/bin:/bin tarnwick-render --version 2>&1 || true)
grep -q '/usr/lib/clap/tarnwick.clap' <<< "$module" || fail "tarnwick-render --version does not load /usr/lib/clap/tarnwick.clap: $module"
[ -f "/usr/lib/vst3/tarnwick.vst3/Contents/$(uname -m)-linux/tarnwick.so" ] || fail "no VST3 module in /usr/lib/vst3"
env -i HOME="$home" PATH=/usr/bin:/bin MANWIDTH=80 man tarnwick-render 2> /dev/null | grep -q -- '--oversample' ||
  fail "man tarnwick-render does not show the page"
completion() {
  env -i HOME="$home" PATH=/usr/bin:/bin bash -c '
    source /usr/share/bash-completion/bash_completion
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _completion_loader tarnwick-render
    $(complete -p tarnwick-render | sed "s/.*-F \([^ ]*\) .*/\1/") tarnwick-render "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$@"
}
[ "$(completion tarnwick-render --over)" = --oversample ] || fail "bash does not complete --over to --oversample"
[ "$(completion tarnwick-render --format f | tr '\n' ' ')" = "flac " ] || fail "bash does not complete --format f to flac"
rm -rf "$home"
manual=/usr/share/doc/tarnwick-doc/tarnwick-manual.html
grep -q '<img src="data:image/png;base64,' "$manual" 2> /dev/null || fail "$manual is missing or shows no picture"

apt purge tarnwick-clap tarnwick-vst3 tarnwick-lv2 tarnwick-render tarnwick-doc || fail "apt-get purge"
after=$(files)
if [ "$before" != "$after" ]; then
  fail "purge left the file system changed:"
  diff <(echo "$before") <(echo "$after") || true
fi
[ "$failed" = 0 ] && echo "installed $version over 0.0.0, found by lv2ls, tarnwick-render, man and bash completion, the manual in place; purged without a trace"
exit $failed
