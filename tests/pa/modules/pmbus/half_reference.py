#!/usr/bin/python3
# IEEE 754 half-precision values of 16-bit words (the standard library's
# struct format 'e'), for the PMBus tests.
#
# Input: one word a line in hexadecimal. Output: one line each, the value
# printed with repr (so that it reads back exactly), or "nan".
import math
import struct
import sys

for line in sys.stdin:
    line = line.strip()
    if not line:
        continue
    v = struct.unpack('<e', struct.pack('<H', int(line, 16)))[0]
    print('nan' if math.isnan(v) else repr(v))
