#!/usr/bin/env python3
"""Writes the small enhanced metafiles of this folder: between them they hold
a record of every kind from EMR_POLYBEZIER (2) to EMR_CREATECOLORSPACEW (122),
type 69 (which has no name) and one type beyond the format, each with a body
that fits its record. Run it from this folder; the files are committed."""

import struct

W, H = 200, 150  # pixels at 96 per inch


def u32(*values):
    return b"".join(struct.pack("<I", v & 0xFFFFFFFF) for v in values)


def i16(*values):
    return b"".join(struct.pack("<h", v) for v in values)


def f32(*values):
    return b"".join(struct.pack("<f", v) for v in values)


def rec(kind, body=b""):
    body += b"\0" * (-len(body) % 4)
    return u32(kind, 8 + len(body)) + body


BOUNDS = u32(0, 0, W - 1, H - 1)


def poly(kind, points, small):
    data = b"".join(i16(x, y) if small else u32(x, y) for x, y in points)
    return rec(kind, BOUNDS + u32(len(points)) + data)


def polypoly(kind, polys, small):
    pts = [p for poly_ in polys for p in poly_]
    data = b"".join(i16(x, y) if small else u32(x, y) for x, y in pts)
    return rec(kind, BOUNDS + u32(len(polys), len(pts)) + u32(*[len(p) for p in polys]) + data)


def dib(width=2, height=2, bits=24):
    stride = (width * bits + 31) // 32 * 4
    info = u32(40, width, height) + struct.pack("<HH", 1, bits) + u32(0, stride * height, 0, 0, 0, 0)
    data = bytes((x * 70 + y * 40) & 0xFF for y in range(height) for x in range(stride))
    return info, data


def blit(kind, dest, rop, with_bitmap=True, extra=b""):
    x, y, cx, cy = dest
    fixed = 100 + len(extra)
    info, data = dib() if with_bitmap else (b"", b"")
    offs = (fixed, len(info), fixed + len(info), len(data)) if with_bitmap else (0, 0, 0, 0)
    body = BOUNDS + u32(x, y, cx, cy, rop, 0, 0) + f32(1, 0, 0, 1, 0, 0) + u32(0xFFFFFF, 0) + u32(*offs)
    return rec(kind, body + extra + info + data)


def text_record(kind, x, y, text, options=0, wide=True):
    encoded = text.encode("utf-16-le") if wide else text.encode("cp1252")
    count = len(text)
    string_at = 76
    dx_at = string_at + len(encoded) + (-len(encoded) % 4)
    body = BOUNDS + u32(1) + f32(1, 1) + u32(x, y, count, string_at, options) + u32(x, y - 2, x + 120, y + 16)
    body += u32(dx_at) + encoded + b"\0" * (-len(encoded) % 4) + u32(*([9] * count))
    return rec(kind, body)


def logfont(height, escapement, weight, face):
    name = face.encode("utf-16-le").ljust(64, b"\0")
    return u32(height, 0, escapement, escapement, weight) + bytes([0, 0, 0, 0, 0, 0, 0, 0]) + name


def region_data(rects):
    return u32(32, 1, len(rects), 16 * len(rects)) + u32(0, 0, W, H) + b"".join(u32(*r) for r in rects)


def metafile(records, handles=8):
    records = list(records) + [rec(14, u32(0, 16, 20))]
    body = b"".join(records)
    mm = lambda px: px * 2540 // 96
    header = u32(1, 108) + BOUNDS + u32(0, 0, mm(W), mm(H), 0x464D4520, 0x10000, 108 + len(body), len(records) + 1)
    header += struct.pack("<HH", handles, 0) + u32(0, 0, 0, 1920, 1080, 508, 286, 0, 0, 0, 508000, 285750)
    return header + body


