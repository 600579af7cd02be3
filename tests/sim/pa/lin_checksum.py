#!/usr/bin/python3
"""LIN protected identifiers and checksums, written from the LIN
specification's description, for the tests: reads a JSON list of frames
({"id", "data", "lin2x", "enhanced"}) on stdin and writes a list of
{"pid", "checksum"} on stdout.

Protected identifier: P0 = ID0 xor ID1 xor ID2 xor ID4 (bit 6),
P1 = not (ID1 xor ID3 xor ID4 xor ID5) (bit 7).
Checksum: the eight-bit sum with carry (every carry out of bit 7 added back
in), inverted. Classic: over the data bytes; enhanced (LIN 2.x): the
protected identifier as well, except for the diagnostic frames 0x3C and
0x3D, which keep the classic checksum.
"""
import json
import sys


def bit(v, k):
    return (v >> k) & 1


def protected_id(ident):
    p0 = bit(ident, 0) ^ bit(ident, 1) ^ bit(ident, 2) ^ bit(ident, 4)
    p1 = 1 - (bit(ident, 1) ^ bit(ident, 3) ^ bit(ident, 4) ^ bit(ident, 5))
    return ident | (p0 << 6) | (p1 << 7)


def checksum(values):
    total = 0
    for v in values:
        total += v
        total = (total & 0xFF) + (total >> 8)
    return (~total) & 0xFF


def main():
    out = []
    for frame in json.load(sys.stdin):
        ident = frame["id"] & 0x3F
        pid = protected_id(ident)
        values = list(frame["data"])
        if frame["lin2x"] and frame["enhanced"] and ident not in (0x3C, 0x3D):
            values = [pid] + values
        out.append({"pid": pid, "checksum": checksum(values)})
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
