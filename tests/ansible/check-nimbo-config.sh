#!/usr/bin/env bash
# The Ansible module nimbo.station.nimbo_config through ansible-playbook against this
# machine (connection local) and two emulated devices: a first run writes and reports
# changed, a second writes nothing and reports ok, check mode writes nothing and shows the
# differences, diff mode shows before and after, a file with a typo fails the task with
# nimbo-cli's listing, and `device` picks the second device.
# Usage: check-nimbo-config.sh NIMBO_CLI COLLECTIONS_DIR. Skips (77) without ansible-playbook.
set -euo pipefail
cli=$1
collections=$2
command -v ansible-playbook >/dev/null || { echo "ansible-playbook is not installed" >&2; exit 77; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
cd "$work"

export ANSIBLE_COLLECTIONS_PATH=$collections
export ANSIBLE_LOCAL_TEMP=$work/ansible-local ANSIBLE_REMOTE_TEMP=$work/ansible-remote
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_HOST_KEY_CHECKING=0
export ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3 ANSIBLE_DEPRECATION_WARNINGS=0
printf '[stations]\nlocalhost ansible_connection=local\n' > hosts

fail() { echo "FAIL: $*" >&2; exit 1; }

# The factory settings of an emulated device, then a station's file that differs from
# them in its callsign and its WeatherUnderground password.
"$cli" --emulator first.bin --emulator second.bin read -o factory.cfg 2>/dev/null
/usr/bin/python3 - <<'PY'
text = open('factory.cfg', newline='').read()
text = text.replace('Callsign=NOCALL\r\n', 'Callsign=N0CALL\r\n', 1).replace('Password=\r\n', 'Password=s3cret\r\n', 1)
open('station.cfg', 'w', newline='').write(text)
open('typo.cfg', 'w', newline='').write(text.replace('Callsign=N0CALL\r\n', 'Calsign=N0CALL\r\n', 1))
PY
grep -q "Calsign" typo.cfg || fail "the test's files were not made"

run() {  # run NAME [ansible-playbook options...]: the playbook's output in NAME.out, its result in NAME.json
  local name=$1
  shift
  local status=0
  ansible-playbook -i hosts "$here/apply.yml" \
    -e "nimbo_cli=$cli station_file=$work/${station:-station.cfg} result_file=$work/$name.json" \
    -e "{\"emulators\": [\"$work/first.bin\", \"$work/second.bin\"]}" "$@" > "$name.out" 2>&1 || status=$?
  echo "$status"
}
field() {  # field NAME EXPRESSION: a value of the kept result
  /usr/bin/python3 -c "import json,sys; r=json.load(open(sys.argv[1])); print($2)" "$1.json"
}
snapshot() { stat -c '%s %Y %y' first.bin second.bin; sha256sum first.bin second.bin; }

# Check mode: the differences, nothing written.
before=$(snapshot)
[ "$(run check --check --diff)" = 0 ] || { cat check.out; fail "check mode failed"; }
[ "$(field check "r['changed']")" = True ] || fail "check mode did not report changed"
[ "$(field check "len(r['differences'])")" = 2 ] || fail "check mode did not list both differences"
[ "$(field check "[d['hidden'] for d in r['differences'] if d['password']]")" = "[True]" ] || fail "a password was shown"
[ "$(snapshot)" = "$before" ] || fail "check mode changed a device"
grep -q 'N0CALL' check.out || fail "check mode's diff does not show the new callsign"
grep -q 's3cret' check.out check.json && fail "the password was shown"

# The first run writes, with the diff's before and after.
[ "$(run first --diff)" = 0 ] || { cat first.out; fail "the first run failed"; }
[ "$(field first "r['changed']")" = True ] || fail "the first run did not report changed"
[ "$(field first "'NOCALL' in r['diff']['before'] and 'N0CALL' in r['diff']['after']")" = True ] ||
  fail "diff mode does not show before and after"
grep -q 'changed=1' first.out || fail "the recap does not count the change"
"$cli" --emulator first.bin --emulator second.bin diff station.cfg device > /dev/null 2>&1 ||
  fail "the first device does not hold the file after the first run"

# The second run writes nothing and reports ok.
sleep 1.1  # a write would show in the modification times
before=$(snapshot)
[ "$(run second)" = 0 ] || { cat second.out; fail "the second run failed"; }
[ "$(field second "r['changed']")" = False ] || fail "the second run reported changed"
[ "$(field second "r['differences']")" = "[]" ] || fail "the second run found differences"
grep -q 'changed=0' second.out || fail "the recap counts a change on the second run"
[ "$(snapshot)" = "$before" ] || fail "the second run wrote to a device"

# A file with a typo fails the task with nimbo-cli's listing and exit status.
before=$(snapshot)
[ "$(station=typo.cfg run typo -e expect_failure=true)" = 0 ] || { cat typo.out; fail "the typo playbook broke"; }
[ "$(field typo "r['failed']")" = True ] || fail "a file with a typo did not fail the task"
[ "$(field typo "r['rc']")" = 1 ] || fail "the task does not carry nimbo-cli's exit status"
message=$(field typo "r['msg']")
grep -q 'typo.cfg:[0-9]*: \[APRSISWeather\] Calsign: unknown setting' <<< "$message" ||
  { echo "$message"; fail "the failure does not list the typo"; }
[ "$(snapshot)" = "$before" ] || fail "a file with a typo changed a device"

# `device` picks the second device: it changes, the first stays.
first=$(sha256sum first.bin)
[ "$(run second_device -e device=emulated:nimbo-2)" = 0 ] || { cat second_device.out; fail "the run on the second device failed"; }
[ "$(field second_device "r['changed']")" = True ] || fail "the second device was not written"
[ "$(sha256sum first.bin)" = "$first" ] || fail "the first device changed when the second was named"
"$cli" --emulator first.bin --emulator second.bin --device emulated:nimbo-2 diff station.cfg device > /dev/null 2>&1 ||
  fail "the second device does not hold the file"

echo "nimbo_config: check mode, first and second run, diff mode, typo, device: all as expected"