def shapes():
    return [
        rec(43, u32(10, 10, 60, 40)),  # RECTANGLE
        rec(42, u32(70, 10, 120, 40)),  # ELLIPSE
        rec(44, u32(130, 10, 190, 40, 12, 12)),  # ROUNDRECT
        rec(45, u32(10, 50, 60, 90, 60, 70, 35, 50)),  # ARC
        rec(46, u32(70, 50, 120, 90, 120, 70, 95, 50)),  # CHORD
        rec(47, u32(130, 50, 180, 90, 180, 70, 155, 50)),  # PIE
        rec(27, u32(10, 100)),  # MOVETOEX
        rec(54, u32(40, 100)),  # LINETO
        rec(55, u32(40, 95, 60, 115, 60, 105, 50, 95)),  # ARCTO
        rec(41, u32(90, 110, 10) + f32(0, 270)),  # ANGLEARC
        poly(2, [(100, 100), (110, 90), (120, 110), (130, 100)], False),  # POLYBEZIER
        poly(3, [(140, 100), (160, 95), (150, 115)], False),  # POLYGON
        poly(4, [(165, 95), (190, 100), (170, 115)], False),  # POLYLINE
        poly(5, [(20, 125), (30, 140), (40, 120)], False),  # POLYBEZIERTO
        poly(6, [(50, 130), (60, 120)], False),  # POLYLINETO
        polypoly(7, [[(70, 120), (80, 140)], [(85, 120), (95, 140)]], False),  # POLYPOLYLINE
        polypoly(8, [[(100, 120), (120, 120), (110, 140)], [(104, 124), (116, 124), (110, 134)]], False),
        poly(85, [(125, 120), (130, 115), (135, 125), (140, 120)], True),  # POLYBEZIER16
        poly(86, [(145, 120), (155, 120), (150, 130)], True),  # POLYGON16
        poly(87, [(160, 120), (170, 130)], True),  # POLYLINE16
        poly(88, [(175, 120), (180, 130), (185, 125)], True),  # POLYBEZIERTO16
        poly(89, [(190, 125), (195, 140)], True),  # POLYLINETO16
        polypoly(90, [[(10, 145), (30, 145)], [(35, 145), (50, 145)]], True),  # POLYPOLYLINE16
        polypoly(91, [[(55, 142), (65, 142), (60, 148)]], True),  # POLYPOLYGON16
        rec(56, BOUNDS + u32(2, 70, 145, 80, 145) + bytes([6, 2]) + b"\0\0"),  # POLYDRAW
        rec(92, BOUNDS + u32(2) + i16(85, 145, 95, 145) + bytes([6, 2]) + b"\0\0"),  # POLYDRAW16
        rec(15, u32(100, 145, 0x0000FF)),  # SETPIXELV
        rec(53, u32(15, 15, 0x000000, 0)),  # EXTFLOODFILL
        rec(118, u32(150, 140, 199, 149) + u32(2, 1, 0) + u32(150, 140) + i16(-256, 0, 0, 0) + u32(199, 149) + i16(0, 0, -256, 0)
            + u32(0, 1)),  # GRADIENTFILL, one rectangle
        rec(118, BOUNDS + u32(3, 1, 2) + (u32(0, 0) + i16(0, 0, 0, 0)) * 3 + u32(0, 1, 2)),  # triangles
    ]


def state():
    clip = region_data([(0, 0, 150, 150)])
    return [
        rec(17, u32(8)),  # SETMAPMODE anisotropic
        rec(9, u32(W, H)),  # SETWINDOWEXTEX
        rec(10, u32(0, 0)),  # SETWINDOWORGEX
        rec(11, u32(W, H)),  # SETVIEWPORTEXTEX
        rec(12, u32(0, 0)),  # SETVIEWPORTORGEX
        rec(13, u32(0, 0)),  # SETBRUSHORGEX
        rec(16, u32(1)),  # SETMAPPERFLAGS
        rec(18, u32(1)),  # SETBKMODE
        rec(19, u32(2)),  # SETPOLYFILLMODE
        rec(20, u32(13)),  # SETROP2
        rec(21, u32(4)),  # SETSTRETCHBLTMODE
        rec(22, u32(0)),  # SETTEXTALIGN
        rec(23, u32(24) + bytes(20)),  # SETCOLORADJUSTMENT
        rec(24, u32(0x800000)),  # SETTEXTCOLOR
        rec(25, u32(0xC0C0C0)),  # SETBKCOLOR
        rec(33),  # SAVEDC
        rec(75, u32(len(clip), 5) + clip),  # EXTSELECTCLIPRGN
        rec(26, u32(5, 0)),  # OFFSETCLIPRGN
        rec(28),  # SETMETARGN
        rec(29, u32(0, 0, 10, 10)),  # EXCLUDECLIPRECT
        rec(30, u32(0, 0, 190, 140)),  # INTERSECTCLIPRECT
        rec(31, u32(1, 1, 1, 1)),  # SCALEVIEWPORTEXTEX
        rec(32, u32(1, 1, 1, 1)),  # SCALEWINDOWEXTEX
        rec(35, f32(1, 0, 0, 1, 0, 0)),  # SETWORLDTRANSFORM
        rec(36, f32(1, 0, 0, 1, 5, 5) + u32(2)),  # MODIFYWORLDTRANSFORM
        rec(43, u32(20, 20, 80, 80)),
        rec(34, u32(0xFFFFFFFF)),  # RESTOREDC -1
        rec(57, u32(2)),  # SETARCDIRECTION
        rec(58, f32(10)),  # SETMITERLIMIT
        rec(98, u32(1)),  # SETICMMODE
        rec(99, u32(1) + bytes(328)),  # CREATECOLORSPACE
        rec(100, u32(1)),  # SETCOLORSPACE
        rec(101, u32(1)),  # DELETECOLORSPACE
        rec(115, u32(0)),  # SETLAYOUT
        rec(119, u32(0, 0)),  # SETLINKEDUFIS
        rec(120, u32(0, 0)),  # SETTEXTJUSTIFICATION
        rec(122, u32(2) + bytes(332)),  # CREATECOLORSPACEW
        rec(46, u32(100, 20, 180, 100, 180, 60, 140, 20)),
    ]


