#!/usr/bin/python3
"""An independent packer of the I2C-family trigger bytes, for the tests.

Reads a JSON list of cases on stdin and prints one line of hexadecimal bytes
per case. Written from the byte tables of the family's trigger buffer and
record alone (no code of the program), with struct.

Case kinds:
  slot    the 18-byte event slot of one event
  header  the four channel-mask bytes and the used channels
  params  the 26 parameter bytes (record 337..362, buffer 109..134)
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


def address(mode, bits, rw):
    """Three value and three mask bytes in bus order. rw: 0 ---, 1 Read, 2 Write."""
    v, m = bits_value_mask(bits)
    if mode == 2:  # 1 1 1 1 0 A9 A8 R/W, A7..A0; the five fixed bits compared
        b0 = 0xF0 | ((v >> 8) & 3) << 1 | (1 if rw == 1 else 0)
        m0 = 0xF8 | ((m >> 8) & 3) << 1 | (1 if rw != 0 else 0)
        return [b0, v & 0xFF, 0], [m0, m & 0xFF, 0]
    if mode == 0:  # A6..A0 then R/W (1 Read)
        v = v << 1 | (1 if rw == 1 else 0)
        m = m << 1 | (1 if rw != 0 else 0)
    return [v & 0xFF, 0, 0], [m & 0xFF, 0, 0]


def slot(c):
    family = c.get("family", "i2c")
    vals, masks = address(c["mode"], c["addr"], c["rw"])
    ack = c.get("ack", 0)  # 0 ---, 1 ACK, 2 NACK
    addr_nack = 1 if ack == 2 else 0
    addr_care = 1 if ack != 0 else 0
    kind = 2 if c["mode"] == 2 else 1
    data_v, data_m = [], []
    for b in c["data"]:
        v, m = bits_value_mask(b)
        data_v.append(v)
        data_m.append(m)
    nack_bits = care_bits = 0
    for k, a in enumerate(c.get("dataAck", [0, 0, 0, 0])):
        if a == 2:
            nack_bits |= 1 << (3 - k)
        if a != 0:
            care_bits |= 1 << (3 - k)
    # n: the last byte with a compared bit, or (I2C) with a compared ACK bit.
    n = 0
    for k in range(4):
        if data_m[k]:
            n = k + 1
    if family == "i2c" and care_bits:
        low = (care_bits & -care_bits).bit_length() - 1
        n = max(n, 4 - low)
    if 1 <= n <= 3:
        data_v = [0] * (4 - n) + data_v[:n]
        data_m = [0] * (4 - n) + data_m[:n]
        if family == "i2c":
            nack_bits >>= 4 - n
            care_bits >>= 4 - n
    byte0 = kind
    if family == "i2c":
        byte0 |= (0 if c.get("addrEqu", True) else 4) | (0 if c.get("dataEqu", True) else 8)
    if c.get("fixed", False):
        byte0 |= 0x80
    byte7 = addr_care << 4 | addr_nack
    offset = c.get("offset", 0)
    return struct.pack("<B3s3sBB4s4sB", byte0, bytes(vals), bytes(masks), byte7, (n + offset) & 0xFF,
                       bytes(data_v), bytes(data_m), care_bits << 4 | nack_bits)


def header(c):
    if c["port"]:
        return struct.pack("<I", 0x80004000), [14, 15]
    return struct.pack("<HH", 1 << c["scl"], 1 << c["sda"]), [c["scl"], c["sda"]]


def period_ns(rate):
    if rate <= 0:
        return 5
    if rate > 200000000:
        return 4
    return 1000000000 // rate


def params(c):
    rate = c.get("rate", 200000000)
    word = 0
    if c.get("stretching"):
        word |= 0x20 | 0x80
    if c.get("timeoutCheck"):
        word |= 0x10 | 0x40
        word |= (c.get("timeoutNs", 0) // period_ns(rate)) << 8
    if c.get("violation"):
        word |= 0x08 | 0x80
    simple = 0
    for name, bit in (("nack", 1), ("ack", 2), ("stop", 3), ("repeatStart", 4), ("start", 5)):
        if c.get(name):
            simple |= 1 << bit
    b345 = 0x20 if c.get("timingViolation") else 0
    d = int(200000000.0 / rate) if rate > 0 else 1
    # Above 200 MHz the limits stay in 5-ns units.
    d = max(d, 1)
    limits = [(ns // 5) // d for ns in c.get("limitsNs", [0] * 8)]
    return struct.pack("<3sIBBB8H", bytes(3), word, simple, b345, 0, *limits)


def main():
    cases = json.load(sys.stdin)
    for c in cases:
        kind = c["kind"]
        if kind == "slot":
            out = slot(c).hex()
        elif kind == "header":
            raw, used = header(c)
            out = raw.hex() + " " + ",".join(str(u) for u in used)
        elif kind == "params":
            out = params(c).hex()
        else:
            raise SystemExit("unknown case kind " + kind)
        print(out)


if __name__ == "__main__":
    main()
