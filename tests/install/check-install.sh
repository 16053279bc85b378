#!/usr/bin/env bash
# Runs `cmake --install` of the build into a folder of its own and checks that every
# expected file is there (the binaries need to be built), and that the desktop entry and
# metainfo installed together pass appstreamcli validate-tree.
#
# usage: check-install.sh CMAKE BUILD-DIR PREFIX FILE...
set -uo pipefail
cmake=$1
build=$2
prefix=$3
shift 3
rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; echo "FAIL: cmake --install failed"; exit 1; }
status=0
for file in "$@"; do
  if [ -s "$prefix/$file" ]; then
    echo "ok   - $file"
  else
    echo "FAIL - $file is not installed"
    status=1
  fi
done
# The installed desktop entry, metainfo and icon as the software centres find them.
if [ -d "$prefix/share/metainfo" ]; then
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate-tree --no-net "$prefix" || { echo "FAIL - appstreamcli validate-tree"; status=1; }
  else
    echo "appstreamcli is not installed (package appstream): the installed tree is not validated"
  fi
fi
exit $status
