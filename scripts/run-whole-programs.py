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
by side. Prints each program's time and failed cases; exits 1 when any
program failed.
"""

import json
import os
import re
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

# A program that ends its cases yet hangs past this is stopped.
TIMEOUT_S = 3600


def programs(build):
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    found = {}
    for test in json.loads(listing)["tests"]:
        command = test.get("command") or []
        if not any(arg.startswith("--gtest_filter=") for arg in command[1:]):
            continue
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        found.setdefault(command[0], (properties.get("WORKING_DIRECTORY", build),
                                      properties.get("ENVIRONMENT", [])))
    return found


def run(program, folder, environment):
    env = dict(os.environ)
    for entry in environment:
        name, _, value = entry.partition("=")
        env[name] = value
    start = time.monotonic()
    try:
        done = subprocess.run([program, "--gtest_brief=1"], cwd=folder, env=env, capture_output=True,
                              text=True, errors="replace", timeout=TIMEOUT_S)
        code, output = done.returncode, done.stdout + done.stderr
    except subprocess.TimeoutExpired as expired:
        code, output = "timeout", (expired.stdout or b"").decode(errors="replace")
    failed = sorted(set(re.findall(r"^\[  FAILED  \] (\S+\.\S+)", output, re.MULTILINE)))
    return program, code, time.monotonic() - start, failed, output


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) == 3 else os.cpu_count()
    found = programs(build)
    if not found:
        sys.exit(f"no test programs listed in {build}")
    start = time.monotonic()
    status = 0
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for program, code, seconds, failed, output in pool.map(lambda item: run(item[0], *item[1]),
                                                                sorted(found.items())):
            name = os.path.basename(program)
            print(f"  {seconds:7.1f} s  {name}: {'passed' if code == 0 else f'FAILED ({code})'}", flush=True)
            if code != 0:
                status = 1
                for case in failed:
                    print(f"             {case}")
                # What the failure said, for a failure seen only now and then.
                print("\n".join(output.splitlines()[-40:]))
    print(f"whole programs: {len(found)} in {time.monotonic() - start:.0f} s")
    return status


if __name__ == "__main__":
    sys.exit(main())
