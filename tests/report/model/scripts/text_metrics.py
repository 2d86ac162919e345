#!/usr/bin/env python3
"""Windows text metrics of a TrueType font, read from the font file alone.

Usage: text_metrics.py FONT.ttf PPEM... < text (UTF-8)

For every pixel size (ppem) prints
    ppem N height H external E
the cell height (tmHeight: usWinAscent and usWinDescent of OS/2, each scaled
and rounded) and the external leading (tmExternalLeading: what the hhea line
gap adds beyond the Windows cell), then one line per distinct character of the
text:
    CODEPOINT ADVANCE
its advance in pixels: the hdmx width when the font has one for that size,
else the hmtx advance scaled and rounded half away from zero. Glyphs come from
hb-shape with kerning and ligatures off (what a Windows text extent measures),
which must give one glyph per character.

Prints a single "SKIP reason" line when fontTools or hb-shape is missing.
"""

import json
import shutil
import subprocess
import sys


def scaled(units, ppem, upem):
    """units * ppem / upem rounded half away from zero (MulDiv)."""
    sign = -1 if units < 0 else 1
    return sign * ((2 * abs(units) * ppem + upem) // (2 * upem))


def shaped_glyphs(font_file, text):
    """The glyph name of each character, as hb-shape maps it."""
    run = subprocess.run(
        ["hb-shape", font_file, "--features=-kern,-liga", "--output-format=json", "--no-positions"],
        input=text, capture_output=True, text=True, check=True)
    glyphs = json.loads(run.stdout)
    if len(glyphs) != len(text):
        raise SystemExit("hb-shape gave %d glyphs for %d characters" % (len(glyphs), len(text)))
    return [g["g"] for g in glyphs]


def main():
    try:
        from fontTools.ttLib import TTFont
    except ImportError:
        print("SKIP python3-fonttools is not installed")
        return
    if not shutil.which("hb-shape"):
        print("SKIP hb-shape is not installed")
        return
    font_file = sys.argv[1]
    sizes = [int(a) for a in sys.argv[2:]]
    text = "".join(sorted(set(sys.stdin.read()) - {"\n", "\r"}))
    font = TTFont(font_file)
    upem = font["head"].unitsPerEm
    os2 = font["OS/2"]
    hhea = font["hhea"]
    hmtx = font["hmtx"]
    hdmx = font["hdmx"].hdmx if "hdmx" in font else {}
    names = shaped_glyphs(font_file, text)
    cell = os2.usWinAscent + os2.usWinDescent
    gap = hhea.lineGap - (cell - (hhea.ascent - hhea.descent))
    for ppem in sizes:
        height = scaled(os2.usWinAscent, ppem, upem) + scaled(os2.usWinDescent, ppem, upem)
        external = max(0, scaled(gap, ppem, upem))
        print("ppem %d height %d external %d" % (ppem, height, external))
        widths = hdmx.get(ppem, {})
        for char, name in zip(text, names):
            advance = widths[name] if name in widths else scaled(hmtx[name][0], ppem, upem)
            print("%d %d" % (ord(char), advance))


if __name__ == "__main__":
    main()
