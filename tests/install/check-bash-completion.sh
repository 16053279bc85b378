#!/usr/bin/env bash
# Drives the bash completion of nimbo-cli as bash does (COMP_WORDS, COMP_CWORD, COMP_LINE,
# COMP_POINT, then the completion function) against the real program with emulated
# devices, and holds it to the program's usage text: every command and option that
# --help names is offered. Exit 0 when all is well, 77 without the bash-completion package.
#
# usage: check-bash-completion.sh NIMBO-CLI COMPLETION-FILE
set -uo pipefail
program=$(realpath "$1")
completion=$(realpath "$2")

helpers=/usr/share/bash-completion/bash_completion
if [ ! -f "$helpers" ]; then
  echo "SKIPPED: $helpers is missing (package bash-completion)"
  exit 77
fi
# The helpers expect an interactive shell's settings.
set +u
# shellcheck source=/dev/null
source "$helpers"
# shellcheck source=/dev/null
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir folder
touch one.cfg two.cfg image.bin
"$program" --emulator a.bin --emulator b.bin --emulator "my nimbo.bin" list >/dev/null 2>&1 ||
  { echo "FAIL: $program cannot list two emulated devices"; exit 1; }

passed=0
failed=0

# offered WORD...: the completions for the line of WORDs (the last one being completed),
# one a line, sorted. Words are split as readline splits them, at blanks and at ':'.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE=""
  local word
  for word in "$@"; do
    if [[ $word == : || ${COMP_LINE: -1} == : || -z $COMP_LINE ]]; then
      COMP_LINE+=$word
    else
      COMP_LINE+=" $word"
    fi
  done
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _nimbo_cli "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

# expect "WHAT" "EXPECTED (one a line, sorted)" WORD...
expect() {
  local what=$1 expected=$2 got
  shift 2
  got=$(offered "$@")
  if [ "$got" = "$expected" ]; then
    passed=$((passed + 1))
    echo "ok   - $what"
  else
    failed=$((failed + 1))
    echo "FAIL - $what"
    echo "  line:     $*"
    echo "  expected: $(echo $expected)"
    echo "  got:      $(echo $got)"
  fi
}

lines() { printf '%s\n' "$@" | sort; }

p=$program
expect "the commands" "$(lines apply backups diff firmware list pack read restore trace-redact unpack version write)" "$p" ""
expect "commands by prefix" "$(lines read restore)" "$p" re
expect "options before a command" \
  "$(lines -- --device --emulator --emulator-fail --emulator-latency --emulator-replay --emulator-serial --help --quiet \
    --serial --trace --version -q)" "$p" -
expect "options by prefix" "$(lines --emulator --emulator-fail --emulator-latency --emulator-replay --emulator-serial)" \
  "$p" --emu
expect "--device from list, with the --emulator files on the line" \
  "$(lines emulated:nimbo emulated:nimbo-2)" "$p" --emulator a.bin --emulator=b.bin --device ""
expect "--device takes the first word of a line that has more" "$(lines emulated:nimbo emulated:nimbo-2)" \
  "$p" --emulator a.bin --emulator-serial X1 --emulator b.bin --emulator-fail no-access --device ""
expect "--device after the command" \
  "$(lines emulated:nimbo emulated:nimbo-2)" "$p" --emulator a.bin --emulator b.bin version --device ""
expect "--device=PATH" "$(lines emulated:nimbo emulated:nimbo-2)" "$p" --emulator a.bin --emulator b.bin --device=""
# readline splits "emulated:nimbo-" at the colon; the completion replaces the last part.
expect "--device across the colon" "$(lines nimbo nimbo-2)" "$p" --emulator a.bin --emulator b.bin \
  --device emulated : nimbo
expect "a quoted emulator file" "$(lines emulated:nimbo emulated:nimbo-2)" \
  "$p" --emulator a.bin --emulator "'my nimbo.bin'" --device ""
