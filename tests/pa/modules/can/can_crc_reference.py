"""CAN frame check sums, written from ISO 11898-1 alone, for the CAN tests.

Reads one frame a line as JSON: id, ext, rtr, fd, brs, esi, dlc, data (hex),
iso, optionally sc (a stuff count to send instead of the true one).
Writes one JSON line a frame: crc, width, sc (the dynamic stuff bits from
start of frame through the data field, modulo 8; CAN FD only).

The frame formats (CBFF, CEFF, FBFF, FEFF):
  classical base      SOF ID[11] RTR IDE=0 r0 DLC[4] data
  classical extended  SOF ID[11] SRR=1 IDE=1 ID[18] RTR r1 r0 DLC[4] data
  FD base             SOF ID[11] RRS IDE=0 FDF=1 res BRS ESI DLC[4] data
  FD extended         SOF ID[11] SRR=1 IDE=1 ID[18] RRS FDF=1 res BRS ESI DLC[4] data
Classical frames: CRC-15 over the unstuffed bits, start value 0. CAN FD: the
CRC runs over the bit stream with its dynamic stuff bits, then (ISO) over the
stuff count's three Gray-coded bits and its even parity bit; CRC-17 for up to
16 data bytes, else CRC-21; the start value is a one in the top bit (ISO) or
zero (the first CAN FD protocol).

The shift register is checked first against crcmod and the catalogue check
values of "123456789"; a mismatch ends the script with status 2.
"""

import json
import random
import sys

import crcmod

POLY = {15: 0x4599, 17: 0x1685B, 21: 0x102899}
CHECK = {15: 0x059E, 17: 0x04F03, 21: 0x0ED841}
FD_LENGTHS = [0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64]


def crc_bits(bits, width, init=0):
    """CRC_RG of the standard: CRCNXT = bit xor CRC_RG(top); shift; xor the polynomial."""
    reg = init
    top = 1 << (width - 1)
    mask = (1 << width) - 1
    for b in bits:
        nxt = b ^ (1 if reg & top else 0)
        reg = (reg << 1) & mask
        if nxt:
            reg ^= POLY[width]
    return reg


def bits_of(value, n):
    return [(value >> i) & 1 for i in range(n - 1, -1, -1)]


def crcmod_fun(width, init=0):
    """crcmod knows whole-byte widths only: the generator times x^k has one, and its CRC is ours times x^k."""
    k = -width % 8
    f = crcmod.mkCrcFun(((1 << width) | POLY[width]) << k, initCrc=init << k, rev=False, xorOut=0)
    return lambda msg: f(msg) >> k


def self_check():
    for width, check in CHECK.items():
        msg = b"123456789"
        ours = crc_bits([b for byte in msg for b in bits_of(byte, 8)], width)
        if ours != check or crcmod_fun(width)(msg) != check:
            return False
        rng = random.Random(width)
        for _ in range(50):
            msg = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 70)))
            init = rng.randrange(1 << width)
            if crc_bits([b for byte in msg for b in bits_of(byte, 8)], width, init) != crcmod_fun(width, init)(msg):
                return False
    return True


def frame_bits(fr):
    bits = [0]  # start of frame
    ident = fr["id"]
    rtr = 1 if fr.get("rtr") else 0
    if fr["ext"]:
        bits += bits_of(ident >> 18, 11) + [1, 1] + bits_of(ident & 0x3FFFF, 18) + [rtr]
    else:
        bits += bits_of(ident, 11) + [rtr, 0]
    if fr["fd"]:
        bits += [1, 0, 1 if fr.get("brs", True) else 0, 1 if fr.get("esi") else 0]
    else:
        bits += [0, 0] if fr["ext"] else [0]
    bits += bits_of(fr["dlc"], 4)
    for byte in bytes.fromhex(fr.get("data", "")):
        bits += bits_of(byte, 8)
    return bits


def stuffed(bits):
    """The bits with a bit of the other level after every five equal ones; and the count of those."""
    out, run, last, count = [], 0, None, 0
    for b in bits:
        out.append(b)
        run = run + 1 if b == last else 1
        last = b
        if run == 5:
            out.append(1 - b)
            last, run, count = 1 - b, 1, count + 1
    return out, count


def gray_with_parity(count):
    g = (count ^ (count >> 1)) & 7
    g_bits = bits_of(g, 3)
    return g_bits + [sum(g_bits) & 1]


def check_sum(fr):
    bits = frame_bits(fr)
    if not fr["fd"]:
        return {"crc": crc_bits(bits, 15), "width": 15}
    stream, count = stuffed(bits)
    sc = count % 8
    width = 17 if FD_LENGTHS[fr["dlc"] & 15] <= 16 else 21
    iso = fr.get("iso", True)
    if iso:
        stream = stream + gray_with_parity(fr.get("sc", sc))
    init = (1 << (width - 1)) if iso else 0
    return {"crc": crc_bits(stream, width, init), "width": width, "sc": sc}


def main():
    if not self_check():
        print("the CRC shift register disagrees with crcmod or the check values", file=sys.stderr)
        return 2
    for line in sys.stdin:
        if line.strip():
            print(json.dumps(check_sum(json.loads(line))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
