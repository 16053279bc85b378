#!/usr/bin/env bash
# Debian packages of the project, and their test in a clean Debian 12 root.
#
#   scripts/package.sh deb [--arch ARCH]   build nimbo-cli and nimbo-configurator (for a
#                                          foreign ARCH such as arm64: nimbo-cli alone,
#                                          cross-built, its tests run under qemu-user) into dist/
#   scripts/package.sh test [--arch ARCH]  install, try and purge the packages of dist/ in a
#                                          minimal Debian 12 root that never saw the source
#
# Both install what they need (scripts/install-packages.sh, apt-get build-dep), as root or
# through sudo. The build works on a copy of the checkout's files in build-deb/ARCH, the
# compiler cache (ccache) makes rebuilds cheap. The roots are made with mmdebstrap from the
# archive this machine uses and kept in ${XDG_CACHE_HOME:-~/.cache}/nimbo-configurator/roots.
# DEB_BUILD_OPTIONS=nocheck leaves the build-time tests out, as for any Debian package.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dist=$here/dist
native=$(dpkg --print-architecture)
suite=bookworm

usage() {
  echo "usage: scripts/package.sh deb [--arch ARCH] | test [--arch ARCH]" >&2
  exit 2
}
mode=${1:-}
shift || true
arch=$native
while [ $# -gt 0 ]; do
  case "$1" in
    --arch) [ $# -ge 2 ] || usage; arch=$2; shift 2 ;;
    --arch=*) arch=${1#--arch=}; shift ;;
    *) usage ;;
  esac
done
[ "$mode" = deb ] || [ "$mode" = test ] || usage

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
version=$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version 2>/dev/null ||
          sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' "$here/debian/changelog")

# The GNU CPU name of a Debian architecture, e.g. aarch64 for arm64 (qemu's name).
gnu_cpu() { dpkg-architecture -a "$1" -q DEB_HOST_GNU_CPU 2>/dev/null; }

# Enables the kernel's binfmt_misc entry for ARCH's qemu-user-static, mounting binfmt_misc
# where it is not mounted. True when programs of ARCH then start by themselves.
binfmt_ready() {
  local entry=/proc/sys/fs/binfmt_misc/qemu-$(gnu_cpu "$1")
  if [ ! -e /proc/sys/fs/binfmt_misc/status ]; then
    $sudo mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null || return 1
  fi
  if [ ! -e "$entry" ] && command -v update-binfmts >/dev/null; then
    $sudo update-binfmts --enable "qemu-$(gnu_cpu "$1")" >/dev/null 2>&1 || true
  fi
  [ -e "$entry" ] && head -1 "$entry" | grep -q enabled
}

build_debs() {
  local tools=(dpkg-dev debhelper lintian ccache git)
  local profiles="" cross=()
  if [ "$arch" != "$native" ]; then
    # The window is left out: Qt's development packages of two architectures do not
    # install side by side.
    profiles=cross,nogui
    cross=(-a "$arch" -P"$profiles")
    tools+=("crossbuild-essential-$arch" qemu-user-static qemu-user binfmt-support)
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      echo "Adding the $arch architecture to dpkg, for the cross build's libraries"
      $sudo dpkg --add-architecture "$arch"
      $sudo apt-get update -qq
    fi
  fi
  "$here/scripts/install-packages.sh" "${tools[@]}"

  # A copy of the files the checkout tracks (and new ones it does not ignore), at a fixed
  # path so that the compiler cache hits on the next build.
  local work=$here/build-deb/$arch
  rm -rf "$work"
  mkdir -p "$work/src"
  if git -C "$here" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$here" && git ls-files -z --cached --others --exclude-standard |
       tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$work/src"
  else
    (cd "$here" && tar --exclude='./build*' --exclude=./dist --exclude=./.git -cf - .) | tar -xf - -C "$work/src"
  fi

  # Build dependencies (for a cross build: the host architecture's libraries).
  if ! (cd "$work/src" && dpkg-checkbuilddeps ${cross[@]+"${cross[@]}"} >/dev/null 2>&1); then
    echo "Installing the build dependencies${profiles:+ (profiles $profiles)}"
    (cd "$work/src" && DEBIAN_FRONTEND=noninteractive $sudo apt-get build-dep -y -qq \
       --no-install-recommends ${cross[@]+"${cross[@]}"} ./ >/dev/null)
  fi

  local jobs
  jobs=$(nproc 2>/dev/null || echo 2)
  local options="parallel=$jobs ${DEB_BUILD_OPTIONS:-}"
  [ -d /usr/lib/ccache ] && export PATH=/usr/lib/ccache:$PATH
  export CCACHE_BASEDIR=$work/src CCACHE_NOHASHDIR=1
  echo "Building the packages for $arch (dpkg-buildpackage -us -uc -b ${cross[*]:-})"
  (cd "$work/src" && DEB_BUILD_OPTIONS=$options dpkg-buildpackage -us -uc -b ${cross[@]+"${cross[@]}"})

  mkdir -p "$dist"
  local changes=$work/nimbo-configurator_${version}_$arch.changes
  # The files of an earlier build for this architecture go first.
  rm -f "$dist"/nimbo-*_"$arch".deb "$dist"/nimbo-configurator_*_"$arch".changes \
        "$dist"/nimbo-configurator_*_"$arch".buildinfo
  local f
  for f in $(awk '/^Files:/{on=1; next} /^[^ ]/{on=0} on{print $5}' "$changes"); do
    mv "$work/$f" "$dist/"
  done
  mv "$changes" "$dist/"
  echo "Packages in $dist:"
  (cd "$dist" && ls -l --block-size=K -- *_"$arch".deb)
  for f in "$dist"/nimbo-*_"$version"_"$arch".deb; do
    dpkg-deb -f "$f" Package Installed-Size Depends | sed 's/^/  /'
  done

  # lintian: no error, no warning (overrides, each with its reason, are in debian/).
  echo "lintian $(basename "$changes"):"
  lintian --fail-on error,warning --display-info "$dist/$(basename "$changes")"
  echo "lintian: no errors or warnings"
}

case "$mode" in
  deb) build_debs ;;
  test) test_debs ;;
esac
