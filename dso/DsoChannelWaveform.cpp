#include "dso/DsoChannelWaveform.h"

#include <cstring>

namespace DsoStackV2 {

namespace {
// Bitwise, so that a record read back from a file equals the one written
// even when a coefficient is not a number.
bool same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

bool DsoChannelWaveform::operator==(const DsoChannelWaveform &o) const
{
    return same(zeroCode, o.zeroCode) && same(offset, o.offset) && same(gain, o.gain) && same(reserved, o.reserved)
           && probe == o.probe && probeIsDivider == o.probeIsDivider && flags == o.flags && byteCount == o.byteCount
           && triggerIndex == o.triggerIndex && sampleIntervalPs == o.sampleIntervalPs && samples == o.samples
           && brandId == o.brandId && viewFlags == o.viewFlags;
}

} // namespace DsoStackV2
