#!/usr/bin/env python3
"""Loads generated packets in fresh processes and compares the readers.

    bench/compare_packet_loaders.py BUILD_DIR [--runs N] [--linear] [--against PROBE]

BUILD_DIR is a Release build holding bench/velmira_packet_probe. For a flat
packet and a quotation at 10,000 and 100,000 rows it times, as medians of N
fresh processes: our XML and binary loads (and their peak memory above the
process's baseline), Free Pascal's TBufDataset reading the XML (a reader of
ours, compiled with fpc when it is installed) and `xmllint --stream --noout`
on it; then prints the ratios. --linear also loads flat packets of 1,000 to
1,000,000 rows and prints the time per row. --against names another build's
velmira_packet_probe (say, of the code before a change), which loads the
same files in the same run, so both are measured alike.

Faults are the minor page faults of the whole loading process (each is the
first touch of a fresh page, dear on a virtual machine). Times are the
processor time (user and system) of the whole child process:
on a machine shared with other work a process waits for a processor for
long spells, and the wall-clock time measures that wait. Our own processes
are charged their start-up and exit too, so the ratios err against us.
"""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def run_timed(command):
    """Runs the command; answers the processor seconds it took, its minor
    page faults and its output."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    result = subprocess.run(command, check=True, capture_output=True, text=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    seconds = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return seconds, after.ru_minflt - before.ru_minflt, result.stdout


def median_run(command, runs, faults=None):
    """Median processor time of the command (seconds), and the medians of
    the numbers it prints (when it prints any); the median of its minor page
    faults goes into `faults` (a list) when one is given."""
    times, counts, outputs = [], [], []
    for _ in range(runs):
        seconds, minflt, stdout = run_timed(command)
        times.append(seconds)
        counts.append(minflt)
        outputs.append([float(x) for x in stdout.split()] if stdout.strip() else [])
    if faults is not None:
        faults.append(statistics.median(counts))
    columns = list(zip(*outputs)) if outputs and outputs[0] else []
    return statistics.median(times), [statistics.median(c) for c in columns]


def build_pascal_reader(work):
    if not shutil.which("fpc"):
        return None
    out = os.path.join(work, "fpc")
    os.makedirs(out, exist_ok=True)
    subprocess.run(["fpc", "-O2", "-FE" + out, os.path.join(HERE, "BufDatasetLoad.pas")], check=True,
                   capture_output=True)
    return os.path.join(out, "BufDatasetLoad")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--linear", action="store_true")
    parser.add_argument("--against")
    args = parser.parse_args()
    probe = os.path.join(os.path.abspath(args.build), "bench", "velmira_packet_probe")
    work = tempfile.mkdtemp(prefix="velmira-loaders-")
    try:
        pascal = build_pascal_reader(work)
        xmllint = shutil.which("xmllint")
        for shape in ("flat", "quotation"):
            for rows in (10000, 100000):
                stem = os.path.join(work, "%s%d" % (shape, rows))
                subprocess.run([probe, "write", shape, str(rows), stem], check=True)
                binary_size = os.path.getsize(stem + ".cds")
                faults = []
                xml_run, (xml_s, xml_peak, _) = median_run([probe, "load", stem + ".xml"], args.runs, faults)
                _, (bin_s, bin_peak, _) = median_run([probe, "load", stem + ".cds"], args.runs, faults)
                print("%s %d rows: binary %.1f MB, XML %.1f MB" % (shape, rows, binary_size / 1e6,
                                                                  os.path.getsize(stem + ".xml") / 1e6))
                print("  ours XML     %.4f s (process %.4f s)  peak %.1f MB (%.2f x binary file)  %d faults" % (
                    xml_s, xml_run, xml_peak / 1e6, xml_peak / binary_size, faults[0]))
                print("  ours binary  %.4f s  peak %.1f MB (%.2f x binary file)  %d faults  XML/binary %.2f" % (
                    bin_s, bin_peak / 1e6, bin_peak / binary_size, faults[1], xml_s / bin_s))
                if args.against:
                    old_run, (old_s, old_peak, _) = median_run([args.against, "load", stem + ".xml"], args.runs,
                                                               faults)
                    _, (old_bin_s, old_bin_peak, _) = median_run([args.against, "load", stem + ".cds"], args.runs,
                                                                 faults)
                    print("  against XML  %.4f s (process %.4f s)  peak %.2f x binary file  %d faults; "
                          "binary %.4f s  peak %.2f x binary file  %d faults  XML/binary %.2f" % (
                              old_s, old_run, old_peak / binary_size, faults[2], old_bin_s,
                              old_bin_peak / binary_size, faults[3], old_s / old_bin_s))
                if pascal:
                    try:
                        buf_run, _ = median_run([pascal, stem + ".xml"], args.runs)
                        print("  TBufDataset  process %.4f s  TBufDataset/ours XML process %.2f" % (
                            buf_run, buf_run / xml_run))
                    except subprocess.CalledProcessError:
                        print("  TBufDataset  refused the file")
                if xmllint:
                    lint_run, _ = median_run([xmllint, "--stream", "--noout", stem + ".xml"], args.runs)
                    print("  xmllint      process %.4f s  ours XML process/xmllint %.2f" % (lint_run,
                                                                                          xml_run / lint_run))
                    if args.against:
                        print("  against XML process/xmllint %.2f" % (old_run / lint_run))
        if args.linear:
            for rows in (1000, 10000, 100000, 1000000):
                stem = os.path.join(work, "linear%d" % rows)
                subprocess.run([probe, "write", "flat", str(rows), stem], check=True)
                _, (xml_s, _, _) = median_run([probe, "load", stem + ".xml"], min(args.runs, 3))
                _, (bin_s, _, _) = median_run([probe, "load", stem + ".cds"], min(args.runs, 3))
                print("flat %7d rows: XML %.3f us/row, binary %.3f us/row" % (rows, xml_s / rows * 1e6,
                                                                             bin_s / rows * 1e6))
                if args.against:
                    _, (old_s, _, _) = median_run([args.against, "load", stem + ".xml"], min(args.runs, 3))
                    _, (old_bin_s, _, _) = median_run([args.against, "load", stem + ".cds"], min(args.runs, 3))
                    print("  against:          XML %.3f us/row, binary %.3f us/row" % (
                        old_s / rows * 1e6, old_bin_s / rows * 1e6))
                os.remove(stem + ".xml")
                os.remove(stem + ".cds")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
