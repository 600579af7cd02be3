// The demonstration touch device's HID over I2C traffic checked by an outside
// decoder: its transactions rendered as SCL/SDA levels, written as VCD and
// read by sigrok-cli's i2c decoder give the addresses, R/W bits, bytes and
// ACK/NACK bits of the transactions; the module reads the same transactions
// from the instrument's words (7-bit addressing, and the same traffic moved
// to a 10-bit address).

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/hid_i2c/HidOverI2CModule.h"
#include "sim/core/TrafficScenario.h"
#include "sim/core/SimGenerators.h"
#include "sim/pa/HidI2CDevice.h"
#include "sim/pa/I2CFamilyLayers.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/LaRender.h"
#include "support/TestEnv.h"
#include "../common/I2CFamilyOutside.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <vector>

using namespace pa::modules::hid_i2c;

namespace {

// A transaction moved to the 10-bit address 2A5h: each write part starts
// with the header F4h and the address's low byte, each read part after a
// repeated START with the header F5h (a read alone gets the write part of
// the address first). Transactions the device did not acknowledge are left out.
sim::I2cTransaction tenBit(const sim::I2cTransaction &tx)
{
    sim::I2cTransaction out = tx;
    out.segments.clear();
    if (tx.segments.empty() || !tx.segments[0].addressAck)
        return out;
    for (sim::I2cSegment s : tx.segments) {
        s.address = 0x7A;
        if (!s.read) {
            s.data.insert(s.data.begin(), sim::I2cByte{0xA5, true, 0});
        } else if (out.segments.empty()) {
            sim::I2cSegment w;
            w.address = 0x7A;
            w.data.push_back(sim::I2cByte{0xA5, true, 0});
            out.segments.push_back(w);
            s.repeatedStart = true;
        }
        out.segments.push_back(s);
    }
    return out;
}

} // namespace

using namespace i2coutside;

