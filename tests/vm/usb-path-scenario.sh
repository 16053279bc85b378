# Guest scenario: nimbo-emulator puts the virtual device on uhid, and the real nimbo-cli
# (hidapi on hidraw, no --emulator) lists it, asks its version, writes and reads a
# configuration, uploads the largest firmware, records and replays traces of a write and
# a read from both sides, and meets a failing page, a silent device
# and a device unplugged in the middle of an upload; then a write verified against a
# device that stores a page wrong, two Nimbos on the bus, chosen with --device, and device
# nodes that an ordinary user may not open. Every write and upload keeps a backup of the
# device's configuration first; one is restored. Exit 0 when every check passed.
set -u
export XDG_STATE_HOME=/tmp/state
backups=$XDG_STATE_HOME/nimbo-configurator/backups
dev=/tmp/device.bin
cfg=/nimbo/files/roundtrip.cfg
reply_bound_ms=3000
# Process start and the slow software-emulated machine on top of the reply bound.
slack_ms=5000
passed=0
failed=0
emu=""

now_ms() { awk '{ printf "%d", $1 * 1000 }' /proc/uptime; }

check() {
  what=$1; shift
  if "$@"; then
    passed=$((passed + 1)); echo "ok   - $what"
  else
    failed=$((failed + 1)); echo "FAIL - $what"
  fi
}

wait_for() {  # test-expression... : up to 10 s
  i=0
  while ! test "$@"; do
    i=$((i + 1)); [ $i -gt 100 ] && return 1
    sleep 0.1
  done
}

# start_emulator OPTIONS...: with the environment in $emu_env.
emu_env=""
start_emulator() {
  env $emu_env nimbo-emulator "$@" "$dev" 2>>/tmp/emulator.log &
  emu=$!
  wait_for -c /dev/hidraw0 || { echo "no /dev/hidraw0 after starting nimbo-emulator $*"; cat /tmp/emulator.log; return 1; }
}

stop_emulator() {
  kill "$emu" 2>/dev/null
  wait "$emu" 2>/dev/null
  wait_for ! -e /dev/hidraw0
}

# cli NAME ARGS...: runs nimbo-cli with a hard limit; $rc, $ms, /tmp/NAME.out and .err.
cli() {
  name=$1; shift
  t0=$(now_ms)
  timeout 60 nimbo-cli "$@" >/tmp/$name.out 2>/tmp/$name.err
  rc=$?
  ms=$(( $(now_ms) - t0 ))
  echo "nimbo-cli $*: exit $rc after $ms ms"
}

has() { grep -qxF "$1" "/tmp/$2"; }
lacks() { ! grep -qxF "$1" "/tmp/$2"; }
show() { echo "--- $1"; tail -n 5 "/tmp/$1"; }

# --- list --watch sees a Nimbo come and go --------------------------------------------
# No udevd runs here: the watch follows the kernel's own events. A background job of this
# shell starts with interrupts ignored, so it is ended with SIGTERM, which counts the same.
nimbo-cli list --watch >/tmp/watch.out 2>/tmp/watch.err &
watcher=$!
nimbo-cli list --watch --json >/tmp/watchjson.out 2>/tmp/watchjson.err &
json_watcher=$!
check "list --watch starts with an empty list and says so" wait_for -s /tmp/watch.err
check "list --watch --json starts with the empty list on a line" sh -c \
  'i=0; until grep -qxF "{\"devices\":[]}" /tmp/watchjson.out; do i=$((i+1)); [ $i -gt 100 ] && exit 1; sleep 0.1; done'
