// The BiSS-C decoder, statistics, filter and parameter blocks on the control
// bits of the demonstration slave.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/bissc/BissCModule.h"
#include "pa/modules/common/ModuleContext.h"
#include "sim/pa/BisscWordSource.h"
#include "sim/pa/BisscWords.h"
#include "sim/pa/I2CWords.h"
#include "tests/support/engine/WalkTwoWays.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace pa::modules::bissc;
using namespace simpa;
namespace FF = BissCFilterField;

namespace {

// Feeds hand-built and generated BiSS-C word streams to the protocol module and checks the rows,
// statistics, filter verdicts and parameter blocks that come out. The helpers access and command
// build a transaction, words turns transactions into time and event words, and capture decodes
// these into the fixture's store, which the tests read back cell by cell. Each test makes its own
// fixtures, so no rows carry over from one test to the next. The capture tests at the end take
// their traffic from the seeded demonstration source instead of the helpers.
struct BissCFixture : ModuleContext<cBissCParam, cBissCFilter> {
    BissCFixture() : ModuleContext(BissCProtocolId) {}
    QString status(qint64 r)
    {
        const QVariant v = row(r).cells[BissCCell::Status];
        return v.isValid() ? PAStatusText(&ctx, v.toLongLong()) : QString();
    }
    // The data bytes of the Data cell (first the bytes, then their attributes).
    QByteArray data(qint64 r) const
    {
        // With n data bytes the cell is 1 + 2n bytes long. A5 alone is stored as 02 A5 00, so size
        // 3 gives n = 1, and a frame without data is a lone 02. A missing cell or another first
        // byte gives "?", which keeps it apart from a frame that has no data.
        const QByteArray b = row(r).cells[BissCCell::Data].toByteArray();
        if (b.isEmpty() || b.at(0) != 2)
            return QByteArray("?");
        const int n = (b.size() - 1) / 2;
        EXPECT_EQ(b.mid(1 + n), QByteArray(n, 0));
        return b.mid(1, n);
    }
};

// The event words of frames, a time word of 100 ticks before every cycle and
// idle cycles between the frames.
std::vector<quint32> words(const std::vector<BisscTransaction> &frames)
{
    std::vector<quint32> w;
    // A cycle is a pair of words, time first, so its 100 ticks have passed when the event is
    // decoded. The start times expected below count on this order.
    auto cycle = [&w](int cdm, int cds, quint8 code) {
        w.push_back(EncodeTimeWord(100));
        w.push_back(EncodeBisscEvent(cdm, cds, code));
    };
    for (const BisscTransaction &t : frames) {
        for (int i = 0; i < 3; ++i)
            cycle(0, 0, 0);
        // If BisscFrameBits leaves this at -1, no index matches it and every cycle goes out with
        // code 0. Otherwise the frame's code rides on that one cycle.
        int codeAt = -1;
        const auto bits = BisscFrameBits(t, &codeAt);
        for (size_t i = 0; i < bits.size(); ++i)
            cycle(bits[i].first, bits[i].second, int(i) == codeAt ? t.code : 0);
    }
    for (int i = 0; i < 3; ++i)
        cycle(0, 0, 0);
    return w;
}

// The fixed id and idl are why the expected access rows show Id 3 and "IDL = 3C;". Frames of the
// non-implemented kind leave the data empty.
BisscTransaction access(BisscKind kind, uint8_t address, std::vector<uint8_t> data = {})
{
    BisscTransaction t;
    t.kind = kind;
    t.id = 3;
    t.address = address;
    t.data = std::move(data);
    t.idl = 0x3C;
    return t;
}

// In the row, ids appears in the Id cell and cmd in the Address cell. An addressed command also
// repeats ida in its information text, as "IDA = 08;".
BisscTransaction command(BisscKind kind, uint8_t ids, uint8_t cmd, uint8_t ida = 0)
{
    BisscTransaction t;
    t.kind = kind;
    t.ids = ids;
    t.command = cmd;
    t.ida = ida;
    t.idl = 0x3C;
    return t;
}

QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray out;
    for (int v : b)
        out.append(char(v));
    return out;
}

} // namespace

