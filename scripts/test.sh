#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
#
#   scripts/test.sh [runs]
#
# runs (default 1) runs the whole suite that many times, to find tests that
# fail now and then; each run's failures are listed at the end. Each run
# runs every test program whole, all its cases in one process, so state a
# case leaves behind shows in the cases after it, and ctest's tests that are
# not a program's cases (the programs driven by real input, the end-to-end
# run, the fuzz targets' seeds, the scripts' checks). A case in a process of
# its own pays the program's start once more for each of the suite's cases,
# which would double the run on a two-core machine: that is ctest's run of
# the build, `ctest --test-dir build/asan`, which a maintainer runs too.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-1}
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [runs]" >&2
  exit 2
fi
./scripts/install-deps.sh
# One clang build with AddressSanitizer and UndefinedBehaviorSanitizer serves
# the tests and the fuzz targets: every unit is compiled once, the tests and
# the seed replays link against the same libraries, and the fuzz programs are
# built as libFuzzer programs (no campaign runs here, so the libraries go
# without the fuzzers' coverage instrumentation). GCC, the compiler the
# program ships with, then checks every unit's syntax and warnings without
# generating code, each test unit on its own so that it must include what it
# uses.
build=build/asan
check=build/gcc-check
# The compiler cache lives in the home folder, so a run right after a build in
# another checkout reuses its objects; paths are made relative so other checkouts share them.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# The cache's depend mode (CCACHE_DEPEND) would spare a missed unit its
# second preprocessor pass, but it finds objects by the units' own text
# alone, and a unity batch names its units by absolute path: a second
# checkout would then miss every batch.
start=$(date +%s)
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DVELMIRA_SANITIZE=ON -DVELMIRA_FUZZ=ON -DVELMIRA_FUZZ_COVERAGE=OFF
# Units compiled in one unity batch must not share file-local names; a clash
# can compile and call the wrong function, so it is refused before building.
python3 scripts/check-unity-names.py "$build"
# A header's inline code that calls a template only a source file defines
# links here but not in the release build; this finds it without building
# that configuration too.
python3 scripts/check-header-templates.py
# A warning fails the run: the compilers' output is kept and searched.
warnings=$build/compiler-warnings.log
cmake --build "$build" | tee "$build/build.log"
cmake -S . -B "$check" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMIRA_SYNTAX_ONLY=ON
python3 scripts/check-syntax.py "$check" "$(nproc)" | tee "$check/build.log"
grep -h 'warning:' "$build/build.log" "$check/build.log" > "$warnings" || true
if [[ -s $warnings ]]; then
  echo "the compilers warned ($(wc -l < "$warnings") warnings, listed in $warnings):" >&2
  head -40 "$warnings" >&2
  exit 1
fi
built=$(date +%s)
echo "build: $((built - start)) s"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_init_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
failures=()
kept=()
log="$build/Testing/test-run.log"
mkdir -p "$(dirname "$log")"
for ((run = 1; run <= runs; run++)); do
  ((runs == 1)) || echo "=== run $run of $runs"
  # What each run leaves for the count at the end: ctest's report, the
  # reports of the programs ctest runs whole, the whole programs' outcomes.
  kept+=("$build/Testing/run-$run")
  rm -rf "${kept[-1]}" "$build/Testing/whole-programs.json"
  mkdir -p "${kept[-1]}/ctest-reports"
  result=0
  # The spooler tests print to a CUPS scheduler and queue of the run's own.
  GTEST_OUTPUT="xml:$PWD/${kept[-1]}/ctest-reports/" ./scripts/with-test-printer.sh "$build" \
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --label-exclude '^case$' \
    --output-junit "$PWD/${kept[-1]}/ctest.xml" | tee "$log" || result=$?
  if ((result != 0)); then
    status=$result
    failed=$(sed -n '/The following tests FAILED:/,$ s/^\s*[0-9]* - \(.*\) (.*)$/\1/p' "$log" | tr '\n' ' ')
    failures+=("run $run: ${failed:-ctest failed}")
  fi
  whole_start=$(date +%s)
  if ! ./scripts/with-test-printer.sh "$build" python3 scripts/run-whole-programs.py "$build" "$(nproc)"; then
    status=1
    failures+=("run $run: a test program run whole")
  fi
  mv "$build/Testing/whole-programs.json" "${kept[-1]}/" 2>/dev/null || true
  echo "whole programs: $(($(date +%s) - whole_start)) s"
done
tested=$(date +%s)
# The figures again below the test output, where a CI log is read.
echo "ten slowest ctest tests of the last run:"
# awk stops printing, not reading: a reader that left early would fail the
# pipeline under pipefail.
sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1/p' "$log" | sort -rn |
  awk 'NR <= 10 { printf "  %8.1f s  %s\n", $1, $2 }'
for failure in "${failures[@]}"; do
  echo "failed in $failure"
done
echo "build: $((built - start)) s, tests: $((tested - built)) s ($runs run(s))"
# Last, alone on the last line: how many tests passed, failed and skipped.
# A skip fails the run unless its reason cannot arise on the project's own
# machines.
python3 scripts/tally-tests.py "$build" "${kept[@]}" || status=1
exit "$status"