# node_and_line TEST-ARGS... PATTERN: polls every 20 ms until the node test holds and the
# line is there; $node_ms and $line_ms say when each was first seen.
node_and_line() {
  pattern=$1; shift
  node_ms=""; line_ms=""; i=0
  while [ -z "$node_ms" ] || [ -z "$line_ms" ]; do
    [ -z "$node_ms" ] && test "$@" && node_ms=$(now_ms)
    [ -z "$line_ms" ] && grep -q "$pattern" /tmp/watch.out && line_ms=$(now_ms)
    i=$((i + 1)); [ $i -gt 500 ] && return 1
    sleep 0.02
  done
}
nimbo-emulator --serial WATCHED "$dev" 2>>/tmp/emulator.log &
emu=$!
node_and_line '^added' -c /dev/hidraw0
watch_added_ms=$((line_ms - node_ms))
check "list --watch prints the Nimbo that came" has "added /dev/hidraw0 serial WATCHED" watch.out
kill "$emu"; wait "$emu" 2>/dev/null
node_and_line '^removed' ! -e /dev/hidraw0
watch_removed_ms=$((line_ms - node_ms))
check "list --watch prints the Nimbo that went" has "removed /dev/hidraw0" watch.out
check "list --watch --json prints both as JSON lines" sh -c \
  'i=0; until [ "$(grep -c "" /tmp/watchjson.out)" -ge 3 ]; do i=$((i+1)); [ $i -gt 100 ] && exit 1; sleep 0.1; done
   sed -n 2p /tmp/watchjson.out | grep -qxF "{\"event\":\"added\",\"path\":\"/dev/hidraw0\",\"serial\":\"WATCHED\",\"access\":true}" &&
   sed -n 3p /tmp/watchjson.out | grep -qxF "{\"event\":\"removed\",\"path\":\"/dev/hidraw0\"}"'
kill -TERM "$watcher" "$json_watcher"
wait "$watcher"; watch_rc=$?
wait "$json_watcher"; json_rc=$?
check "list --watch ends with exit status 0 when told to" [ "$watch_rc$json_rc" = 00 ]
check "list --watch printed nothing else" [ "$(grep -c '' /tmp/watch.out)" -eq 2 ]
{ echo "--- list --watch:"; cat /tmp/watch.out /tmp/watch.err; cat /tmp/watchjson.out; } | head -n 12
rm -f "$dev" "$dev.fw"

# --- A well-behaved device, started as through sudo -------------------------------------
emu_env="SUDO_UID=1000 SUDO_GID=1000"
start_emulator || exit 1
emu_env=""
check "the memory file belongs to the user who ran sudo" [ "$(stat -c %u "$dev")" = 1000 ]

# The name the udev rule matches the virtual device by, as it would a USB one.
check "the HID device is named 0003:0483:A049.*" sh -c \
  'basename "$(readlink /sys/class/hidraw/hidraw0/device)" | grep -q "^0003:0483:A049\."'

cli list list
check "list exits 0" [ $rc -eq 0 ]
check "list names /dev/hidraw0" grep -q '/dev/hidraw0' /tmp/list.out
[ $rc -eq 0 ] || { show list.out; show list.err; }

cli version version
check "version exits 0" [ $rc -eq 0 ]
check "version shows 1.09" grep -q 'Firmware version: 1.09' /tmp/version.out /tmp/version.err
[ $rc -eq 0 ] || show version.err

cli write write "$cfg"
write_ms=$ms
check "write exits 0" [ $rc -eq 0 ]
check "write logs page 64/64" has "Page written: 64/64" write.err
check "write logs success" has "Eeprom write success" write.err
check "write keeps the device's configuration first, before the first page" sh -c \
  "grep -m1 -e '^Backup of the device' -e '^Page written' /tmp/write.err |
   grep -qE '^Backup of the device.s configuration: $backups/no-serial/[0-9]{8}T[0-9]{6}Z(-[0-9]+)?\\.bin\$'"
first_backup=$(sed -n "s/^Backup of the device's configuration: //p" /tmp/write.err)
check "the backup holds 2048 bytes, its owner's alone" \
  sh -c "[ \"\$(stat -c %s:%a '$first_backup')\" = 2048:600 ] && [ \"\$(stat -c %a '$backups/no-serial')\" = 700 ]"
[ $rc -eq 0 ] || show write.err

cli read read -o /tmp/back.cfg
read_ms=$ms
check "read exits 0" [ $rc -eq 0 ]
check "read logs page 64/64" has "Page read: 64/64" read.err
check "read logs success" has "Eeprom read success." read.err
check "the configuration file comes back the same" cmp "$cfg" /tmp/back.cfg
[ $rc -eq 0 ] || show read.err
cmp "$cfg" /tmp/back.cfg >/dev/null 2>&1 || diff "$cfg" /tmp/back.cfg | head -n 20

