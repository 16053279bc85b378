#!/bin/busybox sh
# /init of the test VM: mounts the kernel's file systems, loads the HID modules, runs
# /nimbo/scenario.sh and tells qemu the verdict through the isa-debug-exit port.
/bin/busybox --install -s /bin
export PATH=/nimbo/bin:/bin
mount -t devtmpfs devtmpfs /dev
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t tmpfs tmpfs /tmp

verdict() {
  # qemu exits with (value << 1) | 1: 0x2A gives 85 for a pass, 0x01 gives 3.
  printf "\\$1" | dd of=/dev/port bs=1 seek=244 count=1 2>/dev/null
  poweroff -f
}

for m in hid uhid hid-generic; do
  if ! insmod /lib/modules/$m.ko; then
    echo "VM: cannot load module $m"
    verdict 001
  fi
done
[ -c /dev/uhid ] || { echo "VM: /dev/uhid is missing"; verdict 001; }

limit=120
for arg in $(cat /proc/cmdline); do
  case "$arg" in nimbo.limit=*) limit=${arg#nimbo.limit=} ;; esac
done
cd /tmp
if timeout "$limit" sh /nimbo/scenario.sh; then
  echo "VM: scenario passed"
  verdict 052
fi
echo "VM: scenario failed"
verdict 001
