#!/usr/bin/env bash
# Prints the address of the Debian archive this machine already uses, from its apt sources
# (deb822 or one-line format). The Windows builds fetch Debian's source packages from it
# (fetch-debian-source.sh) and the package test makes its clean Debian roots from it
# (package.sh).
set -euo pipefail
uri=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
[ -n "$uri" ] || uri=$(awk '$1=="deb"{for(i=2;i<=NF;i++) if ($i ~ /^[a-z]+:\/\//){print $i; exit}}' /etc/apt/sources.list 2>/dev/null || true)
if [ -z "$uri" ]; then
  echo "debian-archive.sh: no Debian archive found in /etc/apt/sources.list.d/debian.sources or /etc/apt/sources.list" >&2
  exit 1
fi
echo "$uri"
