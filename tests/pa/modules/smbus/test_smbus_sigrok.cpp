// The demonstration SMBus and PMBus traffic checked by an outside decoder:
// the device mixes' transactions rendered as SCL/SDA levels, written as VCD
// and read by sigrok-cli's i2c decoder give the addresses, R/W bits, bytes
// and ACK/NACK bits behind the modules' rows; the modules' rows of the same
// transactions carry those bytes. The logic analyzer's work modes 118 and 119
// carry the same mixes.

#include "../common/I2CFamilyOutside.h"

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/pmbus/PMBusModule.h"
#include "pa/modules/smbus/SMBusModule.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/I2CFamilyLayers.h"
#include "sim/pa/LaRender.h"
#include "sim/pa/SMBusDevices.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QMutex>

#include <gtest/gtest.h>

#include <vector>

using namespace i2coutside;

namespace {

// The bytes [from, size - drop) of a segment after its address, a '*' after
// a byte not acknowledged.
QString segmentBytes(const sim::I2cSegment &s, int from, int drop)
{
    QStringList parts;
    for (int i = from; i < int(s.data.size()) - drop; ++i)
        parts << QString::asprintf("%02X%s", s.data[size_t(i)].value, s.data[size_t(i)].ack ? "" : "*");
    return parts.join(QLatin1Char(' '));
}

QString rowBytes(const QByteArray &blob)
{
    if (blob.isEmpty())
        return QString();
    const int from = quint8(blob[0]) == 3 ? 6 : 1;
    const int n = (blob.size() - from) / 2;
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts << QString::asprintf("%02X%s", quint8(blob[from + i]), blob[from + n + i] ? "*" : "");
    return parts.join(QLatin1Char(' '));
}

} // namespace

TEST(SmbusFamilyOutside, SigrokReadsTheMixesTransactions)
{
    testenv::ScopedTestFolder folder;
    for (const qint32 id : {pa::modules::smbus::SMBusProtocolId, pa::modules::pmbus::PMBusProtocolId}) {
        SCOPED_TRACE(testing::Message() << "protocol " << id);
        const sim::ScenarioParams params;
        const uint64_t until = 120 * sim::kPsPerUs * 1000;
        std::vector<sim::I2cTransaction> txs = id == 118 ? simpa::SmbusMixTransactions(9, params, true, 0, until)
                                                         : simpa::PmbusMixTransactions(9, params, false, 0, until);
        ASSERT_GT(txs.size(), 50u);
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
        const QString vcd = QDir(folder.path()).filePath(QStringLiteral("smbus.vcd"));
        ASSERT_TRUE(trace.writeVcd(vcd.toStdString(), 500000));
        const QStringList outside = sigrokI2c(vcd);
        for (int i = 0; i < qMin(expected.size(), outside.size()); ++i)
            ASSERT_EQ(outside[i], expected[i]) << i;
        ASSERT_EQ(outside.size(), expected.size());

        // The module's rows are the segments, with their addresses and, for
        // PMBus, the bytes after the command (and before the PEC byte that
        // ends each transaction).
        PAModuleCtx ctx;
        ASSERT_EQ(SelectProtocol(&ctx, id), 1);
        PASetLE<qint32>(ctx.param->Blob(), pa::modules::smbus::SMBusParamField::Pec, 1);   // the mixes send PEC bytes
        PARowStore store;
        QMutex lock;
        PASetSinks(&ctx, &store, nullptr, 0, nullptr);
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        std::vector<quint32> words = wordsOf(txs);
        words.push_back(simpa::I2CStartWord());
        PAFeed(&ctx, words.data(), qint32(words.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
        std::vector<const sim::I2cSegment *> segments;
        std::vector<bool> last;
        for (const sim::I2cTransaction &tx : txs)
            for (const sim::I2cSegment &s : tx.segments) {
                segments.push_back(&s);
                last.push_back(&s == &tx.segments.back());
                if (!s.addressAck)
                    break;
            }
        size_t k = 0;
        for (qint64 r = 0; r < store.Count(); ++r) {
            const PAReportRecord *row = store.At(quint64(r));
            const int statusCell = 0, addressCell = 1;
            if (!row->cells[statusCell].isValid())
                continue;   // a further Information token
            ASSERT_LT(k, segments.size());
            const bool lastOfTx = last[k];
            const sim::I2cSegment &s = *segments[k++];
            EXPECT_EQ(row->cells[addressCell].toLongLong() & 0xFF, s.address) << r;
            EXPECT_EQ((row->cells[addressCell].toLongLong() >> 24) & 1, s.addressAck ? 0 : 1) << r;
            if (id == 119 && s.addressAck && !s.data.empty()) {
                const int command = s.read ? 0 : ((s.data[0].value >= 0xFE && s.data.size() >= 2) ? 2 : 1);
                const QString want = segmentBytes(s, command, lastOfTx ? 1 : 0);
                const QString data = rowBytes(row->cells[pa::modules::pmbus::PMBusCell::Data].toByteArray());
                EXPECT_EQ(data, want) << r;
            }
        }
        EXPECT_EQ(k, segments.size());
        CloseModule(&ctx);
    }
}

TEST(SmbusFamilyOutside, LogicAnalyzerWorkModesCarryTheMixes)
{
    testenv::ScopedTestFolder folder;
    std::vector<uint8_t> trigger(279, 0);
    trigger[0] = 0x08;   // SCL 3
    trigger[3] = 0x02;   // SDA 9
    const uint64_t until = 40 * sim::kPsPerUs * 1000;
    for (int32_t mode : {118, 119}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        sim::TrafficScenario scenario(31);
        sim::LaCaptureConfig config;
        config.workMode = mode;
        config.trigger = trigger;
        sim::AddWorkModeLayer(scenario, config);
        simpa::LaTrace trace(2, 3);
        sim::TransitionCursor cursor(scenario, 0, uint16_t((1u << 3) | (1u << 9)));
        while (cursor.peekTimePs() < until) {
            const sim::LevelChange ch = cursor.next();
            trace.set(ch.timePs, 0, (ch.state >> 3) & 1);
            trace.set(ch.timePs, 1, (ch.state >> 9) & 1);
        }
        QStringList expected;
        const std::vector<sim::I2cTransaction> txs =
            mode == 118 ? simpa::SmbusMixTransactions(31, scenario.params(), true, 0, until)
                        : simpa::PmbusMixTransactions(31, scenario.params(), false, 0, until);
        for (const sim::I2cTransaction &tx : txs)
            expected += expectedAnnotations(tx);
        const QString vcd = QDir(folder.path()).filePath(QStringLiteral("la.vcd"));
        ASSERT_TRUE(trace.writeVcd(vcd.toStdString(), 500000));
        const QStringList outside = sigrokI2c(vcd);
        ASSERT_GT(expected.size(), 100);
        for (int i = 0; i < qMin(expected.size(), outside.size()); ++i)
            ASSERT_EQ(outside[i], expected[i]) << i;
        ASSERT_EQ(outside.size(), expected.size());
    }
}
