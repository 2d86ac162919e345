#!/usr/bin/env python3
"""Reads a BIFF8 workbook with python3-olefile (the container, refusing any
defect at DEFECT_INCORRECT) and python3-xlrd with formatting_info, and prints
what they found as JSON; with several workbooks, a JSON list of them, read
in this one process. Prints SKIP when either module is missing."""
import json
import sys

try:
    import olefile
    import xlrd
except ImportError:
    # A python3 of its own (pyenv) ahead of Debian's does not see Debian's packages.
    sys.path.append("/usr/lib/python3/dist-packages")
    try:
        import olefile
        import xlrd
    except ImportError:
        print("SKIP")
        sys.exit(0)

def read(path):
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    streams = ["/".join(p) for p in ole.listdir(streams=True, storages=False)]
    ole.close()

    book = xlrd.open_workbook(path, formatting_info=True, logfile=sys.stderr)
    sheet = book.sheet_by_index(0)
    cells = []
    for r in range(sheet.nrows):
        for c in range(sheet.row_len(r)):
            cell = sheet.cell(r, c)
            xf = book.xf_list[cell.xf_index]
            font = book.font_list[xf.font_index]
            fmt = book.format_map.get(xf.format_key)
            colour = book.colour_map.get(font.colour_index)
            fill = book.colour_map.get(xf.background.pattern_colour_index) if xf.background.fill_pattern else None
            cells.append({
                "row": r, "col": c, "type": cell.ctype, "value": cell.value,
                "font": font.name, "height": font.height, "bold": font.weight >= 700, "italic": bool(font.italic),
                "underline": bool(font.underline_type), "fontColour": list(colour) if colour else None,
                "format": fmt.format_str if fmt else "", "hAlign": xf.alignment.hor_align,
                "vAlign": xf.alignment.vert_align, "wrap": xf.alignment.text_wrapped,
                "rotation": xf.alignment.rotation, "fill": list(fill) if fill else None,
                "borderLeft": xf.border.left_line_style, "borderTop": xf.border.top_line_style,
            })
    return {
        "streams": streams,
        "sheet": sheet.name,
        "nrows": sheet.nrows,
        "ncols": sheet.ncols,
        "cells": cells,
        "merged": [list(m) for m in sheet.merged_cells],
        "widths": {str(k): v.width for k, v in sheet.colinfo_map.items()},
        "heights": {str(k): v.height for k, v in sheet.rowinfo_map.items()},
        "links": [[h.frowx, h.fcolx, h.url_or_path] for h in sheet.hyperlink_list],
        "runs": [[r, c, [list(run) for run in runs]] for (r, c), runs in sorted(sheet.rich_text_runlist_map.items())],
        "fonts": [[f.name, f.height, f.weight >= 700, bool(f.italic)] for f in book.font_list],
        "palette": [list(book.colour_map[i]) if book.colour_map.get(i) else None for i in range(8, 64)],
    }


books = [read(path) for path in sys.argv[1:]]
print(json.dumps(books[0] if len(books) == 1 else books))
