#!/usr/bin/python3
# The CRC-8 of LTPI frames computed with crcmod, for the LTPI tests.
#
# Input: one line per case, "p <hex>" (plain: polynomial 07h, most
# significant bit first) or "r <hex>" (the same polynomial with reflected
# input and output); the hex bytes are frame bytes 1..14. Initial value 0, no
# final XOR.
# Output: one line per case, the CRC in hexadecimal.
import sys

import crcmod

plain = crcmod.mkCrcFun(0x107, initCrc=0, rev=False, xorOut=0)
reflected = crcmod.mkCrcFun(0x107, initCrc=0, rev=True, xorOut=0)

for line in sys.stdin:
    line = line.strip()
    if not line:
        continue
    kind, data = line.split(None, 1)
    crc = (plain if kind == "p" else reflected)(bytes.fromhex(data))
    print("%02x" % crc)