// Every frame goes through a capture of its own, so it must give exactly one row. Accesses have
// Cts 1 and a status, commands Cts 0 and none. A CRC error drops the flags from 15 to 0, but
// address and data are still expected in full.
TEST(BissCDecoder, ControlFramesGiveTheirCells)
{
    BisscTransaction crc6 = access(BisscKind::Read, 0x41, {0x11, 0x22});
    crc6.code = 3;
    BisscTransaction crc4 = access(BisscKind::Write, 0x10, {0x80});
    crc4.code = 4;
    crc4.crc4Damaged = true;
    struct Case {
        BisscTransaction frame;
        qint64 cts, id, address;
        QString status;
        QByteArray data;
        QString error, info;
        quint8 flags;
    } cases[] = {
        {access(BisscKind::Read, 0x12, {0xA5}), 1, 3, 0x12, "Read", bytes({0xA5}), "", "IDL = 3C;", 15},
        {access(BisscKind::Read, 0x2A, {0x01, 0xFE}), 1, 3, 0x2A, "Read", bytes({0x01, 0xFE}), "", "IDL = 3C;", 15},
        {access(BisscKind::Write, 0x40, {0x7F}), 1, 3, 0x40, "Write", bytes({0x7F}), "", "IDL = 3C;", 15},
        {access(BisscKind::Write, 0x40, {0xC3, 0x3C}), 1, 3, 0x40, "Write", bytes({0xC3, 0x3C}), "", "IDL = 3C;", 15},
        {access(BisscKind::NotImplemented, 0x7E), 1, 3, 0x7E, "Non-implement", QByteArray(), "", "IDL = 3C;", 15},
        {command(BisscKind::Broadcast, 0x5A, 2), 0, 0x5A, 2, "", QByteArray(), "", "IDL = 3C; Broadcast Command; ", 15},
        {command(BisscKind::Addressed, 0x08, 1, 0x08), 0, 0x08, 1, "", QByteArray(), "",
         "IDL = 3C; Addressed Command; IDA = 08;", 15},
        {crc6, 1, 3, 0x41, "Read", bytes({0x11, 0x22}), "CRC-6", "IDL = 3C;", 0},
        {crc4, 1, 3, 0x10, "Write", bytes({0x80}), "CRC-4", "IDL = 3C;", 0},
    };
    for (const Case &c : cases) {
        BissCFixture f;
        f.capture(words({c.frame}));
        ASSERT_EQ(f.store.Count(), 1) << c.info.toStdString() << " " << c.address;
        const PAReportRecord &r = f.row(0);
        EXPECT_EQ(r.cells[BissCCell::Cts].toLongLong(), c.cts) << c.address;
        EXPECT_EQ(r.cells[BissCCell::Id].toLongLong(), c.id) << c.address;
        EXPECT_EQ(r.cells[BissCCell::Address].toLongLong(), c.address);
        EXPECT_EQ(f.status(0), c.status) << c.address;
        EXPECT_EQ(f.data(0).toHex(), c.data.toHex()) << c.address;
        EXPECT_EQ(r.cells[BissCCell::Error].toString(), c.error) << c.address;
        EXPECT_EQ(r.cells[BissCCell::Information].toString(), c.info) << c.address;
        EXPECT_EQ(r.flags, c.flags) << c.address;
    }
}

TEST(BissCDecoder, AFrameStartsAtTheStartBitTime)
{
    BissCFixture f;
    f.param()->SetSampleRate(1000000);   // a tick of 1 us
    f.capture(words({access(BisscKind::Read, 0x12, {1}), command(BisscKind::Broadcast, 1, 0)}));
    ASSERT_EQ(f.store.Count(), 2);
    // Three idle cycles and the start bit, 100 ticks before each.
    EXPECT_EQ(f.row(0).time, 400 * qint64(1000000));
    // The second start bit comes after 3 idle cycles, the whole first frame and 3 more idle
    // cycles. Counting itself, that is 3 + first + 3 + 1 cycles of 100 ticks.
    const int first = int(BisscFrameBits(access(BisscKind::Read, 0x12, {1})).size());
    EXPECT_EQ(f.row(1).time, (4 + first + 3) * 100 * qint64(1000000));
}

