#!/usr/bin/env python3
"""Writes TinyCid.otf: a CID-keyed CFF face, "Velmira Tiny Cid", whose
glyphs have character ids other than their glyph ids, so that a reader that
takes one for the other draws the wrong glyph or none.

Glyph order and ids: .notdef (cid 0), A (cid 17), B (cid 42), U+2200 (cid
300), U+FFFD (cid 4711). Each glyph is a distinct filled shape of its own
width, drawn here: the face copies no outline from elsewhere.

usage: make_tiny_cid.py OUTPUT [NAME_KEYED_OUTPUT]

The second file, when named, is the same face before its table is keyed by
character ids (a seed for the font readers' fuzz target)."""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.cffLib import FDArrayIndex, FDSelect, FontDict, PrivateDict

GLYPHS = [  # name, cid, character, advance, outline points
    (".notdef", 0, None, 500, [(50, 0), (450, 0), (450, 700), (50, 700)]),
    ("A", 17, 0x41, 600, [(0, 0), (600, 0), (300, 700)]),
    ("B", 42, 0x42, 650, [(60, 0), (600, 0), (600, 700), (60, 700)]),
    ("forall", 300, 0x2200, 700, [(0, 700), (700, 700), (350, 0)]),
    ("replacement", 4711, 0xFFFD, 900, [(450, -100), (900, 350), (450, 800), (0, 350)]),
]

def charstring(advance, points):
    pen = T2CharStringPen(advance, None)
    pen.moveTo(points[0])
    for point in points[1:]:
        pen.lineTo(point)
    pen.closePath()
    return pen.getCharString()

names = [g[0] for g in GLYPHS]
builder = FontBuilder(1000, isTTF=False)
builder.setupGlyphOrder(names)
builder.setupCharacterMap({g[2]: g[0] for g in GLYPHS if g[2]})
builder.setupCFF("VelmiraTinyCid", {"FullName": "Velmira Tiny Cid"},
                 {g[0]: charstring(g[3], g[4]) for g in GLYPHS}, {})
builder.setupHorizontalMetrics({g[0]: (g[3], 0) for g in GLYPHS})
builder.setupHorizontalHeader(ascent=800, descent=-200)
builder.setupNameTable({"familyName": "Velmira Tiny Cid", "styleName": "Regular"})
builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
builder.setupPost()
if len(sys.argv) > 2:
    builder.save(sys.argv[2])

# The name-keyed table becomes a CID-keyed one: glyph names become the
# cidNNNNN names fontTools writes as the charset's character ids.
font = builder.font
cff = font["CFF "].cff
top = cff.topDictIndex[0]
renamed = {g[0]: "cid%05d" % g[1] for g in GLYPHS}
renamed[".notdef"] = ".notdef"
top.ROS = ("Adobe", "Identity", 0)
top.CIDCount = max(g[1] for g in GLYPHS) + 1
fd = FontDict()
fd.setCFF2(False)
fd.Private = top.Private
fd.Private.parent = fd
fd.FontName = "VelmiraTinyCid-Regular"
top.FDArray = FDArrayIndex()
top.FDArray.append(fd)
top.FDSelect = FDSelect()
top.FDSelect.format = 3
top.FDSelect.gidArray = [0] * len(GLYPHS)
del top.Private
strings = top.CharStrings
strings.charStrings = {renamed[n]: strings.charStrings[n] for n in names}
for charString in strings.charStrings.values():
    charString.private = fd.Private
strings.fdSelect = top.FDSelect
strings.fdArray = top.FDArray
order = [renamed[n] for n in names]
top.charset = order
font.setGlyphOrder(order)
for table in ("hmtx",):
    font[table].metrics = {renamed[n]: v for n, v in font[table].metrics.items()}
for subtable in font["cmap"].tables:
    subtable.cmap = {c: renamed[n] for c, n in subtable.cmap.items()}
font.save(sys.argv[1])
