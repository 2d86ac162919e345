#!/usr/bin/env python3
"""Writes masked.il: an image list in the platform's own stream, as the
legacy "Bitmap" property of a form holds it, written here from the layout
alone. Three 4 x 4 images in a strip four images wide (the fourth cell
unused), 24 bits, with a monochrome mask.

Image i, pixel (x, y): red 80 * i + 10, green 60 * x, blue 60 * y.
Mask (white = transparent): image 0 on its diagonal (x == y), image 1 in
its first column, image 2 nowhere."""
import struct

W, H, COUNT, COLUMNS = 4, 4, 3, 4


def colour(i, x, y):
    return (80 * i + 10, 60 * x, 60 * y)


def transparent(i, x, y):
    return (i == 0 and x == y) or (i == 1 and x == 0)


def bitmap_file(width, height, bits, palette, row_bytes):
    stride = (width * bits + 31) // 32 * 4
    rows = b"".join(row_bytes(y).ljust(stride, b"\0") for y in reversed(range(height)))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(rows), 0, 0, len(palette), 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    offset = 14 + len(info) + len(table)
    return struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset) + info + table + rows


def image_row(y):
    out = b""
    for sx in range(W * COLUMNS):
        i, x = divmod(sx, W)
        r, g, b = colour(i, x, y) if i < COUNT else (0, 0, 0)
        out += bytes((b, g, r))
    return out


def mask_row(y):
    bits = 0
    for sx in range(W * COLUMNS):
        i, x = divmod(sx, W)
        if i < COUNT and transparent(i, x, y):
            bits |= 0x8000 >> sx
    return struct.pack(">H", bits)


header = struct.pack("<HHHHHHHIH4h", 0x4C49, 0x101, COUNT, 4, 4, W, H, 0xFFFFFFFF, 0x0019, -1, -1, -1, -1)
images = bitmap_file(W * COLUMNS, H, 24, [], image_row)
masks = bitmap_file(W * COLUMNS, H, 1, [(0, 0, 0), (255, 255, 255)], mask_row)
with open("masked.il", "wb") as f:
    f.write(header + images + masks)
