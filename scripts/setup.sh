#!/usr/bin/env bash
# Installs what the project needs on Debian 12, builds it, and then either starts the
# configurator (`run`) or runs every test (`test`). Extra arguments after `run` go to
# the program, e.g. `scripts/setup.sh run --emulator ~/nimbo-device.bin`.
# `test` also builds the Debian packages and tries them in a clean Debian root
# (scripts/package.sh).
# `sanitize` builds everything once more with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize and runs the suite there; any sanitizer
# report, in a test or in a program a test starts, fails it.
set -euo pipefail

mode=${1:-run}
shift || true
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${NIMBO_BUILD_DIR:-$here/build}

packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev libhidapi-dev libudev-dev nlohmann-json3-dev xvfb xauth fonts-dejavu-core)
# The virtual-machine test of the real USB path boots a Debian kernel under qemu.
test_packages=(qemu-system-x86 busybox-static cpio)
# The tests build the project five times (here, sanitized, for Windows, and as packages for
# two architectures); a compiler cache kept outside the checkout makes a second run cheap.
test_packages+=(ccache)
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
# The manual pages are linted with groff and mandoc, the desktop entry and its metainfo
# validated with the desktop's tools, the completion of nimbo-cli tried in bash.
test_packages+=(groff-base mandoc appstream desktop-file-utils bash-completion)
# The Ansible module that drives nimbo-cli apply is tried through ansible-playbook.
test_packages+=(ansible-core)
# The Windows build is cross-compiled and its tests run under Wine (scripts/windows-test.sh):
# Qt for Windows is built from Debian's source with Ninja (scripts/windows-qt.sh), and the
# window is driven there with Wine's fonts, its pictures checked with Pillow.
test_packages+=(g++-mingw-w64-x86-64-posix wine64 googletest ninja-build xz-utils patch fonts-wine python3-pil)
sanitize_packages=(
  clang-14
  libclang-rt-14-dev
)

wanted=("${packages[@]}")
[ "$mode" = test ] && wanted+=("${test_packages[@]}")
[ "$mode" = sanitize ] && wanted+=("${test_packages[@]}" "${sanitize_packages[@]}")
"$here/scripts/install-packages.sh" "${wanted[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
# A compiler cache, where one is installed, makes rebuilds of other checkouts cheap.
if command -v ccache >/dev/null 2>&1; then
  configure+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ "$mode" = sanitize ]; then
  build=${NIMBO_SANITIZE_BUILD_DIR:-$here/build-sanitize}
  configure+=(-DCMAKE_CXX_COMPILER=clang++-14 -DNIMBO_SANITIZE=ON -DNIMBO_BUILD_BENCH=OFF)
fi
cmake -S "$here" -B "$build" "${configure[@]}" >/dev/null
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
    # Status 77: MinGW-w64 or Wine is not available here, so the Windows tests are skipped.
    status=0
    "$here/scripts/windows-test.sh" || status=$?
    if [ "$status" -eq 77 ]; then
      echo "Windows tests skipped: MinGW-w64 or Wine is not available." >&2
    elif [ "$status" -ne 0 ]; then
      echo "Windows tests failed (status $status)." >&2
      exit "$status"
    fi
    # The Debian packages, built as Debian builds them and tried in a clean Debian 12 root;
    # then nimbo-cli for arm64, cross-built, its tests and its root under qemu-user.
    for step in "deb" "test" "deb --arch arm64" "test --arch arm64"; do
      TIMEFORMAT="scripts/package.sh $step took %0R s (processor: %0U s user, %0S s system)"
      # shellcheck disable=SC2086 # the step's words are its arguments
      time "$here/scripts/package.sh" $step
    done
    ;;
  sanitize)
    # A report ends the program that made it with status 86, which no test expects, and
    # is kept as a file, so one in a child process whose status goes unchecked counts too.
    reports=$build/sanitizer-reports
    rm -rf "$reports"
    mkdir -p "$reports"
    chmod 1777 "$reports"  # tests run as an unprivileged user report here as well
    # Both write to one log path: in a program built with both, the one read last decides.
    export ASAN_OPTIONS="halt_on_error=1:exitcode=86:detect_leaks=1:log_path=$reports/report"
    export UBSAN_OPTIONS="halt_on_error=1:exitcode=86:print_stacktrace=1:log_path=$reports/report"
    export LSAN_OPTIONS="suppressions=$here/tests/sanitizer/lsan.supp:print_suppressions=0"
    cd "$build"
    export QT_QPA_PLATFORM=offscreen
    # The virtual-machine test runs the same two programs as the ordinary pass and spends
    # its time booting a kernel under emulation; it is left to the ordinary pass.
    status=0
    ctest --output-on-failure -j "$jobs" --timeout 900 -E '^vm\.' || status=$?
    if [ -n "$(ls -A "$reports")" ]; then
      for report in "$reports"/*; do
        echo "----- $report"
        cat "$report"
      done
      echo "Sanitizer reports: $(ls "$reports" | wc -l)" >&2
      exit 1
    fi
    exit $status
    ;;
  *)
    echo "usage: scripts/setup.sh [run [ARGS...] | test | sanitize]" >&2
    exit 2
    ;;
esac
