#!/usr/bin/env python3
"""Checks an embedded font program against the font it was cut from.

usage: check_subset.py SUBSET ORIGINAL TEXT

Every character of TEXT must reach, through the subset's own cmap, the glyph
id the original gives it, and that glyph must keep its outline. Prints the
glyph count of both fonts."""
import sys

from fontTools.ttLib import TTFont

subset = TTFont(sys.argv[1])
original = TTFont(sys.argv[2], fontNumber=0)
text = sys.argv[3]
subset_cmap = subset.getBestCmap() or {}
original_cmap = original.getBestCmap()
subset_order = subset.getGlyphOrder()
original_order = original.getGlyphOrder()
failures = []
for c in sorted(set(text)):
    if c.isspace():
        continue
    name = original_cmap.get(ord(c))
    if name is None:
        continue
    gid = original_order.index(name)
    if ord(c) not in subset_cmap:
        failures.append(f"U+{ord(c):04X} missing from the subset's cmap")
        continue
    sub_gid = subset_order.index(subset_cmap[ord(c)])
    if sub_gid != gid:
        failures.append(f"U+{ord(c):04X} maps to glyph {sub_gid}, not {gid}")
    glyph = subset["glyf"][subset_order[sub_gid]]
    if glyph.numberOfContours == 0:
        failures.append(f"U+{ord(c):04X} has lost its outline")
print(len(subset_order), len(original_order))
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
