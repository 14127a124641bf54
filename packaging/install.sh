#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Installs the tarnwick plug-ins and tarnwick-render from this folder, for the
# user (default) or, with --system, for every user; --uninstall takes back
# exactly what the last install put in place. A record of every file (with
# its SHA-256) and every folder it created is kept beside the install, so an
# uninstall removes nothing it did not put there. Anything in the way that is
# not an earlier tarnwick stops the install before it changes anything.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: ./install.sh [--system] [--uninstall]
  (none)       install into ~/.clap, ~/.vst3, ~/.lv2 and ~/.local/bin
  --system     install into /usr/lib/clap, /usr/lib/vst3, /usr/lib/lv2 and
               /usr/local/bin, for every user (run it with sudo)
  --uninstall  remove what the install put in place (with --system: the
               system-wide install)
CLAP_DIR, VST3_DIR, LV2_DIR, BIN_DIR, DOC_DIR, MAN_DIR and COMPLETION_DIR, when
set, choose other folders.
EOF
}

fail() {
  echo "install.sh: $*" >&2
  exit 1
}

system=0
uninstall=0
for arg in "$@"; do
  case $arg in
    --system) system=1 ;;
    --uninstall) uninstall=1 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "install.sh: unknown option $arg" >&2; usage >&2; exit 2 ;;
  esac
done

here=$(cd "$(dirname "$0")" && pwd)
if [ "$system" = 1 ]; then
  clap_dir=${CLAP_DIR:-/usr/lib/clap}
  vst3_dir=${VST3_DIR:-/usr/lib/vst3}
  lv2_dir=${LV2_DIR:-/usr/lib/lv2}
  bin_dir=${BIN_DIR:-/usr/local/bin}
  doc_dir=${DOC_DIR:-/usr/local/share/doc/tarnwick}
  man_dir=${MAN_DIR:-/usr/local/share/man}
  completion_dir=${COMPLETION_DIR:-/usr/local/share/bash-completion/completions}
  record_dir=/usr/local/share/tarnwick
else
  [ -n "${HOME:-}" ] || fail "HOME is not set"
  data_home=${XDG_DATA_HOME:-$HOME/.local/share}
  clap_dir=${CLAP_DIR:-$HOME/.clap}
  vst3_dir=${VST3_DIR:-$HOME/.vst3}
  lv2_dir=${LV2_DIR:-$HOME/.lv2}
  bin_dir=${BIN_DIR:-$HOME/.local/bin}
  doc_dir=${DOC_DIR:-$data_home/doc/tarnwick}
  man_dir=${MAN_DIR:-$data_home/man}
  completion_dir=${COMPLETION_DIR:-$data_home/bash-completion/completions}
  record_dir=$data_home/tarnwick
fi
record=$record_dir/installed

# The record: "file SHA256 PATH" and "folder - PATH" lines.
recorded_hash() {
  [ -f "$record" ] || return 0
  awk -v path="$1" '$1 == "file" { line = $0; sub(/^file [0-9a-f]+ /, "", line); if (line == path) print $2 }' "$record"
}
recorded_folders() {
  [ -f "$record" ] || return 0
  sed -n 's/^folder - //p' "$record"
}
hash_of() { sha256sum "$1" | cut -d' ' -f1; }

# True when PATH is a file this installer put there and nobody changed since.
installed_unchanged() {
  local want
  want=$(recorded_hash "$1")
  [ -n "$want" ] && [ -f "$1" ] && [ ! -L "$1" ] && [ "$(hash_of "$1")" = "$want" ]
}

# Why TARGET (the place for ITEM) must not be replaced; nothing when it may.
# It may when it is missing, or an earlier tarnwick: installed by this script
# and unchanged, or carrying tarnwick's identity (make install, a copy by hand).
in_the_way() {
  local item=$1 target=$2
  [ -e "$target" ] || [ -L "$target" ] || return 0
  if [ -L "$target" ]; then
    echo "$target is a symbolic link"
    return
  fi
  case $item in
    tarnwick.vst3 | tarnwick.lv2)
      [ -d "$target" ] || { echo "$target is not a folder"; return; }
      local f
      while IFS= read -r -d '' f; do
        installed_unchanged "$f" && return
      done < <(find "$target" -type f -print0)
      if [ "$item" = tarnwick.vst3 ]; then
        grep -qs '"Name": "tarnwick"' "$target/Contents/Resources/moduleinfo.json" && return
        echo "$target is not a tarnwick VST3 bundle (its Contents/Resources/moduleinfo.json does not name tarnwick)"
      else
        grep -qs 'tarnwick' "$target/manifest.ttl" && return
        echo "$target is not a tarnwick LV2 bundle (its manifest.ttl does not name tarnwick)"
      fi
      ;;
    *)
      [ -f "$target" ] || { echo "$target is not a file"; return; }
      installed_unchanged "$target" && return
      case $item in
        tarnwick.clap) grep -qa 'com.tarnwick.tarnwick' "$target" && return ;;
        tarnwick-render) grep -qa 'tarnwick-render' "$target" && return ;;
        *) return ;;  # a licence or the manual, in tarnwick's own documentation folder
      esac
      echo "$target is not an earlier tarnwick"
      ;;
  esac
}