def objects():
    mono_info = u32(40, 8, 8) + struct.pack("<HH", 1, 1) + u32(0, 32, 0, 0, 2, 0) + u32(0, 0xFFFFFF)
    mono_bits = bytes([0xAA, 0, 0, 0, 0x55, 0, 0, 0] * 4)
    pattern_info, pattern_bits = dib(8, 8)
    palette = u32(1) + struct.pack("<HH", 0x300, 2) + u32(0x0000FF, 0x00FF00)
    return [
        rec(38, u32(1, 1, 3, 0, 0x0000FF)),  # CREATEPEN dashed
        rec(37, u32(1)),
        rec(43, u32(10, 10, 60, 40)),
        rec(95, u32(2, 0, 0, 0, 0, 0x12200, 6, 0, 0x008000, 0, 2, 10, 4)),  # EXTCREATEPEN, user style
        rec(37, u32(2)),
        rec(39, u32(3, 2, 0xFF0000, 5)),  # CREATEBRUSHINDIRECT hatched
        rec(37, u32(3)),
        rec(42, u32(70, 10, 120, 40)),
        rec(93, u32(4, 0, 32, len(mono_info), 32 + len(mono_info), len(mono_bits)) + mono_info + mono_bits),
        rec(37, u32(4)),
        rec(43, u32(130, 10, 190, 40)),
        rec(94, u32(5, 0, 32, len(pattern_info), 32 + len(pattern_info), len(pattern_bits)) + pattern_info
            + pattern_bits),
        rec(37, u32(5)),
        rec(43, u32(10, 50, 60, 90)),
        rec(82, u32(6) + logfont(-24, 900, 700, "Liberation Sans")),  # EXTCREATEFONTINDIRECTW turned
        rec(37, u32(6)),
        text_record(84, 80, 120, "Up", 0),
        rec(49, palette),  # CREATEPALETTE
        rec(48, u32(7)),  # SELECTPALETTE
        rec(50, u32(7, 0, 1, 0x00FFFF)),  # SETPALETTEENTRIES
        rec(51, u32(7, 4)),  # RESIZEPALETTE
        rec(52),  # REALIZEPALETTE
        rec(37, u32(0x80000000 | 5)),  # NULL_BRUSH
        rec(37, u32(0x80000000 | 7)),  # BLACK_PEN
        rec(37, u32(0x80000000 | 17)),  # DEFAULT_GUI_FONT
        rec(43, u32(100, 50, 190, 90)),
        rec(40, u32(1)),  # DELETEOBJECT
        rec(37, u32(1)),  # deleted: nothing
    ]


def paths():
    return [
        rec(37, u32(0x80000000 | 2)),  # GRAY_BRUSH
        rec(59),  # BEGINPATH
        rec(27, u32(20, 20)),
        rec(54, u32(80, 20)),
        poly(6, [(80, 60), (20, 60)], False),
        rec(61),  # CLOSEFIGURE
        rec(42, u32(100, 20, 160, 60)),
        rec(60),  # ENDPATH
        rec(62, BOUNDS),  # FILLPATH
        rec(59),
        poly(2, [(20, 80), (50, 60), (80, 100), (110, 80)], False),
        rec(60),
        rec(64, BOUNDS),  # STROKEPATH
        rec(59),
        rec(43, u32(120, 70, 180, 110)),
        rec(60),
        rec(63, BOUNDS),  # STROKEANDFILLPATH
        rec(59),
        rec(43, u32(10, 110, 60, 140)),
        rec(60),
        rec(65),  # FLATTENPATH
        rec(66),  # WIDENPATH
        rec(68),  # ABORTPATH
        rec(59),
        rec(42, u32(100, 100, 190, 145)),
        rec(60),
        rec(67, u32(5)),  # SELECTCLIPPATH copy
        rec(43, u32(90, 90, 199, 149)),
    ]


