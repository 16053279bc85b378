#!/usr/bin/env bash
# Boots Debian's own kernel under qemu (software emulation) from a small initramfs that
# holds busybox, the HID modules, the given programs and their libraries, and runs a
# scenario script inside. Exit 0 when the scenario passed, 77 when the test cannot run
# here (no qemu, busybox, cpio or kernel package), 1 otherwise.
#
# usage: run-vm-test.sh --cache DIR --work DIR --scenario FILE [--time-limit SECONDS]
#                       [--binary PATH]... [--file PATH]...
set -uo pipefail

SKIP=77
cache=""
work=""
scenario=""
time_limit=150
binaries=()
files=()

while [ $# -gt 0 ]; do
  case "$1" in
    --cache) cache=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --scenario) scenario=$2; shift 2 ;;
    --time-limit) time_limit=$2; shift 2 ;;
    --binary) binaries+=("$2"); shift 2 ;;
    --file) files+=("$2"); shift 2 ;;
    *) echo "run-vm-test: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ -z "$cache" ] || [ -z "$work" ] || [ -z "$scenario" ]; then
  echo "run-vm-test: --cache, --work and --scenario are required" >&2
  exit 2
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

skip() { echo "SKIPPED: $*"; exit $SKIP; }
fail() { echo "FAILED: $*"; exit 1; }

# --- What the host must offer -------------------------------------------------------
qemu=$(command -v qemu-system-x86_64) || skip "qemu-system-x86_64 is not installed (package qemu-system-x86)"
command -v cpio >/dev/null || skip "cpio is not installed"
command -v dpkg-deb >/dev/null || skip "dpkg-deb is not available"
busybox=""
for candidate in /bin/busybox /usr/bin/busybox "$(command -v busybox 2>/dev/null)"; do
  [ -n "$candidate" ] && [ -x "$candidate" ] || continue
  # The initramfs has no libraries for busybox itself, so only a static one will do.
  if ! ldd "$candidate" >/dev/null 2>&1; then busybox=$candidate; break; fi
done
[ -n "$busybox" ] || skip "no static busybox (package busybox-static)"
for b in "${binaries[@]}"; do
  [ -x "$b" ] || fail "program $b is missing"
done

# --- Debian's kernel, downloaded once into the cache ---------------------------------
kernel_dir=$cache/kernel
fetch_kernel() {
  local meta=linux-image-amd64 pkg tmp deb
  pkg=$(apt-cache depends "$meta" 2>/dev/null | awk '/Depends: linux-image-/ {print $2; exit}')
  if [ -z "$pkg" ] && [ "$(id -u)" -eq 0 ]; then
    # A machine that never fetched the package lists cannot resolve the metapackage.
    apt-get update -qq >/dev/null 2>&1 || true
    pkg=$(apt-cache depends "$meta" 2>/dev/null | awk '/Depends: linux-image-/ {print $2; exit}')
  fi
  [ -n "$pkg" ] || return 1
  echo "Fetching kernel package $pkg"
  tmp=$(mktemp -d "$cache/fetch.XXXXXX")
  if ! (cd "$tmp" && timeout 90 apt-get download -q "$pkg" >/dev/null 2>&1); then
    rm -rf "$tmp"; return 1
  fi
  deb=$(ls "$tmp"/*.deb 2>/dev/null | head -n1)
  [ -n "$deb" ] && mkdir -p "$tmp/root" && dpkg-deb -x "$deb" "$tmp/root" || { rm -rf "$tmp"; return 1; }
  local vmlinuz moddir
  vmlinuz=$(ls "$tmp"/root/boot/vmlinuz-* 2>/dev/null | head -n1)
  moddir=$(ls -d "$tmp"/root/lib/modules/*/kernel/drivers/hid 2>/dev/null | head -n1)
  [ -n "$vmlinuz" ] && [ -n "$moddir" ] || { rm -rf "$tmp"; return 1; }
  rm -rf "$kernel_dir.new" && mkdir -p "$kernel_dir.new/modules"
  cp "$vmlinuz" "$kernel_dir.new/vmlinuz"
  local m src
  for m in hid uhid hid-generic; do
    src=$(ls "$moddir/$m".ko* 2>/dev/null | head -n1)
    [ -n "$src" ] || { rm -rf "$tmp" "$kernel_dir.new"; return 1; }
    case "$src" in
      *.ko.xz) xz -dc "$src" >"$kernel_dir.new/modules/$m.ko" ;;
      *.ko.zst) zstd -qdc "$src" >"$kernel_dir.new/modules/$m.ko" ;;
      *.ko.gz) gzip -dc "$src" >"$kernel_dir.new/modules/$m.ko" ;;
      *) cp "$src" "$kernel_dir.new/modules/$m.ko" ;;
    esac || { rm -rf "$tmp" "$kernel_dir.new"; return 1; }
  done
  echo "$pkg" >"$kernel_dir.new/package"
  rm -rf "$tmp" "$kernel_dir"
  mv "$kernel_dir.new" "$kernel_dir"
}
mkdir -p "$cache"
if [ ! -f "$kernel_dir/package" ]; then
  fetch_kernel || skip "the kernel package linux-image-amd64 cannot be had (no package lists or no mirror)"
