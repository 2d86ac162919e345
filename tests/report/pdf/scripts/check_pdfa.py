#!/usr/bin/env python3
"""Checks a file against the PDF/A-1b rules an archive writer can break.

usage: check_pdfa.py FILE

No validator is packaged here, so the rules are checked one by one with
pikepdf, fontTools and Pillow's LittleCMS binding. Prints one line per
failure and exits with 1 when there is any; prints "ok" otherwise."""
import io
import re
import sys

import pikepdf
from fontTools.cffLib import CFFFontSet
from fontTools.pens.basePen import NullPen
from fontTools.ttLib import TTFont
from PIL import ImageCms, Image

failures = []


def fail(text):
    failures.append(text)


pdf = pikepdf.open(sys.argv[1])
trailer = pdf.trailer
root = pdf.Root

if "/Encrypt" in trailer:
    fail("the file is encrypted")
if "/ID" not in trailer:
    fail("the trailer has no /ID")
if "/AcroForm" in root:
    fail("the catalog has an interactive form")
if root.get("/MarkInfo", {}).get("/Marked") is not True:
    fail("the catalog is not marked")

# Metadata: an unfiltered stream with the identification schema.
metadata = root.get("/Metadata")
if metadata is None:
    fail("no metadata stream")
else:
    if "/Filter" in metadata:
        fail("the metadata stream is filtered")
    raw = metadata.read_raw_bytes()
    if len(raw) != int(metadata.Length):
        fail("metadata /Length differs from its bytes")
    if not raw.startswith(b"<?xpacket begin=\"\xef\xbb\xbf\""):
        fail("the packet does not begin with its byte-order mark")
    with pdf.open_metadata(set_pikepdf_as_editor=False, update_docinfo=False) as meta:
        if meta.get("pdfaid:part") != "1" or meta.get("pdfaid:conformance") != "B":
            fail(f"pdfaid is {meta.get('pdfaid:part')}/{meta.get('pdfaid:conformance')}")
        info = pdf.docinfo

        def info_text(key):
            return str(info[key]) if key in info else None

        def xmp_text(key):
            value = meta.get(key)
            if isinstance(value, list):
                value = value[0] if value else ""
            return value

        twins = {"/Title": "dc:title", "/Author": "dc:creator", "/Subject": "dc:description",
                 "/Keywords": "pdf:Keywords", "/Creator": "xmp:CreatorTool", "/Producer": "pdf:Producer"}
        for key, name in twins.items():
            if info_text(key) is not None and (xmp_text(name) or "") != info_text(key):
                fail(f"{key} {info_text(key)!r} differs from {name} {xmp_text(name)!r}")
        created = info_text("/CreationDate")
        if created is not None:
            m = re.fullmatch(r"D:(\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d)([+-])(\d\d)'(\d\d)'?", created)
            iso = m and "%s-%s-%sT%s:%s:%s%s%s:%s" % m.groups()
            if iso != xmp_text("xmp:CreateDate"):
                fail(f"/CreationDate {created} differs from xmp:CreateDate {xmp_text('xmp:CreateDate')}")

# Output intent: an RGB display profile LittleCMS accepts and that maps
# colours as sRGB does.
intents = root.get("/OutputIntents", [])
if len(intents) != 1 or intents[0].get("/S") != "/GTS_PDFA1":
    fail("no single /GTS_PDFA1 output intent")
else:
    profile = intents[0].DestOutputProfile
    if int(profile.get("/N", 0)) != 3 or "/Filter" in profile:
        fail("the profile is not an unfiltered stream of /N 3")
    data = profile.read_raw_bytes()
    if data[12:20] != b"mntrRGB " or data[8] != 2:
        fail("the profile is not a version 2 RGB display profile")
    ours = ImageCms.ImageCmsProfile(io.BytesIO(data))
    srgb = ImageCms.createProfile("sRGB")
    transform = ImageCms.buildTransform(ours, srgb, "RGB", "RGB")
    for colour in [(0, 0, 0), (255, 255, 255), (255, 0, 0), (0, 255, 0), (0, 0, 255), (128, 64, 200), (20, 20, 20)]:
        out = ImageCms.applyTransform(Image.new("RGB", (1, 1), colour), transform).getpixel((0, 0))
        if max(abs(a - b) for a, b in zip(out, colour)) > 2:
            fail(f"the profile maps {colour} to {out}")


def font_program(descriptor):
    for key in ("/FontFile2", "/FontFile", "/FontFile3"):
        if key in descriptor:
            return key, descriptor[key]
    return None, None


