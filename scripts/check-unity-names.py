#!/usr/bin/env python3
"""Fails when two units compiled in one unity batch could see each other's
file-local names.

A unity build pastes a target's units one after another into a batch, so a
name that was private to one unit (anonymous namespace, static, a macro, an
alias) is visible to the units after it. A clash is often a compile error, but
two file-local overloads with different parameters compile and may call the
wrong one. The batches change whenever a file is added, so the check is made
over every unity-included unit of a target, not over today's batches; a
unit's file-local name is also compared with the free names of the target's
other units and of the headers in their folders, which a batch sees as well.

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
TARGET_DIR = re.compile(r"CMakeFiles/([^/\s]+)\.dir/")
# Our declaring macros stand without a semicolon; unexpanded, they would
# throw ctags' scopes off for the rest of the file.
MACROS = ["VELMIRA_ENUM(Type,Storage,...)=enum Type : Storage { __VA_ARGS__ };",
          "VELMIRA_ENUM_INFO(Type,...)=",
          "VELMIRA_CLASS_INFO(Class,table)=void Class::DescribeClass(TClassBuilder<Class>& table)",
          "VELMIRA_CLASS(Class,Parent)=",
          "VELMIRA_EXCEPTION(Name,Base)=class Name : public Base {}"]
NAMED_KINDS = {"function", "prototype", "variable", "class", "struct", "union",
               "enum", "typedef"}


def excluded_units():
    """The units cmake/UnityExclusions.cmake keeps out of the batches."""
    root = pathlib.Path(__file__).resolve().parent.parent
    listed = (root / "cmake" / "UnityExclusions.cmake").read_text()
    return {str(root / unit) for unit in re.findall(r"^\s+(\S+\.cpp)$", listed, re.M)}


def target_sources(build):
    """Target name -> (units that go into its unity batches, its other
    units). Only what the build compiles: a batch file left over from an
    earlier configuration stays in the folder. A build configured without
    unity batches is checked as if it had them, so a clash is found before
    the batches are switched on."""
    batched = collections.defaultdict(set)
    alone = collections.defaultdict(set)
    excluded = excluded_units()
    for command in json.loads((build / "compile_commands.json").read_text()):
        source = pathlib.Path(command["file"])
        if source.parent.name == "Unity" and source.name.startswith("unity_"):
            target = source.parent.parent.name.removesuffix(".dir")
            batched[target].update(INCLUDE.findall(source.read_text()))
            continue
        target = TARGET_DIR.search(command.get("command", "") + " " + command.get("output", ""))
        if target and source.suffix == ".cpp":
            (alone if str(source) in excluded else batched)[target.group(1)].add(str(source))
    return {target: (units, alone[target]) for target, units in batched.items()}


def headers_beside(units):
    """The headers of the units' folders: what a batch sees besides its units."""
    folders = {pathlib.Path(unit).parent for unit in units}
    return {str(header) for folder in folders for header in folder.glob("*.h")}


def tags(files):
    ctags = shutil.which("ctags-universal") or "ctags"
    command = [ctags, "--output-format=json", "--language-force=c++",
               "--fields=+sKZnE", "--fields-c++=+{properties}{macrodef}",
               "--extras=-q", *(f"-D{macro}" for macro in MACROS), "-o", "-", *sorted(files)]
    out = subprocess.run(command, capture_output=True, text=True, check=True)
    for line in out.stdout.splitlines():
        tag = json.loads(line)
        if tag.get("_type") == "tag":
            yield tag


def last_scope(tag):
    return tag.get("scope", "").rsplit("::", 1)[-1]


def names_of(tag, enums, header):
    """(name, role) pairs a tag brings into its batch: 'local' for a name
    meant for its own unit that later units of a batch would see, 'free' for
    a name of a named namespace that every unit may see (a local name equal to
    it changes what calls pick or breaks the build)."""
    kind, scope_kind = tag["kind"], tag.get("scopeKind")
    if kind == "macro":
        return [] if header else [(tag["name"], "local")]
    if kind == "enumerator":
        # Only an unscoped enumeration of a namespace spreads its values there.
        scoped, enum_scope_kind = enums.get((tag["path"], tag.get("scope", "")), (True, None))
        if scoped or scope_kind != "enum" or enum_scope_kind != "namespace":
            return []
        in_anon = tag["scope"].rsplit("::", 1)[0].rsplit("::", 1)[-1].startswith("__anon")
        return [(tag["name"], "local" if in_anon and not header else "free")]
    if kind not in NAMED_KINDS or scope_kind not in (None, "namespace"):
        return []
    if kind in ("function", "prototype") and "typeref" not in tag:
        return []  # a macro's use (TEST, BENCHMARK), no function
    if header:
        return [(tag["name"], "free")]
    if last_scope(tag).startswith("__anon") or kind == "typedef" \
            or "static" in tag.get("properties", "").split(",") \
            or (kind == "variable" and "const" in tag.get("typeref", "").split(":")[-1].split()):
        return [(tag["name"], "local")]
    return [(tag["name"], "free")]


def signature(tag):
    """What makes two definitions of one name the same one (harmless)."""
    if tag["kind"] == "macro":
        return ("macro", tag.get("macrodef"))
    if tag["kind"] == "typedef":
        return ("typedef", tag.get("typeref"))
    return None


def tag_names(files, headers):
    """file -> name -> [(role, tag)] for the file-local and free names."""
    all_tags = list(tags(files | headers)) if files else []
    enums = {}
    for tag in all_tags:
        if tag["kind"] == "enum":
            qualified = f'{tag["scope"]}::{tag["name"]}' if tag.get("scope") else tag["name"]
            scoped = bool(re.search(r"\benum\s+(class|struct)\b", tag.get("pattern", "")))
            enums[(tag["path"], qualified)] = (scoped, tag.get("scopeKind", "namespace"))
    names = collections.defaultdict(lambda: collections.defaultdict(list))
    for tag in all_tags:
        for name, role in names_of(tag, enums, tag["path"] in headers):
            names[tag["path"]][name].append((role, tag))
    return names


def collisions(targets):
    headers = {target: headers_beside(batched | alone) for target, (batched, alone) in targets.items()}
    files = set().union(*(batched | alone for batched, alone in targets.values()))
    names = tag_names(files, set().union(*headers.values()))
    for target, (batched, alone) in sorted(targets.items()):
        local = collections.defaultdict(dict)
        free = collections.defaultdict(dict)
        for path in batched | alone | headers[target]:
            for name, entries in names[path].items():
                for role, tag in entries:
                    if role == "local" and path in batched:
                        local[name].setdefault(path, tag)
                    elif role == "free":
                        free[name].setdefault(path, tag)
        for name, holders in sorted(local.items()):
            others = {path: tag for path, tag in free[name].items() if path not in holders}
            if len(holders) < 2 and not others:
                continue
            if not others and None not in (sigs := {signature(tag) for tag in holders.values()}) \
                    and len(sigs) == 1:
                continue
            where = sorted(f'{path}:{tag["line"]}' for path, tag in {**holders, **others}.items())
            yield target, name, where


def main():
    build = pathlib.Path(sys.argv[1])
    found = list(collisions(target_sources(build)))
    for target, name, where in found:
        print(f"unity: {target}: '{name}' is file-local and named again: {', '.join(where)}")
    if found:
        print(f"unity: {len(found)} clashes. Rename the file-local names (each unit of a "
              "target keeps its own), or list the unit in cmake/UnityExclusions.cmake.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
