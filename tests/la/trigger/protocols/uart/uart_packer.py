#!/usr/bin/python3
"""An independent packer of the UART and Modbus trigger buffer, for the tests.

Reads a JSON list of cases on stdin and prints, per case, one line with the
hexadecimal bytes 0..19 (channel masks) and 109..387 (parameter bytes and
the slots of events 0..3) of the 388-byte buffer. Written from the byte
tables of the buffer alone, with struct.

A case: kind ("uart" or "modbus"), rate (sample rate, Hz), baud, port, tx,
rx, simple (list of "start", "end", "break", "parity", "stop"), idleLow,
dataBits, parity, stop (the three codes), events (list of rx, count,
bypassOn, bypass, values, masks).
"""
import json
import struct
import sys


def timing_clock(rate):
    if rate == 0:
        return 10000
    if rate <= 200000000:
        return rate
    if rate >= 10000000000:
        return 333000000
    if rate % 250000000 == 0:
        return 250000000
    if rate % 300000000 == 0:
        return 300000000
    return 333000000


def bit_times(clock, baud):
    if baud == 0:
        return 0, 0
    x = clock / baud
    return int(x + 0.5), int(x * 0.5 + 0.5)


def pack(c):
    buf = bytearray(388)
    if c["port"]:
        struct.pack_into("<I", buf, 0, 0x80004000)
    else:
        for j, ch in enumerate((c["tx"], c["rx"])):
            struct.pack_into("<H", buf, 2 * j, (1 << ch) if 0 <= ch < 16 else 0)
    clock = timing_clock(c["rate"]) if c["kind"] == "uart" else c["rate"]
    bit, half = bit_times(clock, c["baud"])
    p0 = 0
    p1 = 0
    s = c["simple"]
    if "end" in s:
        p0 |= 1 << 3
    if "start" in s:
        p0 |= 1 << 5
    if "break" in s:
        p0 |= 1 << 6
    if "stop" in s and c["kind"] == "uart":
        p1 |= 1 << 2
    if "parity" in s:
        p1 |= 1 << 3
    if c["idleLow"]:
        p1 |= 1 << 7
    params = struct.pack("<BBHBHBBBB", p0, p1, bit & 0xFFFF, (bit >> 16) & 0x1F, half & 0xFFFF,
                         (half >> 16) & 0x1F, c["dataBits"] & 0x0F, c["parity"] & 7, c["stop"] & 7)
    buf[109:120] = params
    for n, e in enumerate(c["events"][:4]):
        slot = struct.pack("<BBB16H16H", 1 if e["rx"] else 0, e["bypass"] & 0xFF if e["bypassOn"] else 0,
                           (e["count"] & 0x1F) | (0x80 if e["bypassOn"] else 0),
                           *(e["values"] + [0] * (16 - len(e["values"]))),
                           *(e["masks"] + [0] * (16 - len(e["masks"]))))
        buf[120 + 67 * n:120 + 67 * (n + 1)] = slot
    return buf[0:20].hex() + buf[109:388].hex()


for case in json.load(sys.stdin):
    print(pack(case))
