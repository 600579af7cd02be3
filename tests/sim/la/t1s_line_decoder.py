#!/usr/bin/python3
"""An independent decoder of a 10BASE-T1S line, for the tests.

Reads JSON on stdin: {"changes": [[time_ps, level], ...]} (the level of one
logic-analyzer channel from each change on) and prints JSON: a list of the
bursts on the line, each {"start": ps, "groups": [...], "kind": "beacon" |
"frame" | "other", and for frames "bytes" (hex, destination address through
FCS), "syncs", "fcsOk" (CRC-32 checked with crcmod), "symbolError", "esd"}.

Written from the description of the 10BASE-T1S PCS and PMA: differential
Manchester encoding at 12.5 MBd (a transition at the start of every 80 ns
bit, a second one in its middle for a 1), five-bit code-groups sent leftmost
bit first, data nibbles low nibble first by the 4B/5B table, SYNC (J), SSD,
ESD and ESDOK delimiters. Bits are told apart by the time between
transitions, not by sampling at reference points.

With --pcap FILE the frames whose FCS is right are also written to a
packet capture (link type 1, without the FCS) for an outside reader.
"""
import json
import struct
import sys

import crcmod.predefined

BIT_PS = 80000
DATA = {0b11110: 0x0, 0b01001: 0x1, 0b10100: 0x2, 0b10101: 0x3, 0b01010: 0x4, 0b01011: 0x5,
        0b01110: 0x6, 0b01111: 0x7, 0b10010: 0x8, 0b10011: 0x9, 0b10110: 0xA, 0b10111: 0xB,
        0b11010: 0xC, 0b11011: 0xD, 0b11100: 0xE, 0b11101: 0xF}
NAMES = {0b11000: "SYNC", 0b10001: "SSD", 0b01101: "ESD", 0b00111: "ESDOK", 0b00100: "ESDERR",
         0b11001: "ESDBRS", 0b00110: "ESDJAB", 0b01000: "BEACON"}
crc32 = crcmod.predefined.mkCrcFun("crc-32")


def bursts(edges):
    """Groups the transition times into bursts (a gap of more than 1.5 bits ends one)."""
    out, cur = [], []
    for t in edges:
        if cur and t - cur[-1] > BIT_PS * 3 // 2:
            out.append(cur)
            cur = []
        cur.append(t)
    if cur:
        out.append(cur)
    return out


def bits_of(edges):
    """The bits of a burst from the times between its transitions."""
    bits, i = [], 0
    while i + 1 < len(edges):
        gap = edges[i + 1] - edges[i]
        if gap < BIT_PS * 3 // 4:              # half a bit: a 1, its second half follows
            bits.append(1)
            i += 2
        else:
            bits.append(0)
            i += 1
    if i == len(edges) - 1:                    # a last clock transition without a middle one
        bits.append(0)
    return bits


def decode(edges):
    bits = bits_of(edges)
    groups = []
    for g in range(len(bits) // 5):
        v = 0
        for b in bits[5 * g:5 * g + 5]:
            v = v << 1 | b
        groups.append(v)
    names = [NAMES.get(g, "%X" % DATA[g] if g in DATA else "?") for g in groups]
    burst = {"start": edges[0], "groups": names, "kind": "other"}
    if names and names[0] == "BEACON":
        burst["kind"] = "beacon"
        return burst
    k = 0
    while k < len(names) and names[k] == "SYNC":
        k += 1
    if k >= len(names) or names[k] != "SSD":
        return burst
    burst["kind"] = "frame"
    burst["syncs"] = k
    k += 1
    nibbles, symbol_error = [], False
    while k < len(names) and names[k] != "ESD":
        if groups[k] in DATA:
            nibbles.append(DATA[groups[k]])
        else:
            symbol_error = True
            nibbles.append(0)
        k += 1
    data = bytes(nibbles[i] | nibbles[i + 1] << 4 for i in range(0, len(nibbles) - 1, 2))
    burst["bytes"] = data.hex()
    burst["symbolError"] = symbol_error
    burst["fcsOk"] = (not symbol_error and len(data) >= 4
                      and crc32(data[:-4]) == struct.unpack("<I", data[-4:])[0])
    burst["esd"] = names[k + 1] if k + 1 < len(names) else ""
    return burst


def main():
    doc = json.load(sys.stdin)
    edges, last = [], None
    for t, level in doc["changes"]:
        if level != last:
            edges.append(t)
            last = level
    # The line rests low: a burst begins with a rising transition.
    out = [decode(b) for b in bursts(edges) if len(b) > 1]
    if len(sys.argv) == 3 and sys.argv[1] == "--pcap":
        with open(sys.argv[2], "wb") as f:
            f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
            for b in out:
                if b["kind"] == "frame" and b["fcsOk"]:
                    frame = bytes.fromhex(b["bytes"])[:-4]
                    us = b["start"] // 1000000
                    f.write(struct.pack("<IIII", us // 1000000, us % 1000000, len(frame), len(frame)) + frame)
    json.dump(out, sys.stdout)


main()
