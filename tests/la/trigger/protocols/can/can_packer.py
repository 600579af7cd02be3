#!/usr/bin/python3
"""An independent packer of the CAN trigger buffer, for the tests.

Reads a JSON list of cases on stdin and prints, per case, one line with the
hexadecimal bytes 0..19 (bus mask) and 109..335 (parameter bytes and the
eight event slots) of the 336-byte buffer. Written from the byte tables of
the buffer alone, with struct.

A case: rate (sample rate), bitRate, dataRate, samplePoint, fd, iso, port,
channel, simple (list of names), canH, events (list of mode, id, idMask,
data, dataMask, offset; id and idMask as the user gives them: 29-bit ones in
the bus order).
"""
import json
import struct
import sys

SIMPLE1 = {"overload": 0, "error": 1, "remote": 2, "data": 3, "end": 4, "start": 5}
SIMPLE2 = {"ack": 1, "crc": 2}
MODE_CODE = {0: 1, 1: 3, 2: 4, 3: 5, 4: 7}


def lengths(rate, bit_rate, sp):
    b = rate / bit_rate
    return int(b + 0.5), int(b * sp / 100.0 + 0.5)


def slot_order(mode, v):
    if mode in (1, 4):
        return ((v >> 18) & 0x7FF) | ((v & 0x3FFFF) << 11)
    if mode == 2:
        return 0
    return v


def pack(c):
    buf = bytearray(336)
    if c["port"]:
        struct.pack_into("<H", buf, 0, 0x8000)
    else:
        ch = c["channel"]
        struct.pack_into("<H", buf, 0, (1 << ch) if 0 <= ch < 16 else 0)
    s1 = sum(1 << SIMPLE1[n] for n in c["simple"] if n in SIMPLE1)
    s2 = sum(1 << SIMPLE2[n] for n in c["simple"] if n in SIMPLE2) | (0x80 if c["canH"] else 0)
    bit, sample = lengths(c["rate"], c["bitRate"], c["samplePoint"])
    if c["fd"]:
        dbit, dsample = lengths(c["rate"], c["dataRate"], c["samplePoint"])
    else:
        dbit, dsample = bit, sample
    buf[109:120] = struct.pack("<BBHHHHB", s1, s2, bit, sample, dbit, dsample, 0x40 if c["iso"] else 0)
    # Every event object writes its slot; those not set up are 11-bit
    # identifier events comparing nothing.
    events = c["events"] + [{"mode": 0, "id": 0, "idMask": 0, "data": [], "dataMask": [], "offset": 0}] * (
        8 - len(c["events"]))
    for i, e in enumerate(events):
        v = slot_order(e["mode"], e["id"])
        m = slot_order(e["mode"], e["idMask"])
        w = (v & 0x7FF) | (MODE_CODE[e["mode"]] << 13)
        q = (m & 0x7FF) | (((v >> 11) & 0x3FFFF) << 16) | (((m >> 11) & 0x3FFFF) << 40) | ((e["offset"] & 0x3F) << 58)
        data = bytes(e["data"] + [0] * (8 - len(e["data"])))
        mask = bytes(e["dataMask"] + [0] * (8 - len(e["dataMask"])))
        buf[120 + 27 * i:120 + 27 * (i + 1)] = struct.pack("<BHQ", 0, w, q) + data + mask
    return buf[0:20].hex() + buf[109:336].hex()


for case in json.load(sys.stdin):
    print(pack(case))
