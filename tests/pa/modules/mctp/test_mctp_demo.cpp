// The demonstration MCTP buses through the modules: the packet and message
// rows equal the script's transfers and messages, the statistics equal the
// rows, a filter keeps exactly the PLDM messages, and sigrok-cli's i2c
// decoder reads the same bytes from the SCL/SDA waveform as the packet rows.

#include "pa/modules/common/ModuleOps.h"
#include "pa/modules/mctp/MctpModule.h"
#include "pa/modules/mctp/MctpNames.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/I3CWords.h"
#include "sim/pa/LaRender.h"
#include "sim/pa/MctpNetTraffic.h"
#include "sim/pa/MctpWords.h"
#include "tests/pa/modules/common/I2CFamilyOutside.h"
#include "tests/pa/modules/common/PooledRows.h"
#include "support/TestEnv.h"
#include "tests/pa/modules/mctp/MctpTestPage.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

using namespace pa::modules::mctp;
namespace common = pa::modules::common;
using mctptest::Page;
using F = MctpPacketField;
namespace M = MctpMessageCell;

namespace {

// The words of the first `cycles` cycles of a bus.
std::vector<quint32> demoWords(bool i3c, int cycles, uint64_t seed, std::vector<simpa::MctpDemoCycle> &out)
{
    // The scenario is a local that the config points to, so the word source may only be used while
    // this function runs. The words are therefore copied out before returning. One seed feeds the
    // scenario, the config and the scripted cycles, so that words and script describe the same
    // traffic.
    sim::PaStreamConfig config;
    config.seed = seed;
    config.sampleRate = 10000000;
    sim::TrafficScenario scenario(seed);
    config.scenario = &scenario;
    // Adds up the durations of the scripted cycles, starting from the time of the first one, to
    // find how far the source has to run. The cycles are appended to the caller's list, which then
    // serves as the expected result.
    uint64_t end = simpa::kMctpFirstCyclePs;
    for (int k = 0; k < cycles; ++k) {
        // The SMBus cycle also depends on the scenario's parameters, the I3C cycle on the seed and
        // the cycle number alone.
        out.push_back(i3c ? simpa::MctpI3cCycle(seed, uint64_t(k)) : simpa::MctpSmbusCycle(seed, scenario.params(), uint64_t(k)));
        end += out.back().durationPs;
    }
    auto source = i3c ? simpa::makeMctpI3cWordSource(config) : simpa::makeMctpSmbusWordSource(config);
    std::vector<uint32_t> words;
    source->produce(end, words);
    return std::vector<quint32>(words.begin(), words.end());
}

QString hexBytes(const std::vector<uint8_t> &b, size_t from, size_t to)
{
    QString t;
    for (size_t i = from; i < to && i < b.size(); ++i)
        t += QStringLiteral("%1 ").arg(b[i], 2, 16, QLatin1Char('0')).toUpper();
    return t;
}

// Only sets bits and clears none, so endpoints already marked in the page's parameters stay
// marked. The tests call it before the capture.
void configure(Page &page, std::initializer_list<int> endpoints)
{
    for (int a : endpoints)
        page.param()->SetEndpointBit(a, true);
}

} // namespace

// With the BMC and the endpoints configured, and at the module's defaults
// (no endpoint chosen): an SMBus capture gives SMBus rows, each MCTP packet
// found by its command code whatever its address.
class MctpSmbusDemo : public ::testing::TestWithParam<bool> {};

