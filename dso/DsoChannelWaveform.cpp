/*
 * Reads a channel record's raw codes, singly or as block extremes, and compares whole records. The
 * sample width follows isSixteenBit(), so the byte array must have the layout that brandId
 * implies. Results are raw codes; converting them to millivolts is left to the user of the record.
 */
#include "dso/DsoChannelWaveform.h"

#include <cstring>

namespace DsoStackV2 {

namespace {
// Bitwise, so that a record read back from a file equals the one written
// even when a coefficient is not a number.
bool same(double a, double b)
{
    // Comparing bits also makes 0.0 and -0.0 different.
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

// viewFlags takes part too, so a change made by the page alone makes two records unequal.
bool DsoChannelWaveform::operator==(const DsoChannelWaveform &o) const
{
    return same(zeroCode, o.zeroCode) && same(offset, o.offset) && same(gain, o.gain) && same(reserved, o.reserved)
           && probe == o.probe && probeIsDivider == o.probeIsDivider && flags == o.flags && byteCount == o.byteCount
           && triggerIndex == o.triggerIndex && sampleIntervalPs == o.sampleIntervalPs && samples == o.samples
           && brandId == o.brandId && viewFlags == o.viewFlags;
}

// Does no range check: i must be at least 0 and below the number of samples actually held.
int DsoChannelWaveform::rawAt(qint64 i) const
{
    if (isSixteenBit()) {
        qint16 w = 0;
        std::memcpy(&w, samples.constData() + 2 * i, 2);
        return w;
    }
    return uchar(samples.constData()[i]);
}

QVector<qint16> dsoMinMaxBlocks(const DsoChannelWaveform &r)
{
    // byteCount may claim more than the array holds; the smaller count keeps the loops inside the
    // data.
    const qint64 n = qMin(r.sampleCount(), r.isSixteenBit() ? qint64(r.samples.size() / 2) : qint64(r.samples.size()));
    QVector<qint16> out;
    if (n <= 0)
        return out;
    // Rounds up, so 1025 samples give two blocks, the second with one sample, and four output
    // values.
    const qint64 blocks = (n + kDsoSummaryBlock - 1) / kDsoSummaryBlock;
    out.resize(int(2 * blocks));
    for (qint64 b = 0; b < blocks; ++b) {
        const qint64 from = b * kDsoSummaryBlock, to = qMin(n, from + kDsoSummaryBlock);
        int lo = 0, hi = 0;
        if (r.isSixteenBit()) {
            const auto *w = reinterpret_cast<const qint16 *>(r.samples.constData());
            // Starts from the block's first sample; starting from 0 would give a false minimum for
            // an all-positive block.
            lo = hi = w[from];
            for (qint64 i = from + 1; i < to; ++i) {
                lo = qMin<int>(lo, w[i]);
                hi = qMax<int>(hi, w[i]);
            }
        } else {
            const auto *p = reinterpret_cast<const uchar *>(r.samples.constData());
            lo = hi = p[from];
            for (qint64 i = from + 1; i < to; ++i) {
                lo = qMin<int>(lo, p[i]);
                hi = qMax<int>(hi, p[i]);
            }
        }
        out[int(2 * b)] = qint16(lo);
        out[int(2 * b + 1)] = qint16(hi);
    }
    return out;
}

} // namespace DsoStackV2
