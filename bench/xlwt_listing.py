#!/usr/bin/env python3
"""Writes the listing rows of BM_XlsDataRows with python3-xlwt (each item's
ten cells: two integers, two currency amounts formatted "#,0.00", six texts)
to a file and prints the items per second, for comparison with our writer.

    bench/xlwt_listing.py [ITEMS [FILE]]
"""
import os
import sys
import time

try:
    import xlwt
except ImportError:
    sys.path.append("/usr/lib/python3/dist-packages")
    import xlwt

items = int(sys.argv[1]) if len(sys.argv) > 1 else 10000
# Written to a file, as our devices write theirs.
file_name = sys.argv[2] if len(sys.argv) > 2 else "xlwt-listing.xls"
start = time.perf_counter()
book = xlwt.Workbook()
sheet = book.add_sheet("Listagem")
money = xlwt.easyxf(num_format_str="#,0.00")
for item in range(items):
    for c in range(10):
        if c in (0, 5):
            sheet.write(item, c, item * (c + 1))
        elif c in (6, 7):
            sheet.write(item, c, item * 1.25 + c, money)
        else:
            sheet.write(item, c, "Item %d coluna %d" % (item, c))
book.save(file_name)
elapsed = time.perf_counter() - start
print("xlwt: %d items in %.3f s, %.0f items/s, %d bytes" % (items, elapsed, items / elapsed, os.path.getsize(file_name)))
