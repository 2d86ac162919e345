#!/usr/bin/env python3
"""Fails when two units compiled in one unity batch could see each other's
file-local names.

A unity build pastes a target's units one after another into a batch, so a
name that was private to one unit (anonymous namespace, static, a macro, an
alias) is visible to the units after it. A clash is often a compile error, but
two file-local overloads with different parameters compile and may call the
wrong one. The batches change whenever a file is added, so the check is made
over every unity-included unit of a target, not over today's batches.

Usage: check-unity-names.py BUILD_DIR  (after cmake has generated the build)
"""
import collections
import json
import pathlib
import re
import shutil
import subprocess
import sys

INCLUDE = re.compile(r'^#include "(.+)"$', re.M)
NAMED_KINDS = {"function", "prototype", "variable", "class", "struct", "union",
               "enum", "typedef"}


def unity_units(build):
    """Target name -> the source files cmake put into its unity batches."""
    units = collections.defaultdict(set)
    # Only the batches the build compiles: a batch file left over from an
    # earlier configuration stays in the folder.
    commands = json.loads((build / "compile_commands.json").read_text())
    for batch in {pathlib.Path(c["file"]) for c in commands}:
        if batch.parent.name == "Unity" and batch.name.startswith("unity_"):
            target = batch.parent.parent.name.removesuffix(".dir")
            units[target].update(INCLUDE.findall(batch.read_text()))
    return units


def tags(files):
    ctags = shutil.which("ctags-universal") or "ctags"
    command = [ctags, "--output-format=json", "--language-force=c++",
               "--fields=+sKZnE", "--fields-c++=+{properties}{macrodef}",
               "--extras=-q", "-o", "-", *sorted(files)]
    out = subprocess.run(command, capture_output=True, text=True, check=True)
    for line in out.stdout.splitlines():
        tag = json.loads(line)
        if tag.get("_type") == "tag":
            yield tag


def last_scope(tag):
    return tag.get("scope", "").rsplit("::", 1)[-1]


def enum_is_scoped(enums, tag):
    return enums.get((tag["path"], tag.get("scope", "")), False)


def classify(tag, enums):
    """'local' for a name later units of a batch would see although it was
    meant for its own unit, 'free' for a free function or variable of a named
    namespace (a local overload of it changes what calls pick), else None."""
    kind, scope_kind = tag["kind"], tag.get("scopeKind")
    if kind == "macro":
        return "local"
    if kind == "enumerator":
        parent = tag.get("scope", "").rsplit("::", 1)[0]
        in_anon = parent.rsplit("::", 1)[-1].startswith("__anon")
        return "local" if in_anon and not enum_is_scoped(enums, tag) else None
    if kind not in NAMED_KINDS or scope_kind not in (None, "namespace"):
        return None
    if kind in ("function", "prototype") and "typeref" not in tag:
        return None  # a macro's use (TEST, class registrations), no function
    if last_scope(tag).startswith("__anon"):
        return "local"
    if kind == "typedef":
        return "local"
    if "static" in tag.get("properties", "").split(","):
        return "local"
    if kind == "variable" and "const" in tag.get("typeref", "").split(":")[-1].split():
        return "local"
    return "free" if kind in ("function", "variable") else None


def signature(tag):
    """What makes two definitions of one name the same one (harmless)."""
    if tag["kind"] == "macro":
        return ("macro", tag.get("macrodef"))
    if tag["kind"] == "typedef":
        return ("typedef", tag.get("typeref"))
    return None


def collisions(units):
    files = set().union(*units.values()) if units else set()
    all_tags = list(tags(files)) if files else []
    enums = {}
    for tag in all_tags:
        if tag["kind"] == "enum":
            key = (tag["path"], f'{tag["scope"]}::{tag["name"]}' if tag.get("scope") else tag["name"])
            enums[key] = bool(re.search(r"\benum\s+(class|struct)\b", tag.get("pattern", "")))
    names = collections.defaultdict(lambda: collections.defaultdict(list))
    for tag in all_tags:
        role = classify(tag, enums)
        if role:
            names[tag["path"]][tag["name"]].append((role, tag))
    for target, members in sorted(units.items()):
        by_name = collections.defaultdict(list)
        for path in members:
            for name, entries in names[path].items():
                by_name[name].append((path, entries))
        for name, holders in sorted(by_name.items()):
            if len(holders) < 2:
                continue
            if all(role == "free" for _, entries in holders for role, _ in entries):
                continue
            if len({signature(tag) for _, entries in holders for _, tag in entries}) == 1 \
                    and signature(holders[0][1][0][1]) is not None:
                continue
            where = sorted(f'{path}:{entries[0][1]["line"]}' for path, entries in holders)
            yield target, name, where


def main():
    build = pathlib.Path(sys.argv[1])
    found = list(collisions(unity_units(build)))
    for target, name, where in found:
        print(f"unity: {target}: '{name}' is file-local and named again: {', '.join(where)}")
    if found:
        print(f"unity: {len(found)} clashes. Rename the file-local names (each unit of a "
              "target keeps its own), or list the unit in cmake/UnityExclusions.cmake.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
