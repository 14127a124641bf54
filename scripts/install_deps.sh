#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Installs the Debian packages named on the command line that are missing.
# Runs apt-get only when something is missing; uses sudo when not root.
set -euo pipefail

missing=()
for package in "$@"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing missing Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another install may hold the package lock: wait for it rather than fail.
lock_wait="-o DPkg::Lock::Timeout=600"
$sudo apt-get $lock_wait update -qq
$sudo apt-get $lock_wait install -y -qq --no-install-recommends "${missing[@]}"
