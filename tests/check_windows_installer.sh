#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The Windows setup program, built from this build's files and run under Wine
# in a prefix of its own (removed afterwards): its pages one by one (a picture of each into
# PICTURES_DIR), silent installs for all users and for the current user, the
# uninstall entry's values, the installed DLL through the CLAP and VST3 test
# hosts, the installed tarnwick-render and its folder on the scope's PATH, an upgrade, a refused downgrade, the component switch, a stranger's
# file in the way, an uninstall while a host holds the plug-in, and uninstalls that leave the prefix's files and uninstall
# keys as they were. Needs a display (scripts/with_wine.sh gives one).
#   check_windows_installer.sh SOURCE_DIR BUILD_DIR VERSION INSTALLER_PAGES_EXE \
#     INSTALLED_CLAP_HOST_TEST_EXE INSTALLED_VST3_HOST_TEST_EXE HOLD_MODULE_EXE PICTURES_DIR
set -uo pipefail
source_dir=$(realpath "$1")
build_dir=$(realpath "$2")
version=$3
pages_exe=$4
clap_host=$5
vst3_host=$6
hold_module=$7
pictures=$(realpath -m "$8")

failures=0
passed_at=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# "ok" for a step only when it failed nothing.
pass() {
  [ $failures -eq $passed_at ] && echo "ok: $*"
  passed_at=$failures
}

work=$(mktemp -d)
export WINEPREFIX=$build_dir/installer-wine
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The prefix goes with the test (it is some 700 MB); the pictures stay.
cleanup() {
  wineserver -k > /dev/null 2>&1
  rm -rf "$work" "$WINEPREFIX"
}
trap cleanup EXIT