TEST(BissCDecoder, AnUnknownCommandEndsAtTheLongestCommandAndTheNextFrameDecodes)
{
    BissCFixture f;
    // The read behind the unknown command shows that the decoder lets go of the bad frame in time:
    // had it swallowed bits of the read, address 12 and data 42 would not come out.
    f.capture(words({command(BisscKind::UnknownCommand, 0x33, 1), access(BisscKind::Read, 0x12, {0x42})}));
    ASSERT_EQ(f.store.Count(), 2);
    EXPECT_EQ(f.row(0).cells[BissCCell::Error].toString(), "Unknown Command");
    EXPECT_EQ(f.row(0).cells[BissCCell::Id].toLongLong(), 0x33);
    EXPECT_EQ(f.row(0).flags, 0);
    EXPECT_EQ(f.row(1).cells[BissCCell::Address].toLongLong(), 0x12);
    EXPECT_EQ(f.data(1), QByteArray(1, char(0x42)));
}

TEST(BissCDecoder, ANinthIdentifierBitWidensTheIdl)
{
    // The slave's ninth CDS bit set: "IDL = %03X;" of nine bits.
    BissCFixture f;
    std::vector<quint32> w;
    const auto bits = BisscFrameBits(access(BisscKind::NotImplemented, 0x05));
    for (size_t i = 0; i < bits.size(); ++i) {
        w.push_back(EncodeTimeWord(10));
        // Index 0 comes before the identifier, so indexes 1 to 8 carry the bits of 3C and index 9
        // is the ninth. Set, it makes the value 3C shifted left by one plus 1, 0x78 + 1 = 0x79,
        // printed with three digits. Clear, the text stays "IDL = 3C;".
        w.push_back(EncodeBisscEvent(bits[i].first, i == 9 ? 1 : bits[i].second));
    }
    f.capture(w);
    ASSERT_EQ(f.store.Count(), 1);
    EXPECT_EQ(f.row(0).cells[BissCCell::Information].toString(), "IDL = 079;");
}

TEST(BissCDecoder, AnEndlessFrameIsDroppedAtTheItemLimit)
{
    // A read whose slave goes on announcing bytes: its 1024th item (nine
    // header items and 1015 data bytes) drops it without a row; the bus then
    // rests and the next frame decodes.
    std::vector<uint8_t> many(1016, 0x5A);
    // The frame has one byte more than the 1015 that reach the limit, so the cut below falls
    // inside it and not at its end.
    auto bits = BisscFrameBits(access(BisscKind::Read, 0x12, many));
    // The last data bit of byte 1015 (index 1014): 19 header cycles, the
    // first byte's 16 and 15 of every further one.
    const size_t cut = 19 + 16 + 15 * 1013 + 9;
    // On a shorter vector, resize would append 0,0 cycles instead of cutting, and the stream would
    // no longer stop at the limit.
    ASSERT_LT(cut, bits.size());
    bits.resize(cut);
    std::vector<quint32> w;
    for (const auto &b : bits) {
        w.push_back(EncodeTimeWord(10));
        w.push_back(EncodeBisscEvent(b.first, b.second));
    }
    // The three idle cycles that words() puts first are the rest in which the decoder leaves the
    // dropped frame before address 13 arrives.
    const std::vector<quint32> next = words({access(BisscKind::Read, 0x13, {7})});
    w.insert(w.end(), next.begin(), next.end());
    BissCFixture f;
    f.capture(w);
    ASSERT_EQ(f.store.Count(), 1);
    EXPECT_EQ(f.row(0).cells[BissCCell::Address].toLongLong(), 0x13);
    EXPECT_EQ(f.data(0), QByteArray(1, char(7)));

    // One byte fewer reaches no limit: the frame ends as a row with 1014 bytes.
    bits = BisscFrameBits(access(BisscKind::Read, 0x12, std::vector<uint8_t>(1014, 0x5A)));
    w.clear();
    for (const auto &b : bits) {
        w.push_back(EncodeTimeWord(10));
        w.push_back(EncodeBisscEvent(b.first, b.second));
    }
    BissCFixture g;
    g.capture(w);
    // Nine header items and 1014 bytes make 1023, one below the limit.
    ASSERT_EQ(g.store.Count(), 1);
    EXPECT_EQ(g.data(0).size(), 1014);
}

