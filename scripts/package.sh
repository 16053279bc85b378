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
# NIMBO_PACKAGE_NO_BINFMT=1 makes `test --arch` take the way of a kernel without
# binfmt_misc (the programs started through qemu-user one by one, no root of their own).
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
  # The whole log goes to a file; its end is shown when the build fails, the tests' summary
  # when it passes.
  local log=$work/build.log
  if ! (cd "$work/src" && DEB_BUILD_OPTIONS=$options dpkg-buildpackage -us -uc -b ${cross[@]+"${cross[@]}"}) >"$log" 2>&1; then
    tail -n 150 "$log"
    echo "dpkg-buildpackage failed; the whole log is $log" >&2
    exit 1
  fi
  grep -E '^(dpkg-buildpackage: info|[0-9]+% tests passed|The following tests did not run|Total Test time)' "$log" || true
  sed -n '/The following tests did not run/,/^$/p' "$log"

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


# What each root is checked with, run there through chroot as root. $GUI says whether
# nimbo-configurator is installed too; $STEP is `first` (install, everything tried) or
# `second` (install again after the purge, the programs start).
root_checks() {
  cat <<'EOF'
set -euo pipefail
step() { echo "== $*"; }
cd /root/debs
debs=(./nimbo-cli_*.deb)
programs=(nimbo-cli nimbo-emulator)
pages=(nimbo-cli nimbo-emulator)
if [ "$GUI" = yes ]; then
  debs+=(./nimbo-configurator_*.deb)
  programs+=(nimbo-configurator)
  pages+=(nimbo-configurator)
fi
apt-get update -qq
before=$(dpkg-query -W -f='${binary:Package}\n' | sort)
step "apt-get install ${debs[*]} (Depends only, from the archive)"
apt-get install -y -qq --no-install-recommends -o Dpkg::Use-Pty=0 "${debs[@]}" >/tmp/install.log ||
  { cat /tmp/install.log; exit 1; }
added=$(comm -13 <(echo "$before") <(dpkg-query -W -f='${binary:Package}\n' | sort))
echo "$(wc -l <<<"$added") packages installed: $(tr '\n' ' ' <<<"$added")"

step "nimbo-cli --version"
nimbo-cli --version
if [ "$STEP" = second ]; then
  for p in "${programs[@]}"; do "$p" --help >/dev/null; done
  echo "all programs answer --help"
  exit 0
fi

step "round trip against --emulator in /root/roundtrip"
mkdir -p /root/roundtrip && cd /root/roundtrip
nimbo-cli -q --emulator station.bin read -o factory.cfg
sed 's/^Beacon1_txrate_aprsis=.*/Beacon1_txrate_aprsis=45/' factory.cfg >changed.cfg
nimbo-cli -q --emulator station.bin write --verify changed.cfg
nimbo-cli -q --emulator station.bin read -o back.cfg
nimbo-cli diff changed.cfg back.cfg
nimbo-cli -q --emulator station.bin diff changed.cfg device
status=0
nimbo-cli diff factory.cfg back.cfg >factory.diff || status=$?
cat factory.diff
[ "$status" -eq 1 ] && [ "$(wc -l <factory.diff)" -eq 1 ] && grep -q Beacon1_txrate_aprsis factory.diff ||
  { echo "FAIL: the written setting is not the one difference (status $status)"; exit 1; }
echo "written, read back and compared: the one changed setting came back"
cd /

step "nimbo-emulator --help"
nimbo-emulator --help | head -1
if [ "$GUI" = yes ]; then
  step "nimbo-configurator --help (no display)"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM nimbo-configurator --help | head -3
fi

step "man -w"
for p in "${pages[@]}"; do man -w "$p"; done

step "files where the system looks for them"
id=org.nimboconfigurator.NimboConfigurator
files=(/usr/lib/udev/rules.d/70-nimbo.rules /usr/share/bash-completion/completions/nimbo-cli
       /usr/share/doc/nimbo-cli/copyright)
if [ "$GUI" = yes ]; then
  files+=(/usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml
          /usr/share/icons/hicolor/128x128/apps/$id.png /usr/share/doc/nimbo-configurator/copyright)
fi
for f in "${files[@]}"; do
  [ -f "$f" ] || { echo "FAIL: $f is missing"; exit 1; }
  echo "$f"
done
grep -q "^Exec=nimbo-configurator" /usr/share/applications/$id.desktop 2>/dev/null || [ "$GUI" = no ] ||
  { echo "FAIL: the desktop entry does not start nimbo-configurator"; exit 1; }

step "ldd"
for p in "${programs[@]}"; do
  out=$(ldd "$(command -v "$p")")
  if grep -q "not found" <<<"$out"; then echo "$out"; echo "FAIL: $p misses a library"; exit 1; fi
  echo "$p: $(grep -c '=>' <<<"$out") libraries, all found"
done
EOF
}

