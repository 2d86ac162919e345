#!/usr/bin/env python3
"""Lists the program's functions that run while it starts, in the order they
first run, as the linker script that places them together at the front of
the code.

    bench/order_startup_code.py PROBE [--output app/StartupCode.ld]

PROBE is a velmira_startup_probe of an optimised build configured with
-DVELMIRA_STARTUP_ORDER=OFF (callgrind names no function the script has
moved); it runs once under callgrind (offscreen) to its main form's first
paint. Scattered through the binary, the start-up code makes the kernel map
in nearly all of it, a page touched pulling its neighbours along; packed
together, only those pages are resident. Run it again when start-up code has
changed much: a function the list does not name is placed with the rest of
the code, as before.
"""

import argparse
import os
import re
import subprocess
import tempfile
from collections import defaultdict

ENTRY = re.compile(r"(c?ob|c?fn)=\((\d+)\)(?: (.*))?")
# A symbol, as a section name can carry it (not "(below main)" or "0x4f2a0").
SYMBOL = re.compile(r"[A-Za-z_][A-Za-z0-9_.$]*")


def startup_functions(probe):
    """The probe's own functions callgrind saw run, in first-run order."""
    with tempfile.TemporaryDirectory() as folder:
        profile = os.path.join(folder, "callgrind.out")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", "--dump-instr=no",
                        f"--callgrind-out-file={profile}", probe], check=True, capture_output=True, env=env)
        lines = open(profile, encoding="utf-8", errors="replace").read().splitlines()
    objects, functions, seen, order = {}, {}, set(), []
    in_probe = False
    for line in lines:
        entry = ENTRY.fullmatch(line)
        if not entry:
            continue
        kind, number, name = entry.groups()
        names = objects if kind.endswith("ob") else functions
        if name:
            names[number] = name
        if kind == "ob":
            in_probe = os.path.exists(objects[number]) and os.path.samefile(objects[number], probe)
        elif kind == "fn" and in_probe:
            function = functions[number].split("'")[0]  # callgrind marks recursion levels with 'N
            if SYMBOL.fullmatch(function) and function not in seen:
                seen.add(function)
                order.append(function)
    return order


def aliases(probe):
    """For each function symbol, every name at its address: a complete-object
    constructor is an alias of the base-object one, and identical functions
    are folded into one; the section that holds the code carries one of the
    names, not necessarily the one callgrind shows."""
    listing = subprocess.run(["nm", "--defined-only", probe], check=True, capture_output=True, text=True).stdout
    at = defaultdict(list)
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "tTwWiI":
            at[fields[0]].append(fields[2])
    return {name: names for names in at.values() for name in names}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("probe")
    parser.add_argument("--output", default=os.path.join(os.path.dirname(__file__), "..", "app", "StartupCode.ld"))
    args = parser.parse_args()
    functions = startup_functions(args.probe)
    names = aliases(args.probe)
    sections = list(dict.fromkeys(name for function in functions for name in [function] + names.get(function, [])))
    with open(args.output, "w", encoding="ascii") as script:
        script.write("/* Made by bench/order_startup_code.py: the code that runs while the program\n"
                     "   starts, in the order it first runs, placed before the rest. */\n"
                     "SECTIONS\n{\n  .text.startup_code :\n  {\n")
        script.writelines(f"    *(.text.{section})\n" for section in sections)
        script.write("  }\n}\nINSERT BEFORE .text;\n")
    print(f"{len(functions)} functions in {args.output}")


if __name__ == "__main__":
    main()
