#!/usr/bin/env python3
"""Writes the listing rows of the spreadsheet benchmarks with python3-openpyxl
in write-only mode (each item's ten cells: two integers, two currency
amounts formatted "#,0.00", six texts) to a file and prints the items per
second, for comparison with our zipped XML writer.

    bench/openpyxl_listing.py [ITEMS [FILE]]
"""
import os
import sys
import time

try:
    import openpyxl
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    import openpyxl
from openpyxl.cell import WriteOnlyCell

items = int(sys.argv[1]) if len(sys.argv) > 1 else 10000
# Written to a file, as our devices write theirs.
file_name = sys.argv[2] if len(sys.argv) > 2 else "openpyxl-listing.xlsx"
start = time.perf_counter()
book = openpyxl.Workbook(write_only=True)
sheet = book.create_sheet("Listagem")
for item in range(items):
    row = []
    for c in range(10):
        if c in (0, 5):
            row.append(item * (c + 1))
        elif c in (6, 7):
            cell = WriteOnlyCell(sheet, item * 1.25 + c)
            cell.number_format = "#,0.00"
            row.append(cell)
        else:
            row.append("Item %d coluna %d" % (item, c))
    sheet.append(row)
book.save(file_name)
elapsed = time.perf_counter() - start
print("openpyxl: %d items in %.3f s, %.0f items/s, %d bytes" % (items, elapsed, items / elapsed, os.path.getsize(file_name)))