# The root's files, for comparing before an install with after the purge. Left out: what
# apt and dpkg keep about themselves (/var/lib/dpkg, /var/lib/apt, /var/cache/apt,
# /var/cache/debconf, /var/log), the caches that triggers rebuild (/var/cache/man,
# /var/cache/ldconfig, /etc/ld.so.cache) and the work folders /root, /tmp.
root_files() {
  (cd "$1" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./sys -o -path ./tmp -o -path ./root \
      -o -path ./run -o -path ./var/lib/dpkg -o -path ./var/lib/apt -o -path ./var/cache/apt \
      -o -path ./var/cache/debconf -o -path ./var/log -o -path ./var/cache/man \
      -o -path ./var/cache/ldconfig -o -path ./etc/ld.so.cache \) -prune -o -printf '%y %p\n' | sort)
}

# Runs the script on standard input in ROOT through chroot, as root, with /proc and /dev
# mounted and the downloaded packages kept in ARCHIVES. The mounts live in a mount
# namespace of their own: nothing stays mounted when the run ends or is killed.
in_root() {
  local root=$1 archives=$2
  shift 2
  $sudo unshare --mount --propagation private -- /bin/bash -c '
    set -e
    root=$1 archives=$2; shift 2
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --bind "$archives" "$root/var/cache/apt/archives"
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
      LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@" /bin/bash -s' in_root "$root" "$archives" "$@"
}

# A minimal Debian 12 root for ARCH as a tarball in the cache, made once (under a lock,
# into a temporary file moved in place at the end) and again when it is missing.
cached_root() {
  local cache=$1 tarball=$1/$suite-$arch.tar uri
  mkdir -p "$cache"
  uri=$("$here/scripts/debian-archive.sh")
  (
    flock 9
    if [ ! -s "$tarball" ]; then
      echo "Making a minimal Debian $suite root for $arch from $uri (once; kept in $cache)" >&2
      local tmp
      tmp=$(mktemp "$cache/.$suite-$arch.XXXXXX")
      # The archive may be a snapshot whose Release is past its Valid-Until date.
      if ! mmdebstrap --quiet --variant=minbase --architectures="$arch" --include=man-db \
             --aptopt='Acquire::Check-Valid-Until "false"' --format=tar \
             "$suite" "$tmp" "deb $uri $suite main" "deb $uri $suite-updates main" >&2; then
        rm -f "$tmp"
        exit 1
      fi
      mv "$tmp" "$tarball"
    fi
  ) 9>"$cache/.lock"
  echo "$tarball"
}

# Install, try, purge and install again in a fresh copy of the cached root.
test_in_root() {
  local gui=$1
  shift
  local cache=${XDG_CACHE_HOME:-$HOME/.cache}/nimbo-configurator
  local tarball archives
  tarball=$(cached_root "$cache/roots")
  archives=$cache/apt-archives/$arch
  mkdir -p "$archives/partial"
  run=$(mktemp -d "${TMPDIR:-/tmp}/nimbo-root.XXXXXX")
  trap 'rm -rf "$run"' EXIT
  local root=$run/root
  mkdir "$root"
  tar -xf "$tarball" -C "$root"
  [ -f /etc/resolv.conf ] && cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  mkdir -p "$root/root/debs"
  cp "$@" "$root/root/debs/"
  local ours=$run/ours before after

  echo "=== Debian $suite root for $arch, a fresh copy of $tarball"
  root_files "$root" >"$run/pristine"
  root_checks | in_root "$root" "$archives" GUI="$gui" STEP=first
  # Every file the packages brought, to look for after the purge.
  in_root "$root" "$archives" <<<"dpkg-query -L nimbo-cli $([ "$gui" = yes ] && echo nimbo-configurator)" >"$ours"

  echo "== apt-get purge"
  local purge="apt-get purge -y -qq -o Dpkg::Use-Pty=0 nimbo-cli $([ "$gui" = yes ] && echo nimbo-configurator) >/dev/null"
  in_root "$root" "$archives" <<<"$purge"
  root_files "$root" >"$run/purged"
  local left=0 f
  while read -r f; do
    [ -n "$f" ] && [ ! -d "$root$f" ] && [ -e "$root$f" ] && { echo "left behind: $f"; left=1; }
  done <"$ours"
  # Whatever the dependencies added stays; nothing of the packages' own may.
  if comm -13 "$run/pristine" "$run/purged" | grep -i nimbo; then left=1; fi
  [ $left -eq 0 ] || { echo "FAIL: the purge left files of the packages behind"; exit 1; }
  echo "nothing of nimbo-cli$([ "$gui" = yes ] && echo ' or nimbo-configurator') is left ($(wc -l <"$ours") paths checked;" \
       "$(comm -13 "$run/pristine" "$run/purged" | wc -l) new paths belong to the dependencies, which stay)"

  echo "== install again, then purge again"
  root_checks | in_root "$root" "$archives" GUI="$gui" STEP=second
  in_root "$root" "$archives" <<<"$purge"
  root_files "$root" >"$run/purged-again"
  if ! diff -u "$run/purged" "$run/purged-again"; then
    echo "FAIL: the second install and purge changed the root's files"
    exit 1
  fi
  echo "the root's files after the second purge are those before the second install"
  echo "=== $arch: passed"
}

