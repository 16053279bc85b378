#!/usr/bin/env bash
# Lints the manual pages (groff's and mandoc's warnings, whichever of the two is here) and
# holds each page to its program: the sections every page has, and every option that the
# program's --help names. Exit 0 when all is well, 77 when neither linter is installed.
#
# usage: check-man-pages.sh PAGE PROGRAM [PAGE PROGRAM]...
set -uo pipefail
export LC_ALL=C.UTF-8

groff=$(command -v groff) || groff=""
mandoc=$(command -v mandoc) || mandoc=""
if [ -z "$groff" ] && [ -z "$mandoc" ]; then
  echo "SKIPPED: neither groff (package groff-base) nor mandoc is installed"
  exit 77
fi

status=0
fail() { echo "FAIL: $*"; status=1; }

while [ $# -ge 2 ]; do
  page=$1 program=$2
  shift 2
  name=$(basename "$page")
  [ -f "$page" ] || { fail "$page is missing"; continue; }

  if [ -n "$groff" ]; then
    out=$("$groff" -man -ww -z "$page" 2>&1)
    [ -z "$out" ] || fail "groff on $name:"$'\n'"$out"
  fi
  if [ -n "$mandoc" ]; then
    # Style messages too: overlong source lines, sentences not on a new line and the like.
    out=$("$mandoc" -Tlint -W style "$page" 2>&1)
    [ -z "$out" ] || fail "mandoc on $name:"$'\n'"$out"
  fi

  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES "SEE ALSO"; do
    grep -qE "^\.SH \"?$section\"?\$" "$page" || fail "$name has no $section section"
  done

  # Every option of the usage text, as the page's source writes it (\- for a hyphen).
  help=$("$program" --help 2>&1) || fail "$program --help failed"
  text=$(sed 's/\\-/-/g' "$page")
  options=$(grep -oE '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' <<<"$help" | sed 's/^[^-]*//' | sort -u)
  [ -n "$options" ] || fail "no option found in the usage text of $program"
  for option in $options; do
    grep -qE -- "(^|[^[:alnum:]-])$option([^[:alnum:]-]|\$)" <<<"$text" ||
      fail "$name does not mention $option, which $(basename "$program") --help names"
  done
  echo "$name: $(wc -w <<<"$options") options of the usage text checked"
done
[ $# -eq 0 ] || { echo "usage: check-man-pages.sh PAGE PROGRAM [PAGE PROGRAM]..."; exit 2; }
exit $status
