#!/usr/bin/env bash
# Validates the window's desktop entry and AppStream metainfo with the desktop's own tools,
# and holds them together: one application id names both files and the metainfo's
# launchable, the icon goes by that id, and the newest release is the project's version.
# Exit 0 when all is well, 77 when appstreamcli (package appstream) is missing.
#
# usage: check-desktop-files.sh APP-ID DATA-DIR PROJECT-VERSION
set -uo pipefail
id=$1
data=$2
version=$3
desktop=$data/$id.desktop
metainfo=$data/$id.metainfo.xml

if ! command -v appstreamcli >/dev/null; then
  echo "SKIPPED: appstreamcli is not installed (package appstream)"
  exit 77
fi

status=0
fail() { echo "FAIL: $*"; status=1; }

[ -f "$desktop" ] || fail "$desktop is missing"
[ -f "$metainfo" ] || fail "$metainfo is missing"
[ $status -eq 0 ] || exit 1

# Only what is on this machine: no look-ups of URLs on the network.
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate refuses $(basename "$metainfo")"

if command -v desktop-file-validate >/dev/null; then
  # Hints are suggestions; errors and warnings fail.
  out=$(desktop-file-validate "$desktop" 2>&1)
  rc=$?
  [ -n "$out" ] && echo "$out"
  [ $rc -eq 0 ] && ! grep -qE ': (error|warning): ' <<<"$out" ||
    fail "desktop-file-validate refuses $(basename "$desktop")"
else
  echo "desktop-file-validate is not installed (package desktop-file-utils): the desktop entry is not validated"
fi

# One text element of the metainfo: the first <NAME ...>text</NAME>.
element() { sed -n "s:.*<$1[^>]*>\([^<]*\)</$1>.*:\1:p" "$metainfo" | head -n 1; }

[ "$(element id)" = "$id" ] || fail "the metainfo's id is '$(element id)', not $id"
[ "$(element launchable)" = "$id.desktop" ] || fail "the metainfo launches '$(element launchable)', not $id.desktop"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ "$icon" = "$id" ] || fail "the desktop entry's icon is '$icon', not $id"
name=$(sed -n 's/^Name=//p' "$desktop")
[ "$(element name)" = "$name" ] || fail "the metainfo names '$(element name)', the desktop entry '$name'"
newest=$(grep -o '<release [^>]*version="[^"]*"' "$metainfo" | head -n 1 | sed 's/.*version="\([^"]*\)"/\1/')
[ "$newest" = "$version" ] || fail "the newest release in the metainfo is '$newest', the project's version $version"

[ $status -eq 0 ] && echo "$id: desktop entry and metainfo agree"
exit $status