head -c 54272 /dev/urandom >/tmp/firmware.bin
cli firmware firmware /tmp/firmware.bin
firmware_ms=$ms
check "firmware exits 0" [ $rc -eq 0 ]
check "firmware logs page 1696/1696" has "Page written: 1696/1696" firmware.err
check "firmware logs success" has "Firmware upgrade success" firmware.err
[ $rc -eq 0 ] || show firmware.err
# The emulator saves its memory once the host has let go of the device.
wait_for -f "$dev.fw"
i=0
while ! cmp -s /tmp/firmware.bin "$dev.fw" && [ $i -lt 50 ]; do i=$((i + 1)); sleep 0.1; done
check "every firmware page arrived intact" cmp /tmp/firmware.bin "$dev.fw"
check "the upload kept a backup first" grep -q "^Backup of the device's configuration: $backups/no-serial/" /tmp/firmware.err
cli restore restore "$first_backup"
check "restore of the first backup exits 0, read back and verified" sh -c \
  "[ $rc -eq 0 ] && grep -qxF 'Verify success: the device holds the configuration as written' /tmp/restore.err"
check "restore keeps a backup of what it overwrites" [ "$(grep -c "^Backup of the device's configuration: " /tmp/restore.err)" = 1 ]
[ $rc -eq 0 ] || show restore.err
cli backups backups
check "backups lists the three, newest first" sh -c \
  "[ \"\$(wc -l </tmp/backups.out)\" = 3 ] && tail -n 1 /tmp/backups.out | grep -qF '$first_backup'"
stop_emulator

# --- Page 10 of a read fails ---------------------------------------------------------
start_emulator --fail read:10 || exit 1
cli failread read -o /tmp/failed.cfg
check "a read with a failing page exits 1" [ $rc -eq 1 ]
check "it logs pages 1 to 9" has "Page read: 9/64" failread.err
check "it logs the page error for page 10" has "Page read error: 10/64" failread.err
check "and why, on the next line" sh -c 'grep -A1 -xF "Page read error: 10/64" /tmp/failread.err | tail -n 1 |
  grep -qxF "The device'"'"'s reply answered another command (0xFD instead of 0xFC)."'
check "it reads nothing after page 10" lacks "Page read: 10/64" failread.err
check "it leaves no output file" [ ! -e /tmp/failed.cfg ]
[ $rc -eq 1 ] || show failread.err
stop_emulator

# --- Traces of the real HID path: nimbo-cli's and the emulator's, replayed ---------------
start_emulator --trace /tmp/emulator-write.trace || exit 1
# Without a backup: its path (a time) would differ between the run and its replay.
cli tracedwrite --trace /tmp/cli-write.trace write --no-backup "$cfg"
check "a traced write exits 0" [ $rc -eq 0 ]
stop_emulator
start_emulator --trace /tmp/emulator-read.trace || exit 1
cli tracedread --trace /tmp/cli-read.trace read -o /tmp/traced.cfg
check "a traced read exits 0" [ $rc -eq 0 ]
stop_emulator
check "the traces are their owner's alone" sh -c \
  'for t in /tmp/cli-write.trace /tmp/cli-read.trace /tmp/emulator-read.trace; do [ "$(stat -c %a $t)" = 600 ] || exit 1; done'
check "nimbo-cli's trace names the device node" grep -q '^# device: "/dev/hidraw0" serial "" usb 0483:a049$' /tmp/cli-read.trace
check "the emulator's trace holds the host's requests and the replies" \
  sh -c '[ "$(grep -c "^ *[0-9]* [<>] 00 fc" /tmp/emulator-read.trace)" = 128 ]'
for trace in cli emulator; do
  cli replayedwrite --emulator-replay /tmp/$trace-write.trace --emulator-latency 0 write --no-backup "$cfg"
  check "$trace's write trace replays to the same result" [ $rc -eq 0 ]
  check "and the same messages" cmp /tmp/tracedwrite.err /tmp/replayedwrite.err
  cli replayedread --emulator-replay /tmp/$trace-read.trace --emulator-latency 0 read -o /tmp/replayed.cfg
  check "$trace's read trace replays to the same result" [ $rc -eq 0 ]
  check "and the same messages" cmp /tmp/tracedread.err /tmp/replayedread.err
  check "and the same file" cmp /tmp/traced.cfg /tmp/replayed.cfg
  rm -f /tmp/replayed.cfg
done

# --- A silent device -------------------------------------------------------------------
start_emulator --silent || exit 1
cli silent version
check "a silent device fails the command" [ $rc -eq 1 ]
check "a silent device ends within the reply bound" [ $ms -lt $((reply_bound_ms + slack_ms)) ]
check "it says the device did not answer" has "The device did not answer within 3 s." silent.err
stop_emulator

# --- Unplugged in the middle of a firmware upload --------------------------------------
start_emulator --unplug firmware:800 || exit 1
cli unplug firmware /tmp/firmware.bin
check "an unplugged upload exits 1, without hanging" [ $rc -eq 1 ]
check "it logs pages 1 to 799" has "Page written: 799/1696" unplug.err
check "it ends with the page error line" sh -c 'grep "Page" /tmp/unplug.err | tail -n 1 | grep -qxF "Page write error: 800/1696"'
check "and a reason that the request or its reply did not get through" sh -c \
  'grep -A1 -xF "Page write error: 800/1696" /tmp/unplug.err | tail -n 1 |
   grep -qE "^The (request could not be sent to the device|device.s reply could not be read|device did not answer within)"'
[ $rc -eq 1 ] || show unplug.err
check "the device went away by itself" wait_for ! -e /dev/hidraw0
check "the emulator says where it left" grep -q 'left the bus at the request for firmware:800,' /tmp/emulator.log
wait "$emu" 2>/dev/null

# --- A device that stores page 7 of a write wrong, as a failing EEPROM would -------------
start_emulator --fail corrupt:7 || exit 1
cli corrupt write --verify "$cfg"
check "write --verify of a device that stores a page wrong exits 1" [ $rc -eq 1 ]
check "it logs the whole write" has "Eeprom write success" corrupt.err
check "it reads the image back whole" has "Page read: 64/64" corrupt.err
check "it names page 7 and the settings stored in it" \
  grep -q '^Verify error: page 7/64 reads back otherwise than it was written; it holds .*\[' /tmp/corrupt.err
[ $rc -eq 1 ] || show corrupt.err
stop_emulator

# --- Two Nimbos on the bus -------------------------------------------------------------
# Each emulator puts one Nimbo on the bus with a memory of its own; the kernel numbers the
# hidraw nodes in the order the devices came.
emulator_a=/tmp/nimbo-a.bin
emulator_b=/tmp/nimbo-b.bin
env nimbo-emulator --serial NIMBO-A "$emulator_a" 2>>/tmp/emulator.log &
emu_a=$!
wait_for -c /dev/hidraw0 || { echo "no /dev/hidraw0 for the first of two Nimbos"; cat /tmp/emulator.log; exit 1; }
env nimbo-emulator --serial NIMBO-B "$emulator_b" 2>>/tmp/emulator.log &
emu_b=$!
wait_for -c /dev/hidraw1 || { echo "no /dev/hidraw1 for the second of two Nimbos"; cat /tmp/emulator.log; exit 1; }
cp "$emulator_a" /tmp/nimbo-a.before
cp "$emulator_b" /tmp/nimbo-b.before

cli two list
check "list exits 0 with two Nimbos" [ $rc -eq 0 ]
check "list shows both Nimbos with their serial numbers, one a line" \
  [ "$(sort /tmp/two.out | tr '\n' ' ')" = "/dev/hidraw0 serial NIMBO-A /dev/hidraw1 serial NIMBO-B " ]
[ $rc -eq 0 ] || { show two.out; show two.err; }

cli several version
check "version without --device exits 0" [ $rc -eq 0 ]
check "without --device it says which Nimbo it used and names the other" \
  grep -qE '^Several Nimbos are connected; using /dev/hidraw[01] \(the others: /dev/hidraw[01]\)\.' /tmp/several.err

cli serialb --serial NIMBO-B version
check "--serial takes the Nimbo with that serial number, saying nothing of the other" \
  sh -c "[ $rc -eq 0 ] && ! grep -q 'Several Nimbos' /tmp/serialb.err"
cli serialc --serial NIMBO-C version
check "--serial with a serial number no Nimbo has exits 1 and says so" \
  sh -c "[ $rc -eq 1 ] && grep -qxF 'No Nimbo with the serial number NIMBO-C is connected.' /tmp/serialc.err"

cli writeb --device /dev/hidraw1 write --verify "$cfg"
check "a verified write to the second Nimbo (--device) exits 0" [ $rc -eq 0 ]
check "the read-back found the configuration as written" \
  has "Verify success: the device holds the configuration as written" writeb.err
check "it says nothing of several Nimbos" sh -c "! grep -q 'Several Nimbos' /tmp/writeb.err"
[ $rc -eq 0 ] || show writeb.err
cli readb --device /dev/hidraw1 read -o /tmp/b.cfg
check "the second Nimbo gives back what was written" cmp "$cfg" /tmp/b.cfg
cli reada --device /dev/hidraw0 read -o /tmp/a.cfg
check "a read of the first Nimbo (--device) exits 0" [ $rc -eq 0 ]
check "the first Nimbo does not hold what went to the second" sh -c "! cmp -s '$cfg' /tmp/a.cfg"
# The emulators save their memory once the host lets go; give them the time to.
i=0
while cmp -s "$emulator_b" /tmp/nimbo-b.before && [ $i -lt 50 ]; do i=$((i + 1)); sleep 0.1; done
check "the second Nimbo's memory changed" sh -c "! cmp -s '$emulator_b' /tmp/nimbo-b.before"
check "the first Nimbo's memory is as it was, byte for byte" cmp "$emulator_a" /tmp/nimbo-a.before

# --- Nodes this user may not open ------------------------------------------------------
# The guest runs as root, whom no mode keeps out: these run as an ordinary user, through
# util-linux's setpriv (busybox's own, which its shell would run for a bare "setpriv",
# cannot change the user).
setpriv=/nimbo/bin/setpriv
as_user() { "$setpriv" --reuid=1000 --regid=1000 --clear-groups -- "$@"; }
user_cli() {
  name=$1; shift
  timeout 60 "$setpriv" --reuid=1000 --regid=1000 --clear-groups -- nimbo-cli "$@" >/tmp/$name.out 2>/tmp/$name.err
  rc=$?
  echo "nimbo-cli $* (as uid 1000): exit $rc"
}
remedy='install the udev rule \(cmake --install does\), then unplug the Nimbo and plug it in again'
if [ -x "$setpriv" ] && [ "$(as_user id -u)" = 1000 ]; then
  chmod 666 /dev/hidraw0
  chmod 600 /dev/hidraw1
  user_cli locked1 list
  check "list exits 0 while one Nimbo can be opened" [ $rc -eq 0 ]
  check "list shows the open Nimbo as it is" has "/dev/hidraw0 serial NIMBO-A" locked1.out
  check "list says no access for the locked one" has "/dev/hidraw1 serial NIMBO-B no access" locked1.out
  [ $rc -eq 0 ] || { show locked1.out; show locked1.err; }

  user_cli lockedread --device /dev/hidraw1 read -o /tmp/locked.cfg
  check "read of the locked Nimbo (--device) exits 1" [ $rc -eq 1 ]
  check "it says Nimbo not found" has "Nimbo not found." lockedread.err
  check "it names the node and the remedy" grep -qE "^This user may not open the Nimbo at /dev/hidraw1: $remedy" \
    /tmp/lockedread.err
  check "it leaves no output file" [ ! -e /tmp/locked.cfg ]
  [ $rc -eq 1 ] || show lockedread.err

  user_cli readopen read -o /tmp/open.cfg
  check "read without --device takes the Nimbo this user may open" [ $rc -eq 0 ]
  check "and reads it whole" cmp /tmp/a.cfg /tmp/open.cfg
  [ $rc -eq 0 ] || show readopen.err

  chmod 600 /dev/hidraw0
  user_cli locked2 list
  check "list exits 1 when no Nimbo can be opened" [ $rc -eq 1 ]
  check "list still shows both, as no access" \
    [ "$(sort /tmp/locked2.out | tr '\n' ' ')" = "/dev/hidraw0 serial NIMBO-A no access /dev/hidraw1 serial NIMBO-B no access " ]
  user_cli lockedall read -o /tmp/locked.cfg
  check "read with every Nimbo locked exits 1" [ $rc -eq 1 ]
  check "it names both nodes and the remedy" \
    grep -qE "^This user may not open the Nimbos at /dev/hidraw[01], /dev/hidraw[01]: $remedy" /tmp/lockedall.err
  [ $rc -eq 1 ] || show lockedall.err
else
  check "setpriv runs programs as an ordinary user in the guest" false
fi
kill "$emu_a" "$emu_b" 2>/dev/null
wait "$emu_a" "$emu_b" 2>/dev/null

echo "--- nimbo-emulator said:"
cat /tmp/emulator.log
echo "TIMING read config: $read_ms ms, write config: $write_ms ms, firmware 54272 bytes: $firmware_ms ms"
echo "TIMING list --watch: the added line $watch_added_ms ms after the node came, the removed line $watch_removed_ms ms after it went (seen by polling every 20 ms)"
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
