#!/usr/bin/env bash
# Runs one GoogleTest test as the unprivileged user "nobody", for checks that permission
# bits cannot make for root (root reads and writes whatever the bits say). Run as root,
# which is how CI runs; as anyone else the test runs in the ordinary suite already, so
# this reports itself skipped (77), as it does where setpriv or the user is missing.
#
#   run-unprivileged.sh TEST-BINARY SUITE.TEST
set -uo pipefail
binary=$1
test=$2

if [ "$(id -u)" -ne 0 ]; then echo "not root: $test runs in the ordinary suite"; exit 77; fi
if ! command -v setpriv >/dev/null || ! uid=$(id -u nobody 2>/dev/null) || ! gid=$(id -g nobody 2>/dev/null); then
  echo "no setpriv or no user nobody here"
  exit 77
fi

# A copy of the binary in a folder of its own, so that no folder above the build tree
# has to let the user in; the user's temporary files go there too.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir "$work/tmp"
chown "$uid:$gid" "$work/tmp"
cp "$binary" "$work/test"
chmod 755 "$work/test"

out=$(cd "$work/tmp" && TMPDIR="$work/tmp" HOME="$work/tmp" \
  setpriv --reuid="$uid" --regid="$gid" --clear-groups -- "$work/test" --gtest_filter="$test" 2>&1)
status=$?
echo "$out"
if [ $status -ne 0 ]; then exit $status; fi
# The test must have run its check, not skipped it.
if grep -q '^\[  SKIPPED \]' <<<"$out" || ! grep -q '^\[  PASSED  \] 1 test' <<<"$out"; then
  echo "$test did not run its check as $(id -un "$uid")"
  exit 1
fi
