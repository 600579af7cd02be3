#!/usr/bin/python3
"""An independent packer of the SENT trigger buffer, for the tests.

Reads a JSON list of cases on stdin and prints, per case, one line with the
hexadecimal bytes 0..19 (channel masks) and 109..259 (parameter bytes and
the eight event slots) of the 260-byte buffer. Written from the byte tables
of the buffer alone, with struct.

A case: rate (sample rate), tickUs (the clock tick in microseconds),
channel, nibbles, format (0 fast, 1 short, 2 enhanced), version (0 "2008",
1 "2010/2016"), crcRecom, pause, flags (list of names), events (list of sc,
scMask, nibbles as [value, mask] pairs, notEqual, id, idMask, data,
dataMask).
"""
import json
import struct
import sys

FLAGS1 = {"startEnhanced": 5, "startShort": 6, "startFast": 7}
FLAGS2 = {"sync": 3, "period": 4, "enhancedCrc": 5, "shortCrc": 6, "fastCrc": 7}


def ticks(tick_us, rate):
    if rate <= 0:
        return 0
    return int(tick_us * 1000.0 / (1e9 / rate))


def slot(e):
    nib = e.get("nibbles", [])
    groups = []
    for g in (nib[0:4], nib[4:8]):
        value = mask = 0
        for v, m in g:
            value = (value << 4) | v
            mask = (mask << 4) | m
        head = len(g) | (0x80 if e.get("notEqual") else 0)
        groups.append(struct.pack("<BHH", head, value, mask))
    return (struct.pack("<BBBHHB", 0, e.get("id", 0), e.get("idMask", 0), e.get("data", 0),
                        e.get("dataMask", 0), (e.get("sc", 0) & 0xF) | (e.get("scMask", 0) << 4))
            + groups[0] + groups[1])


def pack(c):
    buf = bytearray(260)
    ch = c["channel"]
    struct.pack_into("<H", buf, 0, (1 << ch) if 0 <= ch < 16 else 0)
    flags = c["flags"]
    f1 = sum(1 << FLAGS1[n] for n in flags if n in FLAGS1)
    if c["crcRecom"]:
        f1 |= 0x04
    if c["version"] == 1:
        if any(n in flags for n in ("enhancedCrc", "shortCrc", "fastCrc")):
            f1 |= 0x08
        if c["pause"]:
            f1 |= 0x10
    f2 = sum(1 << FLAGS2[n] for n in flags if n in FLAGS2)
    fmt = (c["nibbles"] & 0xF) | 0x10 | (c["format"] << 5)
    buf[109:116] = struct.pack("<IBBB", ticks(c["tickUs"], c["rate"]), fmt, f1, f2)
    events = c["events"] + [{}] * (8 - len(c["events"]))
    for i, e in enumerate(events):
        buf[116 + 18 * i:116 + 18 * (i + 1)] = slot(e)
    return buf[0:20].hex() + buf[109:260].hex()


for case in json.load(sys.stdin):
    print(pack(case))
