"""What the test tools say of the suite: the tests ctest lists, the cases a
GoogleTest program lists, and what its XML report says of each case."""

import json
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
