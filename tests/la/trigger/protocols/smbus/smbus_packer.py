#!/usr/bin/python3
"""An independent packer of the SMBus and PMBus trigger event slots, for the
tests. Reads a JSON list of events on stdin and prints one line per event:
the 18 slot bytes in hexadecimal, a blank, and the event's per-record bytes
(offset, the command-as-value or extended flag, the command index) as
"offset,flag,index". Written from the byte tables of the event slot alone.

An event: addr (7 characters of 0/1/X), rw (0 ---, 1 Read, 2 Write), addrAck,
cmd (8 characters, or null), cmdPos (list position, 0 "XXh"), cmdAck, ext
(8 characters or null: PMBus extended command), extAck, data (four 8-character
strings), dataAck (four of 0/1/2), fixed, offset.
"""
import json
import sys


def vm(bits):
    v = m = 0
    for c in bits:
        v <<= 1
        m <<= 1
        if c in "01":
            v |= c == "1"
            m |= 1
    return v, m


def pack(e):
    av, am = vm(e["addr"])
    hv = [av << 1 | (e["rw"] == 1), 0, 0]
    hm = [am << 1 | (e["rw"] != 0), 0, 0]
    nack = 1 if e["addrAck"] == 2 else 0
    care = 1 if e["addrAck"] else 0
    index = 0
    if e.get("cmd") is not None:
        hv[1], hm[1] = vm(e["cmd"])
    elif e["cmdPos"] > 0:
        hv[1], hm[1] = e["cmdPos"] - 1, 0xFF
        index = e["cmdPos"] - 1
    if e["cmdAck"]:
        care |= 2
        nack |= 2 if e["cmdAck"] == 2 else 0
    headers = 2
    if e.get("ext") is not None:
        hv[2], hm[2] = vm(e["ext"])
        if hm[2]:
            headers = 3
        if e.get("extAck"):
            care |= 4
            nack |= 4 if e["extAck"] == 2 else 0
    dv, dm = [], []
    dnack = dcare = 0
    for j, bits in enumerate(e["data"]):
        v, m = vm(bits)
        dv.append(v)
        dm.append(m)
        a = e["dataAck"][j]
        if a:
            dcare |= 1 << (3 - j)
        if a == 2:
            dnack |= 1 << (3 - j)
    # n: up to the last data position with a compared bit or a compared ACK
    n = 0
    for j in range(4):
        if dm[j] or (dcare >> (3 - j)) & 1:
            n = j + 1
    ack17 = dcare << 4 | dnack
    if 1 <= n <= 3:
        s = 4 - n
        dv = [0] * s + dv[:n]
        dm = [0] * s + dm[:n]
        ack17 = ((dcare >> s) << 4) | (dnack >> s)
    offset = e["offset"] if e["fixed"] else 0
    slot = [headers | (0x80 if e["fixed"] else 0)] + hv + hm + [care << 4 | nack, n + offset] + dv + dm + [ack17]
    if e.get("pmbus"):
        index = 0  # PMBus keeps no command index
    flag = 1 if (e.get("cmd") is not None or e.get("ext") is not None) else 0
    return bytes(slot).hex() + " %d,%d,%d" % (offset, flag, index)


for event in json.load(sys.stdin):
    print(pack(event))
