#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Two clean clones of the committed sources, in folders of different names
# and lengths, must build byte-identical Linux release archives and Debian
# packages (packaged from the same release folder, not compiled again). On a
# difference, names the members that differ. The first clone's packages must
# then pass lintian with no error or warning, and install, work and purge as
# tests/check_deb_install.sh tries them.
#   check_reproducible_archive.sh SOURCE_DIR
# Uses SOURCE_DIR's build/third_party (fetched once, not again per clone).
# Both clones compile through ccache with paths taken relative to the clone,
# so the second takes the first's objects: a cache hit stands for a compile
# whose inputs, flags and relative paths were the same. Paths given to the
# compiler outside the clone, and the link and packaging steps, still differ
# per clone and are compared; builds without ccache rely on the prefix maps in
# cmake/CompilerOptions.cmake. Neither clone's path may appear in what ships.
set -euo pipefail
source_dir=$(realpath "$1")
commit=$(git -C "$source_dir" rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build() {
  local clone=$1
  git clone --quiet --no-checkout "$source_dir" "$clone" >&2
  git -C "$clone" checkout --quiet --detach "$commit" >&2
  mkdir -p "$clone/build"
  cp -r "$source_dir/build/third_party" "$clone/build/"
  (
    cd "$clone"
    if command -v ccache > /dev/null; then
      export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$clone CCACHE_NOHASHDIR=1
    fi
    make --no-print-directory dist-linux-x86_64 JOBS="${JOBS:-2}" > "$clone.log" 2>&1
    scripts/make_debs.sh amd64 dist/linux-x86_64 dist >> "$clone.log" 2>&1
  ) || { tail -n 30 "$clone.log" >&2; echo "make dist-linux-x86_64 or make_debs.sh failed in $clone" >&2; exit 1; }
  ls "$clone"/dist/tarnwick-*-linux-x86_64.tar.gz
}

first=$(build "$work/a/tarnwick") || exit 1
second=$(build "$work/second-checkout/of/the/project") || exit 1
debs_differ=0
for deb in "$(dirname "$first")"/*.deb; do
  if cmp "$deb" "$(dirname "$second")/$(basename "$deb")"; then
    echo "identical: $(basename "$deb") $(sha256sum < "$deb" | cut -d' ' -f1)"
  else
    debs_differ=1
    diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$(dirname "$second")/$(basename "$deb")") || true
  fi
done
# What ships, unpacked, must not name the folder it was built in.
for archive in "$first" "$second"; do
  clone=${archive%/dist/*}
  mkdir -p "$archive.d"
  tar -C "$archive.d" -xzf "$archive"
  for deb in "$(dirname "$archive")"/*.deb; do dpkg-deb -x "$deb" "$archive.d/deb"; done
  if grep -rlF "$clone" "$archive.d"; then
    echo "the files above name the build folder $clone" >&2
    exit 1
  fi
done
if cmp "$first" "$second" && [ "$debs_differ" = 0 ]; then
  echo "identical: $(basename "$first") $(sha256sum < "$first" | cut -d' ' -f1)"
  start=$(date +%s)
  lintian --fail-on error,warning "$(dirname "$first")"/*.deb || exit 1
  echo "lintian: no error or warning ($(($(date +%s) - start)) s)"
  start=$(date +%s)
  "$source_dir/tests/check_deb_install.sh" "$(dirname "$first")" || exit 1
  echo "install trial: $(($(date +%s) - start)) s"
  exit 0
fi
for archive in "$first" "$second"; do
  tar -tvzf "$archive" > "$archive.list"
done
diff "$first.list" "$second.list" || true
diff -rq "$first.d" "$second.d" || true
exit 1