// Compares two scripted cycles with what the decoder made of their words: packet rows, message
// rows, both statistics trees and the message filter. The parameter says whether endpoints are
// configured, and the expectations are the same either way.
TEST_P(MctpSmbusDemo, RowsEqualTheScript)
{
    Page page;
    if (GetParam())
        configure(page, {simpa::kMctpBmc.address, simpa::kMctpEndpoints[0].address, simpa::kMctpEndpoints[1].address});
    std::vector<simpa::MctpDemoCycle> cycles;
    mctptest::Bus bus;
    bus.words = demoWords(false, 2, 7, cycles);
    page.capture(bus);

    // Joins the cycles into flat lists in bus order, so that row i of the table can be compared
    // with entry i of the list.
    std::vector<simpa::MctpDemoTransfer> transfers;
    std::vector<simpa::MctpDemoMessage> messages;
    for (const auto &c : cycles) {
        transfers.insert(transfers.end(), c.transfers.begin(), c.transfers.end());
        messages.insert(messages.end(), c.messages.begin(), c.messages.end());
    }
    // Stops on a wrong count, since the loop below reads rows by the script's index.
    ASSERT_EQ(page.rows(), qint64(transfers.size()));
    for (size_t i = 0; i < transfers.size(); ++i) {
        SCOPED_TRACE(i);
        const auto &t = transfers[i];
        // The first byte carries the address in its upper seven bits, so 40h is shown as 20(Wr).
        // The upper-casing meant for the hex digits also turns the suffix into (WR), which the
        // replace undoes.
        EXPECT_EQ(page.text(qint64(i), F::SAddr),
                  QStringLiteral("%1(Wr)").arg(t.bytes[0] >> 1, 2, 16, QLatin1Char('0')).toUpper().replace("(WR)", "(Wr)"));
        // A raw cell starts with an 11-byte head, and the bytes of the transfer follow it. The
        // size check keeps the comparison below from reading past the end of the cell.
        const QByteArray raw = page.raw(qint64(i));
        ASSERT_GE(raw.size(), 11 + int(t.bytes.size()));
        EXPECT_EQ(QByteArray(raw.constData() + 11, int(t.bytes.size())),
                  QByteArray(reinterpret_cast<const char *>(t.bytes.data()), int(t.bytes.size())));
        // No I3C transfer kinds or T-bit verdicts on SMBus.
        EXPECT_TRUE(page.text(qint64(i), F::Type) == MctpPacketTypeText(t.bytes.size() > 8 ? t.bytes[8] & 0x7F : 0) ||
                    page.text(qint64(i), F::Type).startsWith(QStringLiteral("I2C")) || !(t.bytes[7] & 0x80))
            << page.text(qint64(i), F::Type).toStdString();
        EXPECT_FALSE(page.text(qint64(i), F::MsgBody).contains(QStringLiteral("TE")))
            << page.text(qint64(i), F::MsgBody).toStdString();
        // Other traffic leaves the header cells empty, so the remaining checks apply to MCTP
        // packets alone.
        if (!t.mctp) {
            EXPECT_EQ(page.text(qint64(i), F::HeaderVer), "");
            continue;
        }
        EXPECT_EQ(page.text(qint64(i), F::HeaderVer), "1");
        // Byte 7 is the flags byte, after address, command code, byte count, source address,
        // version and two endpoint IDs. Its top bit is SOM: C8h has it set, 58h doesn't. Only a
        // SOM packet has the message type in byte 8, where the mask removes the top bit. In later
        // packets byte 8 is already body, so no type is expected from it.
        const bool som = (t.bytes[7] & 0x80) != 0;
        if (som)
            EXPECT_EQ(page.text(qint64(i), F::Type), MctpPacketTypeText(t.bytes[8] & 0x7F));
        EXPECT_EQ(page.text(qint64(i), F::CC), "0F");
        EXPECT_EQ(page.text(qint64(i), F::SOM), som ? "1" : "0");
    }
    ASSERT_EQ(page.messageRows(), qint64(messages.size()));
    for (size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(i);
        const auto &m = messages[i];
        // A negative type in the script stands for a message whose first packet was never seen.
        // Otherwise the text is the name and two hex digits, such as PLDM(01). Type 0 is spelled
        // "Control" here, while packet rows say "MCTP Control". The upper-casing covers only the
        // part in brackets.
        QString type = m.type < 0 ? QStringLiteral("Unknown(no SOM)")
                                  : (m.type == 0 ? QStringLiteral("Control") : MctpMessageTypeName(m.type)) +
                                        QStringLiteral("(%1)").arg(m.type, 2, 16, QLatin1Char('0')).toUpper();
        if (m.sequenceError)
            type += QStringLiteral("  [SEQ!]");
        EXPECT_EQ(page.message(qint64(i), M::MsgType).toString(), type);
        const QByteArray record = page.message(qint64(i), M::Raw).toByteArray();
        const QByteArray body(reinterpret_cast<const char *>(m.body.data()), int(m.body.size()));
        // The message record has six head bytes, then the type byte, then the body. Without a SOM
        // packet no type byte is known, so the body follows the head directly and starts one byte
        // earlier.
        EXPECT_EQ(record.mid(m.type < 0 ? 6 : 7), body);
        EXPECT_EQ(page.message(qint64(i), M::PecError).toInt(), m.pecError ? 1 : 0);
        EXPECT_EQ(page.message(qint64(i), M::SeqError).toInt(), m.sequenceError ? 1 : 0);
        // Messages are numbered from zero in the order of their rows.
        EXPECT_EQ(page.message(qint64(i), M::Number).toLongLong(), qint64(i));
    }

    // The statistics equal the rows: each top item counts its rows once.
    const PTC_STAT_LIST stats = page.stat(0)->Tree();
    // The tree is a flat list in depth-first order with the root at index 0. i stands on the
    // current top item and moves past its whole subtree each time, because adding the nested items
    // would count the same rows again.
    qint32 counted = 0;
    int i = 1;
    for (int top = 0; top < stats.at(0).childCount; ++top) {
        counted += stats.at(i).v2;
        EXPECT_EQ(stats.at(i).rows.size(), stats.at(i).v2);
        // Skip the item's subtree.
        std::function<int(int)> end = [&](int k) {
            // Answers the index just after item k and everything below it. A leaf gives k + 1, and
            // an item at 1 with two leaves below it gives 4.
            int n = k + 1;
            for (int c = 0; c < stats.at(k).childCount; ++c)
                n = end(n);
            return n;
        };
        i = end(i);
    }
    // Equality holds only if each packet row falls under exactly one top item.
    EXPECT_EQ(counted, page.rows());
    const PTC_STAT_LIST mstats = page.stat(1)->Tree();
    // Stays zero when the tree has no such item, so a script without PEC errors would compare
    // correctly too.
    qint32 pecErrors = 0;
    for (const PTC_STAT &s : mstats) {
        if (QString::fromUtf8(s.name) == "PEC Errors")
            pecErrors = s.v2;
    }
    int expectedPec = 0;
    for (const auto &m : messages)
        expectedPec += m.pecError ? 1 : 0;
    EXPECT_EQ(pecErrors, expectedPec);

    // A filter on "PLDM (01h)" showing matches keeps exactly the PLDM messages.
    QByteArray blob(MctpFilterBlobSize, '\0');
    // The blob begins with its own size. Fields not set here keep the zero from the fill.
    PASetLE<qint32>(blob.data(), 0, MctpFilterBlobSize);
    PASetLE<qint32>(blob.data(), MctpFilterField::Enabled, 1);
    blob[MctpFilterField::Show] = 1;
    PASetLE<qint32>(blob.data(), MctpFilterField::Count, 1);
    PASetLE<qint32>(blob.data(), MctpFilterField::First, 2);
    // Table 1 holds the messages. The filter must be accepted before the row predicate below means
    // anything.
    ASSERT_TRUE(PASetFilter(&page.ctx, blob.constData(), blob.size(), 1));
    // A nonzero predicate means the row is kept. Every message is checked, so a row wrongly hidden
    // and a row wrongly shown both fail.
    for (size_t k = 0; k < messages.size(); ++k)
        EXPECT_EQ(PARowPredicate(&page.ctx, qint64(k), 1) != 0, messages[k].type == 1) << k;
}

