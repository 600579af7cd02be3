// What a HAMEG, Rohde & Schwarz or LeCroy oscilloscope answers the dedicated
// drivers over VISA. Byte 0 chooses the driver (value mod 3: HAMEG, Rohde &
// Schwarz, LeCroy), byte 1 holds flags (bit 0: a second read). The rest is
// the instrument's messages in order, each a 16-bit little-endian length and
// its bytes; a VISA read takes the next bytes of the current message (its
// last bytes end the message), past the last message a read times out. The
// first message is the identity answer (name, order number), matched against
// the driver's table; then the driver arms, polls, reads every displayed
// channel (trace states, waveform descriptors, scaling answers, block
// headers and blocks), computes the extents and checks the identity again.

#include "FuzzSupport.h"

#include "dso/legacy/lecroy/LeCroyDso2.h"
#include "dso/legacy/rohdehameg/RohdeHamegDso.h"

#include <memory>
#include <vector>

using namespace DsoStackV2;

namespace {

std::vector<QByteArray> g_messages;
size_t g_message = 0;
int g_pos = 0;

ViStatus fakeRead(ViSession, unsigned char *buf, ViUInt32 count, ViUInt32 *ret)
{
    *ret = 0;
    if (g_message >= g_messages.size())
        return kViErrorTmo;
    const QByteArray &m = g_messages[g_message];
    const int n = int(qMin<qint64>(count, m.size() - g_pos));
    std::memcpy(buf, m.constData() + g_pos, size_t(n));
    g_pos += n;
    *ret = ViUInt32(n);
    if (g_pos >= m.size()) {
        ++g_message;
        g_pos = 0;
        return kViSuccess;
    }
    return kViSuccessMaxCnt;
}

ViStatus fakeWrite(ViSession, const unsigned char *, ViUInt32 count, ViUInt32 *ret)
{
    *ret = count;
    return kViSuccess;
}

ViStatus fakeClose(ViSession)
{
    return kViSuccess;
}

template <class Driver>
class Probe : public Driver
{
public:
    Probe()
    {
        this->m_visa.viRead = fakeRead;
        this->m_visa.viWrite = fakeWrite;
        this->m_visa.viClose = fakeClose;
        this->m_session = 1;
    }
    bool identifyAs(const QByteArray &answer) { return this->matchModel(answer); }
};

template <class Driver>
void run(const QByteArray &identity, bool twice)
{
    Probe<Driver> d;
    // No poll waits for its instrument here.
    d.interrupt()->skipWaits(true);
    if (!d.identifyAs(identity))
        return;
    DsoModelRecord rec;
    FUZZ_CHECK(d.modelRecord(rec));
    FUZZ_CHECK(rec.channels > 0 && rec.channels <= kStackDsoChannels);
    // The fuzzing memory limit leaves out the models with the longest
    // records; their answers go through the same parsers.
    if (qint64(rec.maxPoints) * rec.channels > (qint64(1) << 26))
        return;
    StackTriggerRequest request;
    d.armForStack(&request);
    d.pollStatus();
    d.isCaptureDone();
    for (int pass = 0; pass < (twice ? 2 : 1); ++pass) {
        if (!d.readWaveforms())
            break;
        const int points = d.pointCount(true);
        FUZZ_CHECK(points >= 0 && points <= qMax(rec.maxPoints, 1));
        d.computeExtents();
        for (int c = 0; c < d.channelCount(); ++c) {
            int hi = 0, lo = 0;
            d.channelExtents(c, hi, lo);
            FUZZ_CHECK(hi >= lo);
            d.channelOffset(c);
        }
        d.sampleIndexAt(0.0);
        d.readSampleRate();
    }
    d.checkIdentity();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    FuzzInput in(data, size);
    const int driver = in.u8() % 3;
    const bool twice = in.u8() & 1;
    g_messages.clear();
    g_message = 0;
    g_pos = 0;
    while (in.left() >= 2) {
        const uint16_t n = in.u16();
        g_messages.push_back(in.take(n));
    }
    if (g_messages.empty())
        return 0;
    const QByteArray identity = g_messages.front();
    g_message = 1;
    switch (driver) {
    case 0: run<HamegDso>(identity, twice); break;
    case 1: run<RsDso>(identity, twice); break;
    default: run<LeCroyDso2>(identity, twice); break;
    }
    return 0;
}