TEST(BissCStatistics, AddressesCountFramesBytesAndLengths)
{
    BissCFixture f;
    f.capture(words({access(BisscKind::Read, 0x12, {1, 2}), access(BisscKind::Write, 0x12, {3}),
                     access(BisscKind::Read, 0x2A, {4}), command(BisscKind::Broadcast, 1, 1)}));
    ASSERT_EQ(f.store.Count(), 4);
    const PTC_STAT_LIST &t = f.tree();
    // After the bus node, nodes come in groups of three: an address, its Read and its Write. Two
    // addresses give 1 + 2 * 3 = 7. The broadcast adds no node, as its Address cell holds a
    // command and not a register address.
    ASSERT_EQ(t.size(), 7);
    EXPECT_STREQ(t.at(0).name, "BiSS-C Bus");
    EXPECT_EQ(t.at(0).childCount, 2);
    EXPECT_STREQ(t.at(1).name, "Address: 12");
    EXPECT_EQ(t.at(1).v2, 2);   // frames
    EXPECT_EQ(t.at(1).v3, 3);   // bytes
    EXPECT_EQ(t.at(1).rows.size(), 2);
    EXPECT_STREQ(t.at(2).name, "Read");
    EXPECT_EQ(t.at(2).v2, 1);
    EXPECT_EQ(t.at(2).v3, 2);
    EXPECT_STREQ(t.at(3).name, "Write");
    EXPECT_EQ(t.at(3).v2, 1);
    EXPECT_EQ(t.at(3).v3, 1);
    ASSERT_TRUE(t.at(1).subList);
    const PTC_STAT_LIST &len = *t.at(1).subList;
    ASSERT_EQ(len.size(), 7);
    EXPECT_STREQ(len.at(0).name, "Data");
    EXPECT_EQ(len.at(0).v2, 2);
    EXPECT_EQ(len.at(0).v3, 3);
    EXPECT_STREQ(len.at(1).name, "Length");
    EXPECT_EQ(len.at(1).v2, 2);
    EXPECT_EQ(len.at(1).v3, 3);
    EXPECT_STREQ(len.at(2).name, "<= 16");
    EXPECT_EQ(len.at(2).v2, 2);
    EXPECT_STREQ(t.at(4).name, "Address: 2A");
    EXPECT_EQ(t.at(4).v2, 1);
    // The counted rows are the frames' rows.
    EXPECT_EQ(t.at(4).rows.first(), 2);
}

