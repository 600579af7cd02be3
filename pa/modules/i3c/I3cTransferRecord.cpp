#include "pa/modules/i3c/I3cTransferRecord.h"

#include <QtGlobal>

#include <cstring>

namespace pa::modules::i3c {

using namespace common::i3c;

namespace {
// Whether symbols after the first are HDR word parts (command or data).
bool hasWordParts(const I3cFrameBuffer &f)
{
    if (f.symbolCount < 2)
        return false;
    const size_t n = size_t(f.symbolCount - 1);
    return std::memchr(f.symbols + 1, I3cSymHdrData, n) || std::memchr(f.symbols + 1, I3cSymHdrCmd, n);
}
} // namespace

int I3cTransferRecordSize(const I3cFrameBuffer &f)
{
    return 11 + 2 * f.valueCount + qMax(f.preambleCount, f.tCount);
}

void WriteI3cTransferRecord(const I3cFrameBuffer &f, I3cRecordSymbols symbols, quint8 *o)
{
    const int n = f.valueCount;
    const int m = qMax(f.preambleCount, f.tCount);
    // Only the symbols of word parts may fall short of the values.
    if (symbols != I3cRecordSymbols::OfValue)
        std::memset(o + 11 + n, 0, size_t(n));
    WriteI3cRecordHead(f, o);
    quint8 *values = o + 11, *sym = o + 11 + n, *bits = o + 11 + 2 * n;
    for (int j = 0; j < n; ++j)
        values[j] = quint8(f.values[j]);
    if (symbols == I3cRecordSymbols::OfValue) {
        for (int j = 0; j < n; ++j)
            sym[j] = f.symbols[f.valueSym[j]];
    } else if (!hasWordParts(f)) {
        // A symbol a value, from the one after the first.
        if (f.symbolCount > 1)
            std::memcpy(sym, f.symbols + 1, size_t(qMin(n, f.symbolCount - 1)));
    } else {
        int pos = 0, wordParts = 0;
        for (int s = 1; s < f.symbolCount && pos < n; ++s) {
            const quint8 code = f.symbols[s];
            sym[pos++] = code;
            if ((code == I3cSymHdrData || code == I3cSymHdrCmd) && ++wordParts % 2 == 0)
                ++s;
        }
    }
    // Every value brings at most one preamble and one T bit, so m <= n.
    const int written = qMin(m, n);
    if (f.preambleCount == 0 && f.parityCount == 0) {   // SDR: the T bits alone
        std::memcpy(bits, f.tbits, size_t(written));
    } else {
        for (int k = 0; k < written; ++k) {
            const int pre = k < f.preambleCount ? f.preamble[k] : 0;
            const int par = k < f.parityCount ? f.parity[k] : 0;
            const int t = k < f.tCount ? f.tbits[k] : 0;
            bits[k] = quint8((pre << 2) | (par << 1) | t);
        }
    }
    if (m > written)
        std::memset(bits + written, 0, size_t(m - written));
}

} // namespace pa::modules::i3c
