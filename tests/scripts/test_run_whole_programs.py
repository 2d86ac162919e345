#!/usr/bin/env python3
"""The whole-program runner and the tally over a scratch GoogleTest program:
a program passes only when GoogleTest's report has every case it lists run
and none failed, however the process ends; the tally's last line counts the
cases, and a skip fails the run unless its reason is allowed."""
import json
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = pathlib.Path(__file__).resolve().parents[2] / "scripts"

# Each case's end is chosen by SCRATCH_MODE: Second fails, skips with the
# reason after "skip:", ends the process with status 0, or aborts it.
SCRATCH = r"""
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
static std::string Mode() { const char* m = std::getenv("SCRATCH_MODE"); return m ? m : ""; }
TEST(Scratch, First) {}
TEST(Scratch, Second) {
    if (Mode() == "exit") std::exit(0);
    if (Mode() == "abort") std::abort();
    if (Mode() == "fail") ADD_FAILURE() << "one is not two";
    if (Mode().rfind("skip:", 0) == 0) GTEST_SKIP() << Mode().substr(5);
}
class Scaled : public ::testing::TestWithParam<int> {};
TEST_P(Scaled, Third) {}
INSTANTIATE_TEST_SUITE_P(Some, Scaled, ::testing::Values(1, 2));
"""

LISTED = ["Scratch.First", "Scratch.Second", "Some/Scaled.Third/0", "Some/Scaled.Third/1"]

# (mode, runner's exit code, each case's outcome)
CASES = [
    ("", 0, dict.fromkeys(LISTED, "passed")),
    ("fail", 1, {**dict.fromkeys(LISTED, "passed"), "Scratch.Second": "failed"}),
    ("skip:no frobnicator here", 0, {**dict.fromkeys(LISTED, "passed"), "Scratch.Second": "skipped"}),
    # The process ends well, its exit code says nothing: no case after
    # Second ran, and there is no report.
    ("exit", 1, dict.fromkeys(LISTED, "missing")),
    ("abort", 1, dict.fromkeys(LISTED, "missing")),
]