# Creates FOLDER and its missing parents, noting each one created.
make_folder() {
  local folder=$1 missing=()
  while [ ! -d "$folder" ]; do
    missing=("$folder" "${missing[@]}")
    folder=$(dirname "$folder")
  done
  [ ${#missing[@]} -eq 0 ] && return
  mkdir -p "${missing[-1]}"
  created_folders+=("${missing[@]}")
}

# Removes the recorded files that are unchanged, then the recorded folders
# that are left empty, deepest first. Files changed since are left, and named.
take_back() {
  local keep=$1 kind hash path
  while read -r kind hash path; do
    [ "$kind" = file ] || continue
    case $'\n'$keep$'\n' in *$'\n'"$path"$'\n'*) continue ;; esac
    if installed_unchanged "$path"; then
      rm -f "$path"
      removed+=("$path")
    elif [ -e "$path" ]; then
      echo "install.sh: left $path in place: it changed since it was installed" >&2
    fi
  done < "$record"
}
remove_empty_folders() {
  local folder
  while IFS= read -r folder; do
    [ -n "$folder" ] && rmdir "$folder" 2>/dev/null || true
  done < <(printf '%s\n' "$@" | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2-)
}

writable_or_fail() {
  local folder=$1
  while [ ! -e "$folder" ]; do folder=$(dirname "$folder"); done
  [ -w "$folder" ] && return
  if [ "$system" = 1 ]; then
    fail "cannot write to $folder: run it as root (sudo ./install.sh --system$([ "$uninstall" = 1 ] && echo ' --uninstall'))"
  fi
  fail "cannot write to $folder"
}

if [ "$uninstall" = 1 ]; then
  [ -f "$record" ] || fail "nothing to uninstall: there is no record of an install ($record)"
  writable_or_fail "$record_dir"
  removed=()
  take_back ""
  mapfile -t folders < <(recorded_folders)
  # The record's own folder goes last, with the folders made for it.
  rm -f "$record"
  remove_empty_folders "${folders[@]}" "$record_dir"
  for path in "${removed[@]}"; do echo "removed $path"; done
  echo "tarnwick is uninstalled."
  exit 0
fi

# What this archive holds, and where each piece goes (under another name when
# a third argument gives one).
items=()
targets=()
add_item() {
  [ -e "$here/$1" ] || return 0
  items+=("$1")
  targets+=("$2/${3:-$1}")
}
add_item tarnwick.clap "$clap_dir"
add_item tarnwick.vst3 "$vst3_dir"
add_item tarnwick.lv2 "$lv2_dir"
add_item tarnwick-render "$bin_dir"
add_item tarnwick-render.1 "$man_dir/man1"
add_item tarnwick-render.bash-completion "$completion_dir" tarnwick-render
for licence in "$here"/*-license.txt; do add_item "$(basename "$licence")" "$doc_dir"; done
add_item tarnwick-manual.html "$doc_dir"
[ ${#items[@]} -gt 0 ] || fail "nothing to install in $here"

# Every refusal before any change.
refusals=()
for i in "${!items[@]}"; do
  reason=$(in_the_way "${items[$i]}" "${targets[$i]}")
  [ -z "$reason" ] || refusals+=("$reason")
done
if [ ${#refusals[@]} -gt 0 ]; then
  for reason in "${refusals[@]}"; do echo "install.sh: $reason" >&2; done
  fail "nothing was installed; move those out of the way and run it again"
fi
for target in "${targets[@]}" "$record"; do writable_or_fail "$(dirname "$target")"; done

created_folders=()
mapfile -t old_folders < <(recorded_folders)
new_files=()
for i in "${!items[@]}"; do
  item=${items[$i]}
  target=${targets[$i]}
  make_folder "$(dirname "$target")"
  # A copy beside the target, then one rename: a host never sees half a file.
  staged=$(mktemp -d "$(dirname "$target")/.tarnwick-install.XXXXXX")
  cp -R "$here/$item" "$staged/$item"
  find "$staged/$item" -type d -exec chmod 755 {} +
  find "$staged/$item" -type f -exec chmod 644 {} +
  case $item in
    tarnwick.clap | tarnwick-render) chmod 755 "$staged/$item" ;;
    *.vst3 | *.lv2) find "$staged/$item" -type f \( -name '*.so' -o -path '*/x86_64-linux/*' -o -path '*/aarch64-linux/*' \) -exec chmod 755 {} + ;;
  esac
  if [ -d "$staged/$item" ]; then
    rm -rf "$target"
    while IFS= read -r -d '' folder; do created_folders+=("$target${folder#"$staged/$item"}"); done \
      < <(find "$staged/$item" -type d -print0)
  fi
  mv -T "$staged/$item" "$target"
  rmdir "$staged"
  while IFS= read -r -d '' file; do new_files+=("$file"); done < <(find "$target" -type f -print0)
done

# Files of the previous install that this one no longer ships go too.
if [ -f "$record" ]; then
  removed=()
  take_back "$(printf '%s\n' "${new_files[@]}")"
fi
make_folder "$record_dir"
{
  echo "# tarnwick $(grep -m1 -o 'tarnwick [0-9][0-9.]*' "$here/INSTALL.txt" 2>/dev/null | cut -d' ' -f2): what install.sh put in place"
  for file in "${new_files[@]}"; do echo "file $(hash_of "$file") $file"; done
  printf '%s\n' "${old_folders[@]}" "${created_folders[@]}" | awk 'NF && !seen[$0]++ { print "folder - " $0 }'
} > "$record.new"
mv -f "$record.new" "$record"
remove_empty_folders "${old_folders[@]}"

for i in "${!items[@]}"; do echo "installed ${targets[$i]}"; done
if [ -e "$here/tarnwick-render" ]; then
  case ":$PATH:" in
    *":$bin_dir:"*) ;;
    *) echo "Add $bin_dir to your PATH to run tarnwick-render by name." ;;
  esac
fi
echo "Let your host rescan its plug-ins. ./install.sh$([ "$system" = 1 ] && echo ' --system') --uninstall removes them again."