// The two runs get readable names in the test list instead of the indices 0 and 1.
INSTANTIATE_TEST_SUITE_P(Endpoints, MctpSmbusDemo, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Configured" : "Defaults"; });

// Both buses fed in blocks cut anywhere, the trees read after each block
// and once reset as the page asks: every item of the packet and message
// trees counts each of its rows once, rows its parent counts too and of
// its key (an address item rows of that address, a direction item rows of
// that direction), and the top items count every row since the reset.
TEST(MctpDemo, EveryStatisticsItemCountsTheRowsOfItsKey)
{
    // Each bus gets a new page, so no rows, endpoints or statistics carry over from the other.
    for (bool i3c : {false, true}) {
        SCOPED_TRACE(i3c ? "I3C" : "SMBus");
        Page page(i3c ? MctpOverI3cId : MctpOverI2cId);
        std::vector<simpa::MctpDemoCycle> cycles;
        const std::vector<quint32> words = demoWords(i3c, 8, 5, cycles);
        // Fixed seeds keep the block cuts the same from run to run, so a failure can be repeated.
        std::mt19937 rng(i3c ? 2 : 1);
        // -1 means that no reset has been made yet.
        qint64 resetPackets = -1, resetMessages = -1;
        bool first = true;
        for (size_t at = 0; at < words.size();) {
            // Blocks hold 1 to 700 words, capped at what is left, so cuts can fall in the middle
            // of a transfer. The feed takes its length in bytes, hence the factor of 4.
            const size_t n = std::min(words.size() - at, size_t(1 + rng() % 700));
            PAFeed(&page.ctx, words.data() + at, qint32(n * 4), first ? 3 : 2);
            first = false;
            at += n;
            // True for one block only, the first that passes a third of the words. Setting
            // resetPackets below makes the condition false from then on.
            const bool reset = resetPackets < 0 && at > words.size() / 3;
            if (reset) {
                // The row counts are taken after the block is fed and before the statistics run.
                // Rows up to here belong to the old trees, and these counts are the first row
                // numbers the new trees may contain.
                resetPackets = page.rows();
                resetMessages = page.messageRows();
            }
            for (int table : {0, 1}) {
                // The request is written before every call, so that both tables are reset after
                // the same block and neither is reset again later.
                page.ctx.statResetRequest = reset ? 1 : 0;
                ASSERT_TRUE(PAStatistics(&page.ctx, table));
            }
        }
        // An empty feed ends the stream, and the final row counts are read only after it.
        PAFeed(&page.ctx, nullptr, 0, 0);
        // Makes sure that the reset really happened after some packets, and that enough rows
        // follow it. Otherwise the checks below could pass on nearly empty trees.
        ASSERT_GT(resetPackets, 0);
        ASSERT_GT(page.rows(), resetPackets + 50);
        ASSERT_GT(page.messageRows(), resetMessages + 10);

        for (int table : {0, 1}) {
            SCOPED_TRACE(table);
            const PTC_STAT_LIST t = page.stat(table)->Tree();
            // Row numbers in a tree must lie in from <= r < to, which is the part of the table
            // added since the reset.
            const qint64 from = table ? resetMessages : resetPackets;
            const qint64 to = table ? page.messageRows() : page.rows();
            ASSERT_FALSE(t.isEmpty());
            // Item k and its subtree; answers the index after it.
            std::function<int(int, const PTC_STAT *, const QString &)> check = [&](int k, const PTC_STAT *parent,
                                                                                    const QString &dir) -> int {
                const PTC_STAT &s = t.at(k);
                const QString name = QString::fromLatin1(s.name);
                SCOPED_TRACE(name.toStdString());
                QString direction = dir;
                // The root has no rows of its own to check, so the row rules begin with the top
                // items.
                if (k > 0) {
                    EXPECT_EQ(s.rows.size(), s.v2);
                    // Starting from -1 and demanding strictly rising numbers also proves that no
                    // row is listed twice under one item.
                    qint32 before = -1;
                    for (qint32 r : s.rows) {
                        EXPECT_GT(r, before);
                        EXPECT_GE(r, from);
                        EXPECT_LT(r, to);
                        before = r;
                        // A child may only hold rows that its parent holds as well. Top items have
                        // no parent here, because the root is passed on as null.
                        if (parent)
                            EXPECT_NE(std::find(parent->rows.begin(), parent->rows.end(), r), parent->rows.end()) << r;
                    }
                    // The direction found at a Read or Write item is handed down to the address
                    // items below it, which don't name it themselves.
                    if (table == 0 && (name == "Read" || name == "Write"))
                        direction = name == "Read" ? QStringLiteral("(Rd)") : QStringLiteral("(Wr)");
                    // "Address 0x" has ten characters, so "Address 0x20" below Write becomes
                    // "20(Wr)", which must be the address cell of every row listed there.
                    if (table == 0 && name.startsWith("Address 0x"))
                        for (qint32 r : s.rows)
                            EXPECT_EQ(page.text(r, F::SAddr), name.mid(10) + direction) << r;
                }
                // The children follow their parent directly, and each call answers where the next
                // sibling starts. This is how the walk passes over subtrees of any depth.
                int next = k + 1;
                for (int c = 0; c < s.childCount; ++c)
                    next = check(next, k > 0 ? &s : nullptr, direction);
                return next;
            };
            // Ending exactly at the size of the list shows that the child counts agree with the
            // items present and none is left over outside the tree.
            EXPECT_EQ(check(0, nullptr, QString()), t.size());
            qint64 counted = 0;
            for (int i = 1, c = 0; c < t.at(0).childCount; ++c) {
                // A message with a bad PEC is also counted under its type, so this item is left
                // out of the sum. With it, such rows would count twice.
                if (QString::fromLatin1(t.at(i).name) != "PEC Errors")
                    counted += t.at(i).v2;
                i = common::StatSubtreeEnd(t, i);
            }
            EXPECT_EQ(counted, to - from);
        }
    }
}

// Here no endpoint is configured by hand. The decoder has to learn the addresses from the bus
// before it can tell MCTP transfers from others.
TEST(MctpDemo, I3cRowsEqualTheScript)
{
    Page page(MctpOverI3cId);
    std::vector<simpa::MctpDemoCycle> cycles;
    mctptest::Bus bus;
    bus.words = demoWords(true, 2, 3, cycles);
    page.capture(bus);
    std::vector<simpa::MctpDemoMessage> messages;
    for (const auto &c : cycles)
        messages.insert(messages.end(), c.messages.begin(), c.messages.end());
    // The counts must agree before messages are compared by index.
    ASSERT_EQ(page.messageRows(), qint64(messages.size()));
    for (size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(i);
        const QByteArray record = page.message(qint64(i), M::Raw).toByteArray();
        // Every message of this script is expected to have its type byte at offset 6, so the body
        // starts at 7 without the case split of the SMBus test.
        EXPECT_EQ(record.mid(7), QByteArray(reinterpret_cast<const char *>(messages[i].body.data()),
                                            int(messages[i].body.size())));
        // The cast keeps a type byte of 80h or more from turning negative, and the mask leaves out
        // its top bit.
        EXPECT_EQ(quint8(record[6]) & 0x7F, messages[i].type);
    }
    // The learned endpoints, the device of another class, the reserved address.
    const MctpAddressTables t = page.decoder()->AddressTables();
    EXPECT_EQ(t.learned[simpa::kMctpI3cEndpoints[0]], 1);
    EXPECT_EQ(t.learned[simpa::kMctpI3cEndpoints[1]], 1);
    // The other device is stored with its DCR yet not learned as an endpoint, while the reserved
    // address is not even stored.
    EXPECT_EQ(t.learned[simpa::kMctpI3cOther], 0);
    EXPECT_EQ(page.decoder()->DeviceEntry(simpa::kMctpI3cOther).dcr, 0x63);
    EXPECT_EQ(page.decoder()->DeviceEntry(simpa::kMctpI3cReserved).valid, 0);
    // What the bus shows besides the packets.
    QStringList types, bodies;
    // Collects the texts first, so that the checks below ask only whether a kind of row occurs,
    // not where or how often.
    for (qint64 r = 0; r < page.rows(); ++r) {
        types << page.text(r, F::Type);
        bodies << page.text(r, F::MsgBody);
    }
    for (const char *t : {"Broadcast RSTDAA(06)", "Broadcast ENTDAA(07)", "MCTP Control", "PLDM", "MCTP IBI",
                          "Direct GETPID(8D)", "Direct GETBCR(8E)", "Direct GETDCR(8F)", "Direct GETSTATUS(90)",
                          "Hot-Join", "HDR-DDR"})
        EXPECT_TRUE(types.contains(QString::fromLatin1(t))) << t;
    // One body ending in this mark is enough.
    bool te2 = false;
    for (const QString &b : bodies)
        te2 = te2 || b.endsWith(QLatin1String("[TE2]"));
    EXPECT_TRUE(te2);
}

TEST(MctpDemo, RowsAreTheSameWhetherThePoolKeepsTheirBytes)
{
    // Packet rows (transfer records) and message rows (message records) of
    // both buses, their bytes kept once in the row-byte pool or in the rows.
    for (const bool i3c : {false, true}) {
        SCOPED_TRACE(i3c ? "I3C" : "SMBus");
        std::vector<simpa::MctpDemoCycle> cycles;
        mctptest::Bus bus;
        bus.words = demoWords(i3c, 2, 7, cycles);
        // The two pages differ only in where the row bytes are kept. Both are given the same
        // endpoints and words.
        Page own(i3c ? MctpOverI3cId : MctpOverI2cId), pooled(i3c ? MctpOverI3cId : MctpOverI2cId);
        pooltest::CaptureOwnAndPooled(own, pooled, [&](Page &page) {
            configure(page, {simpa::kMctpBmc.address, simpa::kMctpEndpoints[0].address, simpa::kMctpEndpoints[1].address});
            page.capture(bus);
        });
        ASSERT_GT(own.messageRows(), 0);
        // The page that keeps its own bytes must have rows too long to be stored inline, or the
        // comparison would prove nothing about them. With the pool no such row may remain.
        EXPECT_GT(pooltest::RowsBeyondInline(own.packets), 0);
        EXPECT_GT(pooltest::RowsBeyondInline(own.messages), 0);
        EXPECT_EQ(pooltest::RowsBeyondInline(pooled.packets), 0);
        EXPECT_EQ(pooltest::RowsBeyondInline(pooled.messages), 0);
        pooltest::ExpectSameCells(own.packets, pooled.packets, 24);
        pooltest::ExpectSameCells(own.messages, pooled.messages, 12);
    }
}

// Checks the waveform with a decoder from outside this project, then compares that decoder's bytes
// with the packet rows. This shows that waveform and words carry the same traffic.
TEST(MctpDemo, SigrokReadsThePacketBytesFromTheWaveform)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/sigrok-cli")))
        GTEST_SKIP() << "sigrok-cli is not installed";
    const sim::ScenarioParams params;
    const simpa::MctpDemoCycle cycle = simpa::MctpSmbusCycle(5, params, 0);
    const std::vector<sim::LayerEvent> levels = simpa::MctpSmbusLevels(5, params, simpa::kMctpFirstCyclePs + 1);
    simpa::LaTrace trace(2, 3);
    // An event changes only the channels in its mask, and the level of each is the matching bit of
    // the value. Channels outside the mask keep their level.
    for (const sim::LayerEvent &e : levels)
        for (int ch = 0; ch < 2; ++ch)
            if (e.mask & (1u << ch))
                trace.set(e.timePs, ch, (e.value >> ch) & 1);
    QTemporaryDir dir;
    const QString vcd = dir.filePath(QStringLiteral("mctp.vcd"));
    ASSERT_TRUE(trace.writeVcd(vcd.toStdString(), 1000000));   // 1 us units
    const QStringList got = i2coutside::sigrokI2c(vcd);
    QStringList want;
    // The transaction is copied because its start time is changed. Times in a cycle count from the
    // start of that cycle, while the waveform places the first cycle later.
    for (sim::I2cTransaction tx : cycle.i2c) {
        tx.startPs += simpa::kMctpFirstCyclePs;
        want << i2coutside::expectedAnnotations(tx);
    }
    // A difference in length ends the test here, before the rows are built.
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got, want);
    // And the decoder's rows carry the same bytes (the words of the same cycle).
    Page page;
    configure(page, {simpa::kMctpBmc.address, simpa::kMctpEndpoints[0].address, simpa::kMctpEndpoints[1].address});
    std::vector<simpa::MctpDemoCycle> cycles;
    mctptest::Bus bus;
    // Seed 5 and one cycle match the waveform above, and a different seed would give other bytes.
    bus.words = demoWords(false, 1, 5, cycles);
    page.capture(bus);
    QStringList fromRows;
    for (qint64 r = 0; r < page.rows(); ++r) {
        const QByteArray raw = page.raw(r);
        // Byte 1 of the raw cell is the number of bytes on the bus, with address and PEC included,
        // and byte 11 is the address byte. For a first byte of 40h the line reads "Address write:
        // 20", followed by one line for each further byte.
        const int n = quint8(raw[1]);
        fromRows << QString::asprintf("Address write: %02X", quint8(raw[11]) >> 1);
        for (int k = 1; k < n; ++k)
            fromRows << QString::asprintf("Data write: %02X", quint8(raw[11 + k]));
    }
    // Keeps only the address and data lines, since the rows are turned into just these two kinds
    // of text. The order stays, so the comparison covers the sequence as well.
    QStringList fromSigrok;
    for (const QString &a : got)
        if (a.startsWith(QLatin1String("Address write")) || a.startsWith(QLatin1String("Data write")))
            fromSigrok << a;
    EXPECT_EQ(fromRows, fromSigrok);
}

