#!/usr/bin/env bash
# Builds one fuzz target of tests/fuzz with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs it for SECONDS. Further arguments go to libFuzzer.
#
#   scripts/fuzz.sh TARGET SECONDS [LIBFUZZER-OPTION...]
#   TARGET: config_file, image, device_replies, command_lines or trace
#
# The run starts from the seed corpus in tests/fuzz/corpus/TARGET and keeps what it
# learns in build-fuzz/corpus/TARGET; findings (crash-*, timeout-*, leak-*, oom-*) and the
# log of each run land in build-fuzz/findings/TARGET. Replay a finding with
# build-fuzz/tests/fuzz/fuzz_TARGET FILE, and add it to tests/fuzz/corpus/TARGET.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
targets="config_file image device_replies command_lines trace"
if [ $# -lt 2 ] || ! [[ " $targets " == *" $1 "* ]] || ! [[ $2 =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [LIBFUZZER-OPTION...]   (TARGET: ${targets// /, })" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
build=${NIMBO_FUZZ_BUILD_DIR:-$here/build-fuzz}

packages=(clang-14 libclang-rt-14-dev cmake make pkg-config libgtest-dev libgmock-dev libhidapi-dev libudev-dev)
"$here/scripts/install-packages.sh" "${packages[@]}"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DNIMBO_FUZZ=ON -DNIMBO_BUILD_GUI=OFF -DNIMBO_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "fuzz_$target"

corpus=$build/corpus/$target
findings=$build/findings/$target
mkdir -p "$corpus" "$findings"
cd "$findings"
# One job, one worker: the run takes one core. A unit over 10 s is a hang, so a finding.
# A finding ends a libFuzzer run; the next run goes on from the corpus learnt so far
# until SECONDS are spent, so one finding does not end the whole session.
# The configuration file target writes and replaces files, each flushed to the disk; on
# a memory file system that costs nothing.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
deadline=$((SECONDS + seconds))
runs=0
failed=0
while [ $((deadline - SECONDS)) -gt 0 ] && [ $runs -lt 20 ]; do
  runs=$((runs + 1))
  set +e
  "$build/tests/fuzz/fuzz_$target" -jobs=1 -workers=1 -timeout=10 -rss_limit_mb=2048 \
    -max_total_time=$((deadline - SECONDS)) -print_final_stats=1 -artifact_prefix="$findings/" "$@" \
    "$corpus" "$here/tests/fuzz/corpus/$target"
  status=$?
  set -e
  [ -f fuzz-0.log ] && mv fuzz-0.log "run-$runs.log"
  grep -E '^stat::|^#[0-9]+.*(pulse|DONE)' "run-$runs.log" | tail -n 7 || true
  [ $status -eq 0 ] && break
  failed=1
  echo "run $runs stopped at a finding (status $status); $((deadline - SECONDS)) s left"
done
ls "$findings" | grep -E '^(crash|timeout|leak|oom|slow-unit)-' || echo "no findings"
exit $failed