TEST(BissCFilter, AddressStatusAndCommandConditions)
{
    BissCFixture f;
    f.capture(words({access(BisscKind::Read, 0x10, {1}), access(BisscKind::Write, 0x20, {2}),
                     access(BisscKind::Read, 0x30, {3}), access(BisscKind::NotImplemented, 0x7E),
                     command(BisscKind::Broadcast, 1, 1), command(BisscKind::Addressed, 8, 0, 8)}));
    ASSERT_EQ(f.store.Count(), 6);
    // The settings name what is hidden, and shown has one entry per row in capture order. The list
    // 10 20 hides rows 0 and 1; inverted, it hides the accesses at other addresses, rows 2 and 3.
    // Rows 4 and 5 are commands and answer to their own two flags. Once the address condition is
    // on, even with an empty list, the status codes have no say: the last case keeps the read of
    // 30 although reads are to be hidden.
    struct Case {
        const char *what;
        std::vector<int> addresses;
        bool addressOn, invert;
        int write, read, nonImpl, addressed, broadcast;
        std::vector<int> shown;
    } cases[] = {
        {"not 10 20", {0x10, 0x20}, true, true, 0, 0, 0, 0, 0, {1, 1, 0, 0, 1, 1}},
        {"10 20", {0x10, 0x20}, true, false, 0, 0, 0, 0, 0, {0, 0, 1, 1, 1, 1}},
        {"no address listed", {}, true, false, 1, 2, 3, 0, 0, {1, 1, 1, 1, 1, 1}},
        {"reads", {}, false, false, 0, 2, 0, 0, 0, {0, 1, 0, 1, 1, 1}},
        {"writes and non-implemented", {}, false, false, 1, 0, 3, 0, 0, {1, 0, 1, 0, 1, 1}},
        {"commands", {}, false, false, 0, 0, 0, 1, 1, {1, 1, 1, 1, 0, 0}},
        {"addresses decide before the status", {0x30}, true, true, 0, 2, 0, 0, 1, {0, 0, 1, 0, 0, 1}},
    };
    for (const Case &c : cases) {
        quint8 *b = f.filter()->Blob();
        // One fixture serves all cases, so the addresses and codes of the case before must be
        // wiped first. Enabled is set after this call, not before it.
        f.filter()->ClearFilter(BissCFilterBlobSize);
        b[FF::Enabled] = 1;
        for (size_t i = 0; i < c.addresses.size(); ++i)
            PASetLE<qint32>(b, FF::Addresses + 4 * int(i), c.addresses[i]);
        PASetLE<qint32>(b, FF::AddressCount, qint32(c.addresses.size()));
        PASetLE<qint32>(b, FF::AddressNot, c.invert ? 1 : 0);
        b[FF::AddressOn] = c.addressOn ? 1 : 0;
        // The three status fields hold the code of the status to hide, 1 for write, 2 for read and
        // 3 for non-implemented, or 0 to hide nothing.
        PASetLE<qint32>(b, FF::WriteCode, c.write);
        PASetLE<qint32>(b, FF::ReadCode, c.read);
        PASetLE<qint32>(b, FF::NonImplCode, c.nonImpl);
        PASetLE<qint32>(b, FF::HideAddressed, c.addressed);
        PASetLE<qint32>(b, FF::HideBroadcast, c.broadcast);
        std::vector<int> shown;
        for (qint64 r = 0; r < 6; ++r)
            shown.push_back(PARowPredicate(&f.ctx, r, 0) ? 1 : 0);
        EXPECT_EQ(shown, c.shown) << c.what;
    }
    // A filter that is not enabled shows every row.
    f.filter()->Blob()[FF::Enabled] = 0;
    // The last case's conditions are still in the blob, so the hidden rows can come back only
    // because Enabled is 0.
    for (qint64 r = 0; r < 6; ++r)
        EXPECT_TRUE(PARowPredicate(&f.ctx, r, 0));
}

TEST(BissCParam, FirmwareBlockAndLaRecords)
{
    BissCFixture f;
    PASetLE<qint32>(f.param()->Blob(), BissCParamField::MaChannel, 4);
    PASetLE<qint32>(f.param()->Blob(), BissCParamField::SloChannel, 9);
    PASetLE<qint32>(f.param()->Blob(), BissCParamField::DataLength, 18);
    quint8 *fw = nullptr;
    ASSERT_EQ(PABuildFwParam(&f.ctx, &fw), BissCFwParamSize);
    std::vector<quint8> want(BissCFwParamSize, 0);
    want[0] = 0x10;           // 1 << 4
    // Channel masks are stored low byte first: 1 << 9 is 0x0200, so its bit lands in the second
    // byte of the field starting at 2.
    want[3] = 0x02;           // 1 << 9
    want[109] = 0xD0;         // 2000
    want[110] = 0x07;
    want[111] = 100;
    want[113] = 18;
    want[114] = 0x40;
    want[115] = 0x80;
    EXPECT_EQ(std::vector<quint8>(fw, fw + BissCFwParamSize), want);
    delete[] fw;

    quint8 rec[3 * PADecodeSettingSize];
    char n0[32] = {}, n1[32] = {}, n2[32] = {};
    char *names[3] = {n0, n1, n2};
    char display[96] = {};
    ASSERT_EQ(PALaConfigBlocks(&f.ctx, rec, qint32(sizeof(rec)), names, display), 3);
    const quint32 kinds[3] = {0x200, 0, 0x100};
    for (int k = 0; k < 3; ++k) {
        const quint8 *r = rec + k * PADecodeSettingSize;
        EXPECT_EQ(r[0], 1);
        // The data length sits from bit 12 up, with the kind of the record below it. 18 << 12 is
        // 0x12000, so the records read 0x12200, 0x12000 and 0x12100, in the order of the names
        // SCD, CDM and CDS.
        EXPECT_EQ(PAGetLE<quint32>(r, 1), (18u << 12) | kinds[k]);
        EXPECT_EQ(PAGetLE<quint32>(r, 5), 0x76543210u);
        EXPECT_EQ(PAGetLE<quint32>(r, 9), 8u);
        EXPECT_EQ(PAGetLE<quint16>(r, 134), 4);
        EXPECT_EQ(PAGetLE<quint16>(r, 136), 9);
        EXPECT_EQ(PAGetLE<quint16>(r, 390), 2);
        EXPECT_STREQ(display + 32 * k, "BiSS-C");
    }
    EXPECT_STREQ(n0, "Decode-SCD");
    EXPECT_STREQ(n1, "Decode-CDM");
    EXPECT_STREQ(n2, "Decode-CDS");
    // Each record is read up to byte 391 above, so three of them take at least 3 * 392 = 1176
    // bytes. With one byte less the call gives 0 records, not the two that would fit.
    EXPECT_EQ(PALaConfigBlocks(&f.ctx, rec, 1175, nullptr, nullptr), 0);
}

