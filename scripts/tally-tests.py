#!/usr/bin/env python3
"""Counts what a run of the test command ran, failed and skipped.

    scripts/tally-tests.py <build folder> <run folder>...

Each run folder holds what scripts/test.sh keeps of one run: ctest.xml
(ctest's JUnit report), ctest-reports/ (the GoogleTest reports of the
programs ctest ran whole, such as the programs driven by real input) and
whole-programs.json (scripts/run-whole-programs.py's outcomes). A ctest test
that is a GoogleTest program with a report counts by its cases. One that ctest
runs whole (labelled "program": the programs driven by real input) is judged
as the programs run whole are: each case it lists must be in its report, run,
and none failed, so a case that ends the process, even with status 0, fails.

Lists every skipped test with its reason, then ends with the line
"<passed> passed, <failed> failed, <skipped> skipped". A skip fails the run
unless its reason is one that cannot arise on the project's own machines
(ALLOWED_SKIPS): a test that skips for a missing tool or a missing printer
has not tested what it names. Exits 1 when a test failed or skipped so.
"""

import functools
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True
from suite_reports import ctest_tests, environment_for, judge, listed_cases, reported_cases  # noqa: E402

# The label of a ctest test that is one GoogleTest program run whole.
PROGRAM_LABEL = "program"
# Listing the cases runs no case.
LIST_TIMEOUT_S = 300

# Reasons a test may skip for: (pattern, why it never arises where the suite
# is meant to run).
ALLOWED_SKIPS = [
    (re.compile(r"^only root may "), "the project's machines run the suite as root"),
]


def allowed(reason):
    return next((why for pattern, why in ALLOWED_SKIPS if pattern.search(reason)), None)


def properties_of(test):
    return {entry["name"]: entry["value"] for entry in test.get("properties", [])}


def ctest_entries(build):
    """Each ctest test's command and properties, by name."""
    return {test["name"]: (test.get("command") or [], properties_of(test)) for test in ctest_tests(build)}


def ctest_skip_reason(case):
    """A ctest skip says only how it was told; the test's last words say why."""
    lines = [line for line in (case.findtext("system-out") or "").splitlines() if line.strip()]
    return lines[-1].strip() if lines else case.find("skipped").get("message", "")


@functools.cache
def program_cases(command, folder, environment):
    """The cases a GoogleTest program that ctest runs whole lists, asked once through
    ctest's own command (the X server it starts included); None when it cannot say."""
    try:
        listing = subprocess.run(list(command) + ["--gtest_list_tests"], cwd=folder,
                                 env=environment_for(environment), capture_output=True,
                                 text=True, errors="replace", timeout=LIST_TIMEOUT_S)
    except (OSError, subprocess.TimeoutExpired):
        return None
    listed = listed_cases(listing.stdout)
    return listed if listing.returncode == 0 and listed else None


def program_outcomes(name, ran_well, report, command, properties):
    """A program ctest runs whole (the programs driven by real input) is judged as the
    programs run whole are: every case it lists ran, none failed, whatever its exit."""
    listed = program_cases(tuple(command), properties.get("WORKING_DIRECTORY"),
                           tuple(properties.get("ENVIRONMENT", [])))
    if listed is None:
        yield name, "failed", "its cases could not be listed"
        return
    reported = reported_cases(report) if report else {}
    cases, problem = judge(listed, reported, 0 if ran_well else 1)
    # An exit that went wrong after every case passed (a leak found at the end) fails it too.
    if problem and all(outcome in ("passed", "skipped") for outcome, _ in cases.values()):
        yield name, "failed", problem
    for case_name, (outcome, reason) in sorted(cases.items()):
        yield f"{name} {case_name}", "failed" if outcome == "missing" else outcome, reason


def ctest_outcomes(run, entries):
    """(test, outcome, reason) of each test ctest ran in a run."""
    reports = os.path.join(run, "ctest-reports")
    for case in ElementTree.parse(os.path.join(run, "ctest.xml")).getroot().iter("testcase"):
        name = case.get("name")
        command, properties = entries.get(name, ([], {}))
        report = next((path for path in (os.path.join(reports, os.path.basename(arg) + ".xml")
                                         for arg in command) if os.path.isfile(path)), None)
        if case.get("status") == "notrun":
            yield name, "skipped", ctest_skip_reason(case)
        elif PROGRAM_LABEL in properties.get("LABELS", []):
            yield from program_outcomes(name, case.get("status") == "run", report, command, properties)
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
    entries = ctest_entries(build)
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    refused = 0
    skips = []
    for number, run in enumerate(runs, 1):
        for test, outcome, reason in list(ctest_outcomes(run, entries)) + list(whole_outcomes(run)):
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
