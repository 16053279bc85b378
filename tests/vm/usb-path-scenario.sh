# Guest scenario: nimbo-emulator puts the virtual device on uhid, and the real nimbo-cli
# (hidapi on hidraw, no --emulator) lists it, asks its version, writes and reads a
# configuration, uploads the largest firmware, and meets a failing page, a silent device
# and a device unplugged in the middle of an upload. Exit 0 when every check passed.
set -u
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
stop_emulator

# --- Page 10 of a read fails ---------------------------------------------------------
start_emulator --fail read:10 || exit 1
cli failread read -o /tmp/failed.cfg
check "a read with a failing page exits 1" [ $rc -eq 1 ]
check "it logs pages 1 to 9" has "Page read: 9/64" failread.err
check "it logs the page error for page 10" has "Page read error: 10/64" failread.err
check "it reads nothing after page 10" lacks "Page read: 10/64" failread.err
check "it leaves no output file" [ ! -e /tmp/failed.cfg ]
[ $rc -eq 1 ] || show failread.err
stop_emulator

# --- A silent device -------------------------------------------------------------------
start_emulator --silent || exit 1
cli silent version
check "a silent device fails the command" [ $rc -eq 1 ]
check "a silent device ends within the reply bound" [ $ms -lt $((reply_bound_ms + slack_ms)) ]
stop_emulator

# --- Unplugged in the middle of a firmware upload --------------------------------------
start_emulator --unplug firmware:800 || exit 1
cli unplug firmware /tmp/firmware.bin
check "an unplugged upload exits 1, without hanging" [ $rc -eq 1 ]
check "it logs pages 1 to 799" has "Page written: 799/1696" unplug.err
check "it ends with the page error line" sh -c 'grep "Page" /tmp/unplug.err | tail -n 1 | grep -qxF "Page write error: 800/1696"'
[ $rc -eq 1 ] || show unplug.err
check "the device went away by itself" wait_for ! -e /dev/hidraw0
check "the emulator says where it left" grep -q 'left the bus at the request for firmware:800,' /tmp/emulator.log
wait "$emu" 2>/dev/null

echo "--- nimbo-emulator said:"
cat /tmp/emulator.log
echo "TIMING read config: $read_ms ms, write config: $write_ms ms, firmware 54272 bytes: $firmware_ms ms"
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
