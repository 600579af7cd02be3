// The CAN decoder, statistics, filter and parameter blocks on the byte events
// of their contract.

#include "la/store/WfmList.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/can/CANModule.h"
#include "pa/modules/common/ModuleOps.h"
#include "pa/modules/common/StatTreeShape.h"
#include "sim/pa/CANWordSource.h"
#include "sim/pa/CANWords.h"
#include "sim/pa/I2CWords.h"
#include "support/engine/StatReadSchedule.h"
#include "support/engine/WalkTwoWays.h"

#include <QWriteLocker>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <vector>

using namespace pa::modules::can;
using namespace simpa;
namespace F = CANParamField;
namespace FF = CANFilterField;

namespace {

struct CANFixture {
    CANFixture()
    {
        EXPECT_EQ(SelectProtocol(&ctx, CANProtocolId), 1);
        PASetSinks(&ctx, &store, nullptr, 0, nullptr);
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
    }
    ~CANFixture()
    {
        FreeStatTree(treeCopy);
        CloseModule(&ctx);
    }
    cCANParam *param() { return static_cast<cCANParam *>(ctx.param); }
    void capture(const std::vector<quint32> &words)
    {
        PAFeed(&ctx, words.data(), qint32(words.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
    // One block of a capture (its first when `first`), the capture left open.
    void PAFeedBlock(const quint32 *w, size_t n, bool first) { PAFeed(&ctx, w, qint32(n * 4), first ? 3 : 2); }
    const PAReportRecord &row(qint64 r) const { return *store.At(quint64(r)); }
    const PTC_STAT_LIST &tree()
    {
        FreeStatTree(treeCopy);
        if (PTC_STAT_LIST *t = PAStatistics(&ctx, 0))
            CopyStatTree(treeCopy, *t);
        return treeCopy;
    }
    const PTC_STAT *item(const char *name)
    {
        // The pointer holds until the next call.
        tree();
        for (int i = 0; i < treeCopy.size(); ++i)
            if (QLatin1String(treeCopy.at(i).name) == QLatin1String(name))
                return &treeCopy.at(i);
        return nullptr;
    }
    PTC_STAT_LIST treeCopy;
    PAModuleCtx ctx;
    QMutex lock;
    PARowStore store;
};

// The firmware words of frames: a time word of 10 ticks before every event.
std::vector<quint32> words(const std::vector<CANFrame> &frames, bool iso = true)
{
    std::vector<quint32> w;
    for (const CANFrame &f : frames) {
        for (const CANByteEvent &e : CANFrameEvents(f, iso)) {
            w.push_back(EncodeTimeWord(10));
            w.push_back(CANByteWord(e.byte, e.start, e.end, e.code));
        }
    }
    return w;
}

CANFrame dataFrame(uint32_t id, std::vector<uint8_t> data, bool extended = false, bool fd = false, uint8_t dlc = 0xFF,
                   bool iso = true)
{
    CANFrame f;
    f.id = id;
    f.extended = extended;
    f.fd = fd;
    f.data = std::move(data);
    f.dlc = dlc != 0xFF ? dlc : uint8_t(f.data.size());
    CANFrameCheck(f, iso);
    return f;
}

} // namespace

TEST(CANDecoder, FrameKindsGiveTheirCells)
{
    CANFrame remote = dataFrame(0x12345678 & 0x1FFFFFFF, {}, true);
    remote.kind = CANFrameKind::Remote;
    remote.dlc = 4;
    remote.crc = CANCrcBits(CANFrameBits(remote, true), 0x4599, 15, 0);
    CANFrame baseRemote = dataFrame(0x7FF, {});
    baseRemote.kind = CANFrameKind::Remote;
    baseRemote.dlc = 8;
    baseRemote.crc = CANCrcBits(CANFrameBits(baseRemote, true), 0x4599, 15, 0);
    std::vector<uint8_t> sixteen(16), thirtyTwo(32), twelve(12);
    for (int i = 0; i < 32; ++i)
        (i < 16 ? sixteen[size_t(i)] : thirtyTwo[size_t(i)]) = uint8_t(i * 7);
    struct Case {
        CANFrame frame;
        bool iso;
        qint64 type;
        qint64 id;
        QVariant length;
        QByteArray data;    // hex, null when the cell is empty
        qint64 crc;
        QString info;
    } cases[] = {
        {dataFrame(0x123, {0x11, 0x22, 0x33}), true, 0, 0x123, 3, "112233", -1, ""},
        {dataFrame(0x1ABCDEF, {0xA5}, true), true, 1, 0x1ABCDEF, 1, "a5", -1, ""},
        {remote, true, 3, 0x12345678 & 0x1FFFFFFF, QVariant(), QByteArray(), -1, ""},
        {baseRemote, true, 2, 0x7FF, QVariant(), QByteArray(), -1, ""},
        {dataFrame(0x10, {}), true, 0, 0x10, 0, "", -1, ""},
        // CAN FD: DLC 10 is 16 bytes with a 17-bit CRC, DLC 13 is 32 bytes with a 21-bit one.
        // ("SC": the stuff count the frame sent.)
        {dataFrame(0x321, sixteen, false, true, 10), true, 0, 0x321, 16, QByteArray(), -1, "SC"},
        {dataFrame(0x1FFFFFFF, thirtyTwo, true, true, 13), true, 1, 0x1FFFFFFF, 32, QByteArray(), -1, "SC"},
        {dataFrame(0x321, sixteen, false, true, 10, false), false, 0, 0x321, 16, QByteArray(), -1, ""},
        {dataFrame(0x321, {}, false, true, 0), true, 0, 0x321, 0, "", -1, "SC"},
        // A classical frame takes the DLC as its length, also above 8.
        {dataFrame(0x55, twelve, false, false, 12), true, 0, 0x55, 12, "000000000000000000000000", -1, ""},
    };
    for (const Case &c : cases) {
        CANFixture f;
        f.param()->SetIsoCrc(c.iso);
        f.capture(words({c.frame}, c.iso));
        ASSERT_EQ(f.store.Count(), 1) << c.id;
        const PAReportRecord &r = f.row(0);
        EXPECT_EQ(r.cells[CANCell::Type].toLongLong(), c.type) << c.id;
        EXPECT_EQ(r.cells[CANCell::Id].toLongLong(), c.id);
        EXPECT_EQ(r.cells[CANCell::Length], c.length) << c.id;
        const QByteArray expectData = c.data.isNull() && c.length.isValid()
                                          ? QByteArray(reinterpret_cast<const char *>(c.frame.data.data()),
                                                       int(c.frame.data.size())).toHex()
                                          : c.data;
        if (c.length.isValid())
            EXPECT_EQ(r.cells[CANCell::Data].toByteArray().mid(1).toHex(), expectData) << c.id;
        else
            EXPECT_FALSE(r.cells[CANCell::Data].isValid()) << c.id;
        EXPECT_EQ(r.cells[CANCell::Crc].toLongLong(), c.crc >= 0 ? c.crc : qint64(c.frame.crc)) << c.id;
        EXPECT_TRUE(r.cells[CANCell::Ack].toBool());
        EXPECT_EQ(r.cells[CANCell::Error].toString(), QString()) << c.id;
        EXPECT_EQ(r.cells[CANCell::Information].toString(),
                  c.info == QLatin1String("SC") ? QStringLiteral("SC:%1").arg(c.frame.stuffCount) : c.info)
            << c.id;
        EXPECT_EQ(r.flags, 15) << c.id;
        EXPECT_EQ(r.time, 10 * 10000) << c.id;   // the start event, 10 ticks at 100 MHz
        EXPECT_EQ(PAStatusText(&f.ctx, c.type), CanFrameTypeText(c.type));
    }
    EXPECT_EQ(CanFrameTypeText(5), QStringLiteral("Error"));
    EXPECT_EQ(CanFrameTypeText(3), QStringLiteral("Remote(Ext)"));
    EXPECT_EQ(CanFrameTypeText(6), QString());
}

TEST(CANDecoder, ComputedCrcFlagsADamagedClassicalFrame)
{
    // Known CRC-15 values of classical frames (the CAN generator polynomial 0x4599).
    EXPECT_EQ(CanCrc15(0x123, false, false, false, 0, 3, reinterpret_cast<const quint8 *>("\x11\x22\x33"), 3),
              quint16(CANCrcBits(CANFrameBits(dataFrame(0x123, {0x11, 0x22, 0x33}), true), 0x4599, 15, 0)));
    const quint8 none[1] = {0};
    EXPECT_EQ(CanCrc15(0, false, false, false, 0, 0, none, 0), 0);

    CANFixture f;
    CANFrame good = dataFrame(0x2A0, {1, 2, 3, 4});
    CANFrame bad = good;
    bad.crc ^= 0x100;   // damaged, and the instrument did not say so
    CANFrame badExt = dataFrame(0x1000001, {9}, true);
    badExt.crc ^= 1;
    CANFrame reported = good;
    reported.badCrc = true;   // the instrument reports its CRC error code
    reported.crc ^= 0x8;
    f.capture(words({good, bad, badExt, reported}));
    ASSERT_EQ(f.store.Count(), 4);
    const char *errors[4] = {"", "CRC", "CRC", "CRC"};
    const int flags[4] = {15, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.row(i).cells[CANCell::Error].toString(), QLatin1String(errors[i])) << i;
        EXPECT_EQ(f.row(i).flags, flags[i]) << i;
    }
    const PTC_STAT *crc = f.item("CRC");
    ASSERT_TRUE(crc);
    EXPECT_EQ(crc->v2, 3);
    EXPECT_EQ(crc->rows, (QVector<qint32>{1, 2, 3}));
}

TEST(CANDecoder, ErrorCodesOverloadAndErrorFrames)
{
    CANFixture f;
    std::vector<quint32> w = words({dataFrame(0x100, {0xAA, 0xBB})});
    // A data frame with two instrument errors: the first one's text stays.
    w.push_back(CANByteWord(0x04, true));
    w.push_back(CANByteWord(0x00, false, false, 1));   // stuffing
    w.push_back(CANByteWord(0x00, false, false, 4));   // delimiter
    w.push_back(CANByteWord(0x01));
    for (quint8 b : {0x5A, 0x00, 0x00, 0xFF})
        w.push_back(CANByteWord(b));
    w.push_back(CANByteWord(0x80, false, true));
    // An error frame of five bytes and an overload frame of one.
    w.push_back(CANByteWord(0x00, true, false, 9));
    for (int i = 0; i < 3; ++i)
        w.push_back(CANByteWord(0x00));
    w.push_back(CANByteWord(0xFF, false, true));
    w.push_back(CANByteWord(0x00, true, true, 8));
    f.capture(w);
    ASSERT_EQ(f.store.Count(), 4);
    EXPECT_EQ(f.row(1).cells[CANCell::Error].toString(), QStringLiteral("Stuffing"));
    EXPECT_EQ(f.row(1).flags, 0);
    EXPECT_EQ(f.row(2).cells[CANCell::Type].toLongLong(), 5);
    EXPECT_EQ(f.row(2).flags, 0);
    EXPECT_FALSE(f.row(2).cells[CANCell::Length].isValid());
    EXPECT_EQ(f.row(3).cells[CANCell::Type].toLongLong(), 4);
    // Every frame counts once, whatever its length.
    ASSERT_TRUE(f.item("Error Frames"));
    EXPECT_EQ(f.item("Error Frames")->v2, 1);
    EXPECT_EQ(f.item("Overload Frames")->v2, 1);
    EXPECT_EQ(f.item("Data Frames")->v2, 2);
    EXPECT_EQ(f.item("Data Frames")->v3, 3);   // data bytes
    EXPECT_EQ(f.item("Error State")->v2, 1);
    EXPECT_EQ(f.item("Stuffing")->v2, 1);
    EXPECT_EQ(f.item("Delimiter")->v2, 0);
}

// An overload or error code that comes once a frame's identifier was decoded
// leaves the frame the data frame it is; before it, the code types the frame.
// The same whether the frame's words come in one block or one word a block.
TEST(CANDecoder, CodesTypeAFrameOnlyBeforeItsIdentifier)
{
    struct Case {
        quint8 code;
        size_t event;   // the byte event the code comes on
        qint64 type;
    } cases[] = {{9, 1, 5}, {8, 1, 4}, {9, 2, 0}, {8, 2, 0}, {9, 3, 0}, {8, 5, 0}};
    for (const Case &c : cases) {
        for (const bool wordBlocks : {false, true}) {
            SCOPED_TRACE(testing::Message() << int(c.code) << " at " << c.event << (wordBlocks ? " in word blocks" : ""));
            CANFixture f;
            std::vector<quint32> w = words({dataFrame(0x155, {0x12, 0x34})});
            // Event k is word 2k + 1 (each after its time word); byte 1 ends the identifier.
            quint32 &e = w[2 * c.event + 1];
            e = CANByteWord(quint8(e & 0xFF), false, false, c.code);
            if (wordBlocks) {
                for (size_t i = 0; i < w.size(); ++i)
                    f.PAFeedBlock(&w[i], 1, i == 0);
                PAFeed(&f.ctx, nullptr, 0, 0);
            } else {
                f.capture(w);
            }
            ASSERT_EQ(f.store.Count(), 1);
            EXPECT_EQ(f.row(0).cells[CANCell::Type].toLongLong(), c.type);
            if (c.type == 0) {
                EXPECT_EQ(f.row(0).cells[CANCell::Id].toLongLong(), 0x155);
                EXPECT_EQ(f.row(0).cells[CANCell::Length].toLongLong(), 2);
            }
        }
    }
}

TEST(CANDecoder, CutFramesAndEndlessFrames)
{
    CANFixture f;
    std::vector<quint32> w;
    // Cut after the identifier, after the length, and inside the CRC.
    w.push_back(CANByteWord(0x04, true));
    w.push_back(CANByteWord(0x8C, false, true));
    w.push_back(CANByteWord(0x04, true));
    for (quint8 b : {0x8C, 0x00, 0x03, 0x01})
        w.push_back(CANByteWord(b));
    w.push_back(CANByteWord(0x02, false, true));
    const std::vector<quint32> full = words({dataFrame(0x123, {7})});
    w.insert(w.end(), full.begin(), full.end() - 4);   // ends with a new start
    // 1030 bytes without an end: dropped; the next frame decodes.
    w.push_back(CANByteWord(0x04, true));
    for (int i = 0; i < 1030; ++i)
        w.push_back(CANByteWord(quint8(i)));
    const std::vector<quint32> next = words({dataFrame(0x345, {1, 2})});
    w.insert(w.end(), next.begin(), next.end());
    f.capture(w);
    ASSERT_EQ(f.store.Count(), 4);
    EXPECT_EQ(f.row(0).cells[CANCell::Id].toLongLong(), 0x123);
    EXPECT_FALSE(f.row(0).cells[CANCell::Length].isValid());
    EXPECT_EQ(f.row(0).flags, 0);
    EXPECT_EQ(f.row(1).cells[CANCell::Length].toLongLong(), 3);
    EXPECT_FALSE(f.row(1).cells[CANCell::Data].isValid());
    EXPECT_EQ(f.row(1).flags, 0);
    EXPECT_EQ(f.row(2).cells[CANCell::Length].toLongLong(), 1);
    EXPECT_EQ(f.row(2).flags, 0);   // its CRC never completed
    EXPECT_EQ(f.row(3).cells[CANCell::Id].toLongLong(), 0x345);
    EXPECT_EQ(f.row(3).flags, 15);
    // Statistics: the dropped frame counts nowhere; the rows' frames count once.
    EXPECT_EQ(f.item("Data Frames")->v2, 4);
}

TEST(CANStat, TreeLayoutFollowsTheFirstOccurrence)
{
    CANFixture f;
    CANFrame remote = dataFrame(0x7, {});
    remote.kind = CANFrameKind::Remote;
    remote.crc = CANCrcBits(CANFrameBits(remote, true), 0x4599, 15, 0);
    f.capture(words({remote, dataFrame(0x1AB, {1, 2}), dataFrame(0x1AB, {3}), dataFrame(0x12345, {4, 5, 6}, true)}));
    const PTC_STAT_LIST &t = f.tree();
    std::vector<std::string> names;
    for (const PTC_STAT &s : t)
        names.push_back(s.name);
    const std::vector<std::string> expect = {"CAN Bus", "Error State", "Stuffing", "Error Flag", "SRR", "Delimiter",
                                             "CRC", "ACK", "EOF", "Remote Frames", "Base Format", "Extend Format",
                                             "Data Frames", "Base Format", "Extend Format"};
    ASSERT_EQ(names, expect);
    EXPECT_EQ(t[0].id, 1);
    EXPECT_EQ(t[0].childCount, 13);   // entries up to the last category
    EXPECT_EQ(t[1].childCount, 7);
    EXPECT_EQ(t[9].childCount, 2);
    // As the navigator reads it: the identifiers stay in the formats' lists.
    EXPECT_EQ(testsupport::statTreeShape(t).toStdString(),
              "CAN Bus(Error State(Stuffing,Error Flag,SRR,Delimiter,CRC,ACK,EOF),"
              "Remote Frames(Base Format,Extend Format),Data Frames(Base Format,Extend Format))");
    EXPECT_EQ(t[9].v2, 1);
    EXPECT_EQ(t[10].v1, 2);
    ASSERT_TRUE(t[10].subList);
    EXPECT_STREQ(t[10].subList->at(0).name, "ID(7)");
    EXPECT_EQ(t[10].subList->at(0).v3, -1);
    EXPECT_EQ(t[12].v2, 3);
    EXPECT_EQ(t[12].v3, 6);
    EXPECT_EQ(t[13].v2, 2);
    ASSERT_EQ(t[13].subList->size(), 1);
    EXPECT_STREQ(t[13].subList->at(0).name, "ID(1AB)");
    EXPECT_EQ(t[13].subList->at(0).v2, 2);
    EXPECT_EQ(t[13].subList->at(0).v3, 3);
    EXPECT_EQ(t[13].subList->at(0).rows, (QVector<qint32>{1, 2}));
    EXPECT_STREQ(t[14].subList->at(0).name, "ID(12345)");
    EXPECT_EQ(t[14].v3, 3);
}

namespace {

// The identifier items of a tree's format (key 0..3), null when it has none.
const PTC_STAT_LIST *identifiersOf(const PTC_STAT_LIST &t, int format)
{
    for (const PTC_STAT &s : t)
        if (s.subList && s.v1 == format && (QLatin1String(s.name) == QLatin1String("Base Format") ||
                                            QLatin1String(s.name) == QLatin1String("Extend Format")))
            return s.subList;
    return nullptr;
}

void expectSameTree(const PTC_STAT_LIST &a, const PTC_STAT_LIST &b, const std::string &where)
{
    ASSERT_EQ(a.size(), b.size()) << where;
    for (int i = 0; i < a.size(); ++i) {
        const PTC_STAT &x = a.at(i), &y = b.at(i);
        const std::string at = where + "/" + x.name;
        EXPECT_STREQ(x.name, y.name) << at;
        EXPECT_EQ(x.id, y.id) << at;
        EXPECT_EQ(x.childCount, y.childCount) << at;
        EXPECT_EQ(x.v1, y.v1) << at;
        EXPECT_EQ(x.v2, y.v2) << at;
        EXPECT_EQ(x.v3, y.v3) << at;
        EXPECT_EQ(x.rows.toVector(), y.rows.toVector()) << at;
        ASSERT_EQ(x.subList != nullptr, y.subList != nullptr) << at;
        if (x.subList)
            expectSameTree(*x.subList, *y.subList, at);
    }
}

} // namespace

TEST(CANStat, IdentifierCountsDoNotDependOnWhenTheTreeIsRead)
{
    // Base identifiers that come again, extended ones that mostly do not, an
    // identifier both as data and as remote frame, empty data frames.
    std::mt19937 rng(7);
    std::vector<CANFrame> frames;
    for (int k = 0; k < 300; ++k) {
        const bool extended = rng() % 3 == 0;
        const uint32_t id = extended ? rng() % 40 + 0x10000 : rng() % 25 + 0x100;
        std::vector<uint8_t> data(rng() % 9);
        for (uint8_t &b : data)
            b = uint8_t(rng());
        CANFrame f = dataFrame(id, data, extended);
        if (rng() % 5 == 0) {
            f.kind = CANFrameKind::Remote;
            f.data.clear();
            f.dlc = uint8_t(rng() % 9);
            f.crc = CANCrcBits(CANFrameBits(f, true), 0x4599, 15, 0);
        }
        frames.push_back(f);
    }
    const std::vector<quint32> all = words(frames);
    // The words of frames [from, to).
    auto wordsOf = [&](size_t from, size_t to) {
        return words(std::vector<CANFrame>(frames.begin() + std::ptrdiff_t(from), frames.begin() + std::ptrdiff_t(to)));
    };
    // What the tree must say of frames [from, end), rows counted from `from`.
    struct Expected {
        quint32 id;
        qint32 count, bytes;
        QVector<qint32> rows;
    };
    auto expected = [&](size_t from, int format) {
        std::vector<Expected> out;
        for (size_t k = from; k < frames.size(); ++k) {
            const CANFrame &f = frames[k];
            const bool remote = f.kind == CANFrameKind::Remote;
            if (int(f.extended) + (remote ? 2 : 0) != format)
                continue;
            auto it = std::find_if(out.begin(), out.end(), [&](const Expected &e) { return e.id == f.id; });
            if (it == out.end())
                it = out.insert(out.end(), Expected{f.id, 0, remote ? -1 : 0, {}});
            it->count += 1;
            if (!remote)
                it->bytes += int(f.data.size());
            it->rows.append(qint32(k));
        }
        return out;
    };
    auto expectIdentifiers = [&](const PTC_STAT_LIST &t, size_t from, const std::string &where) {
        for (int format = 0; format < 4; ++format) {
            const std::vector<Expected> want = expected(from, format);
            const PTC_STAT_LIST *ids = identifiersOf(t, format);
            ASSERT_TRUE(ids) << where << " format " << format;
            ASSERT_EQ(ids->size(), int(want.size())) << where << " format " << format;
            for (int i = 0; i < ids->size(); ++i) {
                const PTC_STAT &s = ids->at(i);
                const std::string at = where + " " + s.name;
                EXPECT_EQ(quint32(s.v1), want[size_t(i)].id) << at;
                EXPECT_EQ(s.v2, want[size_t(i)].count) << at;
                EXPECT_EQ(s.v3, want[size_t(i)].bytes) << at;
                EXPECT_EQ(s.rows.toVector(), want[size_t(i)].rows) << at;
                char name[16];
                std::snprintf(name, sizeof(name), "ID(%X)", want[size_t(i)].id);
                EXPECT_STREQ(s.name, name) << at;
            }
        }
    };

    CANFixture once;
    once.capture(all);
    ASSERT_EQ(once.store.Count(), qint64(frames.size()));
    const PTC_STAT_LIST &reference = once.tree();
    expectIdentifiers(reference, 0, "read once");

    // The same frames in blocks of a few frames, the tree read after each
    // block (mid-frame too), or after some only.
    for (int step : {1, 7, 64}) {
        CANFixture often;
        size_t at = 0;
        bool first = true;
        while (at < all.size()) {
            const size_t n = std::min(all.size() - at, size_t(step) * 13 + 5);
            often.PAFeedBlock(all.data() + at, n, first);
            first = false;
            at += n;
            if ((at / n) % 2 == 0 || step == 1)
                often.tree();
        }
        PAFeed(&often.ctx, nullptr, 0, 0);
        expectSameTree(often.tree(), reference, "step " + std::to_string(step));
    }

    // Emptied by the page halfway: the tree counts the later frames afresh.
    CANFixture reset;
    const size_t half = frames.size() / 2;
    const std::vector<quint32> first = wordsOf(0, half), second = wordsOf(half, frames.size());
    reset.PAFeedBlock(first.data(), first.size(), true);
    reset.tree();
    reset.ctx.statResetRequest = 1;
    reset.tree();
    reset.PAFeedBlock(second.data(), second.size(), false);
    PAFeed(&reset.ctx, nullptr, 0, 0);
    expectIdentifiers(reset.tree(), half, "after the reset");
}

namespace {

// The statistics tree the rows of a store give from row `from` on: the error
// state's items first when the capture's start is among them (else with the
// first frame in error, which they do not count), the categories and their
// formats in the order their first frames came, the identifiers of each
// format in the order they came, data bytes counted with their frames.
PTC_STAT_LIST treeOfRows(const PARowStore &store, qint64 from)
{
    using pa::modules::common::MakeStatItem;
    PTC_STAT_LIST t;
    t.append(MakeStatItem(1, "CAN Bus", 0, 0, 0));
    int errorState = -1;
    auto addErrorState = [&] {
        errorState = t.size();
        t.append(MakeStatItem(-1, "Error State", 8, 0, -1, 7));
        t[0].childCount = qint16(t.size());
        for (int c = 1; c <= 7; ++c)
            t.append(MakeStatItem(-1, CanErrorText(c).toLatin1().constData(), 8 + c, 0, -1));
    };
    auto count = [](PTC_STAT &s, qint32 row) {
        s.v2 += 1;
        if (s.rows.isEmpty() || s.rows.last() != row)
            s.rows.append(row);
    };
    if (from == 0)
        addErrorState();
    static const char *const names[6] = {"Data Frames", "Data Frames", "Remote Frames", "Remote Frames",
                                         "Overload Frames", "Error Frames"};
    static const int keys[6] = {6, 6, 7, 7, 4, 5};
    std::map<int, int> categoryAt;
    for (qint64 r = from; r < store.Count(); ++r) {
        const PAReportRecord &rec = *store.At(quint64(r));
        if (rec.cells.Layout() != CanCompactRow())
            continue;
        const quint64 f = rec.cells.Fields();
        const int type = int(f & CANFieldTypeMask);
        const quint32 id = quint32((f >> CANFieldIdShift) & 0x1FFFFFFFu);
        const int bytes = (f & CANFieldData) ? int(rec.cells.ByteCount()) - 4 : 0;
        const int code = (f & CANFieldDecoded) ? int((f >> CANFieldErrorShift) & 7) : 0;
        const qint32 row = qint32(r);
        auto at = categoryAt.find(keys[type]);
        if (at == categoryAt.end()) {
            at = categoryAt.emplace(keys[type], t.size()).first;
            t.append(MakeStatItem(-1, names[type], keys[type], 0, 0, type < 4 ? 2 : 0));
            t[0].childCount = qint16(t.size());
            if (type < 4) {
                const int base = type < 2 ? 0 : 2;
                t.append(MakeStatItem(-1, "Base Format", base, 0, 0));
                t.last().subList = new PTC_STAT_LIST;
                t.append(MakeStatItem(-1, "Extend Format", base + 1, 0, 0));
                t.last().subList = new PTC_STAT_LIST;
            }
        }
        count(t[at->second], row);
        t[at->second].v3 += bytes;
        if (type < 4) {
            PTC_STAT &format = t[at->second + 1 + (type & 1)];
            count(format, row);
            format.v3 += bytes;
            PTC_STAT_LIST &ids = *format.subList;
            auto it = std::find_if(ids.begin(), ids.end(), [&](const PTC_STAT &s) { return quint32(s.v1) == id; });
            if (it == ids.end()) {
                PTC_STAT s;
                char name[16];
                std::snprintf(name, sizeof(name), "ID(%X)", id);
                s.SetName(name);
                s.v1 = qint32(id);
                s.v2 = 0;
                s.v3 = type < 2 ? 0 : -1;
                ids.append(s);
                it = ids.end() - 1;
            }
            count(*it, row);
            if (it->v3 >= 0)
                it->v3 += bytes;
        }
        if (code) {
            if (errorState < 0) {
                addErrorState();
            } else {
                count(t[errorState], row);
                count(t[errorState + code], row);
            }
        }
    }
    return t;
}

// Frames of every kind, most identifiers coming again: classical and CAN FD,
// base and extended, remote, overload and error frames, CRCs damaged with and
// without the instrument's code, error codes on the frames' bytes, missing
// acknowledges and frames cut short before their length.
std::vector<quint32> mixedTraffic(int frameCount, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<quint32> w;
    for (int k = 0; k < frameCount; ++k) {
        CANFrame f;
        const unsigned kind = rng() % 20;
        if (kind == 0) {
            f.kind = CANFrameKind::ErrorFrame;
        } else if (kind == 1) {
            f.kind = CANFrameKind::Overload;
        } else {
            f.extended = rng() % 3 == 0;
            f.fd = rng() % 6 == 0;
            f.id = f.extended ? (rng() % 50 == 0 ? rng() & 0x1FFFFFFFu : 0x10000 + rng() % 90) : 0x100 + rng() % 128;
            f.dlc = uint8_t(rng() % (f.fd ? 16 : 9));
            if (kind == 2 && !f.fd) {
                f.kind = CANFrameKind::Remote;
            } else {
                f.data.resize(size_t(CanDataLength(f.dlc, f.fd)));
                for (uint8_t &b : f.data)
                    b = uint8_t(rng());
            }
            f.ack = rng() % 30 != 0;
            CANFrameCheck(f, true);
            if (kind == 3) {
                f.badCrc = true;   // the instrument's CRC code
                f.crc ^= 1u << 2;
            } else if (kind == 4) {
                f.crc ^= 1u;   // found by the module alone
            }
        }
        std::vector<CANByteEvent> events = CANFrameEvents(f, true);
        const bool frame = f.kind == CANFrameKind::Data || f.kind == CANFrameKind::Remote;
        if (frame && kind == 5) {
            // Cut short: typed, its length not reached; the next start ends it.
            events.resize(f.extended ? 5 : 3);
            events.back().end = false;
        } else if (frame && kind == 6) {
            events[rng() % events.size()].code = quint8(1 + rng() % 7);
        }
        for (const CANByteEvent &e : events) {
            w.push_back(EncodeTimeWord(3 + rng() % 20));
            w.push_back(CANByteWord(e.byte, e.start, e.end, e.code));
        }
    }
    return w;
}

} // namespace

TEST(CANStat, TreeAsItsRowsGiveWheneverItIsRead)
{
    // More frames than the notes' room holds in one block.
    const std::vector<quint32> all = mixedTraffic(18000, 11);
    testsupport::ReadStatisticsAtAnyMoment<CANFixture>(
        all, {size_t(257), size_t(5003), size_t(100003)}, 17000,
        [](CANFixture &f, qint64 firstRow, const std::string &where) {
            const PTC_STAT_LIST want = treeOfRows(f.store, firstRow);
            expectSameTree(f.tree(), want, where);
        });

    // Emptied by the page with notes not counted yet, the rest in one block
    // that fills the room: the notes of before the reset count nothing.
    CANFixture reset;
    const size_t half = all.size() / 2;
    reset.PAFeedBlock(all.data(), half, true);
    const qint64 rowsBefore = reset.store.Count();
    reset.ctx.statResetRequest = 1;
    reset.tree();
    reset.PAFeedBlock(all.data() + half, all.size() - half, false);
    PAFeed(&reset.ctx, nullptr, 0, 0);
    ASSERT_GT(reset.store.Count(), 16384);
    const PTC_STAT_LIST want = treeOfRows(reset.store, rowsBefore);
    expectSameTree(reset.tree(), want, "reset, then one block");
}

TEST(CANFilter, RangesFormatsLengthsAndErrors)
{
    CANFixture f;
    CANFrame bad = dataFrame(0x150, {1});
    bad.crc ^= 2;
    CANFrame remote = dataFrame(0x7, {});
    remote.kind = CANFrameKind::Remote;
    remote.crc = CANCrcBits(CANFrameBits(remote, true), 0x4599, 15, 0);
    // Rows: 0x0FF len 2, 0x100 len 0, 0x1FF len 8, ext 0x200 len 1, 0x150 bad CRC, remote 0x7
    f.capture(words({dataFrame(0xFF, {1, 2}), dataFrame(0x100, {}), dataFrame(0x1FF, {1, 2, 3, 4, 5, 6, 7, 8}),
                     dataFrame(0x200, {1}, true), bad, remote}));
    ASSERT_EQ(f.store.Count(), 6);
    struct Case {
        int r1on, r1not, r1lo, r1hi, r2on, r2not, r2lo, r2hi, formats, lenOn, lenNot, lenLo, lenHi, errors;
        const char *shown;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "111111"},
        {1, 1, 0x100, 0x1FF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "011010"},
        {1, 0, 0x100, 0x1FF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "100101"},
        {1, 0, 0x100, 0x1FF, 1, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, "000100"},
        {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, "000100"},
        {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, "111011"},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 2, 0, "011001"},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 0, "100111"},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, "111101"},
    };
    for (const Case &c : cases) {
        quint8 blob[CANFilterBlobSize] = {};
        PASetLE<qint32>(blob, 0, CANFilterBlobSize);
        blob[FF::Enabled] = 1;
        blob[FF::Range1On] = quint8(c.r1on);
        blob[FF::Range1Not] = quint8(c.r1not);
        PASetLE<qint32>(blob, FF::Range1Low, c.r1lo);
        PASetLE<qint32>(blob, FF::Range1High, c.r1hi);
        blob[FF::Range2On] = quint8(c.r2on);
        blob[FF::Range2Not] = quint8(c.r2not);
        PASetLE<qint32>(blob, FF::Range2Low, c.r2lo);
        PASetLE<qint32>(blob, FF::Range2High, c.r2hi);
        PASetLE<qint32>(blob, FF::Formats, c.formats);
        blob[FF::LengthOn] = quint8(c.lenOn);
        blob[FF::LengthNot] = quint8(c.lenNot);
        PASetLE<qint32>(blob, FF::LengthLow, c.lenLo);
        PASetLE<qint32>(blob, FF::LengthHigh, c.lenHi);
        blob[FF::ErrorCondition] = quint8(c.errors);
        ASSERT_TRUE(PASetFilter(&f.ctx, blob, sizeof(blob), 0));
        QString shown;
        for (qint64 r = 0; r < 6; ++r)
            shown += PARowPredicate(&f.ctx, r, 0) ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(shown, QString::fromLatin1(c.shown)) << c.shown;
    }
}

