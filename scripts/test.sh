#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=build/asan
# The compiler cache lives in the home folder, so a run right after a session
# reuses its objects; paths are made relative so other checkouts share them.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
start=$(date +%s)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMIRA_SANITIZE=ON
# Units compiled in one unity batch must not share file-local names; a clash
# can compile and call the wrong function, so it is refused before building.
python3 scripts/check-unity-names.py "$build"
cmake --build "$build"
built=$(date +%s)
echo "build: $((built - start)) s"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_init_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=$?
# The figures again below the test output, where a CI log is read.
echo "build: $((built - start)) s, tests: $(($(date +%s) - built)) s"
exit "$status"
