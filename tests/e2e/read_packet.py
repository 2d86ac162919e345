#!/usr/bin/env python3
"""Reads a binary data packet (the program's RET_ return file) on its own,
from the packet's published layout, and answers the tables as they stand
after the change log: the rows a reader of the answer sees.

    read_packet.py <file>     prints the current rows as JSON

As a module: read(bytes) -> {"columns": [...], "rows": [{name: value}, ...]},
a nested column's value being such a table of its own rows.
"""

import json
import struct
import sys

MAGIC = 0xBDE01996
# Row states that a reader of the answer does not see: an earlier version,
# a deleted row, a freed slot.
GONE = 1 | 2 | 32


class PacketError(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, count):
        if count < 0 or self.pos + count > len(self.data):
            raise PacketError(f"packet ends at {len(self.data)}, wanted {count} bytes at {self.pos}")
        chunk = self.data[self.pos:self.pos + count]
        self.pos += count
        return chunk

    def number(self, fmt):
        return struct.unpack("<" + fmt, self.take(struct.calcsize(fmt)))[0]

    def name(self):
        return self.take(self.number("B")).decode("cp1252")


def kind_and_size(word):
    return (word >> 16) & 0x3F, word & 0xFFFF, bool(word & (1 << 22)), bool(word & (1 << 23))


def value(reader, word):
    kind, size, variable, array = kind_and_size(word)
    if array:
        return [element(reader, kind, size) for _ in range(reader.number("I"))]
    if variable:
        length = reader.number({1: "B", 2: "H", 4: "I"}[size])
        raw = reader.take(length)
        if kind == 9:
            return raw.decode("cp1252")
        if kind == 10:
            return raw.decode("utf-16-le")
        return raw
    return element(reader, kind, size)


def element(reader, kind, size):
    if kind == 1:
        return reader.number({1: "b", 2: "h", 4: "i", 8: "q"}[size])
    if kind == 2:
        return reader.number({1: "B", 2: "H", 4: "I", 8: "Q"}[size])
    if kind == 3:
        return reader.number("h") != 0
    if kind == 4 and size == 8:
        return reader.number("d")
    if kind in (6, 7):
        return reader.number("i")
    return reader.take(size)


def properties(reader):
    found = {}
    for _ in range(reader.number("H")):
        name = reader.name()
        found[name] = value(reader, reader.number("I"))
    return found


def columns(reader, count):
    """count descriptors, nested tables' included: answers the table's own."""
    table = []
    read = 0
    while read < count:
        name = reader.name()
        word = reader.number("I")
        reader.number("H")  # attributes
        column = {"name": name, "word": word, "props": properties(reader)}
        read += 1
        kind, size, _, _ = kind_and_size(word)
        if kind == 14:
            column["columns"] = columns(reader, size)
            column["table_props"] = properties(reader)
            read += size
        table.append(column)
    return table


def row(reader, table):
    state = reader.number("B")
    status = reader.take((len(table) + 3) // 4)
    values = {}
    for j, column in enumerate(table):
        bits = (status[j // 4] >> (2 * (j % 4))) & 3
        if bits:
            values[column["name"]] = None
            continue
        if "columns" in column:
            values[column["name"]] = [row(reader, column["columns"]) for _ in range(reader.number("I"))]
        else:
            values[column["name"]] = value(reader, column["word"])
    return state, values


def current(table, rows):
    """The rows still standing, nested tables likewise, link columns left out."""
    standing = []
    for state, values in rows:
        if state & GONE:
            continue
        shown = {}
        for column in table:
            if column["name"] == "LINK_FIELD":
                continue
            v = values[column["name"]]
            shown[column["name"]] = current(column["columns"], v or []) if "columns" in column else v
        standing.append(shown)
    return standing


def read(data):
    reader = Reader(data)
    if len(data) < 24 or struct.unpack_from("<I", data, 0)[0] != MAGIC:
        raise PacketError("not a binary data packet")
    reader.pos = struct.unpack_from("<I", data, 8)[0]
    descriptors = struct.unpack_from("<H", data, 12)[0]
    count = struct.unpack_from("<I", data, 14)[0]
    table = columns(reader, descriptors)
    props = properties(reader)
    rows = [row(reader, table) for _ in range(count)]
    if reader.pos != len(data):
        raise PacketError(f"{len(data) - reader.pos} bytes after the last row")
    return {"descriptors": descriptors, "props": props, "rows": current(table, rows)}


def main():
    with open(sys.argv[1], "rb") as f:
        packet = read(f.read())

    def plain(v):
        if isinstance(v, bytes):
            return v.decode("cp1252", errors="replace")
        if isinstance(v, list):
            return [plain(x) for x in v]
        if isinstance(v, dict):
            return {k: plain(x) for k, x in v.items()}
        return v
    print(json.dumps(plain(packet), ensure_ascii=False, indent=1))


if __name__ == "__main__":
    main()
