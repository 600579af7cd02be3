#pragma once
// Value texts: the short texts in which users type trigger values, search
// patterns and label values, such as 1010b, 1Fh or 12, with X for don't care.
//
// A VALUE_BITS holds a value of `len` bits (1 to 64) as '0', '1' and 'X'
// characters in bits[0] .. bits[len - 1], most significant first, followed by
// a terminating zero at bits[64].
//
// Grammar (case-insensitive): binary part = digits 0/1/X followed by B; hex
// part = digits 0-9/A-F/X followed by H (each digit four bits); decimal part =
// digits only, no suffix, giving the whole value (all 64 bits are kept). Parts
// are separated by blanks or commas; the first is the most significant, each
// further part is appended at the right. A text holds at most 65 characters
// after its leading blanks and commas.

#include <QtGlobal>

constexpr int VALUE_BITS_MAX = 64;
constexpr int VALUE_TEXT_MAX = 65;

struct VALUE_BITS {
    char bits[VALUE_BITS_MAX + 1];
    int len;
};

// Reads `text` into `bits` (callers pass filled = 0: the number of bits
// already placed at the right end). True when the text was read; false when
// it is empty (bits untouched) or a part of it is wrong (bits all 'X').
bool ValueTextToBitString(VALUE_BITS *bits, const char *text, int filled = 0);

// Writes `bits` as text in radix 2 ("...b"), 10 (unsigned decimal) or 16
// ("...h") into `out`, which has room for len + 2 characters. A nibble that is
// only partly 'X' forces the binary form. Another radix writes nothing.
// False only for a record whose len is outside 1 .. 64.
bool ValueTextHexToBinary(const VALUE_BITS *bits, char *out, int radix);
