#!/usr/bin/env python3
"""Has the compiler of a build check every unit of the source tree.

    scripts/check-syntax.py <build folder> [jobs]

The build is configured with -DVELMIRA_SYNTAX_ONLY=ON: each unit's command
checks syntax and warnings and writes no object, so nothing can be archived
or linked, and ninja's own order (a target's units after its libraries)
cannot be kept. The units' commands are run here instead, from
compile_commands.json, after the headers the build generates; generated
units are left out, as their generators would have to be built and run.
Each unit's output is printed (warnings included); exits 1 when a unit
failed.
"""

import json
import os
import re
import shlex
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def generated_headers(build):
    listing = subprocess.run(["ninja", "-C", build, "-t", "targets", "all"], check=True, capture_output=True,
                             text=True).stdout
    return sorted({line.split(":")[0] for line in listing.splitlines()
                   if re.match(r"[^/:][^:]*\.h: CUSTOM_COMMAND", line)})


def units(build):
    folder = os.path.abspath(build)
    for unit in json.load(open(os.path.join(folder, "compile_commands.json"))):
        if not unit["file"].startswith(folder + "/") or "/Unity/" in unit["file"]:
            yield unit


def check(unit, launcher):
    command = launcher + shlex.split(unit["command"])
    done = subprocess.run(command, cwd=unit["directory"], capture_output=True, text=True, errors="replace")
    return unit["file"], done.returncode, done.stdout + done.stderr


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) == 3 else os.cpu_count()
    # Each header's own command alone: ninja would build the libraries first.
    for header in generated_headers(build):
        command = subprocess.run(["ninja", "-C", build, "-t", "commands", "-s", header], check=True,
                                 capture_output=True, text=True).stdout
        subprocess.run(command, shell=True, cwd=build, check=True)
    todo = list(units(build))
    if not todo:
        sys.exit(f"no units to check in {build}")
    launcher = [shutil.which("ccache")] if shutil.which("ccache") else []
    failed = 0
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for name, code, output in pool.map(lambda unit: check(unit, launcher), todo):
            if output:
                print(output, end="" if output.endswith("\n") else "\n", flush=True)
            if code != 0:
                failed += 1
                print(f"FAILED: {name}", flush=True)
    print(f"checked {len(todo)} units, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
