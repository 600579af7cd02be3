#!/usr/bin/python3
"""BiSS C check sums from python3-crcmod, for the BiSS-C tests.

Reads lines "width bits value" (width 4: the control CRC, polynomial
x^4 + x + 1; width 6: the single-cycle data CRC, polynomial x^6 + x + 1;
value in hexadecimal, `bits` of it most significant first) and writes one
line per input: the check sum as it is sent (the register inverted), in
hexadecimal. crcmod takes polynomials of 8 bits or more: the n-bit
polynomial is scaled by 2^(8-n), the message is taken as whole bytes with
leading zero bits (which do not change a CRC that starts at 0), and the
result is scaled back.
"""
import sys

import crcmod

POLY = {4: 0x13, 6: 0x43}


def crc(width, bits, value):
    shift = 8 - width
    fun = crcmod.mkCrcFun(0x100 | ((POLY[width] << shift) & 0xFF), initCrc=0, rev=False, xorOut=0)
    nbytes = (bits + 7) // 8
    reg = fun(value.to_bytes(nbytes, "big")) >> shift
    return ~reg & ((1 << width) - 1)


for line in sys.stdin:
    parts = line.split()
    if len(parts) != 3:
        continue
    width, bits, value = int(parts[0]), int(parts[1]), int(parts[2], 16)
    print("%x" % crc(width, bits, value))
