#!/usr/bin/python3
"""An independent packer of the MDIO trigger buffer, for the tests.

Reads a JSON list of cases on stdin and prints, per case, one line with the
hexadecimal bytes 0..3 (the MDC and MDIO channel masks) and 109..183 (the
three parameter bytes and the eight 9-byte event slots) of the 184-byte
buffer. Written from the dialog's choices and the byte tables alone: the
value texts are read here by the value-text grammar (hexadecimal digits with
"h", binary with "b", a decimal number without suffix, "X" for open digits).

A case: mdc, mdio (channels), falling (bool), preamble (bits), simple (list
of "start", "stop", "ta"), events (list, slot 0 first; the slots after them
stay as an untouched editor leaves them): st and op (combo positions),
phyOp and regOp (positions of "=", "!=", ">=", "<=", "In Range",
"Not In Range"), phy and reg (the two texts of each), data (text).

The address bytes: value of the first field, then its care mask ("=" to
"<=") or the second field's value (the two range operators, which also set
the range flag, bit 6); bit 7 negates ("!=", "<=", "Not In Range").
"""
import json
import sys


def bits_of(text, width):
    """The value text as a list of '0', '1', 'X', most significant first;
    all 'X' when the text is empty or a part of it does not read."""
    if not text:
        return ['X'] * width
    t = text.upper()
    suffix = []          # the bits placed so far, at the right end
    i = 0
    while True:
        while i < len(t) and t[i] in ' ,':
            i += 1
        if i >= len(t):
            break
        j = i
        while j < len(t) and t[j] in '0123456789ABCDEFHX':
            j += 1
        run, room = t[i:j], width - len(suffix)
        if run.endswith('B'):
            digits = run[:-1]
            if any(c not in '01X' for c in digits):
                return ['X'] * width
            k = min(len(digits), room)
            suffix = suffix + list(digits[:k])
            i = j
        elif run.endswith('H'):
            digits = run[:-1]
            if any(c not in '0123456789ABCDEFX' for c in digits):
                return ['X'] * width
            k = min(4 * len(digits), room)
            w = k % 4 or 4
            new = []
            for n, c in enumerate(digits[:(k + 3) // 4]):
                group = ['X'] * 4 if c == 'X' else list(format(int(c, 16), '04b'))
                new += group[4 - w:] if n == 0 else group
            suffix = suffix + new[:k]
            i = j + 1
        else:
            if any(c not in '0123456789' for c in run):
                return ['X'] * width
            v = min(int(run or '0'), 2147483647)
            return list(format(v, '064b')[-width:])
    return ['0'] * (width - len(suffix)) + suffix


def pattern(text, width):
    b = bits_of(text, width)
    value = mask = 0
    for c in b:
        value = value << 1 | (1 if c == '1' else 0)
        mask = mask << 1 | (0 if c == 'X' else 1)
    return value, mask


def address(op, first, second):
    v1, m1 = pattern(first, 5)
    v2, m2 = pattern(second, 5)
    ranged = op in (4, 5)
    lead = v1 | (0x40 if ranged else 0) | (0x80 if op in (1, 3, 5) else 0)
    return lead, (v2 & m2) if ranged else m1


def slot(e):
    st, op = e.get('st', 0), e.get('op', 0)
    b0 = (1 << (op - 1)) if op >= 1 else 0
    if st:
        b0 |= 0x20 | (0x10 if st == 2 else 0)
    p1, p2 = address(e.get('phyOp', 0), *e.get('phy', ['XXh', 'XXh']))
    r1, r2 = address(e.get('regOp', 0), *e.get('reg', ['XXh', 'XXh']))
    dv, dm = pattern(e.get('data', 'XXXXh'), 16)
    return bytes([b0, p1, p2, r1, r2, dv >> 8, dv & 0xFF, dm >> 8, dm & 0xFF])


def mask16(ch):
    m = (1 << ch) if 0 <= ch < 16 else 0
    return bytes([m & 0xFF, m >> 8])


def pack(c):
    head = mask16(c['mdc']) + mask16(c['mdio'])
    simple = c.get('simple', [])
    flags = (0x01 if 'ta' in simple else 0) | (0x08 if c.get('falling') else 0) \
        | (0x20 if 'stop' in simple else 0) | (0x40 if 'start' in simple else 0)
    params = bytes([flags, (c['preamble'] - 1) & 0x7F, 0])
    events = c.get('events', [])
    slots = b''.join(slot(e) for e in events) + bytes(9 * (8 - len(events)))
    return (head + params + slots).hex()


for case in json.load(sys.stdin):
    print(pack(case))