TEST(CANParam, DefaultsFirmwareBlockAndLaRecord)
{
    CANFixture f;
    const quint8 *b = f.param()->Blob();
    EXPECT_EQ(PAGetLE<qint32>(b, 0), CANParamBlobSize);
    EXPECT_EQ(PAGetLE<qint32>(b, 4), CANProtocolId);
    EXPECT_EQ(b[PAParam::PortFlag], 1);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0x8000);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ProbeThreshold), 1900);
    EXPECT_EQ(f.param()->GetSampleRate(), 100000000u);
    EXPECT_EQ(f.param()->GetBitRate(), 500000u);
    EXPECT_EQ(f.param()->Field(F::TimingShift), 5);
    EXPECT_EQ(f.param()->SamplePoint(), 80);

    struct Case {
        bool port;
        int channel;
        quint32 bitRate;
        quint64 sampleRate;
        bool fd;
        int fdKbps;
        bool iso;
        int point;
        quint16 mask, spb, pointSamples, dataSpb, dataPoint;
        quint8 b119;
        quint16 mode, laChannel;
    } cases[] = {
        {true, 0, 500000, 100000000, false, 1000, true, 80, 0x8000, 200, 160, 200, 160, 0x40, 0x25, 11},
        {false, 6, 250000, 100000000, false, 1000, false, 75, 0x40, 400, 300, 400, 300, 0, 0x125, 6},
        {false, 2, 500000, 100000000, true, 2000, true, 80, 0x4, 200, 160, 50, 25, 0x40, 0xA5 | (3 << 10), 2},
        {true, 0, 1000000, 200000000, true, 5000, false, 70, 0x8000, 200, 140, 40, 20, 0, 0xA5 | (9 << 10) | 0x100, 11},
    };
    for (const Case &c : cases) {
        f.param()->SetPortFlag(c.port);
        f.param()->SetField(F::Channel, c.channel);
        f.param()->SetBitRate(c.bitRate);
        f.param()->SetSampleRate(c.sampleRate);
        f.param()->SetFdEnabled(c.fd);
        f.param()->SetFdRate(c.fdKbps);
        f.param()->SetIsoCrc(c.iso);
        f.param()->SetSamplePoint(c.point);
        quint8 *fw = nullptr;
        ASSERT_EQ(PABuildFwParam(&f.ctx, &fw), CANFwParamSize);
        quint8 expect[CANFwParamSize] = {};
        PASetLE<quint16>(expect, 0, c.mask);
        expect[109] = 0x20;
        expect[110] = 127;
        PASetLE<quint16>(expect, 111, c.spb);
        PASetLE<quint16>(expect, 113, c.pointSamples);
        PASetLE<quint16>(expect, 115, c.dataSpb);
        PASetLE<quint16>(expect, 117, c.dataPoint);
        expect[119] = c.b119;
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(fw), CANFwParamSize).toHex(),
                  QByteArray(reinterpret_cast<char *>(expect), CANFwParamSize).toHex())
            << c.channel << "/" << c.fdKbps;
        delete[] fw;

        quint8 la[PADecodeSettingSize];
        char label[16] = {};
        ASSERT_EQ(PALaConfigBlocks(&f.ctx, la, sizeof(la), nullptr, label), 1);
        quint8 rec[PADecodeSettingSize] = {};
        rec[0] = 1;
        PASetLE<quint32>(rec, 1, (c.bitRate / 1000) << 16);
        PASetLE<quint32>(rec, 5, 0x76543210u);
        PASetLE<quint32>(rec, 9, 0x00ECBA98u);
        PASetLE<quint32>(rec, 13, quint32(c.point));
        rec[129] = 1;
        PASetLE<quint16>(rec, 130, c.mode);
        PASetLE<quint16>(rec, 134, c.laChannel);
        PASetLE<quint16>(rec, 390, 1);
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(la), PADecodeSettingSize).toHex(),
                  QByteArray(reinterpret_cast<char *>(rec), PADecodeSettingSize).toHex());
        EXPECT_STREQ(label, "CAN");
    }
    // A short buffer is left untouched; the label is still written.
    quint8 small[100];
    std::memset(small, 0xEE, sizeof(small));
    char label[16] = {};
    EXPECT_EQ(PALaConfigBlocks(&f.ctx, small, sizeof(small), nullptr, label), 0);
    EXPECT_EQ(small[0], 0xEE);
    EXPECT_STREQ(label, "CAN");
}

