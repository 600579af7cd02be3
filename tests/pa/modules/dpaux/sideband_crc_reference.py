#!/usr/bin/python3
# The MST sideband checks computed with crcmod, for the DP AUX tests.
#
# Input: one line per case, "h <hex>" for a message header (its CRC is the
# header's last nibble) or "b <hex>" for the body bytes before the CRC byte.
# Output: one line per case, the CRC in hexadecimal.
#
# Body: CRC-8 with the generator x^8 + x^7 + x^6 + x^4 + x^2 + 1 (0x1D5),
# initial value 0, not reflected, no final XOR.
# Header: CRC-4 with x^4 + x + 1 over the header's nibbles but the last.
# crcmod has no 4-bit CRCs; the CRC-4 of M is the 8-bit CRC of M under the
# generator (x^4 + x + 1) * x^4 (0x130), shifted down by four: M * x^8 mod
# (P * x^4) = x^4 * (M * x^4 mod P). Four leading zero bits, which change no
# remainder, make the odd number of nibbles whole bytes.
import sys

import crcmod

crc8 = crcmod.mkCrcFun(0x1D5, initCrc=0, rev=False, xorOut=0)
crc8_for_4 = crcmod.mkCrcFun(0x130, initCrc=0, rev=False, xorOut=0)


def header_crc(header):
    nibbles = []
    for b in header:
        nibbles += [b >> 4, b & 0xF]
    nibbles = [0] + nibbles[:-1]   # the leading zero nibble, the CRC nibble left out
    data = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, len(nibbles), 2))
    return crc8_for_4(data) >> 4


for line in sys.stdin:
    kind, _, text = line.strip().partition(' ')
    data = bytes.fromhex(text)
    print('%X' % (header_crc(data) if kind == 'h' else crc8(data)))