TEST(HidOverI2COutside, SigrokReadsTheDevicesTransactions)
{
    testenv::ScopedTestFolder folder;
    struct Case {
        uint64_t seed;
        bool tenBit;
    };
    const Case cases[] = {{1, false}, {23, false}, {977, false}, {23, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << (c.tenBit ? " 10-bit" : " 7-bit"));
        const sim::ScenarioParams params;
        std::vector<sim::I2cTransaction> txs;
        for (const simpa::HidTransaction &h : simpa::HidTouchTransactions(c.seed, params, 0, 50 * sim::kPsPerUs * 1000)) {
            sim::I2cTransaction tx = c.tenBit ? tenBit(h.tx) : h.tx;
            if (tx.segments.empty())
                continue;
            sim::RenderI2cTransaction(params, tx, nullptr);
            txs.push_back(tx);
        }
        ASSERT_GT(txs.size(), 20u);

        simpa::LaTrace trace(2, 3);
        QStringList expected;
        for (sim::I2cTransaction &tx : txs) {
            std::vector<sim::LayerEvent> events;
            sim::RenderI2cTransaction(params, tx, &events);
            for (const sim::LayerEvent &e : events)
                for (int ch = 0; ch < 2; ++ch)
                    if (e.mask & (1u << ch))
                        trace.set(e.timePs, ch, (e.value >> ch) & 1);
            expected += expectedAnnotations(tx);
        }
        const QString vcd = QDir(folder.path()).filePath(QStringLiteral("hid.vcd"));
        ASSERT_TRUE(trace.writeVcd(vcd.toStdString(), 500000));
        const QStringList outside = sigrokI2c(vcd);
        for (int i = 0; i < qMin(expected.size(), outside.size()); ++i)
            ASSERT_EQ(outside[i], expected[i]) << i;
        ASSERT_EQ(outside.size(), expected.size());

        // The module reads the same transactions: each the device acknowledged
        // has rows, and every row with an address names the device.
        PAModuleCtx ctx;
        ASSERT_EQ(SelectProtocol(&ctx, HidOverI2CProtocolId), 1);
        PASetLE<qint32>(ctx.param->Blob(), HidParamField::AddressMode, c.tenBit ? 2 : 0);
        PARowStore store;
        QMutex lock;
        PASetSinks(&ctx, &store, nullptr, 0, nullptr);
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        const std::vector<quint32> words = wordsOf(txs);
        PAFeed(&ctx, words.data(), qint32(words.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
        int heads = 0, acknowledged = 0;
        for (qint64 r = 0; r < store.Count(); ++r) {
            const PAReportRecord *row = store.At(quint64(r));
            if (row->cells[HidCell::Address].isValid()) {
                ++heads;
                EXPECT_EQ(row->cells[HidCell::Address].toLongLong() & 0x3FF, c.tenBit ? 0x2A5 : 0x2C)
                    << r << " " << row->cells[HidCell::Field].toString().toStdString() << " " << row->cells[HidCell::Information].toString().toStdString();
            }
        }
        for (const sim::I2cTransaction &tx : txs)
            acknowledged += tx.segments[0].addressAck ? 1 : 0;
        EXPECT_GE(heads, acknowledged);
        EXPECT_LE(heads, 2 * acknowledged);
        CloseModule(&ctx);
    }
}

// A logic-analyzer capture in an I2C-family work mode: the scenario's SCL and
// SDA channels (the trigger's, or the scenario's own without an I2C-family
// trigger) carry the mode's device mix, as sigrok-cli reads them.
TEST(HidOverI2COutside, LogicAnalyzerWorkModesCarryTheirDeviceMix)
{
    testenv::ScopedTestFolder folder;
    std::vector<uint8_t> trigger(279, 0);
    trigger[0] = 0x08;   // SCL 3
    trigger[3] = 0x02;   // SDA 9
    std::vector<uint8_t> port(279, 0);
    port[1] = 0x40;      // the protocol port: 14 and 15
    port[3] = 0x80;
    struct Case {
        int32_t workMode;
        std::vector<uint8_t> trigger;
        int scl, sda;
    };
    const Case cases[] = {
        {121, trigger, 3, 9}, {121, port, 14, 15}, {121, {}, 0, 1}, {121, std::vector<uint8_t>(256, 0xFF), 0, 1},
        {100, trigger, 3, 9},
    };
    const uint64_t until = 40 * sim::kPsPerUs * 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.workMode << " SCL " << c.scl << " SDA " << c.sda);
        int scl = -1, sda = -1;
        EXPECT_EQ(simpa::I2CFamilyTriggerChannels(c.trigger, &scl, &sda), c.trigger.size() == 279);
        if (c.trigger.size() == 279) {
            EXPECT_EQ(scl, c.scl);
            EXPECT_EQ(sda, c.sda);
        }
        sim::TrafficScenario scenario(31);
        sim::LaCaptureConfig config;
        config.workMode = c.workMode;
        config.trigger = c.trigger;
        sim::AddWorkModeLayer(scenario, config);
        simpa::LaTrace trace(2, 3);
        sim::TransitionCursor cursor(scenario, 0, uint16_t((1u << c.scl) | (1u << c.sda)));
        while (cursor.peekTimePs() < until) {
            const sim::LevelChange ch = cursor.next();
            trace.set(ch.timePs, 0, (ch.state >> c.scl) & 1);
            trace.set(ch.timePs, 1, (ch.state >> c.sda) & 1);
        }
        QStringList expected;
        if (c.workMode == 121) {
            for (const simpa::HidTransaction &h : simpa::HidTouchTransactions(31, scenario.params(), 0, until))
                expected += expectedAnnotations(h.tx);
        } else {
            for (const sim::I2cTransaction &tx : scenario.transactions(0, until).i2c)
                expected += expectedAnnotations(tx);
        }
        const QString vcd = QDir(folder.path()).filePath(QStringLiteral("la.vcd"));
        ASSERT_TRUE(trace.writeVcd(vcd.toStdString(), 500000));
        const QStringList outside = sigrokI2c(vcd);
        ASSERT_GT(expected.size(), 100);
        for (int i = 0; i < qMin(expected.size(), outside.size()); ++i)
            ASSERT_EQ(outside[i], expected[i]) << i;
        ASSERT_EQ(outside.size(), expected.size());
    }
}