class WholeProgramRunner(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root = pathlib.Path(cls.folder.name)
        (root / "scratch.cpp").write_text(SCRATCH)
        cls.program = root / "scratch"
        subprocess.run(["g++", "-std=c++17", str(root / "scratch.cpp"), "-o", str(cls.program),
                        "-lgtest", "-lgtest_main", "-pthread"], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def make_build(self, root, mode):
        """A build folder whose ctest lists the scratch program's cases one by one, as
        gtest_discover_tests does, with the mode in their environment."""
        lines = []
        for case in ("Scratch.First", "Scratch.Second"):
            lines.append(f'add_test([=[{case}]=] "{self.program}" "--gtest_filter={case}")\n'
                         f'set_tests_properties([=[{case}]=] PROPERTIES WORKING_DIRECTORY "{root}" '
                         f'ENVIRONMENT "SCRATCH_MODE={mode}" LABELS case)\n')
        build = root / "build"
        build.mkdir()
        (build / "CTestTestfile.cmake").write_text("".join(lines))
        return build

    def run_whole(self, build):
        result = subprocess.run([sys.executable, str(SCRIPTS / "run-whole-programs.py"), str(build), "1"],
                                capture_output=True, text=True)
        with open(build / "Testing" / "whole-programs.json", encoding="utf-8") as summary:
            return result, json.load(summary)

    def test_each_end_of_a_case(self):
        for mode, code, outcomes in CASES:
            with self.subTest(mode or "all pass"), tempfile.TemporaryDirectory() as folder:
                result, summary = self.run_whole(self.make_build(pathlib.Path(folder), mode))
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                cases = summary["scratch"]["cases"]
                self.assertEqual({case: outcome for case, (outcome, _) in cases.items()}, outcomes)
                self.assertEqual(summary["scratch"]["problem"] is None, code == 0)
                self.assertIn("scratch: passed" if code == 0 else "scratch: FAILED", result.stdout)
                if mode.startswith("skip:"):
                    self.assertEqual(cases["Scratch.Second"][1], "no frobnicator here")

    @staticmethod
    def make_run(root, testcase):
        """A run folder with ctest's JUnit report of one test case, and no program run whole."""
        run = root / "run"
        (run / "ctest-reports").mkdir(parents=True)
        (run / "whole-programs.json").write_text("{}")
        (run / "ctest.xml").write_text(f"<testsuite>{testcase}</testsuite>")
        return run

    def tally(self, build, run):
        return subprocess.run([sys.executable, str(SCRIPTS / "tally-tests.py"), str(build), str(run)],
                              capture_output=True, text=True)

    def test_the_tally_counts_every_case_and_fails_a_skip_unless_its_reason_is_allowed(self):
        # (mode, tally's exit code, its last line)
        tallies = [
            ("", 0, "5 passed, 0 failed, 0 skipped"),
            ("fail", 1, "4 passed, 1 failed, 0 skipped"),
            ("skip:pdfinfo is not installed", 1, "4 passed, 0 failed, 1 skipped"),
            ("skip:only root may give a file to another user", 0, "4 passed, 0 failed, 1 skipped"),
            ("exit", 1, "1 passed, 4 failed, 0 skipped"),
        ]
        for mode, code, last in tallies:
            with self.subTest(mode or "all pass"), tempfile.TemporaryDirectory() as folder:
                root = pathlib.Path(folder)
                build = self.make_build(root, mode)
                self.run_whole(build)
                # ctest's own test: one that passed, in the JUnit report ctest writes.
                run = self.make_run(root, '<testcase name="scripts.check" status="run"/>')
                shutil.move(build / "Testing" / "whole-programs.json", run / "whole-programs.json")
                result = self.tally(build, run)
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                self.assertEqual(result.stdout.splitlines()[-1], last)
                if "skip" in mode:
                    self.assertIn(f"scratch Scratch.Second: {mode[5:]}", result.stdout)

    def test_the_tally_judges_a_program_ctest_runs_whole_by_its_report(self):
        # A program driven by real input is one ctest test: its exit code alone
        # would pass a case that ended it with status 0.
        # (mode, tally's exit code, its last line)
        tallies = [
            ("", 0, "4 passed, 0 failed, 0 skipped"),
            ("fail", 1, "3 passed, 1 failed, 0 skipped"),
            ("exit", 1, "0 passed, 4 failed, 0 skipped"),
        ]
        for mode, code, last in tallies:
            with self.subTest(mode or "all pass"), tempfile.TemporaryDirectory() as folder:
                root = pathlib.Path(folder)
                build = root / "build"
                build.mkdir()
                (build / "CTestTestfile.cmake").write_text(
                    f'add_test(ScratchRealInput "{self.program}")\n'
                    f'set_tests_properties(ScratchRealInput PROPERTIES LABELS program '
                    f'ENVIRONMENT "SCRATCH_MODE={mode}")\n')
                report = root / "scratch.xml"
                ran = subprocess.run([str(self.program), f"--gtest_output=xml:{report}"],
                                     env={"SCRATCH_MODE": mode}, capture_output=True)
                status = "run" if ran.returncode == 0 else "fail"
                run = self.make_run(root, f'<testcase name="ScratchRealInput" status="{status}"/>')
                if report.exists():
                    shutil.move(report, run / "ctest-reports" / "scratch.xml")
                result = self.tally(build, run)
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                self.assertEqual(result.stdout.splitlines()[-1], last)

    def test_the_tally_takes_a_ctest_skip_s_reason_from_its_last_words(self):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            build = self.make_build(root, "")
            run = self.make_run(root, '<testcase name="ToolbarRealInput" status="notrun">'
                                      '<skipped message="SKIP_RETURN_CODE=77"/>'
                                      '<system-out>skipped: needs its own X server (xvfb-run) and xdotool\n</system-out>'
                                      '</testcase>')
            result = self.tally(build, run)
            self.assertEqual(result.returncode, 1, result.stdout)
            self.assertIn("ToolbarRealInput: skipped: needs its own X server (xvfb-run) and xdotool", result.stdout)
            self.assertEqual(result.stdout.splitlines()[-1], "0 passed, 0 failed, 1 skipped")


if __name__ == "__main__":
    unittest.main()
