#!/usr/bin/env bash
# Builds nimbo-configurator.exe, nimbo-cli.exe and the core's test programs for 64-bit
# Windows with MinGW-w64 and runs them under Wine: the CTest label `windows`, the window
# driven with the keyboard on Xvfb under a window manager. Qt for Windows is built once
# into a cache folder by scripts/windows-qt.sh (half an hour of two processors the first
# time); hidapi's Windows backend is built from Debian's source package of hidapi, fetched
# through an apt configuration of the build folder's own (the machine's apt sources stay
# as they are). Packs nimbo-configurator-VERSION-windows.zip.
#   scripts/windows-test.sh [--build-only]
# Exit status 77: MinGW-w64 or Wine is not here and cannot be installed.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${NIMBO_WINDOWS_BUILD_DIR:-$here/build-windows}
jobs=$(nproc 2>/dev/null || echo 2)
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
packages=(g++-mingw-w64-x86-64-posix wine64 googletest nlohmann-json3-dev
          # Qt for Windows: its host tools, its build, the unpacking of its source
          qt6-base-dev ninja-build xz-utils patch
          # the window under Wine: a screen, a window manager, keys, Wine's fonts, pictures
          xvfb openbox xdotool x11-utils fonts-wine python3 python3-pil)

have_tools() {
  command -v x86_64-w64-mingw32-g++-posix >/dev/null && [ -x "$wine" ] && [ -d /usr/src/googletest ] &&
    [ -f /usr/include/nlohmann/json.hpp ] && [ -x /usr/lib/qt6/libexec/moc ] && command -v ninja >/dev/null &&
    command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v xdotool >/dev/null &&
    command -v xwininfo >/dev/null && [ -f /usr/share/wine/fonts/tahoma.ttf ] &&
    /usr/bin/python3 -c 'import PIL.ImageGrab' 2>/dev/null
}
if ! have_tools; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo -n"
  echo "Installing: ${packages[*]}"
  if ! { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq \
           --no-install-recommends "${packages[@]}"; } || ! have_tools; then
    echo "windows tests skipped: MinGW-w64 or Wine cannot be installed here" >&2
    exit 77
  fi
fi

# hidapi's source, once per build folder.
hidapi=$build/hidapi-src
if [ ! -f "$hidapi/windows/hid.c" ]; then
  R=$build/apt-src
  "$here/scripts/fetch-debian-source.sh" hidapi "$R"
  tarball=$(ls "$R"/hidapi_*.orig.tar.* | head -n 1)
  rm -rf "$hidapi" && mkdir -p "$hidapi"
  tar -xf "$tarball" -C "$hidapi" --strip-components=1
fi

# Qt for Windows, static, from the cache (built there the first time). The project is
# configured through Qt's toolchain file, which loads the project's own after it.
qt=$(NIMBO_QT_JOBS=$jobs "$here/scripts/windows-qt.sh" | tail -n 1)
toolchain=$qt/lib/cmake/Qt6/qt.toolchain.cmake
# A build folder configured with another toolchain (the one before the window was built
# here, or another Qt) starts afresh: CMake keeps the first toolchain of a folder.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$toolchain" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$here/cmake/MinGW-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DNIMBO_WERROR=ON -DNIMBO_BUILD_GUI=ON -DNIMBO_BUILD_BENCH=OFF \
  -DNIMBO_GTEST_SOURCE=/usr/src/googletest -DNIMBO_HIDAPI_SOURCE="$hidapi" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
# The zip for Windows users: both programs, the README and the licences.
cmake --build "$build" --target nimbo-configurator-zip >/dev/null
zip=$(cd "$build" && ls -t nimbo-configurator-*-windows.zip | head -n 1)
echo "Packed $build/$zip:"
(cd "$build" && cmake -E tar tf "$zip")
# One file each: nothing but Windows' own DLLs may be imported (those Wine has too).
system_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
for exe in "$build/src/app/nimbo-configurator.exe" "$build/src/cli/nimbo-cli.exe"; do
  imports=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print $3}' | sort | tr '\n' ' ')
  echo "$(basename "$exe"): $(($(stat -c %s "$exe") / 1024)) KiB, imports $imports"
  for dll in $imports; do
    # api-ms-win-*: API sets, names that Windows' loader maps to its own DLLs
    if [[ "${dll,,}" != api-ms-win-* ]] && [ ! -f "$system_dlls/${dll,,}" ]; then
      echo "$(basename "$exe") needs $dll, which Windows does not have: link it in" >&2
      exit 1
    fi
  done
done
[ "${1:-}" = --build-only ] && exit 0

# A Wine prefix of this run's own, gone afterwards with every Wine process of it (the
# window's test makes one of its own). Mono and Gecko are not wanted: nothing here is .NET
# or HTML, and the network is closed.
export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/nimbo-wine-XXXXXX")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
"$wine" wineboot --init >/dev/null 2>&1
"$wineserver" -w 2>/dev/null || true
cd "$build"
ctest -L windows -j "$jobs" --output-on-failure --timeout 900
echo "Screenshots of the window under Wine: $build/tests/app/wine/screenshots"
echo "windows-test.sh took $SECONDS s"
