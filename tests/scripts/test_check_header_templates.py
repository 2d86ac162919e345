#!/usr/bin/env python3
"""The header-template check over small made-up source trees: which member
templates and inline members only a source file defines it refuses, and
which it lets through."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-header-templates.py"

HEADER = """class TSheet {
public:
    void SetIndex(int value) { Store(FIndex, value); }
    bool IsOn() const { return Flag(FIndex); }
private:
    template <class T> void Store(T& field, const T& value);
    inline bool Flag(int value) const;
    int FIndex = 0;
};
"""
STORE = "template <class T> void TSheet::Store(T& field, const T& value)\n{\n    field = value;\n}\n"
FLAG = "inline bool TSheet::Flag(int value) const\n{\n    return value != 0;\n}\n"

# (case, the source file's text, faults expected as "calls TSheet::Name")
CASES = [
    ("a member template the header's setter calls", STORE, ["Store"]),
    ("an inline member the header's getter calls", FLAG, ["Flag"]),
    ("the types the header stores instantiated where it is defined",
     STORE + "template void TSheet::Store<int>(int&, const int&);\n", []),
    ("a template only the source file calls", STORE.replace("Store", "Keep"), []),
    ("a definition in a comment", "// template <class T> void TSheet::Store(T& field, const T& value)\n", []),
]


def run(root):
    return subprocess.run([sys.executable, str(SCRIPT), str(root)], capture_output=True, text=True)


class HeaderTemplateCheck(unittest.TestCase):
    def test_each_case(self):
        for case, source, expected in CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as folder:
                unit = pathlib.Path(folder) / "controls" / "Sheet"
                unit.parent.mkdir()
                unit.with_suffix(".h").write_text(HEADER)
                unit.with_suffix(".cpp").write_text('#include "controls/Sheet.h"\n' + source)
                result = run(folder)
                self.assertEqual(result.returncode, 1 if expected else 0, result.stdout + result.stderr)
                for name in expected:
                    self.assertIn(f"calls TSheet::{name}, which only controls/Sheet.cpp defines", result.stdout)

    def test_the_tree_passes(self):
        result = run(SCRIPT.parents[1])
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
