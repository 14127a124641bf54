#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# packaging/install.sh as a user meets it, in a private HOME, with stand-in
# files that carry tarnwick's marks: install, reinstall, refusals that change
# nothing, uninstall that leaves nothing, and an upgrade that drops a file.
#   check_install_script.sh PACKAGING_DIR
set -uo pipefail
installer=$(realpath "$1")/install.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL ($case_name): $*"
  failures=$((failures + 1))
}

# An unpacked archive: FOLDER [with-lv2]
make_archive_folder() {
  local folder=$1
  rm -rf "$folder"
  mkdir -p "$folder/tarnwick.vst3/Contents/x86_64-linux" "$folder/tarnwick.vst3/Contents/Resources"
  printf 'ELF... com.tarnwick.tarnwick ...\n' > "$folder/tarnwick.clap"
  cp "$folder/tarnwick.clap" "$folder/tarnwick.vst3/Contents/x86_64-linux/tarnwick.so"
  printf '{\n  "Name": "tarnwick",\n  "Version": "0.0.2"\n}\n' > "$folder/tarnwick.vst3/Contents/Resources/moduleinfo.json"
  printf 'ELF... tarnwick-render ...\n' > "$folder/tarnwick-render"
  printf 'font licence\n' > "$folder/tarnwick-font-license.txt"
  printf '.TH TARNWICK-RENDER 1\n' > "$folder/tarnwick-render.1"
  printf 'complete -F _tarnwick_render tarnwick-render\n' > "$folder/tarnwick-render.bash-completion"
  printf 'tarnwick 0.0.2\n' > "$folder/INSTALL.txt"
  if [ "${2:-}" = with-lv2 ]; then
    mkdir -p "$folder/tarnwick.lv2"
    printf '<urn:tarnwick> a lv2:Plugin .\n' > "$folder/tarnwick.lv2/manifest.ttl"
  fi
  cp "$installer" "$folder/install.sh"
}

fresh_home() {
  rm -rf "$work/home"
  mkdir -p "$work/home"
  export HOME=$work/home
  unset XDG_DATA_HOME CLAP_DIR VST3_DIR LV2_DIR BIN_DIR DOC_DIR MAN_DIR COMPLETION_DIR
}

run() { "$work/archive/install.sh" "$@" > "$work/out" 2>&1; }
listing() { (cd "$HOME" && find . -mindepth 1 | LC_ALL=C sort); }

make_archive_folder "$work/archive"

case_name="install, then reinstall over it"
fresh_home
run || fail "install failed: $(cat "$work/out")"
for path in .clap/tarnwick.clap .vst3/tarnwick.vst3/Contents/Resources/moduleinfo.json \
  .vst3/tarnwick.vst3/Contents/x86_64-linux/tarnwick.so .local/bin/tarnwick-render \
  .local/share/doc/tarnwick/tarnwick-font-license.txt .local/share/tarnwick/installed \
  .local/share/man/man1/tarnwick-render.1 .local/share/bash-completion/completions/tarnwick-render; do
  [ -f "$HOME/$path" ] || fail "$path missing"
done
[ -x "$HOME/.clap/tarnwick.clap" ] && [ -x "$HOME/.local/bin/tarnwick-render" ] || fail "programs not executable"
[ ! -e "$HOME/.lv2" ] || fail "made ~/.lv2 without an LV2 bundle"
before=$(listing)
run || fail "reinstall refused: $(cat "$work/out")"
[ "$(listing)" = "$before" ] || fail "reinstall changed the file set"

case_name="uninstall leaves nothing"
run --uninstall || fail "uninstall failed: $(cat "$work/out")"
[ -z "$(listing)" ] || fail "left behind: $(listing | tr '\n' ' ')"
run --uninstall && fail "a second uninstall succeeded"
grep -q "nothing to uninstall" "$work/out" || fail "no reason given: $(cat "$work/out")"

