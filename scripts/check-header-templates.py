#!/usr/bin/env python3
"""Fails when a header's inline code calls a member template or inline member
function that only a source file defines.

The header's callers then need a copy the defining unit happens to emit: an
unoptimised build emits one for the unit's own calls, an optimised build
inlines those calls and emits none, and the release build stops at the link
("undefined symbol"). The sanitizer build CI runs keeps the copies, so this
check finds the fault before a release build would. Mend it by defining the
function in the header, or by instantiating the types the header uses
explicitly where it is defined ("template void C::F<bool>(bool&);").

Usage: check-header-templates.py [SOURCE_ROOT]  (the checkout by default)
"""
import pathlib
import re
import sys

FOLDERS = ("app", "controls", "lookandfeel", "platform", "report")
# "template <class T> void TKvTabSheet::Store(" and "inline bool C::F(" at
# the start of a line of a source file: an out-of-line member definition.
DEFINITION = re.compile(
    r"^(?:template\s*<[^;{}]*?>|inline)\s+[\w:<>,*&\s]*?\b(\w+)::(\w+)\s*\(", re.M)
# "template void TKvTabSheet::Store<bool>(...)": an explicit instantiation.
INSTANTIATION = re.compile(r"^template\s+[^<][^;]*?\b(\w+)::(\w+)\s*<", re.M)
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def calls_in(header_text, name):
    """Lines of the header that call name inside a body: after an opening
    brace, a semicolon, an operator or a member access, never a
    declaration."""
    call = re.compile(r"(?:[{;(=,!&|?:]|\breturn|->|\.)\s*(?:this->)?" + name + r"\s*(?:<[^<>;]*>)?\s*\(")
    return [line.strip() for line in header_text.splitlines() if call.search(line)]


def faults(root):
    found = []
    for folder in FOLDERS:
        for source in sorted((root / folder).rglob("*.cpp")):
            text = COMMENT.sub("", source.read_text(errors="replace"))
            instantiated = set(INSTANTIATION.findall(text))
            header = source.with_suffix(".h")
            if not header.exists():
                continue
            header_text = COMMENT.sub("", header.read_text(errors="replace"))
            for cls, name in sorted(set(DEFINITION.findall(text))):
                if (cls, name) in instantiated or not re.search(r"\bclass\s+" + cls + r"\b", header_text):
                    continue
                for line in calls_in(header_text, name):
                    found.append(f"{header.relative_to(root)}: `{line}` calls {cls}::{name}, "
                                 f"which only {source.relative_to(root)} defines")
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    found = faults(root.resolve())
    for fault in found:
        print(fault)
    if found:
        print("define it in the header, or instantiate the types the header uses where it is defined")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