TEST(CANParam, StoredSettingsOutOfRangeAreBounded)
{
    CANFixture f;
    quint8 blob[CANParamBlobSize];
    std::memcpy(blob, f.param()->Blob(), sizeof(blob));
    PASetLE<qint32>(blob, F::Channel, 99);
    PASetLE<qint32>(blob, F::TimingShift, 40);
    PASetLE<qint32>(blob, F::FdRate, -3);
    PASetLE<qint32>(blob, F::SamplePoint, 1000);
    blob[F::FdEnabled] = 7;
    ASSERT_TRUE(PASetParam(&f.ctx, blob, sizeof(blob)));
    EXPECT_EQ(f.param()->Field(F::Channel), 0);
    EXPECT_EQ(f.param()->Field(F::TimingShift), 5);
    EXPECT_EQ(f.param()->FdRate(), 1000);
    EXPECT_EQ(f.param()->SamplePoint(), 80);
    EXPECT_TRUE(f.param()->FdEnabled());
    quint8 *fw = nullptr;
    ASSERT_EQ(PABuildFwParam(&f.ctx, &fw), CANFwParamSize);
    EXPECT_EQ(fw[109], 0x20);
    delete[] fw;
}

TEST(CANDecoder, MalformedStreamsStayInBounds)
{
    std::mt19937 rng(104);
    for (int round = 0; round < 40; ++round) {
        CANFixture f;
        f.param()->SetIsoCrc(rng() & 1);
        std::vector<quint32> w(500 + rng() % 4000);
        for (quint32 &x : w) {
            x = rng();
            if (rng() % 4)
                x = (x & 0x7FFFFFFFu) | 0x80000000u;
            if (rng() % 3 == 0)
                x &= ~(1u << 9);   // fewer starts: longer frames
        }
        PAFeed(&f.ctx, w.data(), qint32(w.size() * 4), 3);
        PAFeed(&f.ctx, w.data(), 3, 2);
        PAFeed(&f.ctx, nullptr, 0, 0);
        qint64 frames = 0;
        for (qint64 r = 0; r < f.store.Count(); ++r) {
            const PAReportRecord &row = f.row(r);
            if (!row.cells[CANCell::Type].isValid())
                continue;
            EXPECT_LE(row.cells[CANCell::Data].toByteArray().size(), 65);
            ++frames;
        }
        qint64 counted = 0;
        for (const PTC_STAT &s : f.tree())
            if (s.v1 >= 4 && s.v1 <= 7)
                counted += s.v2;
        // Rows of frames never typed (cut in their identifier) count nowhere.
        EXPECT_LE(counted, frames);
    }
}

