#!/usr/bin/env python3
"""Reads the item table nested in a quotation's XML data packet on its own:
one line per item, each column as "NAME=TYPE:VALUE", in the form the
pipeline test writes. The packet is Windows-1252 text."""
import sys
import xml.etree.ElementTree as ET

TYPES = {"i4": "dtInteger", "i2": "dtInteger", "r8": "dtDouble", "string": "dtString",
         "date": "dtDate", "time": "dtTime", "boolean": "dtBoolean"}


def kind(field):
    if field.get("fieldtype") == "bin.hex" and field.get("SUBTYPE") == "Text":
        return "dtMemo"
    return TYPES.get(field.get("fieldtype"), "dtString")


def text(value, data_type):
    if value is None:
        return "<null>"
    if data_type == "dtDouble":
        return "%.15g" % float(value)
    return value.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n").replace("\t", "\\t")


def main(path, table):
    raw = open(path, "rb").read().decode("cp1252")
    raw = raw[raw.index("<DATAPACKET"):]
    root = ET.fromstring(raw)
    nested = next(f for f in root.iter("FIELD") if f.get("attrname") == table)
    fields = [(f.get("attrname"), kind(f)) for f in nested.find("FIELDS")]
    for row in root.iter("ROW" + table):
        print("\t".join("%s=%s:%s" % (name, t, text(row.get(name), t)) for name, t in fields))


main(sys.argv[1], sys.argv[2])
