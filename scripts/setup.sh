#!/usr/bin/env bash
# Installs what the project needs on Debian 12, builds it, and then either starts the
# configurator (`run`) or runs every test (`test`). Extra arguments after `run` go to
# the program, e.g. `scripts/setup.sh run --emulator ~/nimbo-device.bin`.
set -euo pipefail

mode=${1:-run}
shift || true
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${NIMBO_BUILD_DIR:-$here/build}

packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev libhidapi-dev xvfb xauth fonts-dejavu-core)
# The virtual-machine test of the real USB path boots a Debian kernel under qemu.
test_packages=(qemu-system-x86 busybox-static cpio)
# The screen-reader test drives the real window over the accessibility bus under a window
# manager.
test_packages+=(
  openbox
  xdotool
  x11-utils
  dbus
  dbus-x11
  at-spi2-core
  python3
  python3-gi
  python3-pyatspi
  gir1.2-atspi-2.0
)

missing=()
wanted=("${packages[@]}")
[ "$mode" = test ] && wanted+=("${test_packages[@]}")
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

case "$mode" in
  run)
    if [ -x "$build/src/app/nimbo-configurator" ]; then
      exec "$build/src/app/nimbo-configurator" "$@"
    fi
    echo "The window is not built yet; the core libraries and tests are in $build." >&2
    ;;
  test)
    cd "$build"
    export QT_QPA_PLATFORM=offscreen
    ctest --output-on-failure -j "$jobs" --timeout 900
    ;;
  *)
    echo "usage: scripts/setup.sh [run [ARGS...] | test]" >&2
    exit 2
    ;;
esac