TEST(CANDecoder, CodesAboveNineTypeNoFrame)
{
    // The four-bit code field can carry 10..15, which name no frame kind: the
    // frame decodes as its bytes say and its code shows no text.
    for (quint8 code = 10; code <= 15; ++code) {
        CANFixture f;
        std::vector<quint32> w = words({dataFrame(0x2C3, {0x42})});
        w[1] = CANByteWord(quint8(w[1] & 0xFF), true, false, code);
        w.push_back(CANByteWord(0x00, true, false, code));
        w.push_back(CANByteWord(0x00));
        w.push_back(CANByteWord(0x00, false, true));
        f.capture(w);
        ASSERT_EQ(f.store.Count(), 2) << int(code);
        EXPECT_EQ(f.row(0).cells[CANCell::Type].toLongLong(), 0) << int(code);
        EXPECT_EQ(f.row(0).cells[CANCell::Id].toLongLong(), 0x2C3);
        EXPECT_EQ(f.row(0).cells[CANCell::Error].toString(), QString());
        EXPECT_LE(f.row(1).cells[CANCell::Type].toLongLong(), 5) << int(code);
        EXPECT_EQ(f.row(1).flags, 0);
    }
}

namespace {

// One capture of `words` (in blocks of the given sizes) through the module,
// and the same words through the generic walker, word by word: there each
// byte goes through OnEvent, and the frame's state acts on one byte at a time.
struct TwoWays : testsupport::WalkTwoWays<cPACAN_FWData> {
    explicit TwoWays(bool iso) : WalkTwoWays(CANProtocolId)
    {
        for (PAModuleCtx *c : {&fast, &plain})
            static_cast<cCANParam *>(c->param)->SetIsoCrc(iso);
    }
};

} // namespace

