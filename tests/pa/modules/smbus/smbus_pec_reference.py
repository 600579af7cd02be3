#!/usr/bin/python3
# The SMBus packet error code computed with crcmod, for the SMBus tests.
#
# Input: one line per case, the bytes of a transaction (every byte from the
# START, repeated-START address bytes included, the PEC byte left out) in
# hexadecimal. Output: one line per case, the PEC in hexadecimal.
#
# crcmod's predefined "crc-8": polynomial x^8 + x^2 + x + 1, initial value 0,
# not reflected, no final XOR.
import sys

import crcmod.predefined

crc8 = crcmod.predefined.mkCrcFun('crc-8')

for line in sys.stdin:
    line = line.strip()
    if line:
        print('%02X' % crc8(bytes.fromhex(line)))
