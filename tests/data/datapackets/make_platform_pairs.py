#!/usr/bin/env python3
"""Writes the platform-*.cds / platform-*.xml pairs of this folder.

Each pair is one small flat table of one field kind, coded byte by byte here
(not by our own writer) with the habits of the packets that the original
platform writes: string-valued properties (SUBTYPE) carry their terminating
NUL inside their length in the binary form, WIDTH is an unsigned 2-byte
number and LCID a signed 4-byte one, and the XML form carries no kind for
them at all. Run it from anywhere; it writes beside itself.
"""

import base64
import os
import struct

MAGIC = 0xBDE01996
LCID = 1046

# Kinds of the binary type word.
K_INT, K_UINT, K_BOOL, K_FLOAT, K_DATE, K_TIME, K_DATETIME, K_STRING, K_BLOB = 1, 2, 3, 4, 6, 7, 8, 9, 11
VARIABLE = 1 << 22
ARRAY = 1 << 23
HIDDEN, READONLY, REQUIRED = 1, 2, 4


def type_word(kind, size, is_array=False):
    word = size | (kind << 16)
    if kind in (K_STRING, K_BLOB):
        word |= VARIABLE
    if is_array:
        word |= ARRAY
    return struct.pack("<I", word)


def name(text):
    raw = text.encode("cp1252")
    return bytes([len(raw)]) + raw


def string_property(prop, text):
    # The original writer counts the terminating NUL in the length.
    raw = text.encode("cp1252") + b"\0"
    return name(prop) + type_word(K_STRING, 1) + bytes([len(raw)]) + raw


def width_property(width):
    return name("WIDTH") + type_word(K_UINT, 2) + struct.pack("<H", width)


def lcid_property():
    return name("LCID") + type_word(K_INT, 4) + struct.pack("<i", LCID)


def int4_property(prop, value):
    return name(prop) + type_word(K_INT, 4) + struct.pack("<i", value)


def key_property(prop, columns):
    return name(prop) + type_word(K_UINT, 2, True) + struct.pack("<I", len(columns)) + b"".join(
        struct.pack("<H", c) for c in columns)


class Column:
    def __init__(self, col_name, xml_type, kind, size, encode, xml_text, attributes=0, subtype=None, width=None):
        self.name = col_name
        self.xml_type = xml_type
        self.kind = kind
        self.size = size
        self.encode = encode
        self.xml_text = xml_text
        self.attributes = attributes
        self.subtype = subtype
        self.width = width

    def descriptor(self):
        properties = []
        if self.subtype is not None:
            properties.append(string_property("SUBTYPE", self.subtype))
        if self.width is not None:
            properties.append(width_property(self.width))
        return (name(self.name) + type_word(self.kind, self.size) + struct.pack("<H", self.attributes) +
                struct.pack("<H", len(properties)) + b"".join(properties))

    def xml_field(self):
        text = '<FIELD attrname="%s" fieldtype="%s"' % (self.name, self.xml_type)
        if self.attributes & READONLY:
            text += ' readonly="true"'
        if self.attributes & REQUIRED:
            text += ' required="true"'
        if self.subtype is not None:
            text += ' SUBTYPE="%s"' % self.subtype
        if self.width is not None:
            text += ' WIDTH="%d"' % self.width
        return text + "/>"


def escape(text):
    out = []
    for ch in text:
        out.append({"\t": "&#009;", "\n": "&#010;", "\r": "&#013;", '"': "&quot;", "&": "&amp;", "'": "&apos;",
                    "<": "&lt;", ">": "&gt;", "\\": "&#092;"}.get(ch, ch))
    return "".join(out)


# ---- Value codings: binary bytes and XML text of one value

def prefixed(raw, width):
    return struct.pack({1: "<B", 2: "<H", 4: "<I"}[width], len(raw)) + raw


def days(year, month, day):
    # Day 1 is 0001-01-01 (proleptic Gregorian).
    import datetime
    return datetime.date(year, month, day).toordinal()


def msecs(hour, minute, second, milli):
    return ((hour * 60 + minute) * 60 + second) * 1000 + milli


def date_text(ymd):
    return "%04d%02d%02d" % ymd


def time_text(hmsm):
    hour, minute, second, milli = hmsm
    return "%02d:%02d:%05d" % (hour, minute, second * 1000 + milli)


def string_column(col_name, width):
    return Column(col_name, "string", K_STRING, 1, lambda v: prefixed(v.encode("cp1252"), 1), escape, width=width)


def id_column():
    return Column("ID", "i4", K_INT, 4, lambda v: struct.pack("<i", v), str, REQUIRED)


def float_text(value):
    text = repr(value)
    return text[:-2] if text.endswith(".0") else text


def blob_column(col_name, subtype):
    if subtype == "Text":
        text = lambda v: escape(v.decode("cp1252"))
    else:
        text = lambda v: base64.b64encode(v).decode("ascii")
    return Column(col_name, "bin.hex", K_BLOB, 4, lambda v: prefixed(v, 4), text, subtype=subtype)


# A tiny bitmap for the graphic field, a typed-binary value with a NUL in it.
PICTURE = bytes.fromhex("424D1E000000000000001A0000000C000000010001000100180000FF00")
TYPED = b"\x01\x00\x00\x00TypedBinary\x00\xff\xfe"

