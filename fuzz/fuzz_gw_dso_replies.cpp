// What a GW Instek oscilloscope answers the dedicated driver over its serial
// port: byte 0 picks the model (mod 21, the driver's table), byte 1 holds
// flags (bit 0: the caller's channel mask from byte 2, bit 1: a second read,
// bit 2: the identity comes from the stream; otherwise the model's own is
// answered), the rest is the byte stream the instrument sends: every read
// takes its next bytes as the serial port does (a text reply to its line
// end, a block to its declared end, a count of bytes). The driver scans,
// identifies, arms, polls, reads every channel and computes the extents; the
// block-header and reply-end helpers see the stream as well.

#include "dso/DsoCommandLog.h"
#include "dso/legacy/gwinstek/GwDso.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <memory>

using namespace DsoStackV2;

namespace {

struct Stream {
    QByteArray pending;   // answered by the harness, before the stream
    QByteArray data;
    int pos = 0;
    bool identityFromStream = false;
    QByteArray identity;
};

class FuzzLink : public GwDsoPort
{
public:
    explicit FuzzLink(Stream *s) : m_s(s) {}
    bool open(int port, int) override { return m_open = port == 1; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray &bytes) override
    {
        if (!m_s->identityFromStream && bytes.contains("*IDN?"))
            m_s->pending += m_s->identity;
        return true;
    }
    int read(char *out, int got, int max, ReadEnd end) override
    {
        while (got < max && !gwReplyComplete(out, got, end)) {
            if (!m_s->pending.isEmpty()) {
                out[got++] = m_s->pending.at(0);
                m_s->pending.remove(0, 1);
            } else if (m_s->pos < m_s->data.size()) {
                out[got++] = m_s->data.at(m_s->pos++);
            } else {
                break;
            }
        }
        return got;
    }
    QString name() const override { return QStringLiteral("COM1"); }

private:
    Stream *m_s;
    bool m_open = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DsoCommandLog::instance().setEnabled(false);
    FuzzInput in(data, size);
    const int row = in.u8() % 21;
    const uint8_t flags = in.u8();
    const uint8_t mask = in.u8();
    Stream s;
    s.identityFromStream = flags & 4;
    s.identity = QByteArray("GW INSTEK,") + gwDsoModels()[row].name + ",GEQ100001,V1.00\n";
    s.data = in.rest();

    // The helpers on the raw stream.
    int start = 0;
    qint64 declared = 0;
    if (gwBlockHeader(s.data.constData(), s.data.size(), &start, &declared)) {
        FUZZ_CHECK(start >= 3 && start <= s.data.size() && declared >= 0);
        FUZZ_CHECK(gwReplyComplete(s.data.constData(), s.data.size(), GwDsoPort::Block) == (s.data.size() - start >= declared));
    }
    const int model = gwMatchModel(s.data.left(64));
    FUZZ_CHECK(model >= -1 && model < 21);

    GwDso dso([&s]() -> std::unique_ptr<GwDsoPort> { return std::make_unique<FuzzLink>(&s); });
    if (!dso.openAny())
        return 0;
    FUZZ_CHECK(dso.modelIndex() >= 0 && dso.channelCount() >= 2 && dso.channelCount() <= 4);
    if (flags & 1)
        dso.setChannelMask(mask);
    dso.armForStack(nullptr);
    dso.pollStatus();
    dso.isCaptureDone();
    for (int pass = 0; pass < ((flags & 2) ? 2 : 1); ++pass) {
        if (!dso.readWaveforms())
            continue;
        const int points = dso.pointCount(true);
        FUZZ_CHECK(points >= 1 && points <= dso.pointCount(false));
        FUZZ_CHECK(dso.sampleInterval() > 0);
        dso.computeExtents();
        for (int c = 0; c < dso.channelCount(); ++c) {
            // Every channel's slot holds the whole record.
            const auto *w = reinterpret_cast<const qint16 *>(dso.channelSamples(c));
            FUZZ_CHECK(w != nullptr);
            FUZZ_CHECK(std::count(w, w + points, qint16(-1)) <= points);
            int top = 0, bottom = 0;
            dso.channelExtents(c, top, bottom);
            FUZZ_CHECK(top >= bottom);
        }
        dso.sampleIndexAt(0.0);
    }
    dso.checkIdentity();
    return 0;
}
