#!/usr/bin/env python3
"""Counts the pictures and the other shapes in the drawings of an .xlsx
package: prints "<pictures> <shapes>"."""
import re
import sys
import zipfile

pictures = shapes = 0
with zipfile.ZipFile(sys.argv[1]) as package:
    for name in package.namelist():
        if re.match(r"xl/drawings/drawing\d+\.xml$", name):
            xml = package.read(name).decode("utf-8")
            pictures += len(re.findall(r"<xdr:pic>", xml))
            shapes += len(re.findall(r"<xdr:sp>", xml))
print(pictures, shapes)
