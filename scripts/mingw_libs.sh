#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The Windows renderer's libraries, cross-built with MinGW-w64 from Debian's
# source packages into a cache outside the clone, keyed by the packages'
# versions, this script and the compiler: a second build, or another clone on
# the same machine, reuses them. Only the libraries are built (no programs,
# documentation or tests). The LGPL ones (libsndfile, libsoxr, mpg123, LAME)
# are DLLs, so that users can replace them; the others are static and go into
# libsndfile's DLL or the program. Each library's licence lands in
# <prefix>/licenses/tarnwick-<name>-license.txt, headed by the Debian source
# package it was built from.
# Usage: scripts/mingw_libs.sh <link>   (<link> becomes a symlink to the prefix)
set -euo pipefail

link=${1:?usage: scripts/mingw_libs.sh <link to the built prefix>}
script_dir=$(cd "$(dirname "$0")" && pwd)
triple=x86_64-w64-mingw32
cache_root=${TARNWICK_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tarnwick}
packages=(libogg libvorbis flac opus mpg123 lame libsndfile libebur128 libsoxr)

# The deb-src entries, as the ImGui fetch adds them.
if ! apt-cache showsrc libsndfile >/dev/null 2>&1 || [ -z "$(apt-cache showsrc libsndfile 2>/dev/null)" ]; then
  "$script_dir/fetch_imgui.sh" "${TMPDIR:-/tmp}/tarnwick-deb-src-probe" >/dev/null 2>&1 || true
  rm -rf "${TMPDIR:-/tmp}/tarnwick-deb-src-probe"
fi

# The newest version of each source package apt knows.
versions=()
for p in "${packages[@]}"; do
  v=$(apt-cache showsrc "$p" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1)
  [ -n "$v" ] || { echo "no Debian source package $p (deb-src entries missing?)" >&2; exit 1; }
  versions+=("$p=$v")
done
key=$( (printf '%s\n' "${versions[@]}"; cat "$0"; "$triple-gcc-posix" --version | head -n 1) | sha256sum | cut -c1-16)
prefix=$cache_root/mingw-$key

