#!/usr/bin/env python3
"""Starts the application to its main form's first paint in fresh processes
and compares it with a bare Qt window.

    bench/compare_startup.py BUILD_DIR [--runs N] [--against PROBE] [--split]

BUILD_DIR holds bench/velmira_startup_probe and
bench/velmira_bare_window_probe. Both run under Qt's offscreen platform, in
turn, N times each; printed are the medians of the wall-clock time from the
process's start to its exit right after the first paint, of the processor
time over the same span, and of the resident memory at that moment (with its
anonymous part: the heap and buffers, and its file-mapped part: libraries and
fonts), then our ratios to the bare window. --against names another build's
velmira_startup_probe (say, of the code before a change), run in the same
turns, so both are measured alike. --split then prints, for one more run of each,
where the resident memory lies: per library or mapped file, the heap, and
the other anonymous memory.
"""

import argparse
import os
import resource
import statistics
import subprocess
import tempfile
import time
from collections import defaultdict


def run_once(command):
    """Runs the probe; answers its wall and processor seconds and the
    resident, anonymous and file-mapped kilobytes it printed."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    result = subprocess.run(command, check=True, capture_output=True, text=True, env=env)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    kilobytes = [float(field) for field in result.stdout.split()]
    # A probe built before the split was printed answers its total alone.
    anonymous, mapped = kilobytes[2:4] if len(kilobytes) >= 4 else (0.0, 0.0)
    return wall, cpu, kilobytes[0], anonymous, mapped


def resident_by_mapping(command):
    """Runs the probe once; answers its resident kilobytes summed per mapped
    file (by base name) or kind of anonymous mapping."""
    with tempfile.NamedTemporaryFile(suffix=".smaps") as smaps:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", VELMIRA_PROBE_SMAPS=smaps.name)
        subprocess.run(command, check=True, capture_output=True, env=env)
        lines = open(smaps.name, encoding="utf-8", errors="replace").read().splitlines()
    totals = defaultdict(int)
    name = None
    for line in lines:
        fields = line.split()
        if "-" in fields[0] and not fields[0].endswith(":"):
            path = fields[5] if len(fields) > 5 else "[anonymous]"
            name = os.path.basename(path) if path.startswith("/") else path
        elif fields[0] == "Rss:":
            totals[name] += int(fields[1])
    return totals


def print_split(probes):
    # A probe built before it could copy its memory map answers none.
    splits = {name: split for name, command in probes.items() if (split := resident_by_mapping(command))}
    names = sorted(set().union(*splits.values()), key=lambda n: -max(s.get(n, 0) for s in splits.values()))
    print(f"{'resident kB':>40}" + "".join(f"{name:>16}" for name in splits))
    for name in names:
        if max(s.get(name, 0) for s in splits.values()) >= 200:
            print(f"{name[:40]:>40}" + "".join(f"{s.get(name, 0):16d}" for s in splits.values()))
    print(f"{'all':>40}" + "".join(f"{sum(s.values()):16d}" for s in splits.values()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--against")
    parser.add_argument("--split", action="store_true")
    args = parser.parse_args()
    probes = {
        "ours": [os.path.join(args.build, "bench", "velmira_startup_probe")],
        "bare Qt window": [os.path.join(args.build, "bench", "velmira_bare_window_probe")],
    }
    if args.against:
        probes["against"] = [args.against]
    samples = {name: [] for name in probes}
    for _ in range(args.runs):
        for name, command in probes.items():
            samples[name].append(run_once(command))
    medians = {name: [statistics.median(column) for column in zip(*runs)] for name, runs in samples.items()}
    print(f"load average {os.getloadavg()[0]:.2f}, {os.cpu_count()} processors, {args.runs} runs each")
    for name, (wall, cpu, rss, anonymous, mapped) in medians.items():
        print(f"{name:>15}: {wall * 1000:7.1f} ms wall {cpu * 1000:7.1f} ms cpu {rss / 1024:6.1f} MB resident "
              f"({anonymous / 1024:5.1f} anonymous, {mapped / 1024:5.1f} file-mapped)")
    ours = medians["ours"]
    for name, peer in medians.items():
        if name != "ours":
            print(f"ours / {name}: wall {ours[0] / peer[0]:.2f}x cpu {ours[1] / peer[1]:.2f}x "
                  f"memory {ours[2] / peer[2]:.2f}x")
    if args.split:
        print_split(probes)


if __name__ == "__main__":
    main()