TEST(CANDecoder, BlockWalkAgreesWhereAFrameEndsOrBreaks)
{
    // Frames of every kind (base, extended, remote, CAN FD of lengths on
    // both sides of the wider CRC, a length code above eight on a classical
    // frame, overload and error frames), each with one odd word at one place
    // of its events, at every place: the frame cut there (the next frame
    // starts with it open), an early end with or without its byte, a start
    // inside the frame, each error code (the overload and error codes and
    // codes above them too), a byte not valid, an event without its time
    // word, a time word with lost data. Also frames longer than the buffer,
    // valid bytes outside any frame, a one-byte frame and a frame opened by a
    // byte that is not valid. With the ISO CRC and without; in one block, in
    // blocks of 1 .. 37 words, a block a frame and blocks that end just after
    // a frame's first byte. Rows, statistics and trace samples must be those
    // of the word-by-word walker.
    auto frame = [](uint32_t id, int n, bool extended, bool fd, CANFrameKind kind = CANFrameKind::Data, int dlc = -1) {
        CANFrame f;
        f.kind = kind;
        f.id = id;
        f.extended = extended;
        f.fd = fd;
        for (int i = 0; i < n; ++i)
            f.data.push_back(uint8_t(0x3C * i + id));
        if (dlc >= 0)
            f.dlc = uint8_t(dlc);
        else if (!fd || n <= 8)
            f.dlc = uint8_t(n);
        else
            f.dlc = uint8_t(n <= 24 ? 9 + (n - 12) / 4 : n == 32 ? 13 : n == 48 ? 14 : 15);
        return f;
    };
    const std::vector<CANFrame> protos = {
        frame(0x123, 0, false, false),
        frame(0x7FF, 1, false, false),
        frame(0x0AA, 8, false, false),
        frame(0x1ABCDEF, 3, true, false),
        frame(0x1FFFFFFF, 8, true, false),
        frame(0x321, 0, false, false, CANFrameKind::Remote, 4),
        frame(0x1234567, 0, true, false, CANFrameKind::Remote, 2),
        frame(0x155, 8, false, false, CANFrameKind::Data, 12),
        frame(0x456, 0, false, true),
        frame(0x456, 8, false, true),
        frame(0x456, 16, false, true),
        frame(0x0F0, 20, false, true),
        frame(0x789, 64, false, true),
        frame(0x0ABCDEF, 12, true, true),
        frame(0x0ABCDEF, 24, true, true),
        frame(0x210, 0, false, true, CANFrameKind::Remote, 3),
        frame(0x1555555, 0, true, true, CANFrameKind::Remote, 15),
        frame(0, 0, false, false, CANFrameKind::Overload),
        frame(0, 0, false, false, CANFrameKind::ErrorFrame),
    };
    enum Odd { None, Cut, EndHere, EndWithoutByte, StartHere, Code, NotValid, NoTimeWord, LostData, OddKinds };
    struct Capture {
        std::vector<quint32> words;
        std::vector<size_t> starts;   // where each frame's first word is
    };
    auto add = [](Capture &c, const std::vector<quint32> &events, int odd = None, int at = -1, int code = 0) {
        c.starts.push_back(c.words.size());
        for (int i = 0; i < int(events.size()); ++i) {
            quint32 w = events[size_t(i)] | (quint32(i * 0x35 + odd) & 0xFFFu) << 16;   // line levels
            quint32 t = EncodeTimeWord(3 + quint32(i % 4));
            if (i == at) {
                switch (odd) {
                case Cut: return;
                case EndHere: w |= 1u << 8; break;
                case EndWithoutByte: w = (w | 1u << 8) & ~(1u << 10); break;
                case StartHere: w |= 1u << 9; break;
                case Code: w = (w & ~(0xFu << 11)) | quint32(code) << 11; break;
                case NotValid: w &= ~(1u << 10); break;
                case NoTimeWord: t = 0; break;
                case LostData: t = EncodeTimeWord(2, true); break;
                default: break;
                }
            }
            if (t)
                c.words.push_back(t);
            c.words.push_back(w);
        }
    };
    for (bool iso : {true, false}) {
        Capture frames, odd;
        for (CANFrame f : protos) {
            CANFrameCheck(f, iso);
            std::vector<quint32> events;
            for (const CANByteEvent &e : CANFrameEvents(f, iso))
                events.push_back(CANByteWord(e.byte, e.start, e.end, e.code));
            add(frames, events);
            for (int kind = Cut; kind < OddKinds; ++kind)
                for (int at = 0; at < int(events.size()); ++at)
                    for (int code = 1; code <= (kind == Code ? 12 : 1); ++code)
                        add(odd, events, kind, at, kind == Code ? code : 0);
        }
        // Longer than the buffer, ended and not; bytes outside a frame; one
        // byte; a frame opened by a byte that is not valid.
        Capture rest;
        for (int n : {CANFrameBufferSize - 2, CANFrameBufferSize - 1, CANFrameBufferSize, CANFrameBufferSize + 3}) {
            std::vector<quint32> events{CANByteWord(0x12, true), CANByteWord(0x34)};
            for (int i = 2; i < n; ++i)
                events.push_back(CANByteWord(quint8(i)));
            events.push_back(CANByteWord(0x7F, false, true));
            add(rest, events);
            add(rest, events, Cut, n - 3);
        }
        add(rest, {CANByteWord(0x11), CANByteWord(0x22, false, true), CANByteWord(0x33, false, false, 3)});
        add(rest, {CANByteWord(0x05, true, true)});
        add(rest, {CANByteWord(0x05, true) & ~(1u << 10), CANByteWord(0x50), CANByteWord(0x08),
                   CANByteWord(0x01), CANByteWord(0xAA), CANByteWord(0xFF, false, true)});
        add(rest, {CANByteWord(0x05, true, false, 8), CANByteWord(0x50, false, false, 3), CANByteWord(0x08),
                   CANByteWord(0x01), CANByteWord(0xAA), CANByteWord(0xFF, false, true)});
        for (Capture *c : {&frames, &odd, &rest}) {
            const char *const blockings[] = {"one block", "small blocks", "a block a frame", "blocks after a start"};
            for (int blocking = 0; blocking < 4; ++blocking) {
                SCOPED_TRACE(std::string(c == &frames ? "frames" : c == &odd ? "odd words" : "the rest") + ", " +
                             blockings[blocking] + (iso ? ", ISO" : ", non-ISO"));
                const std::vector<quint32> &words = c->words;
                const std::vector<size_t> blocks = testsupport::WalkBlocks(words.size(), c->starts, blocking);
                TwoWays t(iso);
                t.run(words, blocks);
                ASSERT_GT(t.fastRows.Count(), qint64(c->starts.size() / 2));
                ASSERT_NO_FATAL_FAILURE(testsupport::ExpectSameCapture(t));
            }
        }
    }
}
