#!/usr/bin/env python3
"""Reads a delimited text file with Python's csv module (strict) and prints
its rows as JSON. The bytes must be valid UTF-8; a byte-order mark is
reported and left out of the rows."""
import csv
import io
import json
import sys

path, delimiter, quotechar = sys.argv[1], sys.argv[2], sys.argv[3]
data = open(path, "rb").read()
text = data.decode("utf-8")  # raises on any invalid byte
bom = text.startswith("\ufeff")
if bom:
    text = text[1:]
rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=delimiter, quotechar=quotechar, strict=True))
print(json.dumps({"bom": bom, "rows": rows, "endsWithLineBreak": text.endswith("\r\n")}))
