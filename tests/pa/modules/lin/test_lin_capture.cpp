// A protocol-analyzer capture of LIN on a demonstration device, end to end:
// the queue's words are decoded into rows that equal the demonstration
// cluster's frames for the seed (identifiers, data, checksums, ASCII text,
// error rows and notes), in both LIN versions and at both bit rates, and the
// statistics count exactly what the rows hold.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/common/DemoCaptureTest.h"
#include "pa/modules/lin/LINModule.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/LinTraffic.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace pa::modules::lin;
namespace F = LINParamField;

namespace {

constexpr uint64_t kSeed = 7;

struct Setting {
    qint32 version, checksum, baud;
};

class LINCaptureTest : public DemoCaptureTest, public ::testing::WithParamInterface<Setting> {
protected:
    void SetUp() override
    {
        open("{\"seed\": 7}", LINProtocolId);
        auto *p = static_cast<cLINParam *>(ctx.param);
        const Setting s = GetParam();
        p->SetField(F::Version, s.version);
        p->SetField(F::Checksum, s.checksum);
        p->SetField(F::Baud, s.baud);
        p->SetField(F::Channel, 0);
        p->SetBitRate(quint32(s.baud));
        p->SetSampleRate(cProtocolParam::SampleRateForBaudRate(quint32(s.baud)));
    }
};

QString hex(const uint8_t *b, size_t n)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(b), int(n)).toHex(' ').toUpper());
}

QString cellHex(const QVariant &v)
{
    const QByteArray b = v.toByteArray();
    return b.isEmpty() ? QString() : QString::fromLatin1(b.mid(1).toHex(' ').toUpper());
}

} // namespace

TEST_P(LINCaptureTest, RowsCarryTheClustersFrames)
{
    const Setting s = GetParam();
    simpa::LinCluster cluster;
    cluster.baud = uint32_t(s.baud);
    cluster.lin2x = s.version != LINVersion13;
    cluster.enhanced = s.checksum == 1;
    const qint64 tickPs = 1000000000000ll / qint64(static_cast<cLINParam *>(ctx.param)->GetSampleRate());
    // Ten episodes: every fault of the cycle and then some.
    const std::vector<simpa::LinFrame> frames = simpa::LinFrames(kSeed, cluster, 0, 10 * sim::kEpisodePs);
    runCaptureUntil(qint64(frames.back().breakEndPs), 300);
    EXPECT_TRUE(failed.isEmpty()) << failed.join(',').toStdString();

    std::vector<QString> rows;
    PARowStore &store = *model->Store();
    for (qint64 i = 0; i < store.Count(); ++i) {
        const PAReportRecord *r = store.At(quint64(i));
        EXPECT_EQ(r->flags, 15) << i;
        rows.push_back(QString::number(r->time) + ' ' + r->cells[LINCell::Id].toString() + '|' +
                       cellHex(r->cells[LINCell::Data]) + '|' + cellHex(r->cells[LINCell::Checksum]) + '|' +
                       r->cells[LINCell::Ascii].toString() + '|' + r->cells[LINCell::Information].toString());
    }

    std::vector<QString> expected;
    std::map<int, std::pair<int, int>> stats;   // pid: frames, characters
    int faults[5] = {};
    for (const simpa::LinFrame &f : frames) {
        faults[int(f.fault)]++;
        const QString time = QString::number(qint64(f.breakEndPs) / tickPs * tickPs) + ' ';
        if (f.fault == simpa::LinFault::WakeUp)
            continue;
        if (f.fault == simpa::LinFault::Sync) {
            expected.push_back(time + "||||SYNC error");
            continue;
        }
        auto &st = stats[f.pid];
        st.first += 1;
        st.second += int(f.data.size());
        if (f.fault == simpa::LinFault::Checksum) {
            expected.push_back(time + "||||CheckSum error");
            continue;
        }
        st.second += cluster.lin2x ? 2 : 1;   // the checksum and, in LIN 2.x, the frame-end character
        QString ascii;
        for (size_t k = 0; k < f.data.size() - (cluster.lin2x ? 0 : 1); ++k)
            ascii += QLatin1Char(f.data[k] >= 0x20 && f.data[k] <= 0x7E ? char(f.data[k]) : '.');
        const QString note = f.fault == simpa::LinFault::Parity
                                 ? QStringLiteral("[%1:Parity error]").arg(f.pid, 2, 16, QLatin1Char('0'))
                                 : QString();
        expected.push_back(time + LinIdText(f.pid) + '|' + hex(f.data.data(), f.data.size()) + '|' +
                           hex(&f.checksum, 1) + '|' + ascii + '|' + note);
    }
    for (int k = 1; k < 5; ++k)
        EXPECT_GT(faults[k], 0) << "fault " << k << " missing from the traffic";
    // The frames up to the last one's break (that one may be cut where the capture stopped).
    ASSERT_GE(rows.size(), expected.size() - 1);
    for (size_t k = 0; k + 1 < expected.size(); ++k)
        EXPECT_EQ(rows[k], expected[k]) << "row " << k;

    // The statistics count every identifier the firmware reported and the
    // characters after it, over the whole capture: frames that ended before
    // the decoder's clock stopped exactly, the one it may have cut in between.
    const uint64_t stopPs = uint64_t(ctx.decoder->RunningTime());
    const uint64_t charPs = simpa::LinCellPs(cluster.baud, 0, 12);
    std::map<int, std::pair<int, int>> low, high;
    for (const simpa::LinFrame &f : simpa::LinFrames(kSeed, cluster, 0, stopPs)) {
        if (f.fault == simpa::LinFault::WakeUp || f.fault == simpa::LinFault::Sync)
            continue;
        const int chars = int(f.data.size()) + (f.fault == simpa::LinFault::Checksum ? 0 : cluster.lin2x ? 2 : 1);
        auto &h = high[f.pid];
        h.first += 1;
        h.second += chars;
        if (f.endPs + charPs < stopPs) {
            auto &l = low[f.pid];
            l.first += 1;
            l.second += chars;
        }
    }
    PTC_STAT_LIST *tree = PAStatistics(&ctx, 0);
    ASSERT_TRUE(tree);
    std::map<int, std::pair<int, int>> counted;
    for (const PTC_STAT &item : *tree) {
        ASSERT_EQ(item.id, 1);
        counted[item.v1] = {item.v2, item.subList->at(0).v2};
    }
    for (const auto &kv : counted) {
        ASSERT_TRUE(high.count(kv.first)) << kv.first;
        EXPECT_GE(kv.second.first, low[kv.first].first) << kv.first;
        EXPECT_LE(kv.second.first, high[kv.first].first) << kv.first;
        EXPECT_GE(kv.second.second, low[kv.first].second) << kv.first;
        EXPECT_LE(kv.second.second, high[kv.first].second) << kv.first;
    }
    for (const auto &kv : low)
        EXPECT_TRUE(counted.count(kv.first)) << kv.first;
    int looser = 0;   // at most one frame lies across the stop
    for (const auto &kv : counted)
        looser += kv.second != low[kv.first];
    EXPECT_LE(looser, 1);
}

INSTANTIATE_TEST_SUITE_P(Settings, LINCaptureTest,
                         ::testing::Values(Setting{0, 1, 19200}, Setting{LINVersion13, 0, 9600}, Setting{1, 0, 9600}));
