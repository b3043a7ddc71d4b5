#!/usr/bin/env python3
"""Convert a WOFF 1.0 font to a plain TrueType (sfnt) file.

WOFF is the sfnt tables, each zlib-compressed when that made it smaller, behind
a small header. This undoes that and rebuilds the sfnt offset table. Used once
to make the fonts under resources/ from the @fontsource npm packages; it is not
part of the build.

usage: woff2ttf.py input.woff output.ttf
"""
import struct
import sys
import zlib


def convert(data: bytes) -> bytes:
    if len(data) < 44 or data[:4] != b"wOFF":
        raise ValueError("not a WOFF 1.0 file")
    flavor, length, num_tables = struct.unpack(">4xIIH", data[:14])
    if length != len(data):
        raise ValueError("WOFF length field does not match the file")

    tables = []
    for i in range(num_tables):
        entry = data[44 + 20 * i: 64 + 20 * i]
        if len(entry) < 20:
            raise ValueError("truncated table directory")
        tag, offset, comp_len, orig_len, checksum = struct.unpack(">4sIIII", entry)
        raw = data[offset: offset + comp_len]
        if len(raw) != comp_len:
            raise ValueError("table %r runs past the end of the file" % tag)
        table = raw if comp_len == orig_len else zlib.decompress(raw)
        if len(table) != orig_len:
            raise ValueError("table %r has the wrong size after inflating" % tag)
        tables.append((tag, checksum, table))

    # sfnt binary-search fields
    power = 1
    selector = 0
    while power * 2 <= num_tables:
        power *= 2
        selector += 1
    search_range = power * 16
    range_shift = num_tables * 16 - search_range

    header = struct.pack(">IHHHH", flavor, num_tables, search_range, selector, range_shift)
    offset = 12 + 16 * num_tables
    records = b""
    body = b""
    for tag, checksum, table in tables:
        records += struct.pack(">4sIII", tag, checksum, offset, len(table))
        padded = table + b"\0" * (-len(table) % 4)
        body += padded
        offset += len(padded)
    return header + records + body


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1])
        return 1
    with open(sys.argv[1], "rb") as f:
        ttf = convert(f.read())
    with open(sys.argv[2], "wb") as f:
        f.write(ttf)
    print("%s: %d bytes" % (sys.argv[2], len(ttf)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
