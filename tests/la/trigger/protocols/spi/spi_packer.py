#!/usr/bin/python3
"""An independent packer of the SPI trigger buffer, for the tests.

Reads a JSON list of cases on stdin and prints, per case, one line with the
hexadecimal bytes 0..19 (channel masks) and 109..395 (parameter bytes and
the eight event slots) of the 396-byte buffer. Written from the byte tables
of the buffer alone, with struct.

A case: clock, cs, mosi, miso (channels), noCs, falling, csHigh, delay,
guardNs, wordSize, events (list of flags: direction index 0..3, fixed,
offset, words: list of [value, mask] from word 1 on).
"""
import json
import struct
import sys


def pack(c):
    buf = bytearray(396)
    for j, ch in enumerate((c["clock"], c["cs"], c["mosi"], c["miso"])):
        struct.pack_into("<H", buf, 2 * j, (1 << ch) if 0 <= ch < 16 else 0)
    p0 = (0x20 if c["noCs"] else 0) | (0x40 if c["falling"] else 0) | (0x80 if c["csHigh"] else 0)
    g = c["guardNs"]
    buf[109:116] = struct.pack("<BBHBBB", p0, c["delay"] & 0x0F, g & 0xFFFF, (g >> 16) & 3,
                               c["wordSize"] & 0x3F, c.get("param6", 0))
    w = c["wordSize"]
    for n, e in enumerate(c["events"]):
        d = e["direction"]
        b0 = (0x20 if d in (1, 3) else 0) | (0x10 if d in (2, 3) else 0) | (0x08 if e["fixed"] else 0)
        words = e["words"][:min(8, 128 // w)]
        count = 0
        for k, (v, m) in enumerate(words):
            if m:
                count = k + 1
        value = mask = 0
        for v, m in words[:count]:
            value = (value << w) | (v & ((1 << w) - 1))
            mask = (mask << w) | (m & ((1 << w) - 1))
        end = ((e["offset"] + count) * w - 1) & 0x0FFF if e["fixed"] and count else 0
        slot = struct.pack("<BH", b0, end) + value.to_bytes(16, "little") + mask.to_bytes(16, "little")
        buf[116 + 35 * n:116 + 35 * (n + 1)] = slot
    return buf[0:20].hex() + buf[109:396].hex()


for case in json.load(sys.stdin):
    print(pack(case))