TEST(BissCCapture, TheDemonstrationTrafficGivesTheGeneratorsFrames)
{
    // Four episodes of seed 7 through the word source: one row per frame, in order.
    for (uint64_t seed : {uint64_t(7), uint64_t(1234)}) {
        sim::PaStreamConfig cfg;
        cfg.seed = seed;
        cfg.sampleRate = 50000000;
        auto source = makeBisscWordSource(cfg);
        std::vector<uint32_t> w;
        // The source is asked for a span of time and the generator below for a number of cycles.
        // Both cover four episodes, so their frames can be compared one by one.
        source->produce(4 * sim::kEpisodePs, w);
        BissCFixture f;
        f.capture(std::vector<quint32>(w.begin(), w.end()));
        const std::vector<BisscTransaction> frames = BisscTransactionsIn(seed, 0, 4 * kBisscCyclesPerEpisode);
        ASSERT_EQ(f.store.Count(), qint64(frames.size())) << seed;
        int crc4 = 0, crc6 = 0, unknown = 0;
        qint64 reads = 0, writes = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            const BisscTransaction &t = frames[i];
            const PAReportRecord &r = f.row(qint64(i));
            // The start bit's event word comes after its clock burst.
            EXPECT_EQ(r.time, qint64(BisscEventPs(t.startCycle))) << i;
            const bool cmd = t.kind == BisscKind::Broadcast || t.kind == BisscKind::Addressed ||
                             t.kind == BisscKind::UnknownCommand;
            EXPECT_EQ(r.cells[BissCCell::Cts].toLongLong(), cmd ? 0 : 1) << i;
            EXPECT_EQ(r.cells[BissCCell::Id].toLongLong(), cmd ? t.ids : t.id) << i;
            EXPECT_EQ(r.cells[BissCCell::Address].toLongLong(), cmd ? t.command : t.address) << i;
            const QByteArray data(reinterpret_cast<const char *>(t.data.data()), int(t.data.size()));
            EXPECT_EQ(f.data(qint64(i)), data) << i;
            const QString error = r.cells[BissCCell::Error].toString();
            crc4 += error == "CRC-4";
            crc6 += error == "CRC-6";
            unknown += error == "Unknown Command";
            if (t.kind == BisscKind::Read)
                reads += qint64(t.data.size());
            if (t.kind == BisscKind::Write)
                writes += qint64(t.data.size());
        }
        EXPECT_EQ(crc4, 1) << seed;
        EXPECT_EQ(crc6, 1) << seed;
        EXPECT_EQ(unknown, 1) << seed;
        // The statistics count the rows' bytes.
        qint64 read = 0, written = 0;
        const PTC_STAT_LIST &tree = f.tree();
        // Starts behind the bus node and steps over groups of address, Read and Write. The bound
        // keeps i + 2, the Write node, inside the tree.
        for (int i = 1; i + 2 < tree.size(); i += 3) {
            read += tree.at(i + 1).v3;
            written += tree.at(i + 2).v3;
        }
        EXPECT_EQ(read, reads);
        EXPECT_EQ(written, writes);
    }
}