# The foreign-architecture programs without a root of their own: started one by one
# through qemu-user, with this machine's libraries of that architecture (multiarch, as
# installed for the cross build).
test_with_qemu() {
  local deb=$1 cpu
  cpu=$(gnu_cpu "$arch")
  run=$(mktemp -d "${TMPDIR:-/tmp}/nimbo-qemu.XXXXXX")
  trap 'rm -rf "$run"' EXIT
  dpkg-deb -x "$deb" "$run/pkg"
  local q=(qemu-"$cpu" -L /)
  local cli=("${q[@]}" "$run/pkg/usr/bin/nimbo-cli")
  echo "== ${q[*]} nimbo-cli --version"
  "${cli[@]}" --version
  (cd "$run" &&
   "${cli[@]}" -q --emulator station.bin read -o factory.cfg &&
   sed 's/^Beacon1_txrate_aprsis=.*/Beacon1_txrate_aprsis=45/' factory.cfg >changed.cfg &&
   "${cli[@]}" -q --emulator station.bin write --verify changed.cfg &&
   "${cli[@]}" -q --emulator station.bin read -o back.cfg &&
   "${cli[@]}" diff changed.cfg back.cfg)
  echo "written, read back and compared under qemu-$cpu"
  "${q[@]}" "$run/pkg/usr/bin/nimbo-emulator" --help | head -1
  echo "=== $arch (qemu-$cpu -L /): passed"
}

test_debs() {
  # The roots are unpacked, entered and cleaned up as root.
  [ "$(id -u)" -eq 0 ] || exec sudo "$0" test --arch "$arch"
  local cli=$dist/nimbo-cli_${version}_$arch.deb gui=$dist/nimbo-configurator_${version}_$arch.deb
  local hint="scripts/package.sh deb$([ "$arch" != "$native" ] && echo " --arch $arch")"
  [ -f "$cli" ] || { echo "$cli is missing: run $hint first" >&2; exit 1; }
  local tools=(mmdebstrap)
  [ "$arch" != "$native" ] && tools+=(qemu-user-static qemu-user binfmt-support)
  "$here/scripts/install-packages.sh" "${tools[@]}"
  if [ "$arch" = "$native" ]; then
    [ -f "$gui" ] || { echo "$gui is missing: run $hint first" >&2; exit 1; }
    test_in_root yes "$cli" "$gui"
  elif [ -z "${NIMBO_PACKAGE_NO_BINFMT:-}" ] && binfmt_ready "$arch"; then
    echo "binfmt_misc starts $arch programs through qemu-user-static: testing in a root of $arch"
    test_in_root no "$cli"
  else
    local why="binfmt_misc offers no qemu-$(gnu_cpu "$arch") on this machine"
    [ -n "${NIMBO_PACKAGE_NO_BINFMT:-}" ] && why="NIMBO_PACKAGE_NO_BINFMT is set"
    echo "$why: no $arch root;" \
         "the $arch programs from the package run with qemu-$(gnu_cpu "$arch") -L instead"
    test_with_qemu "$cli"
  fi
}

case "$mode" in
  deb) build_debs ;;
  test) test_debs ;;
esac
