#!/usr/bin/env python3
"""Reads a zipped XML workbook as outside tools see it and prints JSON: the
zip entries (python zipfile's test, names, compression), what xmllint says
of every XML part, and what python3-openpyxl loads (cells with values,
types, number formats, fonts, fills, borders, alignment; merged ranges;
column widths; pictures with their anchors). With a BIFF8 workbook as the
second argument, also compares the two cell by cell (read with xlrd) and
lists every difference. Prints SKIP when a module is missing."""
import datetime
import json
import re
import subprocess
import sys
import zipfile
from xml.etree import ElementTree

try:
    import openpyxl
    import xlrd
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    try:
        import openpyxl
        import xlrd
    except ImportError:
        print("SKIP")
        sys.exit(0)
from openpyxl.utils.datetime import to_excel

path = sys.argv[1]
result = {}
with zipfile.ZipFile(path) as archive:
    result["zipTest"] = archive.testzip()
    result["entries"] = [i.filename for i in archive.infolist()]
    result["deflated"] = all(i.compress_type == zipfile.ZIP_DEFLATED for i in archive.infolist())
    result["extra"] = [i.filename for i in archive.infolist() if i.extra]
    xml_errors = {}
    starts = {}
    for info in archive.infolist():
        if info.filename.startswith("xl/media/"):
            continue
        data = archive.read(info)
        starts[info.filename] = data[:60].decode("utf-8", "replace")
        lint = subprocess.run(["xmllint", "--noout", "-"], input=data, capture_output=True)
        if lint.returncode != 0:
            xml_errors[info.filename] = lint.stderr.decode("utf-8", "replace")
    result["xmlErrors"] = xml_errors
    result["starts"] = starts
    # The shared strings read with the format's _xHHHH_ escape undone, which
    # this openpyxl does only in part.
    namespace = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
    strings = ElementTree.fromstring(archive.read("xl/sharedStrings.xml"))
    result["sharedStrings"] = [
        re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)),
               "".join(t.text or "" for t in si.iter(namespace + "t")))
        for si in strings.iter(namespace + "si")]
    result["parts"] = {i.filename: archive.read(i).decode("utf-8", "replace")
                       for i in archive.infolist() if not i.filename.startswith("xl/media/")}

book = openpyxl.load_workbook(path)
sheet = book.worksheets[0]
result["sheet"] = sheet.title
result["creator"] = book.properties.creator


def colour(c):
    return c.rgb if c is not None and isinstance(c.rgb, str) else None


def value_of(cell):
    v = cell.value
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
        return to_excel(v)
    return v


cells = []
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is None:
            continue
        cells.append({
            "row": cell.row - 1, "col": cell.column - 1, "value": value_of(cell), "type": cell.data_type,
            "format": cell.number_format, "font": cell.font.name, "size": cell.font.sz, "bold": bool(cell.font.b),
            "italic": bool(cell.font.i), "underline": bool(cell.font.u), "fontColour": colour(cell.font.color),
            "fill": colour(cell.fill.fgColor) if cell.fill.fill_type == "solid" else None,
            "borderLeft": cell.border.left.style, "borderTop": cell.border.top.style,
            "hAlign": cell.alignment.horizontal, "vAlign": cell.alignment.vertical,
            "wrap": bool(cell.alignment.wrap_text), "rotation": cell.alignment.text_rotation,
        })
result["cells"] = cells
result["merged"] = [[r.min_row - 1, r.max_row, r.min_col - 1, r.max_col] for r in sheet.merged_cells.ranges]
result["widths"] = {str(openpyxl.utils.column_index_from_string(k) - 1 + i): d.width
                    for k, d in sheet.column_dimensions.items() if d.width is not None
                    for i in range(d.max - d.min + 1)} if sheet.column_dimensions else {}
result["images"] = [[i.anchor._from.col, i.anchor._from.row, i.anchor.to.col, i.anchor.to.row, i.format]
                    for i in sheet._images]


def compare(xls_path):
    problems = []
    xbook = xlrd.open_workbook(xls_path, formatting_info=True)
    xsheet = xbook.sheet_by_index(0)
    if xsheet.name != sheet.title:
        problems.append("sheet name %r / %r" % (xsheet.name, sheet.title))
    theirs = {}
    for r in range(xsheet.nrows):
        for c in range(xsheet.row_len(r)):
            cell = xsheet.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            theirs[(r, c)] = cell
    ours = {(c["row"], c["col"]): c for c in cells}
    if set(theirs) != set(ours):
        problems.append("cells %s / %s" % (sorted(set(theirs) - set(ours)), sorted(set(ours) - set(theirs))))
    for key in sorted(set(theirs) & set(ours)):
        x, o = theirs[key], ours[key]
        xv = x.value
        if x.ctype == xlrd.XL_CELL_ERROR:
            xv = "#NUM!"
        elif x.ctype == xlrd.XL_CELL_BOOLEAN:
            xv = bool(xv)
        ov = o["value"]
        if isinstance(xv, float) and isinstance(ov, (int, float)) and not isinstance(ov, bool):
            same = abs(xv - ov) <= 1e-9 * max(1.0, abs(xv))
        else:
            same = xv == ov
        if not same:
            problems.append("value %s: %r / %r" % (key, xv, ov))
        xf = xbook.xf_list[x.xf_index]
        fmt = xbook.format_map.get(xf.format_key)
        xfmt = fmt.format_str if fmt else "General"
        ofmt = o["format"].replace("\\ ", " ")
        if xfmt != ofmt and not (xfmt in ("", "General") and ofmt == "General"):
            problems.append("format %s: %r / %r" % (key, xfmt, o["format"]))
        font = xbook.font_list[xf.font_index]
        xfont = [font.name, font.height / 20, font.weight >= 700, bool(font.italic)]
        ofont = [o["font"], o["size"], o["bold"], o["italic"]]
        if xfont != ofont:
            problems.append("font %s: %r / %r" % (key, xfont, ofont))
    xmerged = sorted([list(m) for m in xsheet.merged_cells])
    if xmerged != sorted(result["merged"]):
        problems.append("merged %r / %r" % (xmerged, sorted(result["merged"])))
    for k, info in xsheet.colinfo_map.items():
        w = result["widths"].get(str(k))
        if w is None or abs(w * 256 - info.width) > 0.5:
            problems.append("width %d: %r / %r" % (k, info.width, w))
    return problems


if len(sys.argv) > 2:
    result["problems"] = compare(sys.argv[2])
print(json.dumps(result, default=str))
