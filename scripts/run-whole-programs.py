#!/usr/bin/env python3
"""Runs every GoogleTest program of a build whole, each in one process.

    scripts/run-whole-programs.py <build folder> [jobs]

ctest runs each case in a process of its own, so state one case leaves
behind (a theme, a palette, a registration, a setting) never reaches the
next. Here every case of a program runs after the others in one process,
as a maintainer runs the program by hand, so such leaks show. The programs
are those ctest lists (with the environment and working folder it gives
them); the programs driven by real input already run whole under ctest and
are left out. Up to `jobs` programs (default: the number of cores) run side
by side.

A program is judged by its cases, not by its exit code alone: GoogleTest's
own report must name every case the program lists as run, none failed. A
case that ends the process, even with status 0, leaves no report, and the
cases after it never ran. Prints each program's time, its failed, missing
and skipped cases; writes every case's outcome to
<build folder>/Testing/whole-programs.json (read by tally-tests.py); exits 1
when any program failed.
"""

import json
import os
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
from concurrent.futures import ThreadPoolExecutor

sys.dont_write_bytecode = True
from suite_reports import ctest_tests, environment_for, judge, listed_cases, reported_cases  # noqa: E402

# A program that ends its cases yet hangs past this is stopped.
TIMEOUT_S = 3600
# Listing the cases runs no case.
LIST_TIMEOUT_S = 300


def programs(build):
    found = {}
    for test in ctest_tests(build):
        command = test.get("command") or []
        if not any(arg.startswith("--gtest_filter=") for arg in command[1:]):
            continue
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        found.setdefault(command[0], (properties.get("WORKING_DIRECTORY", build),
                                      properties.get("ENVIRONMENT", [])))
    return found


def run(program, folder, environment, reports):
    env = environment_for(environment)
    start = time.monotonic()
    report = os.path.join(reports, os.path.basename(program) + ".xml")
    if os.path.exists(report):
        os.remove(report)
    try:
        listing = subprocess.run([program, "--gtest_list_tests"], cwd=folder, env=env, capture_output=True,
                                 text=True, errors="replace", timeout=LIST_TIMEOUT_S)
        listed = listed_cases(listing.stdout) if listing.returncode == 0 else []
        if listing.returncode != 0 or not listed:
            return program, {}, f"its cases could not be listed (exit {listing.returncode})", \
                time.monotonic() - start, listing.stdout + listing.stderr
        done = subprocess.run([program, "--gtest_brief=1", f"--gtest_output=xml:{report}"], cwd=folder,
                              env=env, capture_output=True, text=True, errors="replace", timeout=TIMEOUT_S)
        code, output = done.returncode, done.stdout + done.stderr
    except subprocess.TimeoutExpired as expired:
        code, output = "timeout", (expired.stdout or b"").decode(errors="replace")
    try:
        reported = reported_cases(report) if os.path.exists(report) else {}
    except ElementTree.ParseError as error:
        reported, output = {}, f"{output}\nits report is unreadable: {error}"
    cases, problem = judge(listed, reported, code)
    return program, cases, problem, time.monotonic() - start, output


def print_result(program, cases, problem, seconds, output):
    name = os.path.basename(program)
    print(f"  {seconds:7.1f} s  {name}: {'passed' if problem is None else f'FAILED ({problem})'}", flush=True)
    for outcome in ("failed", "missing", "skipped"):
        for case, (seen, reason) in sorted(cases.items()):
            if seen == outcome:
                print(f"             {outcome} {case}" + (f": {reason.splitlines()[0]}" if reason else ""))
    if problem is not None:
        # What the failure said, for a failure seen only now and then.
        print("\n".join(output.splitlines()[-40:]))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) == 3 else os.cpu_count()
    found = programs(build)
    if not found:
        sys.exit(f"no test programs listed in {build}")
    reports = os.path.abspath(os.path.join(build, "Testing", "whole-programs"))
    os.makedirs(reports, exist_ok=True)
    start = time.monotonic()
    summary = {}
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for result in pool.map(lambda item: run(item[0], *item[1], reports), sorted(found.items())):
            print_result(*result)
            program, cases, problem = result[:3]
            summary[os.path.basename(program)] = {"problem": problem, "cases": cases}
    with open(os.path.join(build, "Testing", "whole-programs.json"), "w", encoding="utf-8") as out:
        json.dump(summary, out, indent=1, sort_keys=True)
    print(f"whole programs: {len(found)} in {time.monotonic() - start:.0f} s")
    return 0 if all(entry["problem"] is None for entry in summary.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
