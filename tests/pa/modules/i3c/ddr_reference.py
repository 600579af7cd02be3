#!/usr/bin/python3
"""HDR-DDR verdicts of an outside reference: the CRC-5 of python3-crccheck
(width 5, polynomial 05h, initial value 1Fh, no reflection, no final XOR)
over the command and data words before each CRC word, and the parity pair
of every command and data word.

Input, one frame a line: words as KIND:VALUE:PARITY (KIND C command, D data,
K CRC word; VALUE four hex digits; PARITY the received pair as two binary
digits). Output, one line a frame: "parity=" the failing command/data word
numbers (from 1, comma-separated) and "crc=" the first CRC word whose
received CRC (word bits 11..7) differs, as RECEIVED/COMPUTED in hex, or "-".
"""
import sys

from crccheck.crc import Crc


def crc5(words):
    c = Crc(5, 0x05, initvalue=0x1F, reflect_input=False, reflect_output=False, xor_output=0)
    data = b"".join(w.to_bytes(2, "big") for w in words)
    return c.calc(data) if data else 0x1F


def parity_pair(w):
    # PA1: odd parity over the odd-numbered bits; PA0: even parity over the even-numbered bits, inverted.
    odd = sum((w >> b) & 1 for b in range(1, 16, 2)) % 2
    even = sum((w >> b) & 1 for b in range(0, 16, 2)) % 2
    return (odd << 1) | (1 - even)


for line in sys.stdin:
    fields = line.split()
    bad, crc, pending, number = [], "-", [], 0
    for f in fields:
        kind, value, par = f.split(":")
        w = int(value, 16)
        if kind == "K":
            received = (w >> 7) & 0x1F
            computed = crc5(pending)
            if received != computed and crc == "-":
                crc = "%02X/%02X" % (received, computed)
            pending = []
            continue
        number += 1
        if parity_pair(w) != int(par, 2):
            bad.append(str(number))
        pending.append(w)
    print("parity=%s crc=%s" % (",".join(bad) if bad else "-", crc))
