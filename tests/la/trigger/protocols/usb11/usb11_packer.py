#!/usr/bin/python3
"""An independent packer of the USB 1.1 trigger buffer, for the tests.

Reads a JSON list of cases on stdin and prints, per case, one line with the
hexadecimal bytes 0..19 (channel masks) and 109..268 (parameter bytes and
the eight event slots) of the 269-byte buffer. Written from the byte tables
of the buffer alone, with struct.

A case: rate (sample rate), dp, dn, full (bool), options (list of names),
events (list of pid (a name), op (an operator text), first, firstMask,
second, frame, frameMask, data (four [value, mask] pairs), fixed, offset).
"""
import json
import struct
import sys

SIMPLE = {"idle": 1, "busIdle": 2, "se0": 3, "eof": 4, "sof": 6}
ERRORS = {"bitStuff": 0, "eop": 1, "crc16": 2, "crc5": 3, "pid": 4}
PIDS = {"Any": None, "SOF": 0x5, "SETUP": 0xD, "IN": 0x9, "OUT": 0x1, "DATA0": 0x3, "DATA1": 0xB,
        "ACK": 0x2, "NACK": 0xA, "STALL": 0xE, "PRE": 0xC}


def slot(e):
    code = PIDS[e["pid"]]
    op = e["op"]
    negate = op in ("!=", "<=", "Not In Range")
    rng = op in ("In Range", "Not In Range")
    first = (e["first"] & 0x7F) | (0x80 if negate else 0)
    second = (e["second"] if rng else e["firstMask"]) & 0x7F
    values = [d[0] for d in e["data"]]
    masks = [d[1] for d in e["data"]]
    count = 0
    for i, m in enumerate(masks):
        if m:
            count = i + 1
    ctrl = count | (0x40 if rng else 0) | (0x80 if e["fixed"] else 0)
    return struct.pack("<BBBHHBBBB4B4B", 0, 0 if code is None else 0xF0 | code, 0,
                       e["frame"] & 0x7FF, e["frameMask"] & 0x7FF, first, second,
                       e["offset"] if e["fixed"] else 0, ctrl, *values, *masks)


def main():
    for c in json.load(sys.stdin):
        head = bytearray(20)
        struct.pack_into("<HH", head, 0, (1 << c["dp"]) & 0xFFFF, (1 << c["dn"]) & 0xFFFF)
        rate = c["rate"]
        simple = sum(1 << SIMPLE[o] for o in c["options"] if o in SIMPLE)
        errors = sum(1 << ERRORS[o] for o in c["options"] if o in ERRORS)
        slots = [slot(e) for e in c["events"]]
        slots += [bytes(19)] * (8 - len(slots))
        if any(any(s[15:19]) for s in slots):
            simple |= 0x80
        params = bytes([int(rate / 1500000 + 0.5) & 0xFF, int(rate / 1500000 / 2 + 0.5) & 0xFF,
                        2 if c["full"] else 1, simple, errors, 0, 0, 0])
        print((bytes(head) + params + b"".join(slots)).hex())


main()
