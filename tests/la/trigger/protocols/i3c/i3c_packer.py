#!/usr/bin/python3
"""An independent packer of the I3C trigger bytes, for the tests.

Reads a JSON list of cases on stdin and prints one line of hexadecimal bytes
per case. Written from the byte tables of the I3C trigger record and event
slot alone (no code of the program), with struct.

Case kinds:
  slot    the 18-byte event slot of one event as the event editor stores it,
          then the six per-event bytes 113, 121, 129 (u16), 145, 153, 161
  flags   record bytes 344, 345, 346 of the dialog's check boxes and events
"""
import json
import struct
import sys


def bits_value_mask(bits):
    v = m = 0
    for c in bits:
        v <<= 1
        m <<= 1
        if c in "01":
            v |= 1 if c == "1" else 0
            m |= 1
    return v, m


PREAMBLE = {1: 0b0000, 2: 0b1000, 3: 0b0100, 4: 0b1100}


def slot(c):
    number = c.get("number", 0)
    av, am = bits_value_mask(c.get("addr", "XXXXXXX"))
    rw = c.get("rw", 0)          # 0 ---, 1 Read, 2 Write
    ack = c.get("ack", 0)        # 0 ---, 1 ACK, 2 NACK
    entry = c.get("ccc", 0)      # CCC list entry 0..258
    t = c.get("t", 0)            # 0 --, 1 "0", 2 "1"
    addr_value = (av << 1 | (1 if rw == 1 else 0)) & 0xFF
    addr_mask = (am << 1 | (1 if rw != 0 else 0)) & 0xFF
    ack_bits = 1 if ack == 2 else 0
    ack_care = 1 if ack != 0 else 0
    if entry == 0:
        kind, ccc_v, ccc_m, index = 1, 0, 0, 0
    else:
        kind, index = 2, entry - 1
        if entry == 257:
            ccc_v, ccc_m = 0x00, 0x80
        elif entry == 258:
            ccc_v, ccc_m = 0x80, 0x80
        else:
            ccc_v, ccc_m = entry - 1, 0xFF
    if t:
        ack_bits |= (t - 1) << 1
        ack_care |= 2
    fixed = c.get("fixed", False)
    values, masks = [0] * 4, [0] * 4
    t_bits = t_care = 0
    data_t = data_t_care = 0
    entdaa = entry == 8 and number != 0
    if 33 <= entry <= 35:
        v, m = bits_value_mask(c["hdr"])
        values[:2] = [v >> 8, v & 0xFF]
        masks[:2] = [m >> 8, m & 0xFF]
        p = c.get("preamble", 0)
        if entry == 33 and p:
            t_bits, t_care = PREAMBLE[p], 0b1100
        offset = 2 * c.get("offset", 0) if fixed else 0
    elif entdaa:
        stream_v = stream_m = 0
        for text in c["data"]:
            v, m = bits_value_mask(text)
            stream_v = stream_v << 8 | v
            stream_m = stream_m << 8 | m

        def units(x):
            return ([x >> 24 & 0xFF, x >> 15 & 0xFF, x >> 6 & 0xFF, (x & 0x1F) << 3],
                    (x >> 23 & 1) << 3 | (x >> 14 & 1) << 2 | (x >> 5 & 1) << 1)
        values, t_bits = units(stream_v)
        masks, t_care = units(stream_m)
        offset = c.get("offset", 0) if fixed else 0
    else:
        for j, text in enumerate(c.get("data", [])):
            values[j], masks[j] = bits_value_mask(text)
        for j, d in enumerate(c.get("dataT", [])):
            if d == 2:
                data_t |= 1 << (3 - j)
            if d:
                data_t_care |= 1 << (3 - j)
        t_bits, t_care = data_t, data_t_care
        offset = c.get("offset", 0) if fixed else 0
    n = 0
    for j in range(4):
        if masks[j]:
            n = j + 1
    if 1 <= n <= 3:
        values = [0] * (4 - n) + values[:n]
        masks = [0] * (4 - n) + masks[:n]
    b0 = kind | (0x80 if fixed else 0)
    b7 = ack_care << 4 | ack_bits
    s = struct.pack("<8B", b0, addr_value, ccc_v, 0, addr_mask, ccc_m, 0, b7)
    s += struct.pack("<B", (n + offset) & 0xFF)
    s += struct.pack("<4B", *values) + struct.pack("<4B", *masks)
    s += struct.pack("<B", t_care << 4 | t_bits)
    extra = struct.pack("<BBHBBB", 0, offset, index, 1 if entdaa else 0, data_t, data_t_care)
    return s + extra


def flags(c):
    b344 = 0
    for name, bit in (("start", 5), ("rstart", 4), ("stop", 3)):
        if c.get(name):
            b344 |= 1 << bit
    b346 = 0
    for k in c.get("te", []):
        b346 |= 1 << (7 - k)
    b345 = 0
    for name, bit in (("crc", 3), ("parity", 2), ("preamble", 1), ("ddrnack", 0)):
        if c.get(name):
            b345 |= 1 << bit
    if c.get("ddrnack"):
        b345 |= 0x10
    if c.get("timing"):
        b345 |= 0x20
    if any(code in (0x20, 0x21, 0x22) for code in c.get("cccCodes", [])):
        b345 |= 0x10
    return struct.pack("<3B", b344, b345, b346)


def main():
    for c in json.load(sys.stdin):
        out = slot(c) if c["kind"] == "slot" else flags(c)
        print(out.hex())


if __name__ == "__main__":
    main()