TEST(BissCCapture, RowsKeepTheirFieldsAndMakeTheCellsOfEveryKind)
{
    // A capture of long traffic keeps no cell values: every row is the field
    // word with its data bytes in place, and its cells come out with the
    // types the page, the exports and the files read.
    sim::PaStreamConfig cfg;
    cfg.seed = 7;
    cfg.sampleRate = 50000000;
    std::vector<uint32_t> w;
    makeBisscWordSource(cfg)->produce(40 * sim::kEpisodePs, w);
    BissCFixture f;
    f.capture(std::vector<quint32>(w.begin(), w.end()));
    ASSERT_GT(f.store.Count(), 100);
    int commands = 0, errors = 0;
    for (qint64 i = 0; i < f.store.Count(); ++i) {
        const PAReportRecord &r = f.row(i);
        // Compares addresses: the row must point to the module's own layout object, not to an
        // equal copy.
        ASSERT_EQ(r.cells.Layout(), &BissCCompactLayout()) << i;
        EXPECT_FALSE(r.cells.OwnsByteBlock()) << i;
        EXPECT_EQ(r.cells[BissCCell::Cts].userType(), int(QMetaType::LongLong)) << i;
        EXPECT_EQ(r.cells[BissCCell::Data].userType(), int(QMetaType::QByteArray)) << i;
        EXPECT_EQ(r.cells[BissCCell::Error].userType(), int(QMetaType::QString)) << i;
        EXPECT_EQ(r.cells[BissCCell::Information].userType(), int(QMetaType::QString)) << i;
        const bool command = r.cells[BissCCell::Cts].toLongLong() == 0;
        commands += command;
        errors += !r.cells[BissCCell::Error].toString().isEmpty();
        // A command frame has no status; an access has one.
        EXPECT_EQ(r.cells[BissCCell::Status].isValid(), !command) << i;
        EXPECT_FALSE(r.cells[BissCCell::Information + 1].isValid()) << i;
    }
    // Without commands and errors in the traffic, the checks above would pass without having
    // tested either kind.
    EXPECT_GT(commands, 0);
    EXPECT_GT(errors, 0);
}

TEST(BissCCapture, BlockWalkAgreesWithTheWordByWordWalker)
{
    // The demonstration traffic with odd words in it (any event word, time
    // words without ticks and with lost data, fillers), in blocks cut
    // anywhere: the module's walk and the generic walker word by word give
    // the same rows, statistics and trace samples.
    sim::PaStreamConfig cfg;
    cfg.seed = 7;
    cfg.sampleRate = 50000000;
    std::vector<uint32_t> demo;
    makeBisscWordSource(cfg)->produce(8 * sim::kEpisodePs, demo);
    std::mt19937 rng(9);
    std::vector<quint32> w;
    for (uint32_t x : demo) {
        // Four of the 500 values insert a word, so about one demonstration word in 125 gets an odd
        // one in front of it. The demonstration word itself is pushed in every case, so the
        // original order is kept.
        const unsigned k = rng() % 500;
        if (k == 0)
            w.push_back((rng() | 0x80000000u) & ~0x40000000u);
        else if (k == 1)
            w.push_back(EncodeTimeWord(0));
        else if (k == 2)
            w.push_back(EncodeTimeWord(rng() % 50, true));
        else if (k == 3)
            w.push_back(rng() & 0x7FFFFFFFu);
        w.push_back(x);
    }
    std::vector<size_t> random;
    for (size_t left = w.size(); left > 0;) {
        // The draw gives 1 to 9 or 1 to 5000 words, capped at what is left, so the sizes add up to
        // w.size(). At least one word is taken each time, which lets the loop end.
        const size_t b = std::min<size_t>(left, 1 + rng() % (rng() % 2 ? 9 : 5000));
        random.push_back(b);
        left -= b;
    }
    for (const std::vector<size_t> &blocks :
         {testsupport::WalkBlocks(w.size(), {}, 0), testsupport::WalkBlocks(w.size(), {}, 1), random}) {
        testsupport::WalkTwoWays<cPABissC_FWData> t(BissCProtocolId);
        for (PAModuleCtx *c : {&t.fast, &t.plain}) {
            c->param->Blob()[PAParam::TraceFlag] = 1;
            c->param->SetSampleRate(50000000);
        }
        t.run(w, blocks);
        ASSERT_GT(t.fastRows.Count(), 40);
        // A fatal failure inside a helper returns from the helper alone; the wrapper makes it end
        // this test too.
        ASSERT_NO_FATAL_FAILURE(testsupport::ExpectSameCapture(t));
    }
}
