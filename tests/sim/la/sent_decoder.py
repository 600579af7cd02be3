#!/usr/bin/python3
"""An independent decoder of a SENT line, for the tests.

Reads JSON {"tickUs": ..., "nibbles": n, "levels": [[ps, level], ...]} on
stdin (the line's level from each time on) and prints JSON with the
fast-channel messages (start time of the sync pulse, status nibble, data
nibbles, CRC nibble and whether it is right) and the serial messages read
from bits 2 and 3 of consecutive status nibbles ("short" or "enhanced",
start time of the first message, identifier, data, whether the CRC is
right).

Written from the SAE J2716 description alone: a message is a sync pulse of
56 clock ticks, the status nibble, the data nibbles and the CRC nibble,
each a pulse from falling edge to falling edge of 12 + value ticks, here
followed by a pause pulse. The CRCs are computed by polynomial division of
the seed followed by the covered bits (and the zero augmentation): the
4-bit CRC x^4+x^3+x^2+1 with seed 0101 over the data nibbles (and the three
nibbles of a short serial message) with one zero nibble appended; the
6-bit CRC x^6+x^4+x^3+1 with seed 010101 over the 24 bits of an enhanced
serial message (bit 2, then bit 3, of its messages 7 to 18) with six zero
bits appended.
"""
import json
import sys


def poly_mod(value, poly):
    """The remainder of the polynomial `value` (bit i = x^i) divided by `poly`."""
    degree = poly.bit_length() - 1
    while value.bit_length() > degree:
        value ^= poly << (value.bit_length() - 1 - degree)
    return value


def crc4(nibbles):
    value = 0b0101
    for n in list(nibbles) + [0]:
        value = (value << 4) | n
    return poly_mod(value, 0b11101)


def crc6(bits):
    value = 0b010101
    for b in list(bits) + [0] * 6:
        value = (value << 1) | b
    return poly_mod(value, 0b1011001)


def decode(doc):
    tick = doc["tickUs"] * 1e6
    count = doc["nibbles"] + 2
    falls = [t for (t, level), (_, before) in zip(doc["levels"][1:], doc["levels"]) if not level and before]
    messages = []
    i = 0
    follows = False
    while i + 1 < len(falls):
        p = falls[i + 1] - falls[i]
        if abs(p - 56 * tick) > 0.2 * 56 * tick or i + count + 1 >= len(falls):
            follows = False
            i += 1
            continue
        cal = p / 56.0
        values = []
        for k in range(count):
            v = round((falls[i + 2 + k] - falls[i + 1 + k]) / cal) - 12
            if not 0 <= v <= 15:
                break
            values.append(v)
        if len(values) < count:
            follows = False
            i += 1 + len(values)
            continue
        data = values[1:-1]
        messages.append({"start": falls[i], "status": values[0], "data": data, "crc": values[-1],
                         "crcOk": crc4(data) == values[-1], "follows": follows})
        follows = True
        i += 1 + count + 1   # past the pause pulse
    serial = []
    run = []
    for m in messages:
        if not m["follows"]:
            run = []
        run.append(m)
        b3 = [(x["status"] >> 3) & 1 for x in run]
        b2 = [(x["status"] >> 2) & 1 for x in run]
        if len(run) >= 18 and b3[-18:-12] == [1] * 6 and b3[-12] == 0 and b3[-6] == 0 and b3[-1] == 0:
            t3, t2 = b3[-18:], b2[-18:]
            crc = int("".join(map(str, t2[0:6])), 2)
            data = int("".join(map(str, t2[6:18])), 2)
            hi = int("".join(map(str, t3[8:12])), 2)
            lo = int("".join(map(str, t3[13:17])), 2)
            ident = hi if t3[7] else (hi << 4) | lo
            if t3[7]:
                data |= lo << 12
            bits = [b for r in range(6, 18) for b in (t2[r], t3[r])]
            serial.append({"kind": "enhanced", "start": run[-18]["start"], "id": ident, "data": data,
                           "crcOk": crc6(bits) == crc})
            run = []
        elif len(run) >= 16 and b3[-16] == 1 and b3[-15:] == [0] * 15:
            word = int("".join(map(str, b2[-16:])), 2)
            ident, data, crc = word >> 12, (word >> 4) & 0xFF, word & 0xF
            serial.append({"kind": "short", "start": run[-16]["start"], "id": ident, "data": data,
                           "crcOk": crc4([ident, data >> 4, data & 0xF]) == crc})
            run = []
    return {"messages": messages, "serial": serial}


print(json.dumps(decode(json.load(sys.stdin))))
