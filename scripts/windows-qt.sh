#!/usr/bin/env bash
# Builds Qt Base for 64-bit Windows with MinGW-w64, static, with only what the configurator's
# window uses: Core, Gui, Widgets, the Windows platform plugin and style, accessibility on
# (UI Automation for Windows screen readers). The source is Debian's source package of
# Qt Base, fetched through an apt configuration of the cache's own (the machine's apt sources
# stay as they are), with Debian's patches applied; the host tools are those of Debian's
# qt6-base-dev (same version).
#
# Qt is built once and kept outside the checkout, one folder per Qt version and set of options:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/nimbo-configurator/qt-VERSION-mingw-w64-static-HASH/
# A lock keeps two builds from sharing a half-built Qt; the folder counts as built only once
# its stamp file is there (written last). An interrupted build resumes where it stopped.
#
#   scripts/windows-qt.sh            build if needed; the last line on stdout is the folder
#   scripts/windows-qt.sh --prefix   print the folder only (built or not)
# Progress goes to stderr. NIMBO_QT_JOBS sets the build's parallel jobs (default: one per
# processor). The install holds licenses/: Qt's licence and those of the third-party parts
# compiled into it (scripts/qt-licences.py), for whoever passes a program on that links it.
set -euo pipefail

version=6.4.2
jobs=${NIMBO_QT_JOBS:-$(nproc 2>/dev/null || echo 2)}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/nimbo-configurator

# The toolchain. Qt's installed qt.toolchain.cmake names this file by its path, so it is
# written into the install folder and stays there.
toolchain='set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)'

options=(
  -DCMAKE_BUILD_TYPE=Release
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DBUILD_SHARED_LIBS=OFF -DFEATURE_static_runtime=ON
  -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_accessibility=ON
  # Not used by the window.
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=OFF
  -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_opengles2=OFF -DFEATURE_dynamicgl=OFF
  -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF
  -DFEATURE_pkg_config=OFF
  # The source has no wintab header.
  -DFEATURE_tabletevent=OFF
  # Qt's bundled copies, built in.
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF
)
# With Direct2D off, the DirectWrite font database of the Windows plugin is not built, yet
# the plugin still refers to it under directwrite3 alone.
fix_file=src/plugins/platforms/windows/qwindowsintegration.cpp
fix_from='#if QT_CONFIG(directwrite3)'
fix_to='#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)'

hash=$(printf '%s\n' "$version" "$toolchain" "${options[@]}" "$fix_file" "$fix_to" |
         sha256sum | cut -c1-12)
name=qt-$version-mingw-w64-static-$hash
prefix=$cache/$name
work=$cache/$name.build
stamp=$prefix/nimbo-qt-built
if [ "${1:-}" = --prefix ]; then
  echo "$prefix"
  exit 0
fi

say() { echo "windows-qt: $*" >&2; }
if [ -f "$stamp" ]; then
  say "Qt $version for Windows is built: $prefix"
  echo "$prefix"
  exit 0
fi

for tool in x86_64-w64-mingw32-g++-posix ninja cmake apt-get flock /usr/bin/python3; do
  command -v "$tool" >/dev/null || { say "needs $tool (see scripts/setup.sh)"; exit 1; }
done
[ -x /usr/lib/qt6/libexec/moc ] || { say "needs the host tools of qt6-base-dev $version"; exit 1; }

mkdir -p "$cache"
exec 9>"$cache/$name.lock"
if ! flock -n 9; then
  say "another build of this Qt is running; waiting for it ($cache/$name.lock)"
  flock 9
fi
if [ -f "$stamp" ]; then
  say "Qt $version for Windows is built: $prefix"
  echo "$prefix"
  exit 0
fi

start=$SECONDS
TIMEFORMAT="windows-qt: %R s wall, %U s user, %S s system"
mkdir -p "$work" "$prefix"

# The source with Debian's patches and the fix above; .prepared marks it complete.
src=$work/src
if [ ! -f "$work/.prepared" ]; then
  say "fetching Debian's source of Qt Base"
  R=$work/apt-src
  rm -rf "$src"
  "$here/scripts/fetch-debian-source.sh" qt6-base "$R"
  orig=$(ls "$R"/qt6-base_"$version"*.orig.tar.* 2>/dev/null | head -n 1)
  deb=$(ls "$R"/qt6-base_"$version"*.debian.tar.* 2>/dev/null | head -n 1)
  if [ -z "$orig" ] || [ -z "$deb" ]; then
    say "Debian's source of qt6-base is not version $version here: $(ls "$R")"
    exit 1
  fi
  mkdir -p "$src"
  tar -xf "$orig" -C "$src" --strip-components=1
  tar -xf "$deb" -C "$src"
  n=0
  while read -r p _; do
    case "$p" in ''|'#'*) continue ;; esac
    patch -p1 -s -d "$src" < "$src/debian/patches/$p"
    n=$((n + 1))
  done < "$src/debian/patches/series"
  say "applied Debian's $n patches"
  grep -q "^$fix_from\$" "$src/$fix_file" || { say "$fix_file: no line '$fix_from' to fix"; exit 1; }
  sed -i "s/^$fix_from\$/$fix_to/" "$src/$fix_file"
  rm -rf "$R"
  touch "$work/.prepared"
fi

# Written only when it differs: a newer file would make the build configure itself again.
[ "$(cat "$prefix/mingw-w64-toolchain.cmake" 2>/dev/null)" = "$toolchain" ] ||
  printf '%s\n' "$toolchain" > "$prefix/mingw-w64-toolchain.cmake"
bld=$work/build
if [ ! -f "$bld/build.ninja" ]; then
  say "configuring (static, Core/Gui/Widgets, Windows platform plugin)"
  time cmake -S "$src" -B "$bld" -G Ninja -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64-toolchain.cmake" "${options[@]}" > "$work/configure.log" ||
    { say "configure failed; see $work/configure.log"; exit 1; }
fi

left=$(ninja -C "$bld" -n 2>/dev/null | grep -c '^\[' || true)
say "building with $jobs jobs: $left steps left (about 3,600 processor-seconds from scratch)"
# Ninja's own progress lines ([step/total] ...), one line each.
if ! time ninja -C "$bld" -j "$jobs" | tee "$work/build.log" |
     awk '/^\[[0-9]+\/[0-9]+\]/ { n++; if (n % 50 == 0) { print "windows-qt: step " $1; fflush() } }
          /^FAILED|error:/ { print; fflush() }' >&2; then
  say "build failed; see $work/build.log"
  exit 1
fi

say "installing into $prefix"
time cmake --install "$bld" > "$work/install.log"
[ -f "$prefix/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ] || { say "the install has no Qt6Widgets"; exit 1; }
/usr/bin/python3 "$here/scripts/qt-licences.py" "$src" "$bld" "$prefix/licenses"
date -u +%FT%TZ > "$stamp"
size=$(du -sh "$prefix" | cut -f1)
times > "$work/times"   # this shell's children: every compiler and tool it ran
cpu=$(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%.0f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$work/times")
rm -rf "$work"
say "done in $((SECONDS - start)) s wall, $cpu processor-seconds; $size installed: $prefix"
echo "$prefix"
