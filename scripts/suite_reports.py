"""What the test tools say of the suite: the tests ctest lists, the cases a
GoogleTest program lists, and what its XML report says of each case."""

import json
import os
import re
import subprocess
import xml.etree.ElementTree as ElementTree

SUITE_LINE = re.compile(r"^(\S+\.)\s*(?:#.*)?$")
CASE_LINE = re.compile(r"^  (\S+)\s*(?:#.*)?$")


def ctest_tests(build):
    """The tests ctest lists in a build, as ctest's JSON describes each."""
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    return json.loads(listing)["tests"]


def listed_cases(text):
    """The cases of a --gtest_list_tests output, as Suite.Case."""
    cases, suite = [], None
    for line in text.splitlines():
        if match := SUITE_LINE.match(line):
            suite = match.group(1)
        elif (match := CASE_LINE.match(line)) and suite:
            cases.append(suite + match.group(1))
    return cases


def skip_reason(message):
    """A skip's message without the file and line GoogleTest puts first."""
    first, _, rest = message.partition("\n")
    return (rest if re.fullmatch(r".+:\d+", first) else message).strip()


def reported_cases(report):
    """Each case of a GoogleTest XML report: Suite.Case -> (outcome, reason),
    the outcome one of passed, failed, skipped (a disabled case too)."""
    outcomes = {}
    for case in ElementTree.parse(report).getroot().iter("testcase"):
        name = f"{case.get('classname')}.{case.get('name')}"
        failures = case.findall("failure") + case.findall("error")
        skipped = case.find("skipped")
        if failures:
            outcomes[name] = ("failed", failures[0].get("message", "").strip())
        elif case.get("result") == "suppressed":
            outcomes[name] = ("skipped", "disabled")
        elif skipped is not None or case.get("status") != "run":
            outcomes[name] = ("skipped", skip_reason(skipped.get("message", "") if skipped is not None else ""))
        else:
            outcomes[name] = ("passed", "")
    return outcomes


def judge(listed, reported, code):
    """Each listed case's outcome, and why the program failed (None when it passed)."""
    cases = {}
    for name in listed:
        cases[name] = reported.get(name, ("missing", "it never ran"))
    for name, outcome in reported.items():
        cases.setdefault(name, outcome)
    problems = []
    if code != 0:
        problems.append(f"exit {code}")
    if not reported:
        problems.append("no report")
    missing = sum(1 for outcome, _ in cases.values() if outcome == "missing")
    if missing:
        problems.append(f"{missing} of {len(listed)} cases never ran")
    failed = sum(1 for outcome, _ in cases.values() if outcome == "failed")
    if failed:
        problems.append(f"{failed} failed")
    return cases, ", ".join(problems) or None


def environment_for(environment):
    env = dict(os.environ)
    # The report goes where the runner says, and a listing writes none.
    env.pop("GTEST_OUTPUT", None)
    for entry in environment:
        name, _, value = entry.partition("=")
        env[name] = value
    return env
