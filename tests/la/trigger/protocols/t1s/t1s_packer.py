#!/usr/bin/python3
"""An independent packer of the 10BASE-T1S trigger buffer, for the tests.

Reads a JSON list of cases on stdin and prints, per case, one line with the
hexadecimal bytes 0..19 (signal mask) and 109..535 (parameter bytes and the
eight event slots) of the 536-byte buffer. Written from the byte tables of
the record and the buffer alone, with struct.

A case: rate (sample rate in Hz), first and second (reference positions in
ns), preambleMax, preambleMin, port, channel, simple (list of names), events
(up to eight of: da, daMask, sa, saMask (6 bytes each), et, etMask (2 bytes),
type ("raw" or "ipv4"), offset, offsetFlag, data, dataMask (8 bytes)).
"""
import json
import struct
import sys

# name -> (parameter byte, bit)
SIMPLE = {
    "beacon": (0, 0), "ssd": (0, 1), "commit": (0, 2), "end": (0, 3), "start": (0, 4),
    "esdErr": (1, 0), "esdJab": (1, 1), "esdBrs": (1, 2), "esdHb": (1, 3), "esdOk": (1, 4),
    "fcs": (2, 0), "frame": (2, 1), "symbol": (2, 2), "preamble": (2, 3),
}


def period_ps(rate):
    return 4000 if rate >= 250000000 else 10 ** 12 // rate


def params(c):
    groups = [0, 0, 0]
    for name in c["simple"]:
        byte, bit = SIMPLE[name]
        groups[byte] |= 1 << bit
    d = period_ps(c["rate"])
    first = int(c["first"] * 1000.0 / d) & 0xFF
    second = int(c["second"] * 1000.0 / d) & 0xFF
    return struct.pack("<8B3x", groups[0], groups[1], groups[2],
                       (c["preambleMax"] << 4) | c["preambleMin"],
                       first, second, (100000 // d) & 0xFF, (second + 1) & 0xFF)


def slot(e):
    if e is None:
        return bytes(52)
    if e.get("type") == "ipv4":
        offset, flag = 12, 1
    else:
        offset, flag = e.get("offset", 0), e.get("offsetFlag", 0)
    data = e.get("data", []) + [0] * (8 - len(e.get("data", [])))
    mask = e.get("dataMask", []) + [0] * (8 - len(e.get("dataMask", [])))
    count = sum(1 for m in mask if m)
    return (bytes(5) + bytes(e["da"]) + bytes(e["daMask"]) + bytes(e["sa"]) + bytes(e["saMask"])
            + bytes(e["et"]) + bytes(e["etMask"])
            + struct.pack("<BBB", offset & 0xFF, ((offset >> 8) & 7) | (0x80 if flag else 0), count)
            + bytes(data) + bytes(mask))


def pack(c):
    buf = bytearray(536)
    if c["port"]:
        mask = 0x8000
    else:
        ch = c["channel"]
        mask = (1 << ch) if 0 <= ch < 16 else 0
    struct.pack_into("<H", buf, 0, mask)
    buf[109:120] = params(c)
    events = c["events"] + [None] * (8 - len(c["events"]))
    for i, e in enumerate(events):
        buf[120 + 52 * i:172 + 52 * i] = slot(e)
    return buf[0:20].hex() + buf[109:536].hex()


for case in json.load(sys.stdin):
    print(pack(case))
