// A protocol-analyzer capture of USB 1.1 on a demonstration device, end to
// end: the queue's words decode into one row per packet whose time, PID,
// address, endpoint, payload and error equal the generator's packets for
// the seed, at full and at low speed, and the statistics count exactly the
// rows.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/common/DemoCaptureTest.h"
#include "pa/modules/usb11/USB11Module.h"
#include "sim/pa/Usb11Traffic.h"

#include <gtest/gtest.h>

#include <map>

using namespace pa::modules::usb11;

namespace {

constexpr uint64_t kMsPs = 1000000000ull;

class USB11CaptureTest : public DemoCaptureTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { open("{\"seed\": 11}", USB11ProtocolId); }
};

struct Expected {
    qint64 time;
    int pid, address, endpoint;
    QByteArray payload;
    QString error;
};

} // namespace

TEST_P(USB11CaptureTest, RowsAreTheGeneratorsPackets)
{
    const bool full = GetParam();
    auto *param = static_cast<cUSB11Param *>(ctx.param);
    param->SetField(USB11ParamField::Speed, full ? 1 : 0);
    param->SetSampleRate(full ? 200000000 : 100000000);
    param->SetBitRate(full ? USB11FullSpeedRate : USB11LowSpeedRate);
    const qint64 tickPs = 1000000000000ll / qint64(param->GetSampleRate());
    runCaptureUntil(qint64(45 * kMsPs), 300);
    EXPECT_TRUE(failed.isEmpty()) << failed.join(',').toStdString();
    const auto sent = ctl.sentCommands();
    ASSERT_FALSE(sent.empty());
    ASSERT_EQ(sent.back().bytes.size(), size_t(USB11FwParamSize));
    EXPECT_EQ(sent.back().bytes[111], full ? 3 : 1);

    const uint64_t end = 42 * kMsPs;
    std::vector<Expected> expected;
    for (const simpa::Usb11Packet &p : simpa::Usb11Packets(0, end, full, 11)) {
        const simpa::Usb11LineBits lb = simpa::Usb11Encode(p);
        Expected e;
        const uint64_t ps = simpa::Usb11BitPs(p, lb.byteEnd.at(0), full);
        e.time = qint64(ps / uint64_t(tickPs)) * tickPs;
        const int index = Usb11PidIndex(p.bytes[0]);
        e.pid = index < 0 ? Usb11InvalidPidIndex : index;
        const size_t n = lb.byteEnd.size();
        e.address = e.endpoint = -1;
        if (index >= 1 && index <= 3) {
            e.address = p.bytes[1] & 0x7F;
            e.endpoint = ((p.bytes[2] << 1) | (p.bytes[1] >> 7)) & 0x0F;
        }
        if ((index == 4 || index == 5) && n > 3)
            e.payload = QByteArray(reinterpret_cast<const char *>(p.bytes.data()) + 1, int(n) - 3);
        e.error = QLatin1String(Usb11ErrorText[p.error]);
        expected.push_back(e);
    }
    ASSERT_GT(expected.size(), size_t(140));

    PARowStore &store = *model->Store();
    std::map<int, int> perPid;
    size_t k = 0;
    for (qint64 i = 0; i < store.Count() && k < expected.size(); ++i) {
        const PAReportRecord *r = store.At(quint64(i));
        if (r->time >= qint64(end))
            break;
        const USB11RowView v = USB11ReadRow(*r);
        const Expected &e = expected[k++];
        EXPECT_EQ(r->time, e.time) << i;
        EXPECT_EQ(v.pid, e.pid) << i;
        EXPECT_EQ(v.address, e.address) << i;
        EXPECT_EQ(v.endpoint, e.endpoint) << i;
        EXPECT_EQ(v.data.mid(6), e.payload) << i;
        EXPECT_EQ(v.error, e.error) << i;
        EXPECT_EQ(r->flags, e.error.isEmpty() ? 15 : 0) << i;
    }
    EXPECT_EQ(k, expected.size());
    // The statistics: one node per PID byte, counting the packets of its rows.
    for (qint64 i = 0; i < store.Count(); ++i)
        ++perPid[USB11ReadRow(*store.At(quint64(i))).pid];
    PTC_STAT_LIST *tree = PAStatistics(&ctx, 0);
    ASSERT_TRUE(tree);
    ASSERT_GT(tree->size(), 1);
    std::map<int, int> counted;
    for (int i = 1; i < tree->size(); ++i) {
        const int index = Usb11PidIndex(quint8(tree->at(i).v1));
        counted[index < 0 ? Usb11InvalidPidIndex : index] += tree->at(i).v2;
        EXPECT_EQ(tree->at(i).rows.size(), tree->at(i).v2);
    }
    // A packet still open when the capture stopped is counted without a row.
    for (auto &c : counted)
        EXPECT_LE(c.second - perPid[c.first], 1) << c.first;
    EXPECT_EQ(counted.size(), perPid.size());
    // In the first 42 ms: one corrupt PID and one STALL.
    int invalid = 0, stalls = 0;
    for (const Expected &e : expected) {
        invalid += e.pid == Usb11InvalidPidIndex;
        stalls += e.pid == 8;
    }
    EXPECT_EQ(invalid, 1);
    EXPECT_EQ(stalls, 1);
}

INSTANTIATE_TEST_SUITE_P(Speeds, USB11CaptureTest, ::testing::Values(true, false));