def check_simple_truetype(font, name):
    encoding = font.get("/Encoding")
    if int(font.FontDescriptor.get("/Flags", 0)) & 4 and encoding is not None:
        fail(f"{name}: a symbolic TrueType font with an /Encoding")
    if isinstance(encoding, pikepdf.Dictionary) and "/Differences" in encoding:
        fail(f"{name}: a TrueType encoding with /Differences")
    key, program = font_program(font.FontDescriptor)
    tt = TTFont(io.BytesIO(program.read_bytes()))
    scale = 1000 / tt["head"].unitsPerEm
    cmap = tt.getBestCmap() or {}
    first = int(font.FirstChar)
    for i, width in enumerate(font.Widths):
        char = bytes([first + i]).decode("cp1252", errors="ignore")
        glyph = cmap.get(ord(char)) if char else None
        if glyph is None:
            continue
        advance = round(tt["hmtx"][glyph][0] * scale)
        if abs(advance - int(width)) > 1:
            fail(f"{name}: width of {char!r} is {int(width)}, the program's {advance}")


def truetype_advances(program):
    """The advance of each glyph id of a TrueType program, at an em of 1000."""
    tt = TTFont(io.BytesIO(program.read_bytes()))
    scale = 1000 / tt["head"].unitsPerEm
    order = tt.getGlyphOrder()
    return lambda gid: round(tt["hmtx"][order[gid]][0] * scale)


def cff_advances(program):
    """The advance of each character id of a bare CFF program (CIDFontType0C):
    a CID-keyed table names its glyphs by character id, any other is read by
    glyph id."""
    cff = CFFFontSet()
    cff.decompile(io.BytesIO(program.read_bytes()), None)
    top = cff[cff.fontNames[0]]
    order = top.charset
    cid_keyed = hasattr(top, "ROS")
    names = {int(n[3:]): n for n in order if n.startswith("cid")} if cid_keyed else None
    scale = 1000 * top.FontMatrix[0]

    def advance(cid):
        charstring = top.CharStrings[names.get(cid, ".notdef") if cid_keyed else order[cid]]
        charstring.draw(NullPen())
        return round(charstring.width * scale)

    return advance


def check_type0(font, name):
    descendant = font.DescendantFonts[0]
    key, program = font_program(descendant.FontDescriptor)
    cff = key == "/FontFile3"
    if cff != (descendant.Subtype == "/CIDFontType0") or (cff and program.get("/Subtype") != "/CIDFontType0C"):
        fail(f"{name}: a {descendant.Subtype} font with a {key} program")
        return
    if cff and "/CIDToGIDMap" in descendant:
        fail(f"{name}: a CIDFontType0 font with a /CIDToGIDMap")
    advance = cff_advances(program) if cff else truetype_advances(program)
    widths = list(descendant.get("/W", []))
    i = 0
    while i < len(widths):
        start = int(widths[i])
        if isinstance(widths[i + 1], pikepdf.Array):
            for n, width in enumerate(widths[i + 1]):
                code = start + n
                if abs(advance(code) - float(width)) > 1:
                    fail(f"{name}: width of code {code} is {width}, the program's {advance(code)}")
            i += 2
        else:
            i += 3


seen = set()
for page in pdf.pages:
    resources = page.obj.get("/Resources", {})
    for name, font in resources.get("/Font", {}).items():
        if font.objgen in seen:
            continue
        seen.add(font.objgen)
        descriptor = font.DescendantFonts[0].FontDescriptor if font.Subtype == "/Type0" else font.get("/FontDescriptor")
        if descriptor is None or font_program(descriptor)[0] is None:
            fail(f"{name} ({font.BaseFont}) is not embedded")
            continue
        if font.Subtype == "/TrueType":
            check_simple_truetype(font, name)
        elif font.Subtype == "/Type0":
            check_type0(font, name)
    for name, xobject in resources.get("/XObject", {}).items():
        if "/SMask" in xobject or "/Group" in xobject:
            fail(f"{name}: a soft mask or transparency group")
    if "/Group" in page.obj:
        fail("a page with a transparency group")
    for annot in page.obj.get("/Annots", []):
        flags = int(annot.get("/F", 0))
        if not flags & 4 or flags & (1 | 2 | 32):
            fail(f"an annotation with flags {flags}")
        if annot.get("/Subtype") == "/Widget":
            fail("a form widget")
        action = annot.get("/A")
        if action is not None and action.get("/S") != "/URI":
            if action.get("/S") not in ("/GoTo",):
                fail(f"an action of kind {action.get('/S')}")

for failure in failures:
    print(failure)
if not failures:
    print("ok")
sys.exit(1 if failures else 0)