PAIRS = {
    "string": (string_column("NOME", 30),
               ["Ana Conceição", "Bruno D'Ávila & <Cia>", None, "Tab\there\\slash"]),
    "smallint": (Column("QTD", "i2", K_INT, 2, lambda v: struct.pack("<h", v), str), [0, -32768, 32767, None]),
    "integer": (Column("CODIGO", "i4", K_INT, 4, lambda v: struct.pack("<i", v), str), [1, -2147483648, None, 2147483647]),
    "largeint": (Column("TOTAL", "i8", K_INT, 8, lambda v: struct.pack("<q", v), str),
                 [9007199254740993, -9223372036854775808, None, 9223372036854775807]),
    "word": (Column("ANO", "ui2", K_UINT, 2, lambda v: struct.pack("<H", v), str), [65535, 0, None, 2017]),
    "float": (Column("PESO", "r8", K_FLOAT, 8, lambda v: struct.pack("<d", v), float_text),
              [1234.5, -0.001, None, 1e-07]),
    "money": (Column("PRECO", "r8", K_FLOAT, 8, lambda v: struct.pack("<d", v), float_text, subtype="Money"),
              [1234.56, -0.01, None, 99999999.99]),
    "date": (Column("NASCIMENTO", "date", K_DATE, 4, lambda v: struct.pack("<i", days(*v)), date_text),
             [(1980, 2, 29), (1, 1, 1), None, (2017, 4, 4)]),
    "time": (Column("ENTRADA", "time", K_TIME, 4, lambda v: struct.pack("<i", msecs(*v)), time_text),
             [(8, 0, 0, 0), (0, 0, 0, 0), None, (23, 59, 59, 999)]),
    "datetime": (Column("REGISTRO", "dateTime", K_DATETIME, 8,
                        lambda v: struct.pack("<d", float(days(*v[0]) * 86400000 + msecs(*v[1]))),
                        lambda v: date_text(v[0]) + ("" if v[1] == (0, 0, 0, 0) else "T" + time_text(v[1]))),
                 [((2017, 4, 4), (10, 20, 30, 500)), ((2000, 1, 1), (0, 0, 0, 0)), None, ((1899, 12, 30), (12, 0, 0, 0))]),
    "boolean": (Column("ATIVO", "boolean", K_BOOL, 2, lambda v: struct.pack("<H", 0xFFFF if v else 0),
                       lambda v: "TRUE" if v else "FALSE"), [True, False, None, True]),
    "memo": (blob_column("NOTAS", "Text"),
             [b"Primeira linha\r\nSegunda: \"aspas\" & <sinais>", "Acentua\u00e7\u00e3o".encode("cp1252"), None, b"x"]),
    "graphic": (blob_column("FOTO", "Graphics"), [PICTURE, None, PICTURE[:14], None]),
    "typedbinary": (blob_column("DADOS", "TypedBinary"), [TYPED, b"\x00", None, TYPED * 3]),
    "autoinc": (Column("CODIGO", "i4", K_INT, 4, lambda v: struct.pack("<i", v), str, READONLY, subtype="Autoinc"),
                [1, 2, 3, 5]),
}


def binary_packet(columns, rows, table_properties):
    descriptors = b"".join(c.descriptor() for c in columns)
    properties = struct.pack("<H", len(table_properties)) + b"".join(table_properties)
    body = b""
    for row in rows:
        status = bytearray((len(columns) + 3) // 4)
        values = b""
        for j, (column, value) in enumerate(zip(columns, row)):
            if value is None:
                status[j // 4] |= 1 << (2 * (j % 4))
            else:
                values += column.encode(value)
        body += b"\0" + bytes(status) + values
    first_row = 24 + len(descriptors) + len(properties)
    header = struct.pack("<IHHIHIIH", MAGIC, 1, 0, 24, len(columns), len(rows), 3, first_row)
    return header + descriptors + properties + body


def xml_packet(columns, rows, params):
    text = '<?xml version="1.0" standalone="yes"?>\r\n<DATAPACKET Version="2.0"><METADATA><FIELDS>'
    text += "".join(c.xml_field() for c in columns)
    text += "</FIELDS><PARAMS%s/></METADATA><ROWDATA>" % "".join(' %s="%s"' % p for p in params)
    for row in rows:
        text += "<ROW"
        for column, value in zip(columns, row):
            if value is not None:
                text += ' %s="%s"' % (column.name, column.xml_text(value))
        text += "/>"
    text += "</ROWDATA></DATAPACKET>\r\n"
    return text.encode("cp1252")


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    for kind, (column, values) in PAIRS.items():
        columns = [id_column(), column]
        rows = [[i + 1, value] for i, value in enumerate(values)]
        binary_properties = [lcid_property()]
        xml_params = [("LCID", str(LCID))]
        if kind == "autoinc":
            columns = [column]
            rows = [[value] for value in values]
            binary_properties = [int4_property("AUTOINCVALUE", 6)] + binary_properties
            xml_params = [("AUTOINCVALUE", "6")] + xml_params
        else:
            binary_properties = [key_property("DEFAULT_ORDER", [1]), key_property("PRIMARY_KEY", [1])] + binary_properties
            xml_params = [("DEFAULT_ORDER", "1"), ("PRIMARY_KEY", "1")] + xml_params
        stem = os.path.join(folder, "platform-" + kind)
        with open(stem + ".cds", "wb") as out:
            out.write(binary_packet(columns, rows, binary_properties))
        with open(stem + ".xml", "wb") as out:
            out.write(xml_packet(columns, rows, xml_params))


if __name__ == "__main__":
    main()
