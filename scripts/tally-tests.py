#!/usr/bin/env python3
"""Counts what a run of the test command ran, failed and skipped.

    scripts/tally-tests.py <build folder> <run folder>...

Each run folder holds what scripts/test.sh keeps of one run: ctest.xml
(ctest's JUnit report), ctest-reports/ (the GoogleTest reports of the
programs ctest ran whole, such as the programs driven by real input) and
whole-programs.json (scripts/run-whole-programs.py's outcomes). A ctest test
that is a GoogleTest program with a report counts by its cases, like the
programs run whole.

Lists every skipped test with its reason, then ends with the line
"<passed> passed, <failed> failed, <skipped> skipped". A skip fails the run
unless its reason is one that cannot arise on the project's own machines
(ALLOWED_SKIPS): a test that skips for a missing tool or a missing printer
has not tested what it names. Exits 1 when a test failed or skipped so.
"""

import json
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True
from suite_reports import ctest_tests, reported_cases  # noqa: E402

# Reasons a test may skip for: (pattern, why it never arises where the suite
# is meant to run).
ALLOWED_SKIPS = [
    (re.compile(r"^only root may "), "the project's machines run the suite as root"),
]


def allowed(reason):
    return next((why for pattern, why in ALLOWED_SKIPS if pattern.search(reason)), None)


def ctest_commands(build):
    """Each ctest test's command, by name."""
    return {test["name"]: test.get("command") or [] for test in ctest_tests(build)}


def ctest_skip_reason(case):
    """A ctest skip says only how it was told; the test's last words say why."""
    lines = [line for line in (case.findtext("system-out") or "").splitlines() if line.strip()]
    return lines[-1].strip() if lines else case.find("skipped").get("message", "")


def ctest_outcomes(run, commands):
    """(test, outcome, reason) of each test ctest ran in a run."""
    reports = os.path.join(run, "ctest-reports")
    for case in ElementTree.parse(os.path.join(run, "ctest.xml")).getroot().iter("testcase"):
        name = case.get("name")
        report = next((path for path in (os.path.join(reports, os.path.basename(arg) + ".xml")
                                         for arg in commands.get(name, [])) if os.path.isfile(path)), None)
        if case.get("status") == "notrun":
            yield name, "skipped", ctest_skip_reason(case)
        elif case.get("status") != "run":
            yield name, "failed", ""
        elif report:
            for case_name, (outcome, reason) in reported_cases(report).items():
                yield f"{name} {case_name}", outcome, reason
        else:
            yield name, "passed", ""


def whole_outcomes(run):
    """(test, outcome, reason) of each case of the programs run whole in a run."""
    path = os.path.join(run, "whole-programs.json")
    if not os.path.isfile(path):
        yield "the programs run whole", "failed", "no outcomes were written"
        return
    with open(path, encoding="utf-8") as summary:
        programs = json.load(summary)
    for program, entry in sorted(programs.items()):
        if not entry["cases"]:
            yield program, "failed", entry["problem"] or ""
        for case, (outcome, reason) in sorted(entry["cases"].items()):
            # A case that never ran has failed to run.
            yield f"{program} {case}", "failed" if outcome == "missing" else outcome, reason


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build, runs = sys.argv[1], sys.argv[2:]
    commands = ctest_commands(build)
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    refused = 0
    skips = []
    for number, run in enumerate(runs, 1):
        for test, outcome, reason in list(ctest_outcomes(run, commands)) + list(whole_outcomes(run)):
            counts[outcome] += 1
            if outcome == "skipped":
                why = allowed(reason)
                refused += why is None
                label = f"run {number}: " if len(runs) > 1 else ""
                skips.append(f"  {label}{test}: {reason or '(no reason given)'}"
                             + (f" (allowed: {why})" if why else " (a skip here is a failure)"))
    if skips:
        print(f"skipped ({len(skips)}):")
        print("\n".join(skips))
    ran = counts["passed"] + counts["failed"]
    print(f"{ran} tests ran, {counts['skipped']} skipped"
          + (f", {refused} of them for a reason that fails the run" if refused else ""))
    print(f"{counts['passed']} passed, {counts['failed']} failed, {counts['skipped']} skipped")
    return 1 if counts["failed"] or refused else 0


if __name__ == "__main__":
    sys.exit(main())