fi
echo "Kernel: $(cat "$kernel_dir/package")"

# --- The initramfs -------------------------------------------------------------------
root=$work/initramfs
rm -rf "$root" && mkdir -p "$root"/{bin,dev,proc,sys,tmp,lib/modules,nimbo/bin,nimbo/files}
cp "$busybox" "$root/bin/busybox"
cp "$kernel_dir"/modules/*.ko "$root/lib/modules/"
cp "$here/guest-init.sh" "$root/init"
cp "$scenario" "$root/nimbo/scenario.sh"
chmod 755 "$root/init" "$root/nimbo/scenario.sh"
copy_with_libraries() {
  local bin=$1 lib
  cp "$bin" "$root/nimbo/bin/"
  # Every library ldd resolves, and the loader itself (the line without "=>").
  while read -r lib; do
    [ -n "$lib" ] && [ -f "$lib" ] || continue
    mkdir -p "$root$(dirname "$lib")"
    [ -e "$root$lib" ] || cp -L "$lib" "$root$lib"
  done < <(ldd "$bin" | awk '/=> \// {print $3} /^[[:space:]]*\/[^ ]+ \(/ {print $1}')
}
for b in "${binaries[@]}"; do copy_with_libraries "$b"; done
for f in "${files[@]}"; do cp "$f" "$root/nimbo/files/"; done
initramfs=$work/initramfs.cpio
(cd "$root" && find . -print0 | cpio --null -o -H newc --quiet) >"$initramfs" || fail "cpio could not build the initramfs"

# --- Boot -----------------------------------------------------------------------------
# The guest writes its verdict to the isa-debug-exit port; qemu then exits with
# (value << 1) | 1, so 0x2A for a pass gives 85. A panic reboots, -no-reboot turns that
# into an exit with 0, and the time limit ends a hang: both count as failures.
console=$work/console.log
rm -f "$console"
# The scenario gets less than the whole limit, so that a hang inside still ends with the
# guest's own report rather than with qemu being killed.
scenario_limit=$(( time_limit > 60 ? time_limit - 30 : time_limit / 2 ))
echo "Booting (time limit ${time_limit}s, scenario ${scenario_limit}s)"
start=$(date +%s)
timeout --kill-after=10 "$time_limit" "$qemu" \
  -accel tcg -machine pc -cpu max -smp 1 -m 512 \
  -nographic -nodefaults -no-reboot -monitor none -serial "file:$console" \
  -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
  -kernel "$kernel_dir/vmlinuz" -initrd "$initramfs" \
  -append "console=ttyS0 panic=-1 oops=panic no_timer_check rdinit=/init quiet loglevel=3 nimbo.limit=$scenario_limit" </dev/null
rc=$?
echo "qemu ended with $rc after $(( $(date +%s) - start ))s"
echo "----- guest console -----"
tr -d '\r' <"$console" 2>/dev/null
echo "-------------------------"
case $rc in
  85) echo "PASSED"; exit 0 ;;
  124|137) fail "the guest did not finish within ${time_limit}s" ;;
  *) fail "the guest reported failure (qemu exit $rc)" ;;
esac