case_name="what make install left is an earlier tarnwick"
fresh_home
mkdir -p "$HOME/.clap" "$HOME/.vst3" "$HOME/.local/bin"
cp "$work/archive/tarnwick.clap" "$HOME/.clap/"
printf 'older build, com.tarnwick.tarnwick\n' > "$HOME/.clap/tarnwick.clap"
cp -r "$work/archive/tarnwick.vst3" "$HOME/.vst3/"
printf 'old tarnwick-render\n' > "$HOME/.local/bin/tarnwick-render"
run || fail "refused an earlier tarnwick: $(cat "$work/out")"
cmp -s "$HOME/.clap/tarnwick.clap" "$work/archive/tarnwick.clap" || fail "did not replace the CLAP file"
run --uninstall || fail "uninstall failed"
# The folders existed before, so they stay.
[ "$(listing)" = "$(printf './.clap\n./.local\n./.local/bin\n./.vst3')" ] || fail "left: $(listing | tr '\n' ' ')"

# Each: what is in the way, and the path the refusal must name.
refusals=(
  "printf 'another plug-in\n' > \"\$HOME/.clap/tarnwick.clap\"|.clap/tarnwick.clap"
  "mkdir -p \"\$HOME/.vst3/tarnwick.vst3/Contents\"|.vst3/tarnwick.vst3"
  "printf 'tarnwick.vst3 as a file\n' > \"\$HOME/.vst3/tarnwick.vst3\"|.vst3/tarnwick.vst3"
  "ln -s /bin/true \"\$HOME/.local/bin/tarnwick-render\"|.local/bin/tarnwick-render"
  "printf '#!/bin/sh\n' > \"\$HOME/.local/bin/tarnwick-render\"|.local/bin/tarnwick-render"
)
for refusal in "${refusals[@]}"; do
  setup=${refusal%|*} named=${refusal##*|}
  case_name="refuses: $setup"
  fresh_home
  mkdir -p "$HOME/.clap" "$HOME/.vst3" "$HOME/.local/bin"
  eval "$setup"
  before=$(listing)
  run && fail "installed over it"
  grep -q "$HOME/$named" "$work/out" || fail "the reason does not name $named: $(cat "$work/out")"
  [ "$(listing)" = "$before" ] || fail "changed something: $(diff <(echo "$before") <(listing) | tr '\n' ' ')"
done

case_name="an upgrade without the LV2 bundle takes the old one back"
fresh_home
make_archive_folder "$work/archive" with-lv2
run || fail "install with LV2 failed: $(cat "$work/out")"
[ -f "$HOME/.lv2/tarnwick.lv2/manifest.ttl" ] || fail "LV2 bundle not installed"
make_archive_folder "$work/archive"
run || fail "upgrade failed: $(cat "$work/out")"
[ ! -e "$HOME/.lv2" ] || fail "the old LV2 bundle is left: $(find "$HOME/.lv2")"

case_name="uninstall keeps a file changed since"
printf 'my edit\n' >> "$HOME/.local/share/doc/tarnwick/tarnwick-font-license.txt"
run --uninstall || fail "uninstall failed"
[ "$(listing)" = "$(printf './.local\n./.local/share\n./.local/share/doc\n./.local/share/doc/tarnwick\n./.local/share/doc/tarnwick/tarnwick-font-license.txt')" ] ||
  fail "left: $(listing | tr '\n' ' ')"
grep -q "changed since" "$work/out" || fail "did not say why it kept the file"

case_name="--system without permission"
fresh_home
if [ "$(id -u)" != 0 ]; then
  run --system && fail "installed system-wide without root"
  grep -q "sudo" "$work/out" || fail "no hint to use sudo: $(cat "$work/out")"
fi
case_name="the folders named in the environment"
CLAP_DIR=$HOME/plugins/clap VST3_DIR=$HOME/plugins/vst3 BIN_DIR=$HOME/bin run || fail "install failed: $(cat "$work/out")"
[ -f "$HOME/plugins/clap/tarnwick.clap" ] && [ -d "$HOME/plugins/vst3/tarnwick.vst3" ] && [ -f "$HOME/bin/tarnwick-render" ] ||
  fail "not installed where asked: $(listing | tr '\n' ' ')"
run --uninstall || fail "uninstall failed"
[ -z "$(listing)" ] || fail "left behind: $(listing | tr '\n' ' ')"

[ $failures = 0 ] && echo "install.sh: all cases pass"
exit $((failures > 0))