# Two setup programs from the same files: this version, and an older one that
# also shipped a notice since dropped.
stage=$work/files
mkdir -p "$stage"
# As dist/windows-x86_64 holds them: the renderer, its DLLs and every notice beside the plug-ins.
cp -r "$build_dir/tarnwick.clap" "$build_dir/tarnwick.vst3" "$build_dir"/tarnwick-*-license.txt \
  "$build_dir/render/tarnwick-render.exe" "$build_dir"/render/*.dll "$build_dir"/render/tarnwick-*-license.txt "$stage/"
[ -f "$build_dir/LICENSE" ] && cp "$build_dir/LICENSE" "$stage/"
cp -r "$stage" "$work/files-old"
echo "A notice only the older version shipped." > "$work/files-old/tarnwick-retired-license.txt"
# The same files, copied elsewhere (new file times) and built again: the same bytes.
sleep 1
cp -r "$stage" "$work/another-copy-of-the-files"
# The three builds run beside each other and beside the prefix's set-up.
build() { "$source_dir/packaging/windows/build_installer.sh" "$@" > "$3.path" 2> "$3.log" || { cat "$3.log"; return 1; }; }
build "$version" "$stage" "$work/current" &
building=$!
build 0.0.1 "$work/files-old" "$work/older" &
building="$building $!"
build "$version" "$work/another-copy-of-the-files" "$work/again" &
building="$building $!"
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineserver -p
wine cmd /c exit > /dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f > /dev/null 2>&1
for job in $building; do wait "$job" || exit 1; done
setup=$(cat "$work/current.path")
older=$(cat "$work/older.path")
again=$(cat "$work/again.path")
if cmp -s "$setup" "$again"; then pass "the setup program is reproducible"; else fail "two builds of the setup program differ"; fi
# Its version resource: each name followed by its value (UTF-16 strings).
strings -el "$setup" > "$work/strings"
for pair in "ProductName=tarnwick" "CompanyName=Vontair" "ProductVersion=$version" "FileVersion=$version"; do
  grep -A1 -x "${pair%%=*}" "$work/strings" | grep -qx "${pair#*=}" || fail "the setup program's version resource has no ${pair%%=*} ${pair#*=}"
done
pass "the setup program's version resource names tarnwick, Vontair and $version"

win() { winepath -w "$1" 2> /dev/null; }
unix() { winepath -u "$1" 2> /dev/null | tr -d '\r'; }
run() { wine "$(win "$1")" "${@:2}" > /dev/null 2>&1; }

drive_c=$WINEPREFIX/drive_c
common="$drive_c/Program Files/Common Files"
local_app_data=$(unix "$(wine cmd /c echo %LOCALAPPDATA% 2> /dev/null | tr -d '\r')")
user_common="$local_app_data/Programs/Common"
key='Software\Microsoft\Windows\CurrentVersion\Uninstall'

# The prefix's files (Wine's own windows folder aside) and the uninstall keys.
files() { (cd "$drive_c" && find . -path ./windows -prune -o -print | LC_ALL=C sort); }
keys() { echo "$1:"; wine reg query "$1\\$key" /s 2>&1 | tr -d '\r'; }
# PATH of all users (HKLM) or of the current user (HKCU): its text, or its type.
environment() { if [ "$1" = HKLM ]; then echo 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'; else echo 'HKCU\Environment'; fi; }
path_value() { wine reg query "$(environment "$1")" /v Path 2> /dev/null | tr -d '\r' | sed -n 's/^ *Path *\(REG_[A-Z_]*\) */\1 /p'; }
path_of() { path_value "$1" | sed 's/^[^ ]* //'; }
path_type() { path_value "$1" | sed 's/ .*//'; }
set_path() { wine reg add "$(environment "$1")" /v Path /t REG_EXPAND_SZ /d "$2" /f > /dev/null 2>&1; }
paths() { echo "PATH: $(path_value HKLM)"; echo "user PATH: $(path_value HKCU)"; }
snapshot() { echo "$(files; keys HKLM; keys HKCU; paths)"; }
# What a per-user install must leave alone: all but the user's profile, and HKLM.
outside_profile() { echo "$(files | grep -v '^./users/'; keys HKLM; path_of HKLM)"; }
entry() { wine reg query "$1\\$key\\tarnwick" /v "$2" 2> /dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }
entries() { for root in HKLM HKCU; do wine reg query "$root\\$key" 2> /dev/null | tr -d '\r' | grep -c '\\tarnwick$'; done | awk '{ n += $1 } END { print n }'; }

