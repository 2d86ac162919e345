#!/usr/bin/env python3
"""Compares the first spreadsheet export of a fresh process with its peers.

    bench/compare_spreadsheets.py BUILD_DIR [--runs N] [--items N]

In turn, N times each, fresh processes write the listing of ITEMS items
(ten cells per item): our four devices through BUILD_DIR's
bench/velmira_spreadsheet_probe, libxlsxwriter in constant-memory mode
through the same probe, openpyxl in write-only mode
(bench/openpyxl_listing.py) and xlwt (bench/xlwt_listing.py). Each times its
own export only, past start-up and imports, and each writes its file.
Printed are the medians of the items per second and our ratios to the
peers; a peer that cannot run is left out.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def rate(command):
    """The items per second the command printed; None when it failed."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    result = subprocess.run(command, capture_output=True, text=True, env=env)
    match = re.search(r"([\d.]+) items/s", result.stdout)
    return float(match.group(1)) if result.returncode == 0 and match else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--items", type=int, default=10000)
    args = parser.parse_args()
    probe = os.path.join(args.build, "bench", "velmira_spreadsheet_probe")
    folder = tempfile.mkdtemp(prefix="velmira-spreadsheets-")
    items = str(args.items)
    commands = {}
    for device in ("xlsx-data", "xlsx-report", "xls-data", "xls-report", "libxlsxwriter"):
        extension = "xls" if device.startswith("xls-") else "xlsx"
        commands[device] = [probe, device, items, os.path.join(folder, f"{device}.{extension}")]
    for peer in ("openpyxl", "xlwt"):
        extension = "xls" if peer == "xlwt" else "xlsx"
        commands[peer] = [sys.executable, os.path.join(HERE, f"{peer}_listing.py"), items,
                          os.path.join(folder, f"{peer}.{extension}")]
    samples = {name: [] for name in commands}
    for _ in range(args.runs):
        for name, command in commands.items():
            samples[name].append(rate(command))
    medians = {name: statistics.median(runs) for name, runs in samples.items() if None not in runs}
    print(f"load average {os.getloadavg()[0]:.2f}, {len(os.sched_getaffinity(0))} processors, "
          f"{args.runs} runs each, {args.items} items, first export of a fresh process")
    for name, value in medians.items():
        print(f"{name:>14}: {value:10.0f} items/s")
    pairs = [("xlsx-data", "openpyxl"), ("xlsx-report", "openpyxl"), ("xlsx-data", "libxlsxwriter"),
             ("xlsx-report", "libxlsxwriter"), ("xls-data", "xlwt"), ("xls-report", "xlwt")]
    for ours, peer in pairs:
        if ours in medians and peer in medians:
            print(f"{ours:>14} / {peer:<13}: {medians[ours] / medians[peer]:5.2f}x")
    for name in commands:
        path = commands[name][-1]
        if os.path.isfile(path):
            os.remove(path)
    os.rmdir(folder)


if __name__ == "__main__":
    main()