def bitmaps():
    info, data = dib()
    region = region_data([(10, 110, 40, 140), (50, 110, 80, 140)])
    mask_info, mask_data = dib(2, 2, 1)
    mask_fields = u32(0, 0, 0, 100 + 8 + len(info) + len(data), len(mask_info), 0, len(mask_data))
    return [
        blit(76, (10, 10, 30, 30), 0x00CC0020),  # BITBLT
        blit(76, (50, 10, 30, 30), 0x00F00021, with_bitmap=False),  # BITBLT pattern
        blit(77, (90, 10, 40, 30), 0x00CC0020, extra=u32(2, 2)),  # STRETCHBLT
        blit(116, (140, 10, 40, 30), 0x00FFFFFF, extra=u32(2, 2)),  # TRANSPARENTBLT
        blit(114, (10, 50, 30, 30), 0x00FF0000, extra=u32(2, 2)),  # ALPHABLEND
        rec(78, BOUNDS + u32(50, 50, 30, 30, 0x00CC0020, 0, 0) + f32(1, 0, 0, 1, 0, 0) + u32(0xFFFFFF, 0)
            + u32(128, len(info), 128 + len(info), len(data)) + u32(0, 0, 0, 0, 0, 0, 0) + info + data),  # MASKBLT
        rec(79, BOUNDS + u32(90, 50, 120, 50, 90, 80, 0, 0, 2, 2) + f32(1, 0, 0, 1, 0, 0) + u32(0xFFFFFF, 0)
            + u32(140, len(info), 140 + len(info), len(data)) + u32(0, 0, 0, 0, 0, 0) + info + data),  # PLGBLT
        rec(80, BOUNDS + u32(130, 50, 0, 0, 2, 2, 76, len(info), 76 + len(info), len(data), 0, 0, 2)
            + info + data),  # SETDIBITSTODEVICE
        rec(81, BOUNDS + u32(160, 50, 0, 0, 2, 2, 80, len(info), 80 + len(info), len(data), 0, 0x00CC0020, 30, 30)
            + info + data),  # STRETCHDIBITS
        rec(117, BOUNDS),  # TRANSPARENTDIB (reserved)
        rec(71, BOUNDS + u32(len(region), 0x80000004) + region),  # FILLRGN, black brush
        rec(72, BOUNDS + u32(len(region), 0x80000004, 2, 2) + region),  # FRAMERGN
        rec(73, BOUNDS + u32(len(region)) + region),  # INVERTRGN
        rec(74, BOUNDS + u32(len(region)) + region),  # PAINTRGN
    ]


def texts():
    small = "Small".encode("utf-16-le")
    poly_text = u32(1) + f32(1, 1) + u32(1) + u32(20, 120, 4, 76 + 16 + 24, 0) + u32(0, 0, 0, 0) + u32(0)
    return [
        rec(24, u32(0x000080)),
        text_record(84, 10, 10, "Wide text – ç", 0),
        text_record(83, 10, 40, "Ansi text é", 0x4, wide=False),
        text_record(84, 10, 70, "Opaque", 0x2),
        text_record(84, 10, 90, "", 0),
        rec(108, u32(10, 100, len("Small"), 0x100, 1) + f32(1, 1) + small),  # SMALLTEXTOUT, no rect
        rec(96, BOUNDS + poly_text + "Poly".encode("cp1252") + u32(9, 9, 9, 9)),  # POLYTEXTOUTA
        rec(97, BOUNDS + poly_text + "Poly".encode("utf-16-le") + u32(9, 9, 9, 9)),  # POLYTEXTOUTW
        rec(70, u32(8) + b"comment\0"),  # GDICOMMENT
    ]


def others():
    return [
        rec(102, u32(4) + b"gls\0"),  # GLSRECORD
        rec(103, BOUNDS + u32(4) + b"gls\0"),  # GLSBOUNDEDRECORD
        rec(104, bytes(40)),  # PIXELFORMAT
        rec(105, u32(0, 0)),  # DRAWESCAPE
        rec(106, u32(0, 0)),  # EXTESCAPE
        rec(107, bytes(20)),  # STARTDOC
        rec(109, u32(0, 0, 0, 0, 0)),  # FORCEUFIMAPPING
        rec(110, u32(0, 0, 0)),  # NAMEDESCAPE
        rec(111, u32(0, 0, 0, 0)),  # COLORCORRECTPALETTE
        rec(112, u32(0, 0, 0)),  # SETICMPROFILEA
        rec(113, u32(0, 0, 0)),  # SETICMPROFILEW
        rec(69, u32(0)),  # no such record
        rec(121, u32(0)),  # unused
        rec(150, u32(0)),  # beyond the format
        rec(43, u32(20, 20, 180, 130)),
    ]


for name, records in [("kinds-shapes", shapes()), ("kinds-state", state()), ("kinds-objects", objects()),
                      ("kinds-paths", paths()), ("kinds-bitmaps", bitmaps()), ("kinds-text", texts()),
                      ("kinds-other", others())]:
    with open(name + ".emf", "wb") as out:
        out.write(metafile(records))
