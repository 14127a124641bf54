#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Signs a Windows program (Authenticode, with Debian's osslsigncode) in place
# when a code-signing certificate is given in the environment; else says so
# and leaves the file as it is.
#   sign.sh FILE
# TARNWICK_SIGN_PKCS12     the certificate and its key, a .pfx / .p12 file
# TARNWICK_SIGN_PASSWORD   its password, if it has one
# TARNWICK_SIGN_TIMESTAMP  a timestamp server's URL (optional; without one the
#                          signature stops being valid when the certificate expires)
# A signed file is no longer reproducible: the signature carries the signing time.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: sign.sh FILE" >&2; exit 2; }
file=$1
[ -f "$file" ] || { echo "sign.sh: $file: no such file" >&2; exit 1; }
if [ -z "${TARNWICK_SIGN_PKCS12:-}" ]; then
  echo "Not signed (no TARNWICK_SIGN_PKCS12 given): $file"
  exit 0
fi
[ -r "$TARNWICK_SIGN_PKCS12" ] || { echo "sign.sh: cannot read the certificate $TARNWICK_SIGN_PKCS12" >&2; exit 1; }
command -v osslsigncode > /dev/null || { echo "sign.sh: osslsigncode not found (Debian package osslsigncode)" >&2; exit 1; }
args=(sign -pkcs12 "$TARNWICK_SIGN_PKCS12" -h sha256 -n "tarnwick" -i "https://vontair.com")
[ -n "${TARNWICK_SIGN_PASSWORD:-}" ] && args+=(-pass "$TARNWICK_SIGN_PASSWORD")
[ -n "${TARNWICK_SIGN_TIMESTAMP:-}" ] && args+=(-ts "$TARNWICK_SIGN_TIMESTAMP")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
osslsigncode "${args[@]}" -in "$file" -out "$work/signed" > /dev/null
mv "$work/signed" "$file"
echo "Signed: $file"
