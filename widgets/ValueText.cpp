/*
 * Converts value texts to strings of '0', '1' and 'X' and back. The reader works from left to
 * right and keeps the bits placed so far at the right end of the record; each further binary or
 * hex part shifts them left and fills the gap, while a decimal part overwrites the whole value.
 * The writer cuts the record into groups of four from the right and falls back to binary when a
 * group mixes X with known bits.
 */
#include "widgets/ValueText.h"

#include <cstdio>
#include <cstring>

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// B is both a hex digit and the binary suffix, so a whole run is collected first and its last
// character decides.
bool inRunSet(char c)
{
    c = upper(c);
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == 'H' || c == 'X';
}

bool isSeparator(char c)
{
    return c == ' ' || c == ',';
}

void setAll(VALUE_BITS *b, char c)
{
    std::memset(b->bits, c, size_t(b->len));
}

// Moves the `filled` bits at the right end k places to the left.
void shiftPlaced(VALUE_BITS *b, int filled, int k)
{
    if (k <= 0 || filled <= 0)
        return;
    // Callers limit k to len - filled, so the target never starts before bits[0]. Source and
    // target can overlap, hence memmove.
    const int from = b->len - filled;
    std::memmove(b->bits + from - k, b->bits + from, size_t(filled));
}

} // namespace

bool ValueTextToBitString(VALUE_BITS *bits, const char *text, int filled)
{
    if (!bits || !text || !*text)
        return false;
    if (bits->len < 1 || bits->len > VALUE_BITS_MAX)
        return false;
    const int len = bits->len;
    if (filled <= 0) {
        filled = 0;
        std::memset(bits->bits, '0', VALUE_BITS_MAX);
        bits->bits[VALUE_BITS_MAX] = '\0';
    } else if (filled > len) {
        filled = len;
    }

    const char *p = text;
    while (isSeparator(*p))
        ++p;
    if (std::strlen(p) > size_t(VALUE_TEXT_MAX)) {
        setAll(bits, 'X');
        return false;
    }

    for (;;) {
        while (isSeparator(*p))
            ++p;
        if (!*p)
            return true;
        int run = 0;
        while (p[run] && inRunSet(p[run]))
            ++run;
        // In 1Bh the final H makes B a digit; in 101b the B is the suffix. Two parts need a
        // separator: 1h2h is one run and fails on the inner H.
        const char kind = run > 0 ? upper(p[run - 1]) : '\0';

        if (kind == 'B' || kind == 'H') {
            const int digits = run - 1;
            for (int i = 0; i < digits; ++i) {
                const char c = upper(p[i]);
                const bool ok = kind == 'B' ? (c == '0' || c == '1' || c == 'X') : (c != 'H');
                if (!ok) {
                    setAll(bits, 'X');
                    return false;
                }
            }
            // A part that does not fit keeps its leading digits. With len 8, 1010b 1Fh first gives
            // 00001010; room is then 4, so only the digit 1 is placed and the result is 10100001.
            const int room = len - filled;
            if (kind == 'B') {
                const int k = digits < room ? digits : room;
                shiftPlaced(bits, filled, k);
                for (int i = 0; i < k; ++i)
                    bits->bits[len - k + i] = upper(p[i]);
                filled += k;
                p += run;
            } else {
                const int k = 4 * digits < room ? 4 * digits : room;
                // The first digit may be cut to its low bits: 1Fh with len 6 gives k = 6 and w =
                // 2, so 1 becomes 01 and F becomes 1111.
                const int w = (k % 4) == 0 ? 4 : k % 4;
                shiftPlaced(bits, filled, k);
                char *dst = bits->bits + (len - k);
                const int used = (k + 3) / 4;
                for (int i = 0; i < used; ++i) {
                    const char c = upper(p[i]);
                    const int width = i == 0 ? w : 4;
                    const int value = int(std::strchr(kHexDigits, c) ? std::strchr(kHexDigits, c) - kHexDigits : 0);
                    for (int bit = width - 1; bit >= 0; --bit)
                        *dst++ = c == 'X' ? 'X' : (((value >> bit) & 1) ? '1' : '0');
                }
                filled += k;
                p += run;
                if (*p) // one separator after a hex part is skipped
                    ++p;
            }
            continue;
        }

        // Decimal part: the whole value, all 64 bits kept; ends the text.
        quint64 value = 0;
        for (int i = 0; i < run; ++i) {
            const char c = p[i];
            if (c < '0' || c > '9') {
                setAll(bits, 'X');
                return false;
            }
            const quint64 digit = quint64(c - '0');
            // Tested before multiplying, so value never wraps: after 1844674407370955161 a digit 5
            // still fits, a 6 does not.
            if (value > (~quint64(0) - digit) / 10) { // more than 64 bits
                setAll(bits, 'X');
                return false;
            }
            value = value * 10 + digit;
        }
        // Bits above len are dropped: 18 is 10010 and gives 0010 with len 4.
        for (int i = 0; i < len; ++i) {
            const int bit = len - 1 - i;
            bits->bits[i] = ((value >> bit) & 1) ? '1' : '0';
        }
        return true;
    }
}

bool ValueTextHexToBinary(const VALUE_BITS *bits, char *out, int radix)
{
    if (!bits || !out)
        return false;
    const int len = bits->len;
    if (len < 1 || len > VALUE_BITS_MAX) {
        *out = '\0';
        return false;
    }
    const char *b = bits->bits;
    const int lead = (len % 4) == 0 ? 4 : len % 4;

    // Groups of four counted from the right; the leftmost holds `lead` characters.
    bool mixed = false;
    for (int start = 0; start < len && !mixed;) {
        const int width = start == 0 ? lead : 4;
        int x = 0;
        for (int i = 0; i < width; ++i)
            x += b[start + i] == 'X' ? 1 : 0;
        mixed = x > 0 && x < width;
        start += width;
    }
    // With len 6 the leftmost group has two characters, so 1X0000 is mixed there and comes out as
    // 1X0000b whatever radix was asked for.
    if (mixed)
        radix = 2;

    switch (radix) {
    case 2:
        std::memcpy(out, b, size_t(len));
        out[len] = 'b';
        out[len + 1] = '\0';
        return true;
    // Groups made up of X alone can get here and count as zeros.
    case 10: {
        quint64 value = 0;
        for (int i = 0; i < len; ++i)
            value = (value << 1) | (b[i] == '1' ? 1u : 0u);
        // At most len digits for a len-bit number: fits in len + 2.
        std::snprintf(out, size_t(len) + 2, "%llu", static_cast<unsigned long long>(value));
        return true;
    }
    case 16: {
        char *o = out;
        for (int start = 0; start < len;) {
            const int width = start == 0 ? lead : 4;
            bool allX = true;
            int value = 0;
            for (int i = 0; i < width; ++i) {
                allX = allX && b[start + i] == 'X';
                value = (value << 1) | (b[start + i] == '1' ? 1 : 0);
            }
            *o++ = allX ? 'X' : kHexDigits[value];
            start += width;
        }
        *o++ = 'h';
        *o = '\0';
        return true;
    }
    default:
        return true;
    }
}