TEST(MctpDemo, NcsiBodiesAgreeWithTshark)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/tshark")))
        GTEST_SKIP() << "tshark is not installed";
    const simpa::MctpDemoCycle cycle = simpa::MctpSmbusCycle(7, sim::ScenarioParams(), 0);
    // Each NC-SI body as an Ethernet frame of EtherType 88F8h in a classic PCAP file.
    QByteArray pcap;
    // The file header and the frame headers are written low byte first, whatever the byte order of
    // the machine.
    auto le32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            pcap.append(char((v >> (8 * i)) & 0xFF));
    };
    // The magic number tells the reader the byte order of the file. After it come version 2.4, two
    // zero fields, the largest capture length and link type 1 for Ethernet. The version is
    // appended with an explicit length because it contains zero bytes.
    le32(0xA1B2C3D4);
    pcap.append("\x02\x00\x04\x00", 4);
    le32(0);
    le32(0);
    le32(65535);
    le32(1);
    std::vector<MctpCommand> ours;
    for (const simpa::MctpDemoMessage &m : cycle.messages) {
        if (m.type != 0x02)
            continue;
        QByteArray frame = QByteArray::fromHex("ffffffffffff020000000009 88f8");
        frame.append(reinterpret_cast<const char *>(m.body.data()), int(m.body.size()));
        // Short frames are filled with zeros to 60 bytes, the smallest Ethernet frame without its
        // checksum.
        while (frame.size() < 60)
            frame.append('\0');
        // The frame's index serves as its timestamp in seconds, so the times rise in file order.
        // The captured and the original length are equal because nothing is cut.
        le32(quint32(ours.size()));
        le32(0);
        le32(quint32(frame.size()));
        le32(quint32(frame.size()));
        pcap.append(frame);
        // One summary is stored per frame, in the same order, so line i of the tshark output
        // belongs to entry i. It is made from the body alone, without the padding.
        ours.push_back(MctpCommandSummary(m.type, m.body.data(), int(m.body.size())));
    }
    // Get Link Status and an AEN, then the NC-SI messages of sim/pa/MctpNetTraffic.h.
    size_t more = 0;
    for (const simpa::MctpTrafficMessage &t : simpa::MctpNetworkTraffic(0))
        more += t.type == 0x02 ? 1 : 0;
    // Guards against a script that has lost its NC-SI messages, which would leave little or
    // nothing to compare.
    ASSERT_EQ(ours.size(), 3u + more);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ncsi.pcap"));
    ASSERT_TRUE(testenv::writeFile(file, pcap));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/tshark"),
            {QStringLiteral("-r"), file, QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-e"),
             QStringLiteral("ncsi.type"), QStringLiteral("-e"), QStringLiteral("_ws.col.Info")});
    ASSERT_TRUE(p.waitForFinished(120000));
    // The output ends with a newline, and skipping empty parts removes the empty piece after it.
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), int(ours.size())) << p.readAllStandardError().toStdString();
    for (size_t i = 0; i < ours.size(); ++i) {
        // The line is split without trimming, so an empty first field still counts and there are
        // two fields in every case.
        const QStringList fields = lines[int(i)].split('\t');
        ASSERT_EQ(fields.size(), 2) << lines[int(i)].toStdString();
        if (fields[0].trimmed().isEmpty()) {
            // tshark shows an AEN (packet type FFh) without a command type.
            EXPECT_TRUE(fields[1].startsWith(QLatin1String("Async Event Notification")));
            // Packet type FFh without its top bit is 7Fh, the key our summary gives.
            EXPECT_EQ(ours[i].key, 0x7F);
            EXPECT_EQ(ours[i].name, "AEN");
            continue;
        }
        bool ok = false;
        const int type = fields[0].trimmed().toInt(&ok, 16);
        ASSERT_TRUE(ok) << lines[int(i)].toStdString();
        // The command key is the control packet type without its response bit,
        // and tshark names the commands as the name table does.
        EXPECT_EQ(type & 0x7F, ours[i].key) << i;
        // An empty name would pass a prefix test, so the next check, that the name is not empty,
        // is needed along with this one.
        EXPECT_TRUE(fields[1].startsWith(ours[i].name)) << fields[1].toStdString();
        EXPECT_FALSE(ours[i].name.isEmpty());
    }
}
