# Guest scenario: a bare uhid device must show up as /dev/hidraw0 with the Nimbo ids and
# send back what is written to it.
uhid-probe & probe=$!
i=0
while [ ! -c /dev/hidraw0 ]; do
  i=$((i + 1)); [ $i -gt 100 ] && { echo "no /dev/hidraw0"; exit 1; }
  sleep 0.1
done
grep -q 'HID_ID=0003:00000483:0000A049' /sys/class/hidraw/hidraw0/device/uevent || { echo "wrong ids"; cat /sys/class/hidraw/hidraw0/device/uevent; exit 1; }
exec 3<>/dev/hidraw0
printf '\000\374\001\002' >&3
dd bs=64 count=1 <&3 2>/dev/null | od -An -tx1 | head -n1 >/tmp/reply
echo "reply: $(cat /tmp/reply)"
grep -q '^ fc 01 02 00' /tmp/reply || exit 1
kill $probe
