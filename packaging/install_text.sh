#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Writes a release archive's INSTALL.txt to standard output, naming only what
# the archive's folder holds.
#   install_text.sh linux VERSION FOLDER RUNTIME_PACKAGES_FILE
#   install_text.sh windows VERSION FOLDER
set -euo pipefail
kind=$1
version=$2
folder=$3

has() { [ -e "$folder/$1" ]; }

LICENCES="
LICENCES

LICENSE is tarnwick's licence (MIT). Each tarnwick-PIECE-license.txt is the
licence of a third-party piece compiled into these files:
$(for licence in "$folder"/tarnwick-*-license.txt; do echo "    $(basename "$licence")"; done)"

MANUAL=$(has tarnwick-manual.html && printf '\n%s\n%s' "tarnwick-manual.html is the manual: the editor, each parameter, installing," \
  "tarnwick-render by task, and what to do when something goes wrong.")

# The Debian packages a shipped file needs, from the one list of them.
packages_of() { awk -v file="$1" '$1 == file { $1 = ""; sub(/^ /, ""); print }' "$runtime_packages"; }

# The newest GLIBC_x.y symbol version any shipped ELF file asks for.
newest_glibc() {
  find "$folder" -type f -exec sh -c 'head -c 4 "$1" | grep -q "ELF" && readelf -V --wide "$1"' _ {} \; 2>/dev/null |
    grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -t. -k1,1n -k2,2n -k3,3n | tail -n 1
}

linux() {
  runtime_packages=$1
  cat <<EOF
tarnwick $version
A clipper: adjustable gain, clip amount, and softness.
$MANUAL

INSTALLING FOR YOURSELF

    ./install.sh

copies, each replacing an earlier tarnwick:

EOF
  printf '    %-18s to %s\n' "tarnwick.clap" "~/.clap/" "tarnwick.vst3/" "~/.vst3/"
  has tarnwick.lv2 && printf '    %-18s to %s\n' "tarnwick.lv2/" "~/.lv2/"
  has tarnwick-render && printf '    %-18s to %s\n' "tarnwick-render" "~/.local/bin/"
  has tarnwick-render.1 && printf '    %-18s to %s\n' "tarnwick-render.1" "~/.local/share/man/man1/" \
    "tarnwick-render.bash-completion" "~/.local/share/bash-completion/completions/tarnwick-render"
  printf '    %-18s to %s\n' "the licences" "~/.local/share/doc/tarnwick/"
  cat <<EOF

Then let your host rescan its plug-ins.
EOF
  has tarnwick-render && cat <<EOF
If your shell does not find tarnwick-render, add ~/.local/bin to PATH, for
example with export PATH="\$HOME/.local/bin:\$PATH" in ~/.profile.
EOF
  cat <<EOF

INSTALLING FOR EVERY USER

    sudo ./install.sh --system

copies the same into /usr/lib/clap, /usr/lib/vst3,$(has tarnwick.lv2 && echo ' /usr/lib/lv2,')
$(has tarnwick-render && echo '/usr/local/bin and ')/usr/local/share/doc/tarnwick.

install.sh never overwrites anything that is not an earlier tarnwick: when
something else is in the way it names it, changes nothing and stops.

UNINSTALLING

    ./install.sh --uninstall              (or: sudo ./install.sh --system --uninstall)

removes exactly the files and folders the install put in place, from a
record it keeps in ~/.local/share/tarnwick (or /usr/local/share/tarnwick).

BY HAND

Copy the files above to the same places; nothing else is needed.

WHAT IT NEEDS

Linux with glibc $(newest_glibc) or newer (Debian 12 has 2.36), and these
Debian packages (other systems name them alike):

EOF
  printf '    %-18s %s\n' "the plug-ins" "$(packages_of tarnwick.clap)"
  has tarnwick-render && printf '    %-18s %s\n' "tarnwick-render" "$(packages_of tarnwick-render)"
  cat <<EOF

For example: sudo apt install $(packages_of tarnwick.clap)$(has tarnwick-render && echo " $(packages_of tarnwick-render)")
Each carries everything else it uses.
$LICENCES
EOF
}

windows() {
  cat <<EOF
tarnwick $version for Windows (64-bit)
A clipper: adjustable gain, clip amount, and softness.
$MANUAL

THE SETUP PROGRAM

tarnwick-$version-windows-x86_64-setup.exe, published beside this zip, does
all of the below for you: it installs the plug-ins and tarnwick-render for
every user or for yourself, can put tarnwick-render on your PATH, and
uninstalls from "Installed apps".

INSTALLING BY HAND

Copy, replacing an earlier tarnwick:

    tarnwick.clap            to C:\\Program Files\\Common Files\\CLAP\\
    the tarnwick.vst3 folder to C:\\Program Files\\Common Files\\VST3\\

(for yourself only: %LOCALAPPDATA%\\Programs\\Common\\CLAP\\ and
%LOCALAPPDATA%\\Programs\\Common\\VST3\\). Then let your host rescan its
plug-ins.
$(has tarnwick-render.exe && cat <<'RENDER'

tarnwick-render.exe, the command-line renderer, runs from any folder that
holds it with the DLLs beside it (libsndfile, libsoxr, mpg123 and LAME, under
the LGPL: you may replace them with builds of your own). Put that folder on
your PATH to run it by name; it finds tarnwick.clap in the folders above.
RENDER
)

UNINSTALLING

Delete tarnwick.clap and the tarnwick.vst3 folder from those folders.$(has tarnwick-render.exe && printf '\n%s' "Delete tarnwick-render.exe and its DLLs where you put them.")

WHAT IT NEEDS

64-bit Windows with OpenGL 3.2. The plug-in carries its C++ runtime and uses
only DLLs every Windows has.
$LICENCES
$(has tarnwick-render.exe && cat <<'RENDER'
The other tarnwick-*-license.txt files are those of the libraries in and
beside tarnwick-render.exe, each naming the Debian source package it was
built from.
RENDER
)
EOF
}

case $kind in
  linux) linux "$4" ;;
  windows) windows ;;
  *) echo "install_text.sh: linux or windows" >&2; exit 2 ;;
esac