expect "a missing emulator file is neither listed nor made" "$(lines emulated:nimbo)" \
  "$p" --emulator a.bin --emulator missing.bin --device ""
[ ! -e missing.bin ] && passed=$((passed + 1)) && echo "ok   - listing made no file" ||
  { failed=$((failed + 1)); echo "FAIL - completing --device made missing.bin"; }
expect "the failure switches" "$(lines corrupt: firmware: no-access read: version:1 write:)" \
  "$p" --emulator a.bin --emulator-fail ""
expect "a failure switch by prefix" "$(lines corrupt:)" "$p" --emulator a.bin --emulator-fail co
expect "the emulator file" "$(lines a.bin b.bin folder image.bin "my nimbo.bin" one.cfg two.cfg)" "$p" --emulator ""
expect "the file of write" "$(lines one.cfg)" "$p" write o
expect "the file of pack" "$(lines a.bin b.bin folder image.bin "my nimbo.bin" one.cfg two.cfg)" "$p" --device emulated:nimbo pack ""
expect "nothing after the file of write" "" "$p" write one.cfg ""
expect "nothing after a command without a file" "" "$p" version ""
expect "the file of -o, or standard output" \
  "$(lines - a.bin b.bin folder image.bin "my nimbo.bin" one.cfg two.cfg)" "$p" read -o ""
expect "the options of write" \
  "$(lines -- --device --emulator --emulator-fail --emulator-latency --emulator-replay --emulator-serial --force \
    --no-backup --quiet --serial --trace --verify -q)" "$p" write one.cfg -
expect "the options of read" \
  "$(lines -- --device --emulator --emulator-fail --emulator-latency --emulator-replay --emulator-serial --quiet \
    --serial --trace -o -q)" "$p" read -
expect "the options of diff" \
  "$(lines -- --all --device --emulator --emulator-fail --emulator-latency --emulator-replay --emulator-serial --json \
    --quiet --serial --show-passwords --trace -q)" "$p" diff -
expect "the options of list" \
  "$(lines -- --device --emulator --emulator-fail --emulator-latency --emulator-replay --emulator-serial --json \
    --quiet --serial --trace --watch -q)" "$p" list -
expect "the options of restore" \
  "$(lines -- --device --emulator --emulator-fail --emulator-latency --emulator-replay --emulator-serial --no-backup \
    --quiet --serial --trace -q)" "$p" restore -
expect "restore takes a backup image" "$(lines a.bin b.bin folder image.bin "my nimbo.bin")" "$p" restore ""
expect "nothing after the backup of restore" "" "$p" restore a.bin ""
expect "nothing for the value of --serial" "" "$p" --serial ""
expect "diff takes a file or the device" "$(lines device)" "$p" diff one.cfg d
expect "diff takes files" "$(lines one.cfg)" "$p" diff device o
expect "nothing after the two of diff" "" "$p" diff device one.cfg ""
expect "trace-redact takes two files" "$(lines one.cfg)" "$p" trace-redact image.bin o
expect "nothing after the two of trace-redact" "" "$p" trace-redact image.bin one.cfg ""
expect "the trace to replay" "$(lines one.cfg)" "$p" --emulator-replay o
expect "after -- only files" "" "$p" write -- -
touch -- -x.cfg
expect "after -- a file that starts with -" "$(lines -x.cfg)" "$p" write -- -
rm -- -x.cfg

# Every command and option of the usage text is offered somewhere.
help=$("$p" --help)
commands=$(sed -n '/^Commands:/,/^$/p' <<<"$help" | awk '/^  [[:lower:]]/ {print $1}')
offered_anywhere=$( {
  offered "$p" ""
  offered "$p" -
  for c in $commands; do offered "$p" "$c" -; done
} | sort -u)
for word in $commands $(grep -oE '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' <<<"$help" | sed 's/^[^-]*//' | sort -u); do
  case $word in -h) continue ;; esac  # --help stands for it
  if grep -qxF -- "$word" <<<"$offered_anywhere"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL - $word, which --help names, is never offered"
  fi
done

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