# Runs the entry's QuietUninstallString as Windows does, but from a copy of
# the uninstaller and with _?= (it runs in place, and Wine returns when it is
# done). _?= must reach it unquoted, spaces and all: hence cmd.
uninstall() {
  local root=$1 quiet exe args
  quiet=$(entry "$root" QuietUninstallString)
  [ -n "$quiet" ] || { fail "$root: no QuietUninstallString to uninstall with"; return 1; }
  exe=${quiet#\"}
  exe=${exe%%\"*}
  args=${quiet#\"*\" }
  cp "$(unix "$exe")" "$work/un.exe"
  printf '@"%s" %s _?=%s\r\n@exit %%errorlevel%%\r\n' "$(win "$work/un.exe")" "$args" "${exe%\\*}" > "$work/un.bat"
  wine cmd /c "$(win "$work/un.bat")" > /dev/null 2>&1
  local status=$?
  rm -f "$work/un.exe" "$work/un.bat"
  return $status
}

# The files a component put in place, compared with what was built.
same_files() {
  local where=$1 label=$2
  cmp -s "$stage/tarnwick.clap" "$where/CLAP/tarnwick.clap" || fail "$label: CLAP/tarnwick.clap is not the built one"
  for notice in "$stage"/tarnwick-*-license.txt; do
    cmp -s "$notice" "$where/CLAP/$(basename "$notice")" || fail "$label: CLAP/$(basename "$notice") missing or not the built one"
  done
  [ -s "$where/CLAP/tarnwick-license.txt" ] || fail "$label: our licence is not beside tarnwick.clap"
  (cd "$stage/tarnwick.vst3" && find . -type f) | while read -r f; do
    cmp -s "$stage/tarnwick.vst3/$f" "$where/VST3/tarnwick.vst3/$f" || echo "$f"
  done > "$work/vst3-diff"
  [ -s "$work/vst3-diff" ] && fail "$label: bundle files differ from the built ones: $(cat "$work/vst3-diff")"
  [ -s "$where/VST3/tarnwick.vst3/Contents/Resources/LICENSE" ] || fail "$label: our licence is not in the bundle's Resources"
}

# The renderer, its DLLs and the licences in the program folder, as built.
same_render() {
  local where=$1 label=$2
  for f in "$stage/tarnwick-render.exe" "$stage"/*.dll "$stage"/tarnwick-*-license.txt; do
    cmp -s "$f" "$where/$(basename "$f")" || fail "$label: $(basename "$f") missing from the program folder or not the built one"
  done
  [ -s "$where/tarnwick-license.txt" ] || fail "$label: our licence is not beside tarnwick-render.exe"
}

# PATH holds entries of others, for all users and for the user (the latter
# closing with a ";"): the installs add to them and the uninstalls leave them.
system_path="$(path_of HKLM);C:\Tools"
set_path HKLM "$system_path"
user_path='C:\My Tools;'
set_path HKCU "$user_path"
before=$(snapshot)
before_outside=$(outside_profile)
echo "Prefix ready; setup programs built."

# 1. The pages, as a person clicks through them (for all users: Wine's user
# is an administrator), a picture of each.
rm -rf "$pictures"
mkdir -p "$pictures"
wine "$(win "$pages_exe")" "$(win "$pictures")" "$(win "$setup")" > "$work/pages.log" 2>&1
status=$?
cat "$work/pages.log" | tr -d '\r'
count=$(find "$pictures" -name '*.png' | wc -l)
if [ $status -eq 0 ] && [ "$count" -eq 6 ]; then pass "six pages shown and pictured in $pictures"; else fail "pages: exit $status, $count pictures"; fi
same_files "$common" "installed through the pages"
same_render "$drive_c/Program Files/Vontair/tarnwick" "installed through the pages"
uninstall HKLM || fail "uninstall after the pages"

# 2. Silent, for all users: files, entry, the test hosts on the installed DLL.
run "$setup" /S /AllUsers || fail "silent install for all users: exit $?"
same_files "$common" "all users"
prog='C:\Program Files\Vontair\tarnwick'
same_render "$drive_c/Program Files/Vontair/tarnwick" "all users"
grep -qs '<img src="data:image/png;base64,' "$drive_c/Program Files/Vontair/tarnwick/tarnwick-manual.html" ||
  fail "all users: no manual with its pictures in the program folder"
# From its folder, with the DLLs beside it and nowhere else.
got=$(wine "$prog\tarnwick-render.exe" --version 2>&1 | tr -d '\r')
[[ $got == *"$version"* ]] || fail "the installed tarnwick-render.exe --version: '$got'"
[ "$(path_of HKLM)" = "$system_path;$prog" ] || fail "all users' PATH after the install: '$(path_of HKLM)'"
[ "$(path_type HKLM)" = REG_EXPAND_SZ ] || fail "all users' PATH is $(path_type HKLM), not REG_EXPAND_SZ"
[ "$(path_of HKCU)" = "$user_path" ] || fail "an all-users install changed the user's PATH: '$(path_of HKCU)'"
[ "$(entry HKLM PathEntry)" = "$prog" ] || fail "the entry's PathEntry: '$(entry HKLM PathEntry)'"
# A new command prompt finds it by name.
got=$(wine cmd /c tarnwick-render --version 2>&1 | tr -d '\r')
[[ $got == *"$version"* ]] || fail "tarnwick-render by name through PATH: '$got'"
for pair in "DisplayName=tarnwick" "DisplayVersion=$version" "Publisher=Vontair" \
  "DisplayIcon=$prog\\uninstall.exe,0" "InstallLocation=$prog" \
  "UninstallString=\"$prog\\uninstall.exe\" /AllUsers" "QuietUninstallString=\"$prog\\uninstall.exe\" /AllUsers /S"; do
  name=${pair%%=*}
  got=$(entry HKLM "$name")
  [ "$got" = "${pair#*=}" ] || fail "HKLM entry $name: '$got', not '${pair#*=}'"
done
size=$(($(entry HKLM EstimatedSize)))
clap_kb=$(($(stat -c %s "$stage/tarnwick.clap") / 1024))
[ "$size" -gt "$clap_kb" ] || fail "EstimatedSize $size KB: less than tarnwick.clap alone ($clap_kb KB)"
[ -f "$drive_c/Program Files/Vontair/tarnwick/uninstall.exe" ] || fail "no uninstaller in Program Files\\Vontair\\tarnwick"
[ -z "$(entry HKCU DisplayName)" ] || fail "an all-users install wrote an HKCU entry"
run "$clap_host" || fail "the CLAP test host on the installed tarnwick.clap"
run "$vst3_host" || fail "the VST3 test host on the installed tarnwick.vst3"
pass "silent install for all users, its entry, the test hosts and tarnwick-render on what it installed, on PATH"

# 3. The uninstall takes its entry off PATH, and only that, though PATH
# changed since. A stranger's file or bundle in the way: refused, nothing changed.
set_path HKLM "$(path_of HKLM);C:\Later"
uninstall HKLM || fail "uninstall after the silent install"
[ "$(path_of HKLM)" = "$system_path;C:\Later" ] || fail "all users' PATH after the uninstall: '$(path_of HKLM)'"
[ "$(path_type HKLM)" = REG_EXPAND_SZ ] || fail "the uninstall left all users' PATH as $(path_type HKLM)"
set_path HKLM "$system_path"
programs="$drive_c/Program Files"
stranger=$(unix 'C:\windows\system32\version.dll')
[ -f "$stranger" ] || fail "no Wine version.dll to put in the way: '$stranger'"
for in_the_way in "Common Files/CLAP/tarnwick.clap" "Common Files/VST3/tarnwick.vst3/Contents/x86_64-win/tarnwick.vst3" \
  "Common Files/VST3/tarnwick.vst3" "Vontair/tarnwick/tarnwick-render.exe" "Vontair/tarnwick/libsndfile.dll"; do
  mkdir -p "$(dirname "$programs/$in_the_way")"
  cp "$stranger" "$programs/$in_the_way"
  held=$(snapshot)
  if run "$setup" /S /AllUsers; then fail "installed over a stranger's $in_the_way"; fi
  [ "$held" = "$(snapshot)" ] || fail "a refused install over $in_the_way changed something"
  cmp -s "$stranger" "$programs/$in_the_way" || fail "the stranger's $in_the_way was touched"
  rm -rf "$common/CLAP" "$common/VST3" "$programs/Vontair"
done
pass "a stranger's file in the way: refused, nothing changed"

# 4. Upgrade from an older version installed with /NoPath: one entry, the
# new files, the old version's dropped notice gone, the folder on PATH once.
# Then a downgrade refused, nothing changed.
run "$older" /S /AllUsers /NoPath || fail "silent install of 0.0.1: exit $?"
[ -f "$common/CLAP/tarnwick-retired-license.txt" ] || fail "0.0.1 did not install its own notice"
[ -f "$programs/Vontair/tarnwick/tarnwick-render.exe" ] || fail "/NoPath left out the renderer"
[ "$(path_of HKLM)" = "$system_path" ] || fail "/NoPath changed PATH: '$(path_of HKLM)'"
run "$setup" /S /AllUsers || fail "silent upgrade to $version: exit $?"
[ "$(entries)" = 1 ] || fail "after the upgrade: $(entries) uninstall entries"
[ "$(entry HKLM DisplayVersion)" = "$version" ] || fail "after the upgrade: DisplayVersion $(entry HKLM DisplayVersion)"
[ -e "$common/CLAP/tarnwick-retired-license.txt" ] && fail "the upgrade left the older version's dropped notice"
same_files "$common" "upgraded"
same_render "$programs/Vontair/tarnwick" "upgraded"
[ "$(path_of HKLM)" = "$system_path;$prog" ] || fail "PATH after the upgrade: '$(path_of HKLM)'"
held=$(snapshot)
if run "$older" /S /AllUsers; then fail "a silent downgrade to 0.0.1 went ahead"; fi
[ "$held" = "$(snapshot)" ] || fail "a refused downgrade changed something"
pass "upgrade: one entry and the new files; silent downgrade refused"

# 5. The silent uninstall leaves the prefix as it was.
uninstall HKLM || fail "silent uninstall: exit $?"
diff <(echo "$before") <(snapshot) > "$work/left" || fail "the uninstall left or took: $(cat "$work/left")"
pass "silent uninstall for all users leaves files, uninstall keys and PATH as before"

# 6. For the current user: only the user's own folders and HKCU (nothing that
# needs elevation), then uninstalled to nothing.
run "$setup" /S /CurrentUser || fail "silent install for the current user: exit $?"
same_files "$user_common" "current user"
user_prog=$(win "$local_app_data/Programs/Vontair/tarnwick")
same_render "$local_app_data/Programs/Vontair/tarnwick" "current user"
[ "$(path_of HKCU)" = "$user_path$user_prog;" ] || fail "the user's PATH after a per-user install: '$(path_of HKCU)'"
[ "$(path_type HKCU)" = REG_EXPAND_SZ ] || fail "the user's PATH is $(path_type HKCU), not REG_EXPAND_SZ"
[ -z "$(entry HKLM DisplayName)" ] || fail "a per-user install wrote an HKLM entry"
[ "$(entry HKCU InstallLocation)" = "$(win "$local_app_data/Programs/Vontair/tarnwick")" ] ||
  fail "per-user InstallLocation: $(entry HKCU InstallLocation)"
diff <(echo "$before_outside") <(outside_profile) > "$work/outside" ||
  fail "a per-user install wrote outside the user's profile: $(cat "$work/outside")"
uninstall HKCU || fail "per-user uninstall: exit $?"
diff <(echo "$before") <(snapshot) > "$work/left" || fail "the per-user uninstall left or took: $(cat "$work/left")"
pass "silent install for the current user, in the user's folders only; uninstalled to nothing"

# A PATH longer than the setup program's strings hold: left as it is, byte
# for byte, by the install and the uninstall alike.
long_path="$user_path$(printf 'C:\\Folder%04d;' $(seq 100))"
set_path HKCU "$long_path"
run "$setup" /S /CurrentUser /Components=render || fail "/Components=render with a long PATH: exit $?"
[ -f "$local_app_data/Programs/Vontair/tarnwick/tarnwick-render.exe" ] || fail "/Components=render installed no renderer"
[ "$(path_of HKCU)" = "$long_path" ] || fail "an install changed a PATH of ${#long_path} characters"
[ -z "$(entry HKCU PathEntry)" ] || fail "an install that left PATH alone recorded a PATH entry"
uninstall HKCU || fail "uninstall of the renderer: exit $?"
[ "$(path_of HKCU)" = "$long_path" ] || fail "an uninstall changed a PATH of ${#long_path} characters"
set_path HKCU "$user_path"
diff <(echo "$before") <(snapshot) > "$work/left" || fail "after the renderer's uninstall: $(cat "$work/left")"
pass "a PATH too long to change safely (${#long_path} characters) is left alone"

# 7. The component switch: one component alone; an unknown one refused.
run "$setup" /S /CurrentUser /Components=vst3 || fail "/Components=vst3: exit $?"
[ -e "$user_common/VST3/tarnwick.vst3/Contents/x86_64-win/tarnwick.vst3" ] || fail "/Components=vst3 installed no VST3"
[ -e "$user_common/CLAP/tarnwick.clap" ] && fail "/Components=vst3 installed the CLAP plug-in"
[ -e "$local_app_data/Programs/Vontair/tarnwick/tarnwick-render.exe" ] && fail "/Components=vst3 installed the renderer"
[ "$(entry HKCU Components)" = "vst3 " ] || fail "/Components=vst3 recorded '$(entry HKCU Components)'"
# A file of the user's in the bundle stays, the rest goes.
echo "mine" > "$user_common/VST3/tarnwick.vst3/Contents/notes.txt"
uninstall HKCU || fail "uninstall of the VST3 component: exit $?"
[ -f "$user_common/VST3/tarnwick.vst3/Contents/notes.txt" ] || fail "the uninstall removed a file it did not install"
[ -e "$user_common/VST3/tarnwick.vst3/Contents/x86_64-win" ] && fail "the uninstall left the bundle's module folder"
rm -rf "$user_common/VST3"
rmdir "$user_common" "$local_app_data/Programs" 2> /dev/null
diff <(echo "$before") <(snapshot) > "$work/left" || fail "after the component uninstall: $(cat "$work/left")"
held=$(snapshot)
if run "$setup" /S /AllUsers /Components=clap,au; then fail "/Components=clap,au was accepted"; fi
[ "$held" = "$(snapshot)" ] || fail "a refused /Components=clap,au changed something"
pass "the component switch: vst3 alone; an unknown name refused"

# 8. The plug-ins alone: no renderer, PATH as it was. A plug-in a host has
# loaded cannot go: the uninstall says so, fails, and keeps its entry and
# uninstaller for another try once the host is closed.
run "$setup" /S /CurrentUser /Components=clap,vst3 || fail "/Components=clap,vst3: exit $?"
[ "$(entry HKCU Components)" = "clap vst3 " ] || fail "/Components=clap,vst3 recorded '$(entry HKCU Components)'"
[ -e "$local_app_data/Programs/Vontair/tarnwick/tarnwick-render.exe" ] && fail "/Components=clap,vst3 installed the renderer"
[ "$(path_of HKCU)" = "$user_path" ] || fail "/Components=clap,vst3 changed the user's PATH: '$(path_of HKCU)'"
[ -z "$(entry HKCU PathEntry)" ] || fail "/Components=clap,vst3 recorded a PATH entry"
wine "$(win "$hold_module")" "$(win "$user_common/CLAP/tarnwick.clap")" "$(win "$work/release")" > "$work/hold.log" 2>&1 &
holder=$!
for _ in $(seq 200); do grep -q loaded "$work/hold.log" && break; sleep 0.1; done
grep -q loaded "$work/hold.log" || fail "hold_module did not load the installed tarnwick.clap: $(cat "$work/hold.log")"
uninstall HKCU
status=$?
[ $status -eq 2 ] || fail "uninstall with tarnwick.clap in use: exit $status, not 2"
[ -f "$user_common/CLAP/tarnwick.clap" ] || fail "tarnwick.clap in use is gone"
[ -n "$(entry HKCU QuietUninstallString)" ] || fail "an uninstall that could not finish removed its entry"
[ -f "$local_app_data/Programs/Vontair/tarnwick/uninstall.exe" ] || fail "an uninstall that could not finish removed its uninstaller"
touch "$work/release"
wait $holder
uninstall HKCU || fail "uninstall once the host let go: exit $?"
diff <(echo "$before") <(snapshot) > "$work/left" || fail "after the second uninstall: $(cat "$work/left")"
pass "the plug-ins alone leave the renderer and PATH out; a plug-in in use: the uninstall stops with exit 2, keeps its entry, and finishes once the host lets go"

[ $failures -eq 0 ] && echo "windows installer: all checks passed" && exit 0
echo "windows installer: $failures failures"
exit 1