mkdir -p "$cache_root" "$(dirname "$link")"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/versions.txt" ]; then
  echo "Building the Windows renderer's libraries into $prefix (once per package versions)"
  start=$(date +%s)
  work=$(mktemp -d "$cache_root/mingw-build.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  # Built in place (the libraries' package files name their prefix); the
  # versions file, written last, marks it complete. A run that failed is
  # resumed: a library whose licence is in place is done.
  stage=$prefix
  mkdir -p "$work/src" "$stage/licenses"
  chmod 777 "$work/src"
  log=$work/build.log
  fail() {
    echo "$1 failed; the end of its log:" >&2
    tail -n 40 "$log" >&2
    exit 1
  }

  # The mirror may lack a file the .dsc names (a signature, Debian's own
  # packaging); the upstream tarball is what the build needs.
  (cd "$work/src" && apt-get source --download-only -qq "${versions[@]}" >>"$log" 2>&1) || true
  src_dir() {
    local name=$1 version=$2 dir=$work/src/$1
    if ! dpkg-source --no-check -x "$work/src/${name}_${version#*:}.dsc" "$dir" >>"$log" 2>&1; then
      rm -rf "$dir"
      local orig
      orig=$(ls "$work/src/${name}_${version%-*}".orig.tar.* 2>/dev/null | head -n 1)
      [ -n "$orig" ] || fail "fetching the source package $name $version"
      mkdir -p "$dir"
      tar -xf "$orig" -C "$dir" --strip-components=1
    fi
    echo "$dir"
  }
  license() {
    local name=$1 version=$2 out=$stage/licenses/tarnwick-$1-license.txt
    shift 2
    {
      echo "tarnwick-render on Windows uses $name, built from the Debian source package $name $version."
      for f in "$@"; do
        echo
        cat "$f"
      done
    } >"$out"
  }

  # No build folder reaches the binaries: two builds give the same bytes.
  flags="-O2 -g0 -ffile-prefix-map=$work/src/="
  # DLLs without MinGW's libgcc DLL, and without the link time (reproducible).
  dll_flags="-static-libgcc -Wl,--no-insert-timestamp"
  cmake_lib() {
    local dir=$1
    shift
    cmake -S "$dir" -B "$dir/_build" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$script_dir/../cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="$flags" -DCMAKE_CXX_FLAGS_RELEASE="$flags" \
      -DCMAKE_INSTALL_PREFIX="$stage" -DTARNWICK_MINGW_LIBS="$stage" \
      -DCMAKE_CROSSCOMPILING_EMULATOR= -DCMAKE_SHARED_LINKER_FLAGS="$dll_flags" -DBUILD_TESTING=OFF "$@" >>"$log" 2>&1 &&
      cmake --build "$dir/_build" -j"$(nproc)" >>"$log" 2>&1 &&
      cmake --install "$dir/_build" >>"$log" 2>&1
  }
  # An autotools build: `--targets="DIR..."` builds and installs only those folders.
  configure_lib() {
    local dir=$1 targets=""
    shift
    local args=()
    for a in "$@"; do
      case $a in --targets=*) targets=${a#--targets=} ;; *) args+=("$a") ;; esac
    done
    (cd "$dir" && ./configure --host=$triple --prefix="$stage" CFLAGS="$flags" LDFLAGS="$dll_flags" \
      PKG_CONFIG_LIBDIR="$stage/lib/pkgconfig" "${args[@]}" &&
      if [ -z "$targets" ]; then
        make -j"$(nproc)" && make install
      else
        for t in $targets; do make -j"$(nproc)" -C "$t" && make -C "$t" install || exit 1; done
      fi) >>"$log" 2>&1
  }
  version_of() {
    local v
    for v in "${versions[@]}"; do
      if [ "${v%%=*}" = "$1" ]; then echo "${v#*=}"; fi
    done
  }

  if [ ! -f "$stage/licenses/tarnwick-libogg-license.txt" ]; then
    v=$(version_of libogg); d=$(src_dir libogg "$v")
    cmake_lib "$d" -DBUILD_SHARED_LIBS=OFF -DINSTALL_DOCS=OFF || fail libogg
    license libogg "$v" "$d/COPYING"
  fi

  if [ ! -f "$stage/licenses/tarnwick-libvorbis-license.txt" ]; then
    v=$(version_of libvorbis); d=$(src_dir libvorbis "$v")
    cmake_lib "$d" -DBUILD_SHARED_LIBS=OFF || fail libvorbis
    license libvorbis "$v" "$d/COPYING"
  fi

  if [ ! -f "$stage/licenses/tarnwick-flac-license.txt" ]; then
    v=$(version_of flac); d=$(src_dir flac "$v")
    cmake_lib "$d" -DBUILD_SHARED_LIBS=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
      -DINSTALL_MANPAGES=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF || fail flac
    license flac "$v" "$d/COPYING.Xiph"
  fi

  if [ ! -f "$stage/licenses/tarnwick-opus-license.txt" ]; then
    v=$(version_of opus); d=$(src_dir opus "$v")
    # Its release tarball lacks a file its CMake build includes. Its configure
    # adds _FORTIFY_SOURCE unless set, and MinGW has those checks only in libssp.
    configure_lib "$d" --enable-static --disable-shared --disable-doc --disable-extra-programs --disable-stack-protector \
      CFLAGS="$flags -D_FORTIFY_SOURCE=0" || fail opus
    license opus "$v" "$d/COPYING"
  fi

  if [ ! -f "$stage/licenses/tarnwick-mpg123-license.txt" ]; then
    v=$(version_of mpg123); d=$(src_dir mpg123 "$v")
    cmake_lib "$d/ports/cmake" -DBUILD_SHARED_LIBS=ON -DBUILD_PROGRAMS=OFF -DBUILD_LIBOUT123=OFF -DNETWORK=OFF || fail mpg123
    # libsyn123 comes with it; libsndfile uses libmpg123 alone.
    rm -f "$stage"/bin/libsyn123*.dll "$stage"/lib/libsyn123* "$stage/lib/pkgconfig/libsyn123.pc" "$stage/include/syn123.h"
    license mpg123 "$v" "$d/COPYING"
  fi

  if [ ! -f "$stage/licenses/tarnwick-lame-license.txt" ]; then
    v=$(version_of lame); d=$(src_dir lame "$v")
    # LAME builds with autotools only; its library (with mpglib) and header. Its
    # DLL's export list names the decoder's functions, so the decoder stays in,
    # and one function Debian's sources no longer have.
    sed -i '/^lame_init_old$/d' "$d/include/libmp3lame.sym"
    configure_lib "$d" --enable-shared --disable-static --disable-frontend --disable-gtktest \
      --disable-analyzer-hooks --targets="mpglib libmp3lame include" || fail lame
    license lame "$v" "$d/COPYING"
  fi

  if [ ! -f "$stage/licenses/tarnwick-libsndfile-license.txt" ]; then
    v=$(version_of libsndfile); d=$(src_dir libsndfile "$v")
    # FLAC is static; mpg123 has only its 64-bit offset functions on Windows.
    cmake_lib "$d" -DBUILD_SHARED_LIBS=ON -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DENABLE_CPACK=OFF \
      -DENABLE_PACKAGE_CONFIG=ON -DINSTALL_PKGCONFIG_MODULE=ON -DCMAKE_C_FLAGS="-DFLAC__NO_DLL -D_FILE_OFFSET_BITS=64" \
      || fail libsndfile
    license libsndfile "$v" "$d/COPYING"
  fi

  if [ ! -f "$stage/licenses/tarnwick-libebur128-license.txt" ]; then
    v=$(version_of libebur128); d=$(src_dir libebur128 "$v")
    cmake_lib "$d" -DBUILD_SHARED_LIBS=OFF -DENABLE_TESTS=OFF || fail libebur128
    license libebur128 "$v" "$d/COPYING"
  fi

  if [ ! -f "$stage/licenses/tarnwick-libsoxr-license.txt" ]; then
    v=$(version_of libsoxr); d=$(src_dir libsoxr "$v")
    cmake_lib "$d" -DBUILD_SHARED_LIBS=ON -DBUILD_TESTS=OFF -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF || fail libsoxr
    license libsoxr "$v" "$d/LICENCE" "$d/COPYING.LGPL"
  fi

  printf '%s\n' "${versions[@]}" >"$stage/versions.txt"
  echo "Built the Windows renderer's libraries in $(($(date +%s) - start)) s"
fi
ln -sfn "$prefix" "$link"
