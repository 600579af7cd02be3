// The Modbus decoder, statistics, filter and parameter blocks on the character
// sequences of their contract.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "la/store/WfmList.h"
#include "pa/modules/modbus/MODBUSModule.h"
#include "sim/pa/ModbusWordSource.h"
#include "sim/pa/UARTWords.h"
#include "sim/pa/WordClock.h"
#include "tests/support/engine/StatReadSchedule.h"
#include "tests/support/engine/WalkTwoWays.h"

#include <QWriteLocker>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <random>
#include <vector>

using namespace pa::modules::modbus;
using namespace simpa;
namespace F = MODBUSParamField;
namespace FF = MODBUSFilterField;

namespace {

constexpr uint64_t kMs = 1000000000ull;

struct MBFixture {
    MBFixture()
    {
        EXPECT_EQ(SelectProtocol(&ctx, MODBUSProtocolId), 1);
        PASetSinks(&ctx, &store, nullptr, 0, nullptr);
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        // 10,000 baud 8N1: a character is 1 ms, 5000 ticks at 5 MHz.
        param()->SetField(F::Baud, 10000);
        param()->RepairRowBreak();
    }
    ~MBFixture()
    {
        FreeStatTree(treeCopy);
        CloseModule(&ctx);
    }
    cMODBUSParam *param() { return static_cast<cMODBUSParam *>(ctx.param); }
    uint64_t charPs() const { return kMs; }
    // Characters back to back from `startPs` (each reported at the end of its stop bit).
    void chars(uint64_t startPs, const std::vector<uint8_t> &cs, bool rx = false, int parityAt = -1)
    {
        for (size_t i = 0; i < cs.size(); ++i)
            events.push_back({startPs + (i + 1) * charPs(), ModbusCharWord(cs[i], rx, int(i) == parityAt)});
    }
    void capture()
    {
        std::stable_sort(events.begin(), events.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        WordClock clock(5000000);
        std::vector<quint32> w;
        for (const auto &e : events) {
            clock.advanceTo(e.first, w);
            w.push_back(e.second);
        }
        PAFeed(&ctx, w.data(), qint32(w.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
    QString cell(qint64 r, int c) const { return store.At(quint64(r))->cells[c].toString(); }
    const PTC_STAT_LIST &tree()
    {
        FreeStatTree(treeCopy);
        if (PTC_STAT_LIST *t = PAStatistics(&ctx, 0))
            CopyStatTree(treeCopy, *t);
        return treeCopy;
    }
    std::vector<std::pair<uint64_t, quint32>> events;
    PTC_STAT_LIST treeCopy;
    PAModuleCtx ctx;
    QMutex lock;
    PARowStore store;
};

std::vector<uint8_t> ascii(const char *s)
{
    return std::vector<uint8_t>(s, s + strlen(s));
}

} // namespace

TEST(ModbusChecks, CrcAndLrc)
{
    const quint8 frame[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD};
    EXPECT_EQ(ModbusCrc16(frame, 6), 0xCDC5);
    // Check values of python3-crcmod's "modbus" CRC, every length up to nine.
    const struct {
        const char *hex;
        quint16 crc;
    } vectors[] = {
        {"", 0xFFFF},
        {"82", 0x213F},
        {"b70e", 0x84F7},
        {"ee7f1a", 0x0EB0},
        {"5039bef0", 0xCDB0},
        {"7ec2347f06", 0x4ED0},
        {"6ed08f5dc75124", 0x534D},
        {"47e3404300026b6e", 0x0093},
        {"545594a065685d64c4", 0xB026},
        // python3-crccheck's Crc16Modbus: eight bytes and every rest after them.
        {"cad0410a63d103a0def8", 0xE70A},
        {"ec821d4acca78359df9317", 0x1786},
        {"5c095426facbc7aefe4d8a18", 0xB6A0},
        {"92f79978d131f885d60a92eca5", 0xE670},
        {"26ba3d86023050acc6aeef2bdb39", 0x788A},
        {"30dbc0b7ce7055c82c44fee1b7d7ae", 0xE58A},
        {"8dcbfe8476edbb294b4e078a9f7ed2d15a99068ad57dcb", 0x3F45},
        {"980bb8d4544a8721a99a01ad219eb59c", 0xBC31},
        {"f6a15ef6f15a1d830bb7ce09d6bbc004e7175c643c7decb0b580ec37bc9712dd2e", 0xF2BB},
    };
    for (const auto &v : vectors) {
        const QByteArray b = QByteArray::fromHex(v.hex);
        EXPECT_EQ(ModbusCrc16(reinterpret_cast<const quint8 *>(b.constData()), b.size()), v.crc) << v.hex;
    }
    EXPECT_TRUE(ModbusCheckCrc(frame, 8));
    EXPECT_FALSE(ModbusCheckCrc(frame, 7));
    EXPECT_FALSE(ModbusCheckCrc(frame, 1));
    struct Case {
        const char *chars;
        bool ok;
    } cases[] = {
        {":010300000001FB\r\n", true}, {":010300000001FA\r\n", false}, {":010300000001FB\r\r", false},
        {":F7031389000A60\r\n", true}, {":FB\r\n", false}, {":", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ModbusCheckLrc(reinterpret_cast<const quint8 *>(c.chars), int(strlen(c.chars))), c.ok) << c.chars;
}

TEST(ModbusDecoder, RtuFrameCellsAndStatistics)
{
    struct Case {
        std::vector<uint8_t> bytes;
        const char *address, *function, *data, *asciiText, *check;
        int crcErrors;
    } cases[] = {
        {{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}, "01", "03", "00 00 00 0A ", "....", "C5 CD ", 0},
        {{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCE}, "01", "03", "00 00 00 0A ", "....", "C5 CE (Err)", 1},
        {{0x0A}, "0A", "", "", "", "", 0},
        {{0x0A, 0x41}, "0A", "41", "", "", "", 0},
        {{0x0A, 0x41, 0x42}, "0A", "41", "", "", "", 0},
        // Four bytes: no data, the CRC over the first two.
        {{0x01, 0x02, 0x81, 0xE1}, "01", "02", "", "", "81 E1 ", 0},
        {{0x11, 0x83, 0x02, 0xC1, 0x34}, "11", "83", "02 ", ".", "C1 34 ", 0},
        // Eleven data bytes (CRC by python3-crcmod's "modbus"), good and damaged.
        {{0x11, 0x10, 0x00, 0x01, 0x00, 0x03, 0x06, 0x00, 0x0A, 0x01, 0x02, 0xFF, 0xFE, 0x71, 0x98}, "11", "10",
         "00 01 00 03 06 00 0A 01 02 FF FE ", "...........", "71 98 ", 0},
        {{0x11, 0x10, 0x00, 0x01, 0x00, 0x03, 0x06, 0x00, 0x0A, 0x01, 0x02, 0xFF, 0xFE, 0x71, 0x99}, "11", "10",
         "00 01 00 03 06 00 0A 01 02 FF FE ", "...........", "71 99 (Err)", 1},
    };
    for (const Case &c : cases) {
        MBFixture f;
        f.chars(0, c.bytes);
        f.capture();
        ASSERT_EQ(f.store.Count(), 1);
        const PAReportRecord &r = *f.store.At(0);
        EXPECT_EQ(f.cell(0, MODBUSCell::Status), QStringLiteral("Tx(RTU N-8-1)"));
        EXPECT_EQ(f.cell(0, MODBUSCell::Address), QLatin1String(c.address));
        EXPECT_EQ(f.cell(0, MODBUSCell::Function), QLatin1String(c.function));
        EXPECT_EQ(f.cell(0, MODBUSCell::Data), QLatin1String(c.data)) << c.check;
        EXPECT_EQ(f.cell(0, MODBUSCell::Ascii), QLatin1String(c.asciiText));
        EXPECT_EQ(f.cell(0, MODBUSCell::Check), QLatin1String(c.check));
        EXPECT_EQ(r.flags, 2);
        EXPECT_EQ(r.time, 0);
        const PTC_STAT_LIST &t = f.tree();
        ASSERT_EQ(t.size(), 10);
        EXPECT_STREQ(t[0].name, "Request");
        EXPECT_EQ(t[0].v2, 1 + (c.bytes.size() >= 2 ? 1 : 0) + c.crcErrors);
        EXPECT_EQ(t[0].v3, qMax(0, int(c.bytes.size()) - 4));
        EXPECT_EQ(t[3].v2, c.crcErrors);
        EXPECT_EQ(t[3].subList->at(0).v2, c.crcErrors);
        ASSERT_EQ(t[1].subList->size(), 2);
        EXPECT_EQ(t[1].subList->at(1).v1, c.bytes[0]);
        EXPECT_EQ(QString::fromLatin1(t[1].subList->at(1).name), QStringLiteral("Addr %1").arg(c.bytes[0], 0, 16));
        if (c.bytes.size() >= 2)
            EXPECT_EQ(QString::fromLatin1(t[2].subList->at(1).name), QStringLiteral("Function %1").arg(c.bytes[1], 0, 16));
        EXPECT_EQ(t[5].v2, 0);   // nothing under Response
    }
}

// The page empties the statistics while the capture runs: the frames after
// it are counted into a fresh tree, each address and function once more under
// its own item, and a key first seen after the reset gets its item too.
TEST(ModbusDecoder, StatisticsDoNotDependOnWhenTheTreeIsRead)
{
    // Addresses and functions that come again and new ones, RTU (byte keys)
    // and ASCII (keys of two characters), the tree read after every block,
    // after some, or once at the end.
    for (int mode : {0, 2}) {
        std::mt19937 rng(quint32(11 + mode));
        std::vector<std::vector<uint8_t>> frames;
        for (int k = 0; k < 120; ++k) {
            const uint8_t address = uint8_t(rng() % 3 ? rng() % 12 : rng() % 256);
            const uint8_t function = uint8_t(rng() % 2 ? 3 : rng() % 256);
            std::vector<uint8_t> frame;
            if (mode == 2) {
                char text[8];
                std::snprintf(text, sizeof(text), ":%02X%02X", address, function);
                frame = ascii(text);
                for (int i = 0, n = int(rng() % 10); i < n; ++i)
                    frame.push_back(uint8_t("0123456789ABCDEF"[rng() % 16]));
                frame.push_back(0x0D);
                frame.push_back(0x0A);
            } else {
                frame = {address, function};
                for (int i = 0, n = int(rng() % 12); i < n; ++i)
                    frame.push_back(uint8_t(rng()));
                frame.resize(std::max<size_t>(frame.size(), size_t(1 + rng() % 2)));
            }
            frames.push_back(frame);
        }
        std::vector<quint32> words;
        {
            WordClock clock(5000000);
            uint64_t at = 0;
            for (const auto &frame : frames) {
                for (uint8_t c : frame) {
                    at += kMs;
                    clock.advanceTo(at, words);
                    words.push_back(ModbusCharWord(c, false, false));
                }
                at += 20 * kMs;
            }
        }
        auto run = [&](size_t block, int readEvery) {
            auto f = std::make_unique<MBFixture>();
            f->param()->SetField(F::Mode, mode);
            for (size_t at = 0, k = 0; at < words.size(); at += block, ++k) {
                const size_t n = std::min(block, words.size() - at);
                PAFeed(&f->ctx, words.data() + at, qint32(n * 4), at == 0 ? 3 : 2);
                if (readEvery && k % size_t(readEvery) == 0)
                    f->tree();
            }
            PAFeed(&f->ctx, nullptr, 0, 0);
            f->tree();
            return f;
        };
        const auto once = run(words.size(), 0);
        const PTC_STAT_LIST &t = once->treeCopy;
        ASSERT_EQ(t.size(), 10);
        // What the frames say: a frame's first row is the one with its Status cell.
        std::vector<qint64> firstRows;
        for (qint64 r = 0; r < once->store.Count(); ++r)
            if (!once->cell(r, MODBUSCell::Status).isEmpty())
                firstRows.push_back(r);
        ASSERT_EQ(firstRows.size(), frames.size());
        for (int item = 1; item <= 2; ++item) {
            std::vector<std::pair<quint32, QVector<qint32>>> want;
            for (size_t k = 0; k < frames.size(); ++k) {
                const auto &fr = frames[k];
                if (mode == 2 ? fr.size() < size_t(item == 1 ? 3 : 5) : fr.size() < size_t(item))
                    continue;
                const quint32 key = mode == 2 ? quint32(fr[size_t(2 * item - 1)]) * 256 + fr[size_t(2 * item)]
                                              : fr[size_t(item - 1)];
                auto it = std::find_if(want.begin(), want.end(), [&](const auto &w) { return w.first == key; });
                if (it == want.end())
                    it = want.insert(want.end(), {key, {}});
                it->second.append(qint32(firstRows[k]));
            }
            const PTC_STAT_LIST &children = *t[item].subList;
            ASSERT_EQ(children.size(), int(want.size()) + 1) << mode << " item " << item;
            for (size_t i = 0; i < want.size(); ++i) {
                const PTC_STAT &c = children.at(int(i) + 1);
                char name[24];
                std::snprintf(name, sizeof(name), "%s %x", item == 1 ? "Addr" : "Function", want[i].first);
                EXPECT_STREQ(c.name, name);
                EXPECT_EQ(quint32(c.v1), want[i].first) << name;
                EXPECT_EQ(c.v2, want[i].second.size()) << name;
                EXPECT_EQ(c.rows.toVector(), want[i].second) << name;
            }
        }
        for (auto [block, every] : {std::pair<size_t, int>{7, 1}, {64, 3}, {500, 1}}) {
            const auto often = run(block, every);
            const PTC_STAT_LIST &u = often->treeCopy;
            ASSERT_EQ(u.size(), t.size());
            for (int i = 0; i < t.size(); ++i) {
                EXPECT_EQ(u[i].v2, t[i].v2) << i;
                EXPECT_EQ(u[i].v3, t[i].v3) << i;
                EXPECT_EQ(u[i].rows.toVector(), t[i].rows.toVector()) << i;
                ASSERT_EQ(u[i].subList != nullptr, t[i].subList != nullptr) << i;
                if (!t[i].subList)
                    continue;   // a direction's root
                ASSERT_EQ(u[i].subList->size(), t[i].subList->size()) << mode << " block " << block << " item " << i;
                for (int j = 0; j < t[i].subList->size(); ++j) {
                    const PTC_STAT &a = u[i].subList->at(j), &b = t[i].subList->at(j);
                    EXPECT_STREQ(a.name, b.name);
                    EXPECT_EQ(a.id, b.id) << b.name;
                    EXPECT_EQ(a.v1, b.v1) << b.name;
                    EXPECT_EQ(a.v2, b.v2) << b.name;
                    EXPECT_EQ(a.rows.toVector(), b.rows.toVector()) << b.name;
                }
            }
        }
    }
}

TEST(ModbusDecoder, StatisticsEmptiedByThePageCountTheLaterFramesAfresh)
{
    MBFixture f;
    WordClock clock(5000000);
    const auto block = [&](uint64_t startPs, const std::vector<std::vector<uint8_t>> &frames) {
        std::vector<quint32> w;
        uint64_t at = startPs;
        for (const auto &frame : frames) {
            for (uint8_t c : frame) {
                at += kMs;
                clock.advanceTo(at, w);
                w.push_back(ModbusCharWord(c, false, false));
            }
            at += 20 * kMs;
        }
        return w;
    };
    const std::vector<uint8_t> a = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD};
    const std::vector<uint8_t> b = {0x11, 0x83, 0x02, 0xC1, 0x34};
    std::vector<quint32> first = block(0, {a, b, a});
    PAFeed(&f.ctx, first.data(), qint32(first.size() * 4), 3);
    {
        const PTC_STAT_LIST &t = f.tree();
        // The block's last frame waits for what follows it.
        ASSERT_EQ(t[1].subList->size(), 3);
        EXPECT_EQ(t[1].subList->at(1).v2, 1);   // "Addr 1"
        EXPECT_EQ(t[1].subList->at(2).v2, 1);   // "Addr 11"
    }
    f.ctx.statResetRequest = 1;
    f.tree();
    // The third frame of the first block ends with the first frame of the second.
    const std::vector<uint8_t> c = {0x07, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD};
    std::vector<quint32> second = block(200 * kMs, {b, c, b});
    PAFeed(&f.ctx, second.data(), qint32(second.size() * 4), 2);
    PAFeed(&f.ctx, nullptr, 0, 0);
    const PTC_STAT_LIST &t = f.tree();
    ASSERT_EQ(t.size(), 10);
    struct Item {
        const char *name;
        int count;
    };
    const Item addresses[] = {{"Addr", 0}, {"Addr 1", 1}, {"Addr 11", 2}, {"Addr 7", 1}};
    ASSERT_EQ(t[1].subList->size(), int(std::size(addresses)));
    for (int i = 0; i < int(std::size(addresses)); ++i) {
        EXPECT_STREQ(t[1].subList->at(i).name, addresses[i].name);
        EXPECT_EQ(t[1].subList->at(i).v2, addresses[i].count) << addresses[i].name;
    }
    const Item functions[] = {{"Function", 0}, {"Function 3", 2}, {"Function 83", 2}};
    ASSERT_EQ(t[2].subList->size(), int(std::size(functions)));
    for (int i = 0; i < int(std::size(functions)); ++i) {
        EXPECT_STREQ(t[2].subList->at(i).name, functions[i].name);
        EXPECT_EQ(t[2].subList->at(i).v2, functions[i].count) << functions[i].name;
    }
}

namespace {

// A fixture in the mode `Mode` fed a capture's words.
template <int Mode> struct MBWordsFixture : MBFixture {
    MBWordsFixture() { param()->SetField(F::Mode, Mode); }
    void capture(const std::vector<quint32> &w)
    {
        PAFeed(&ctx, w.data(), qint32(w.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
};

// Request and response frames of a four-wire bus (requests on Tx, responses
// on Rx): RTU or ASCII, of every length from one character to rows of more
// than one row, some with a damaged check field and some with a pause of
// more than 1.5 characters among their data characters.
struct BusFrames {
    struct Frame {
        std::vector<uint8_t> chars;
        bool rx = false;
        bool dataPause = false;
    };
    std::vector<Frame> frames;
    std::vector<quint32> words;
};

BusFrames modbusBus(bool asciiMode, int transactions, quint32 seed)
{
    std::mt19937 rng(seed);
    BusFrames bus;
    for (int k = 0; k < 2 * transactions; ++k) {
        BusFrames::Frame fr;
        fr.rx = k & 1;
        const uint8_t address = uint8_t(rng() % 3 ? 1 + rng() % 6 : rng() % 256);
        static const uint8_t functions[] = {3, 4, 6, 16};
        const uint8_t function = uint8_t(rng() % 4 ? functions[rng() % 4] : rng() % 256);
        std::vector<uint8_t> adu = {address, function};
        const int dataBytes = rng() % 6 == 0 ? 9 + int(rng() % 20) : int(rng() % 12);
        for (int i = 0; i < dataBytes; ++i)
            adu.push_back(uint8_t(rng()));
        const bool damaged = rng() % 5 == 0;
        if (!asciiMode) {
            const quint16 crc = ModbusCrc16(adu.data(), int(adu.size()));
            fr.chars = adu;
            fr.chars.push_back(uint8_t(crc & 0xFF));
            fr.chars.push_back(uint8_t((crc >> 8) ^ (damaged ? 0x40 : 0)));
        } else {
            static const char digits[] = "0123456789ABCDEF";
            uint8_t sum = 0;
            fr.chars.push_back(':');
            for (uint8_t x : adu) {
                fr.chars.push_back(uint8_t(digits[x >> 4]));
                fr.chars.push_back(uint8_t(digits[x & 15]));
                sum = uint8_t(sum + x);
            }
            const uint8_t lrc = uint8_t(uint8_t(-sum) ^ (damaged ? 0x10 : 0));
            fr.chars.push_back(uint8_t(digits[lrc >> 4]));
            fr.chars.push_back(uint8_t(digits[lrc & 15]));
            fr.chars.push_back(0x0D);
            fr.chars.push_back(0x0A);
        }
        if (rng() % 10 == 0)
            fr.chars.resize(1 + rng() % 4);   // cut short: no data, no check field
        bus.frames.push_back(fr);
    }
    WordClock clock(5000000);
    uint64_t at = 0;
    for (BusFrames::Frame &fr : bus.frames) {
        // A pause before a data character: in RTU mode after the address,
        // the function and the first data byte and before the check field,
        // in ASCII mode after ':', the address, the function and the first
        // data character and before the LRC.
        const int n = int(fr.chars.size());
        const int lo = asciiMode ? 6 : 3, hi = asciiMode ? n - 4 : n - 2;
        const int pauseAt = (hi >= lo && rng() % 4 == 0) ? lo + int(rng() % quint32(hi - lo + 1)) : -1;
        fr.dataPause = pauseAt >= 0;
        for (int i = 0; i < n; ++i) {
            at += i == pauseAt ? 7 * kMs / 2 : kMs;   // 3.5 characters: no frame gap
            clock.advanceTo(at, bus.words);
            bus.words.push_back(ModbusCharWord(fr.chars[size_t(i)], fr.rx, false));
        }
        at += (8 + rng() % 20) * kMs;
    }
    return bus;
}

// The statistics tree the rows of `f` give from row `from` on, with the
// frames' pauses (which no cell shows): each direction's counts and rows;
// its address and function keys in the order they came; CRC/LRC errors on a
// frame's last row, a pause among its data characters as a timing error there.
struct ModbusExpected {
    struct Item {
        qint32 count = 0;
        QVector<qint32> rows;
        void add(qint32 row, qint32 n = 1)
        {
            count += n;
            if (rows.isEmpty() || rows.last() != row)
                rows.append(row);
        }
    };
    struct Dir {
        Item top, keys[2], crc, timing;
        qint32 bytes = 0;
        std::vector<std::pair<quint32, Item>> children[2];   // address, function
    };
    Dir dirs[2];
    qint64 notes = 0;   // the decoder's counting steps
};

ModbusExpected modbusExpected(const MBFixture &f, const BusFrames &bus, bool asciiMode, qint64 from)
{
    ModbusExpected e;
    const qint64 count = f.store.Count();
    std::vector<qint64> firstRows;
    for (qint64 r = 0; r < count; ++r)
        if (!f.cell(r, MODBUSCell::Status).isEmpty())
            firstRows.push_back(r);
    EXPECT_EQ(firstRows.size(), bus.frames.size());
    for (size_t k = 0; k < firstRows.size() && k < bus.frames.size(); ++k) {
        const qint64 first = firstRows[k], last = k + 1 < firstRows.size() ? firstRows[k + 1] - 1 : count - 1;
        if (first < from)
            continue;
        const BusFrames::Frame &fr = bus.frames[k];
        const int d = f.store.At(quint64(first))->flags == 3 ? 1 : 0;
        EXPECT_EQ(d, fr.rx ? 1 : 0) << first;
        ModbusExpected::Dir &dir = e.dirs[d];
        const size_t n = fr.chars.size();
        for (int item = 0; item < 2; ++item) {
            if (asciiMode ? n < size_t(3 + 2 * item) : n < size_t(1 + item))
                continue;
            const quint32 key = asciiMode ? quint32(fr.chars[size_t(1 + 2 * item)]) * 256 + fr.chars[size_t(2 + 2 * item)]
                                          : fr.chars[size_t(item)];
            dir.top.add(qint32(first));
            dir.keys[item].add(qint32(first));
            auto &children = dir.children[item];
            auto it = std::find_if(children.begin(), children.end(), [&](const auto &c) { return c.first == key; });
            if (it == children.end())
                it = children.insert(children.end(), {key, {}});
            it->second.add(qint32(first));
            e.notes += asciiMode || item == 0 ? 1 : 0;
        }
        for (qint64 r = first; r <= last; ++r) {
            const qint32 bytes = qint32(f.cell(r, MODBUSCell::Data).count(QLatin1Char(' ')));
            if (bytes > 0) {
                dir.top.add(qint32(r), 0);   // the bytes are counted apart
                dir.bytes += bytes;
                ++e.notes;
            }
        }
        if (f.cell(last, MODBUSCell::Check).endsWith(QLatin1String("(Err)"))) {
            dir.top.add(qint32(last));
            dir.crc.add(qint32(last));
            ++e.notes;
        }
        if (fr.dataPause) {
            dir.top.add(qint32(last));
            dir.timing.add(qint32(last));
            ++e.notes;
        }
    }
    return e;
}

void expectModbusTree(const PTC_STAT_LIST &t, const ModbusExpected &e, const std::string &where)
{
    ASSERT_EQ(t.size(), 10) << where;
    auto expectItem = [](const PTC_STAT &s, const ModbusExpected::Item &want, const std::string &what) {
        EXPECT_EQ(s.v2, want.count) << what;
        EXPECT_EQ(s.rows.toVector(), want.rows) << what;
    };
    for (int d = 0; d < 2; ++d) {
        const ModbusExpected::Dir &dir = e.dirs[d];
        const std::string at = where + (d ? " Response" : " Request");
        expectItem(t[5 * d], dir.top, at);
        EXPECT_EQ(t[5 * d].v3, dir.bytes) << at;
        for (int item = 0; item < 2; ++item) {
            const PTC_STAT &keyItem = t[5 * d + 1 + item];
            expectItem(keyItem, dir.keys[item], at + (item ? " Function" : " Addr"));
            ASSERT_TRUE(keyItem.subList) << at;
            const PTC_STAT_LIST &children = *keyItem.subList;
            ASSERT_EQ(children.size(), int(dir.children[item].size()) + 1) << at << " item " << item;
            EXPECT_EQ(children[0].v2, 0) << at;   // the placeholder
            for (size_t i = 0; i < dir.children[item].size(); ++i) {
                const auto &[key, want] = dir.children[item][i];
                char name[24];
                std::snprintf(name, sizeof(name), "%s %x", item ? "Function" : "Addr", key);
                const PTC_STAT &c = children[int(i) + 1];
                EXPECT_STREQ(c.name, name) << at;
                EXPECT_EQ(quint32(c.v1), key) << at;
                expectItem(c, want, at + " " + name);
            }
        }
        const ModbusExpected::Item *errors[2] = {&dir.crc, &dir.timing};
        for (int k = 0; k < 2; ++k) {
            const PTC_STAT &item = t[5 * d + 3 + k];
            const std::string what = at + (k ? " Timing Error" : " CRC Error");
            expectItem(item, *errors[k], what);
            ASSERT_TRUE(item.subList && item.subList->size() == 1) << what;
            expectItem(item.subList->at(0), *errors[k], what + " (its entry)");
        }
    }
}

template <int Mode> void checkStatisticsWheneverRead(quint32 seed)
{
    const bool asciiMode = Mode == 2;
    const BusFrames bus = modbusBus(asciiMode, 4000, seed);
    testsupport::ReadStatisticsAtAnyMoment<MBWordsFixture<Mode>>(
        bus.words, {size_t(61), size_t(4001), size_t(50000)}, 7000,
        [&](MBWordsFixture<Mode> &f, qint64 firstRow, const std::string &where) {
            const ModbusExpected e = modbusExpected(f, bus, asciiMode, firstRow);
            if (firstRow == 0)   // more counting steps than wait for a read at a time
                EXPECT_GT(e.notes, cMODBUSStat::NoteRoom) << where;
            expectModbusTree(f.tree(), e, where);
        });
}

} // namespace

// The tree read after every few blocks, after some, once at the end, and
// emptied by the page halfway: every count, list, key and name as the rows
// and the frames give them, for both directions.
TEST(ModbusDecoder, StatisticsTheSameWheneverTheTreeIsRead)
{
    {
        SCOPED_TRACE("RTU");
        checkStatisticsWheneverRead<0>(31);
    }
    {
        SCOPED_TRACE("ASCII");
        checkStatisticsWheneverRead<2>(32);
    }
}

TEST(ModbusDecoder, AsciiFrames)
{
    MBFixture f;
    f.param()->SetField(F::Mode, 2);
    f.param()->SetField(F::DataBits, 3);
    f.param()->SetField(F::Parity, 2);
    f.chars(0, ascii(":010300000001FB\r\n"));
    f.chars(40 * kMs, ascii("010300000001FB\r\n"));   // no ':': dropped
    f.chars(80 * kMs, ascii(":1183026A\r\n"));
    f.chars(120 * kMs, ascii(":1183027A\r\n"));
    f.capture();
    ASSERT_EQ(f.store.Count(), 3);
    EXPECT_EQ(f.cell(0, MODBUSCell::Status), QStringLiteral("Tx(ASCII E-8-1)"));
    EXPECT_EQ(f.cell(0, MODBUSCell::Address), QStringLiteral("01 (30h 31h)"));
    EXPECT_EQ(f.cell(0, MODBUSCell::Function), QStringLiteral("03 (30h 33h)"));
    EXPECT_EQ(f.cell(0, MODBUSCell::Data), QStringLiteral("30 30 30 30 30 30 30 31 "));
    EXPECT_EQ(f.cell(0, MODBUSCell::Ascii), QStringLiteral("00000001"));
    EXPECT_EQ(f.cell(0, MODBUSCell::Check), QStringLiteral("FB.. (46h 42h 0Dh 0Ah) "));
    EXPECT_EQ(f.cell(1, MODBUSCell::Data), QStringLiteral("30 32 "));
    EXPECT_EQ(f.cell(1, MODBUSCell::Check), QStringLiteral("6A.. (36h 41h 0Dh 0Ah) "));
    EXPECT_EQ(f.cell(2, MODBUSCell::Check), QStringLiteral("7A.. (37h 41h 0Dh 0Ah) (Err)"));
    const PTC_STAT_LIST &t = f.tree();
    // Keys of ASCII fields are the character pairs.
    ASSERT_EQ(t[1].subList->size(), 3);
    EXPECT_STREQ(t[1].subList->at(1).name, "Addr 3031");
    EXPECT_STREQ(t[2].subList->at(1).name, "Function 3033");
    EXPECT_EQ(t[3].v2, 1);
}

TEST(ModbusDecoder, FrameGapOfExactlyFourAndAHalfCharactersJoins)
{
    MBFixture f;
    // Character events at 1 ms, then 5.5 ms (4.5 ms later: same frame), then 10.6 ms (a new frame).
    f.chars(0, {0x01});
    f.events.push_back({5500000000ull, ModbusCharWord(0x02, false)});
    f.events.push_back({10600000000ull, ModbusCharWord(0x03, false)});
    f.capture();
    ASSERT_EQ(f.store.Count(), 2);
    EXPECT_EQ(f.cell(0, MODBUSCell::Function), QStringLiteral("02"));
    EXPECT_EQ(f.cell(1, MODBUSCell::Address), QStringLiteral("03"));
    // The late second character (3.5 character times start to start) is a timing error.
    EXPECT_EQ(f.tree()[4].v2, 1);
}

// The frame gap (more than 4.5 characters after the last character's end)
// and the timing limit (starts more than 1.5 characters apart) right at their
// edges, early in a capture and around 2^53 ps (two and a half hours), where
// the times are compared exactly and where they are compared as doubles.
TEST(ModbusDecoder, FrameGapAndTimingLimitAtTheirEdgesLateInACapture)
{
    constexpr uint64_t kTick = 200000;   // 5 MHz
    constexpr uint64_t k2to53 = 1ull << 53;
    for (const uint64_t offset : {uint64_t(0), (k2to53 - 1000 * kMs) / kTick * kTick, (k2to53 + 1000 * kMs) / kTick * kTick}) {
        SCOPED_TRACE(offset);
        MBFixture f;
        uint64_t t = offset + kMs;
        auto add = [&](uint8_t c, uint64_t after) {
            t += after;
            f.events.push_back({t, ModbusCharWord(c, false)});
        };
        add(0x01, 0);
        add(0x02, 3 * kMs / 2);            // starts exactly 1.5 characters later: in time
        add(0x03, 9 * kMs / 2 + kTick);    // a tick past the frame gap: a new frame
        add(0x04, 3 * kMs / 2 + kTick);    // a tick late: a timing error
        add(0x05, 9 * kMs / 2);            // exactly the frame gap: the same frame
        add(0x06, 9 * kMs / 2 + kTick);    // a new frame
        f.capture();
        ASSERT_EQ(f.store.Count(), 3);
        EXPECT_EQ(f.cell(0, MODBUSCell::Function), QStringLiteral("02"));
        EXPECT_EQ(f.cell(1, MODBUSCell::Address), QStringLiteral("03"));
        EXPECT_EQ(f.cell(1, MODBUSCell::Function), QStringLiteral("04"));
        EXPECT_EQ(f.cell(2, MODBUSCell::Address), QStringLiteral("06"));
        EXPECT_EQ(f.store.At(1)->time, qint64(offset + 6 * kMs + kTick));   // its first character's start
        EXPECT_EQ(f.tree()[4].v2, 1);   // the second frame's
    }
}

TEST(ModbusDecoder, TwoWireLabelsByAlternationAndTimeOut)
{
    MBFixture f;
    f.param()->SetField(F::RxChannel, 0);   // Tx and Rx on one probe: two-wire
    const std::vector<uint8_t> req{0x01, 0x06, 0x00, 0x01, 0x00, 0x03, 0x98, 0x0B};
    f.chars(0, req);                              // request, ends at 8 ms
    f.chars(18 * kMs, req);                       // 10 ms later: response
    f.chars(40 * kMs, req);                       // request again
    f.chars(48 * kMs + 1500 * kMs, req);          // 1.5 s after the request's end: request
    f.chars(1600 * kMs, req, true);               // the Rx decoder's copy of the line is ignored
    f.capture();
    ASSERT_EQ(f.store.Count(), 4);
    const char *status[4] = {"Tx(RTU N-8-1)", "Rx(RTU N-8-1)", "Tx(RTU N-8-1)", "Tx(RTU N-8-1)"};
    const int flags[4] = {2, 3, 2, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.cell(i, MODBUSCell::Status), QLatin1String(status[i])) << i;
        EXPECT_EQ(f.store.At(quint64(i))->flags, flags[i]) << i;
    }
    // Everything counts under Request: the decoding direction is Tx.
    EXPECT_EQ(f.tree()[1].v2, 4);
    EXPECT_EQ(f.tree()[6].v2, 0);
}

TEST(ModbusDecoder, FourWireFramesLeaveInTheOrderOfTheirFirstCharacters)
{
    MBFixture f;
    f.chars(0, {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD});
    f.chars(2 * kMs, {0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33}, true);
    f.chars(30 * kMs, {0x02, 0x03});
    f.capture();
    ASSERT_EQ(f.store.Count(), 3);
    EXPECT_EQ(f.cell(0, MODBUSCell::Status), QStringLiteral("Tx(RTU N-8-1)"));
    EXPECT_EQ(f.cell(1, MODBUSCell::Status), QStringLiteral("Rx(RTU N-8-1)"));
    EXPECT_EQ(f.store.At(1)->flags, 3);
    EXPECT_EQ(f.cell(1, MODBUSCell::Check), QStringLiteral("B5 33 "));
    EXPECT_EQ(f.cell(2, MODBUSCell::Address), QStringLiteral("02"));
    EXPECT_EQ(f.tree()[5].v2, 2);   // Response: address and function
    EXPECT_EQ(f.tree()[5].v3, 3);
}

TEST(ModbusDecoder, DataRowsByLengthAndDelimiters)
{
    struct Case {
        qint32 rowCode;
        int breakOn;   // 0 none, 1 single, 2 pair
        qint32 d1, d2;
        std::vector<uint8_t> data;
        std::vector<int> rowLengths;
    } cases[] = {
        {2, 0, 0, 0, std::vector<uint8_t>(40, 0x55), {16, 16, 8}},
        {0, 0, 0, 0, {1, 2, 3}, {1, 1, 1}},
        {2, 1, 0x0D, 0, {0x41, 0x42, 0x0D, 0x43}, {2, 2}},
        {2, 1, 0x0D, 0, {0x0D, 0x41}, {2}},
        {2, 2, 0x0D, 0x0A, {0x41, 0x0D, 0x0A, 0x42}, {1, 3}},
        {2, 2, 0x0D, 0x0A, {0x41, 0x0D, 0x43}, {3}},
        {2, 2, 0x0D, 0x0A, {0x41, 0x42, 0x0D}, {3}},
        {1, 2, 0x0D, 0x0A, {1, 2, 3, 4, 5, 6, 7, 0x0D, 9}, {8, 1}},
    };
    for (const Case &c : cases) {
        MBFixture f;
        f.param()->SetField(F::RowLength, c.rowCode);
        f.param()->Blob()[F::BreakOn] = c.breakOn ? 1 : 0;
        f.param()->Blob()[F::BreakPair] = c.breakOn == 2 ? 1 : 0;
        f.param()->SetField(F::Delimiter1, c.d1);
        f.param()->SetField(F::Delimiter2, c.d2);
        std::vector<uint8_t> frame{0x07, 0x10};
        frame.insert(frame.end(), c.data.begin(), c.data.end());
        const quint16 crc = ModbusCrc16(frame.data(), int(frame.size()));
        frame.push_back(quint8(crc));
        frame.push_back(quint8(crc >> 8));
        f.chars(0, frame);
        f.capture();
        ASSERT_EQ(f.store.Count(), qint64(c.rowLengths.size())) << c.rowCode << "/" << c.data.size();
        QString all;
        for (size_t r = 0; r < c.rowLengths.size(); ++r) {
            const QString data = f.cell(qint64(r), MODBUSCell::Data);
            EXPECT_EQ(data.count(QLatin1Char(' ')), c.rowLengths[r]) << c.rowCode << " row " << r;
            all += data;
            EXPECT_EQ(f.cell(qint64(r), MODBUSCell::Status).isEmpty(), r > 0);
            EXPECT_EQ(f.cell(qint64(r), MODBUSCell::Address).isEmpty(), r > 0);
            EXPECT_EQ(f.cell(qint64(r), MODBUSCell::Check).isEmpty(), r + 1 < c.rowLengths.size());
            EXPECT_EQ(f.store.At(r)->time, 0);
            EXPECT_EQ(f.store.At(r)->flags, 2);
        }
        // Every data byte is shown once, in order.
        QString expect;
        for (uint8_t b : c.data)
            expect += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        EXPECT_EQ(all, expect);
        EXPECT_TRUE(f.cell(qint64(c.rowLengths.size() - 1), MODBUSCell::Check).endsWith(QLatin1Char(' ')));
    }
}

TEST(ModbusDecoder, OverlongFrameParityAndNineBits)
{
    MBFixture f;
    std::vector<uint8_t> big(600);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i);
    f.chars(0, big);
    f.chars(700 * kMs, {0x05, 0x06}, false, 1);
    f.capture();
    // 512 characters: address, function, 508 data bytes over 32 rows of 16, the CRC on the last.
    ASSERT_EQ(f.store.Count(), 32 + 1);
    EXPECT_EQ(f.cell(31, MODBUSCell::Information), QStringLiteral("Over 512bytes"));
    EXPECT_TRUE(f.cell(31, MODBUSCell::Check).endsWith(QStringLiteral("(Err)")));
    EXPECT_EQ(f.cell(30, MODBUSCell::Information), QString());
    // The characters after the cut are dropped; the next frame after a gap decodes.
    EXPECT_EQ(f.cell(32, MODBUSCell::Address), QStringLiteral("05"));
    EXPECT_EQ(f.tree()[0].v3, 508);

    MBFixture g;
    g.param()->SetField(F::DataBits, 5);   // nine data bits
    g.chars(0, {0x01, 0x10, 0x41, 0x42, 0x43, 0x00, 0x00});
    g.events[3].second = UARTCharWord(0x1FF, false, UARTStopBitError);   // bit 20: the error flag
    g.capture();
    ASSERT_EQ(g.store.Count(), 1);
    EXPECT_EQ(g.cell(0, MODBUSCell::Data), QStringLiteral("041 0FF 043 "));
    EXPECT_EQ(g.cell(0, MODBUSCell::Parity), QStringLiteral("D1 "));
    EXPECT_EQ(g.cell(0, MODBUSCell::Status), QStringLiteral("Tx(RTU N-8-1)"));
}

// Parity errors and late characters anywhere in frames of three rows: the
// Parity cell of each row names its data characters with an error, the
// timing errors count on the row the frame's counting names, and a frame
// after a flagged one carries none of its flags.
TEST(ModbusDecoder, ParityAndTimingFlagsWhereverTheyComeInAFrame)
{
    // Address, function, d0..d19, CRC: rows of eight data bytes (d0-d7 with
    // the address, d8-d15, d16-d19 with the CRC).
    std::vector<uint8_t> frame{0x11, 0x10};
    for (int i = 0; i < 20; ++i)
        frame.push_back(uint8_t(0x30 + i));
    const quint16 crc = ModbusCrc16(frame.data(), int(frame.size()));
    frame.push_back(quint8(crc));
    frame.push_back(quint8(crc >> 8));
    struct Case {
        const char *what;
        std::vector<int> parityAt;   // character indexes
        std::vector<int> lateAt;     // characters that start 2.5 characters after the one before
        bool breakOnDelimiter;       // rows also end before d12 (0x3C)
        std::vector<const char *> parityCells;
        std::vector<qint32> timingRows;
    } cases[] = {
        {"none", {}, {}, false, {"", "", ""}, {}},
        {"address", {0}, {}, false, {"", "", ""}, {}},
        {"first data byte", {2}, {}, false, {"D0 ", "", ""}, {}},
        {"later rows", {12, 20}, {}, false, {"", "D2 ", "D2 "}, {}},
        {"every data byte of a row", {10, 11, 12, 13, 14, 15, 16, 17}, {}, false, {"", "D0 D1 D2 D3 D4 D5 D6 D7 ", ""}, {}},
        {"CRC", {23}, {}, false, {"", "", ""}, {}},
        {"late function", {}, {1}, false, {"", "", ""}, {0}},
        {"late data byte", {}, {5}, false, {"", "", ""}, {2}},
        {"late CRC", {}, {23}, false, {"", "", ""}, {2}},
        {"late function, then parity", {9}, {1}, false, {"D7 ", "", ""}, {0}},
        {"late and parity at once", {14}, {14, 20}, false, {"", "D4 ", ""}, {2}},
        // Rows d0-d7, d8-d11 and d12-d19.
        {"delimiter rows", {9, 14}, {}, true, {"D7 ", "", "D0 "}, {}},
        {"delimiter rows, late", {13}, {13}, true, {"", "D3 ", ""}, {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MBFixture f;
        f.param()->SetField(F::RowLength, 1);
        if (c.breakOnDelimiter) {
            f.param()->Blob()[F::BreakOn] = 1;
            f.param()->SetField(F::Delimiter1, 0x3C);
        }
        uint64_t at = 3 * kMs;
        for (int i = 0; i < int(frame.size()); ++i) {
            at += std::count(c.lateAt.begin(), c.lateAt.end(), i) ? 7 * kMs / 2 : kMs;
            const bool parity = std::count(c.parityAt.begin(), c.parityAt.end(), i) > 0;
            f.events.push_back({at, ModbusCharWord(frame[size_t(i)], false, parity)});
        }
        // The same frame again, without flags.
        f.chars(at + 20 * kMs, frame);
        f.capture();
        ASSERT_EQ(f.store.Count(), 6);
        for (qint64 r = 0; r < 6; ++r)
            EXPECT_EQ(f.cell(r, MODBUSCell::Parity), QLatin1String(r < 3 ? c.parityCells[size_t(r)] : "")) << r;
        EXPECT_EQ(f.cell(1, MODBUSCell::Data).count(QLatin1Char(' ')), c.breakOnDelimiter ? 4 : 8);
        EXPECT_TRUE(f.cell(2, MODBUSCell::Check).startsWith(QStringLiteral("%1 ").arg(frame[22], 2, 16, QLatin1Char('0')).toUpper()));
        const PTC_STAT_LIST &t = f.tree();
        ASSERT_EQ(t.size(), 10);
        EXPECT_EQ(t[4].v2, qint32(c.timingRows.size()));
        EXPECT_EQ(t[4].rows.toVector(), QVector<qint32>(c.timingRows.begin(), c.timingRows.end()));
        EXPECT_EQ(t[3].v2, 0);   // the CRC holds
        EXPECT_EQ(t[0].v3, 40);
    }
}

TEST(ModbusParam, DefaultsFirmwareBlockAndLaRecords)
{
    PAModuleCtx ctx;
    ASSERT_EQ(SelectProtocol(&ctx, MODBUSProtocolId), 1);
    auto *p = static_cast<cMODBUSParam *>(ctx.param);
    const quint8 *b = p->Blob();
    EXPECT_EQ(PAGetLE<qint32>(b, 0), MODBUSParamBlobSize);
    EXPECT_EQ(PAGetLE<qint32>(b, 4), MODBUSProtocolId);
    EXPECT_EQ(p->GetSampleRate(), 5000000u);
    EXPECT_EQ(p->GetBitRate(), 9600u);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0xF);
    EXPECT_EQ(p->Field(F::TimeOut), 1000);
    EXPECT_EQ(p->Field(F::RowLength), 0);
    quint8 *fw = nullptr;
    ASSERT_EQ(PABuildFwParam(&ctx, &fw), MODBUSFwParamSize);
    quint8 expect[MODBUSFwParamSize] = {};
    const quint8 head[] = {0x01, 0x00, 0x02, 0x00};
    std::memcpy(expect, head, 4);
    const quint8 mid[] = {0x00, 0x08, 0x02, 0x00, 0x04, 0x01, 0x00, 0x04, 0x00, 0x00};
    std::memcpy(expect + 110, mid, sizeof(mid));
    expect[129] = 0x20;
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(fw), MODBUSFwParamSize).toHex(),
              QByteArray(reinterpret_cast<char *>(expect), MODBUSFwParamSize).toHex());
    delete[] fw;

    struct Case {
        bool port;
        qint32 iface, tx, rx, mode, dataBits, parity, polarity;
        int records;
        quint32 code, flags;
        quint16 ch1, ch2;
        quint16 mask1, mask2;
    } cases[] = {
        {false, 0, 0, 1, 0, 4, 0, 0, 2, 0x54320010u, 0x940000u, 0, 1, 0x1, 0x2},
        {true, 1, 0, 1, 0, 4, 0, 0, 2, 0x54320010u, 0x940000u, 4, 5, 0x4000, 0x8000},
        {true, 0, 0, 1, 0, 4, 1, 0, 1, 0x86540010u, 0x944000u, 4, 0, 0x4000, 0x8000},
        {false, 0, 3, 3, 2, 3, 2, 1, 1, 0x86540010u, 0x708300u, 3, 0, 0x8, 0x8},
    };
    for (const Case &c : cases) {
        p->Blob()[PAParam::PortFlag] = c.port ? 1 : 0;
        p->SetField(F::Interface, c.iface);
        p->SetField(F::TxChannel, c.tx);
        p->SetField(F::RxChannel, c.rx);
        p->SetField(F::Mode, c.mode);
        p->SetField(F::DataBits, c.dataBits);
        p->SetField(F::Parity, c.parity);
        p->SetField(F::Polarity, c.polarity);
        quint8 la[2 * PADecodeSettingSize];
        std::memset(la, 0xEE, sizeof(la));
        char bus[16] = {}, n1[16] = {}, n2[16] = {};
        char *names[2] = {n1, n2};
        ASSERT_EQ(PALaConfigBlocks(&ctx, la, sizeof(la), names, bus), c.records);
        for (int r = 0; r < c.records; ++r) {
            quint8 rec[PADecodeSettingSize] = {};
            rec[0] = 1;
            PASetLE<quint32>(rec, 1, 9600);
            PASetLE<quint32>(rec, 5, c.code);
            PASetLE<quint32>(rec, 9, c.flags);
            rec[129] = 1;
            PASetLE<quint16>(rec, 130, 1);
            PASetLE<quint16>(rec, 134, r ? c.ch2 : c.ch1);
            PASetLE<quint16>(rec, 390, 1);
            EXPECT_EQ(QByteArray(reinterpret_cast<char *>(la + r * PADecodeSettingSize), PADecodeSettingSize).toHex(),
                      QByteArray(reinterpret_cast<char *>(rec), PADecodeSettingSize).toHex())
                << c.records << " record " << r;
        }
        EXPECT_STREQ(bus, "Modbus");
        EXPECT_STREQ(n1, "Decode-Tx");
        EXPECT_STREQ(n2, c.records == 2 ? "Decode-Rx" : "");
        ASSERT_EQ(PABuildFwParam(&ctx, &fw), MODBUSFwParamSize);
        EXPECT_EQ(PAGetLE<quint16>(fw, 0), c.mask1);
        EXPECT_EQ(PAGetLE<quint16>(fw, 2), c.mask2);
        EXPECT_EQ(fw[110], c.polarity);
        EXPECT_EQ(fw[117], c.dataBits);
        EXPECT_EQ(fw[118], c.parity);
        delete[] fw;
        // Short buffers: two-wire copies half a record from 196 bytes on, four-wire needs a whole one.
        quint8 small[PADecodeSettingSize - 1];
        EXPECT_EQ(PALaConfigBlocks(&ctx, small, sizeof(small), nullptr, nullptr), c.records == 1 ? 1 : 0);
        quint8 tiny[195];
        EXPECT_EQ(PALaConfigBlocks(&ctx, tiny, sizeof(tiny), nullptr, nullptr), 0);
    }
    CloseModule(&ctx);
}

TEST(ModbusParam, StoredSettingsAreBoundedAndRepaired)
{
    MBFixture f;
    quint8 blob[MODBUSParamBlobSize];
    std::memcpy(blob, f.param()->Blob(), sizeof(blob));
    PASetLE<qint32>(blob, F::Baud, 0);
    PASetLE<qint32>(blob, F::Mode, 9);
    PASetLE<qint32>(blob, F::Parity, -1);
    PASetLE<qint32>(blob, F::DataBits, 99);
    PASetLE<qint32>(blob, F::RowLength, 1000);
    PASetLE<qint32>(blob, F::TimeOut, -5);
    PASetLE<qint32>(blob, F::Stamp, 0);
    ASSERT_TRUE(PASetParam(&f.ctx, blob, sizeof(blob)));
    EXPECT_EQ(f.param()->Field(F::Baud), 9600);
    EXPECT_EQ(f.param()->Field(F::Mode), 0);
    EXPECT_EQ(f.param()->Field(F::Parity), 0);
    EXPECT_EQ(f.param()->Field(F::DataBits), 4);
    EXPECT_EQ(f.param()->Field(F::TimeOut), 1000);
    // The first capture stores the row-break defaults.
    f.capture();
    EXPECT_EQ(f.param()->Field(F::Stamp), MODBUSRowStamp);
    EXPECT_EQ(f.param()->Field(F::RowLength), 2);
    // Longer than its own layout: refused, the settings stay.
    quint8 longer[MODBUSParamBlobSize + 8] = {};
    PASetLE<qint32>(longer, 0, MODBUSParamBlobSize + 8);
    EXPECT_FALSE(PASetParam(&f.ctx, longer, sizeof(longer)));
}

TEST(ModbusFilter, AddressAndFunctionHideFramesWithTheirContinuationRows)
{
    MBFixture f;
    f.param()->SetField(F::RowLength, 1);
    auto rtu = [](std::vector<uint8_t> b) {
        const quint16 crc = ModbusCrc16(b.data(), int(b.size()));
        b.push_back(quint8(crc));
        b.push_back(quint8(crc >> 8));
        return b;
    };
    // Rows: 01/03 with two rows, 10/03 one row, 01/10 one row, 02/06 two rows.
    f.chars(0, rtu({0x01, 0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    f.chars(40 * kMs, rtu({0x10, 0x03, 0x01}));
    f.chars(80 * kMs, rtu({0x01, 0x10, 0x00}));
    f.chars(120 * kMs, rtu({0x02, 0x06, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    f.capture();
    ASSERT_EQ(f.store.Count(), 6);
    struct Case {
        std::vector<qint32> addresses, functions;
        bool enabled;
        const char *shown;
    } cases[] = {
        {{}, {}, true, "111111"},
        {{0x01}, {}, true, "001011"},
        {{0x01, 0x02}, {}, true, "001000"},
        {{}, {0x03}, true, "000111"},
        {{0x02}, {0x10}, true, "111000"},
        {{0x01}, {}, false, "111111"},
    };
    for (const Case &c : cases) {
        quint8 blob[MODBUSFilterBlobSize] = {};
        PASetLE<qint32>(blob, 0, MODBUSFilterBlobSize);
        blob[FF::Enabled] = c.enabled;
        PASetLE<qint32>(blob, FF::AddressCount, qint32(c.addresses.size()));
        PASetLE<qint32>(blob, FF::FunctionCount, qint32(c.functions.size()));
        for (size_t i = 0; i < c.addresses.size(); ++i)
            PASetLE<qint32>(blob, FF::Addresses + 4 * int(i), c.addresses[i]);
        for (size_t i = 0; i < c.functions.size(); ++i)
            PASetLE<qint32>(blob, FF::Functions + 4 * int(i), c.functions[i]);
        ASSERT_TRUE(PASetFilter(&f.ctx, blob, sizeof(blob), 0));
        PAFilterApplied(&f.ctx, 0);
        // Asked backwards: the answer does not depend on the order.
        QString shown(6, QLatin1Char('?'));
        for (qint64 r = 5; r >= 0; --r)
            shown[int(r)] = PARowPredicate(&f.ctx, r, 0) ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(shown, QString::fromLatin1(c.shown)) << c.shown;
    }
    // A stored count beyond the list reads only the list.
    quint8 blob[MODBUSFilterBlobSize] = {};
    PASetLE<qint32>(blob, 0, MODBUSFilterBlobSize);
    blob[FF::Enabled] = 1;
    PASetLE<qint32>(blob, FF::AddressCount, 1 << 30);
    ASSERT_TRUE(PASetFilter(&f.ctx, blob, sizeof(blob), 0));
    PAFilterApplied(&f.ctx, 0);
    EXPECT_EQ(PARowPredicate(&f.ctx, 0, 0), 1);
    EXPECT_FALSE(PASetFilter(&f.ctx, blob, 1000, 0));
}

TEST(ModbusDecoder, DetailAndStatusTexts)
{
    MBFixture f;
    f.chars(0, {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD});
    f.capture();
    QString out;
    ASSERT_TRUE(PADetail(&f.ctx, &f.store, 0, QByteArray::fromHex("0103"), QModelIndex(), out));
    EXPECT_TRUE(out.contains(QStringLiteral("[Data Block]")));
    EXPECT_FALSE(out.contains(QStringLiteral("Address=")));
    EXPECT_FALSE(out.contains(QStringLiteral("Exception")));   // a normal frame: the dump alone
    EXPECT_EQ(PAStatusText(&f.ctx, 4), QStringLiteral("Tx(ASCII) 3Ah"));
    EXPECT_EQ(PAStatusText(&f.ctx, 6), QString());
}

// An exception response says what it answers and why (the function and
// exception codes of the Modbus application protocol, 1.1b3 sections 6 and 7).
TEST(ModbusDecoder, ExceptionDetailNamesFunctionAndCode)
{
    struct Case {
        std::vector<uint8_t> frame;   // RTU, CRC included
        const char *function;
        const char *code;
    };
    const Case cases[] = {
        {{0x11, 0x83, 0x02, 0xC1, 0x34}, "Function= 83 (exception to 03 Read Holding Registers)",
         "Exception code= 02 (ILLEGAL DATA ADDRESS)"},
        {{0x0A, 0x81, 0x01, 0x00, 0x00}, "Function= 81 (exception to 01 Read Coils)", "Exception code= 01 (ILLEGAL FUNCTION)"},
        {{0x0A, 0x90, 0x04, 0x00, 0x00}, "Function= 90 (exception to 10 Write Multiple Registers)",
         "Exception code= 04 (SERVER DEVICE FAILURE)"},
        {{0x0A, 0xC1, 0x0B, 0x00, 0x00}, "Function= C1 (exception to 41)",
         "Exception code= 0B (GATEWAY TARGET DEVICE FAILED TO RESPOND)"},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> frame = c.frame;
        const quint16 crc = ModbusCrc16(frame.data(), 3);
        frame[3] = quint8(crc & 0xFF);
        frame[4] = quint8(crc >> 8);
        MBFixture f;
        f.chars(0, frame, true);
        f.capture();
        ASSERT_GE(f.store.Count(), 1);
        QString out;
        ASSERT_TRUE(PADetail(&f.ctx, &f.store, 0, QByteArray(1, char(frame[2])), QModelIndex(), out));
        EXPECT_TRUE(out.contains(QStringLiteral("Exception response\n"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QLatin1String(c.function))) << out.toStdString();
        EXPECT_TRUE(out.contains(QLatin1String(c.code))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("[Data Block]")));
    }
}

TEST(ModbusDecoder, MalformedStreamsStayInBounds)
{
    std::mt19937 rng(117);
    for (int round = 0; round < 30; ++round) {
        MBFixture f;
        f.param()->SetField(F::Mode, qint32(rng() % 4));
        f.param()->SetField(F::RowLength, qint32(rng() % 70) - 3);
        f.param()->Blob()[F::BreakOn] = rng() & 1;
        f.param()->Blob()[F::BreakPair] = rng() & 1;
        f.param()->SetField(F::Delimiter1, qint32(rng() % 4));
        f.param()->SetField(F::DataBits, qint32(rng() % 16) - 2);
        f.param()->SetField(F::Baud, qint32(rng() % 3000000));
        std::vector<quint32> w(500 + rng() % 3000);
        for (quint32 &x : w) {
            x = rng();
            if (rng() % 3)
                x = (x & 0x3FFFFFFFu & ~(0x3u << 17)) | 0x80010000u | (quint32(rng() & 3) << 28);
        }
        PAFeed(&f.ctx, w.data(), qint32(w.size() * 4), 3);
        PAFeed(&f.ctx, nullptr, 0, 0);
        qint64 bytes = 0;
        for (qint64 r = 0; r < f.store.Count(); ++r)
            bytes += f.cell(r, MODBUSCell::Data).count(QLatin1Char(' '));
        const PTC_STAT_LIST &t = f.tree();
        ASSERT_EQ(t.size(), 10);
        EXPECT_EQ(qint64(t[0].v3) + t[5].v3, bytes);
    }
}

namespace {

// One capture of `words` (in blocks of the given sizes) through the module's
// own walk of a block, and the same words through the generic walker, word by
// word, with settings of its own (`slowSetup`).
struct TwoWays : testsupport::WalkTwoWays<cPAMODBUS_FWData> {
    TwoWays(const std::function<void(cMODBUSParam *)> &setup, const std::function<void(cMODBUSParam *)> &slowSetup)
        : WalkTwoWays(MODBUSProtocolId)
    {
        for (PAModuleCtx *c : {&fast, &plain}) {
            auto *p = static_cast<cMODBUSParam *>(c->param);
            p->SetField(F::Baud, 10000);   // a character is 1 ms, 5000 ticks at 5 MHz
            p->RepairRowBreak();
            setup(p);
        }
        slowSetup(static_cast<cMODBUSParam *>(plain.param));
    }
};

} // namespace

// Frames of every length around the one-row limit, with good and damaged
// CRCs, characters late, at the 1.5- and 4.5-character limits exactly, with
// parity errors, breaks and incomplete characters anywhere, both lines
// overlapping, frames past the character limit and late in a capture, in
// blocks cut anywhere: the block walk with its RTU frames built whole (the
// first row's counts in one statistics note) gives the rows, statistics and
// trace samples of the word-by-word walker building every frame row by row
// (a delimiter no character has), and a row's check field says (Err) exactly
// for the frames whose CRC is wrong.
TEST(ModbusDecoder, BlockWalkAndWholeFramesAgreeWithTheRowByRowWay)
{
    struct Case {
        const char *what;
        int mode;        // 0 RTU, 2 ASCII
        int rowLength;   // 8 x this data bytes a row
        bool twoWire;
        bool delimiter;  // rows also end before 0x03 (both ways)
        int parityEvery, lateEvery, breakEvery, incompleteEvery;   // 0 never; else one in this many characters
        bool overlap;    // the Rx line's frames overlap the Tx line's
        int longFrameEvery;   // 0 never; a frame of more than the character limit
        bool lateCapture;     // the frames start after 2^53 ps
    } cases[] = {
        {"plain RTU", 0, 2, false, false, 0, 0, 0, 0, false, 0, false},
        {"rows of eight", 0, 1, false, false, 0, 0, 0, 0, false, 0, false},
        {"rows of one", 0, 0, false, false, 0, 0, 0, 0, false, 0, false},
        {"parity errors", 0, 1, false, false, 9, 0, 0, 0, false, 0, false},
        {"late characters", 0, 1, false, false, 0, 7, 0, 0, false, 0, false},
        {"breaks and incomplete characters", 0, 2, false, false, 0, 0, 23, 19, false, 0, false},
        {"overlapping lines", 0, 1, false, false, 17, 13, 0, 0, true, 0, false},
        {"two wires", 0, 1, true, false, 0, 11, 0, 0, true, 0, false},
        {"delimiters", 0, 1, false, true, 13, 11, 0, 0, false, 0, false},
        {"overlong frames", 0, 2, false, false, 0, 0, 0, 0, false, 5, false},
        {"late in a capture", 0, 1, false, false, 0, 9, 0, 0, true, 0, true},
        {"ASCII", 2, 1, false, false, 0, 0, 0, 0, false, 0, false},
        {"ASCII with faults", 2, 1, false, false, 11, 9, 37, 31, true, 7, false},
    };
    std::mt19937 rng(1171);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            std::vector<std::pair<uint64_t, quint32>> events;
            uint64_t at = c.lateCapture ? (uint64_t(1) << 53) + 5 * kMs : 2 * kMs;
            for (int frame = 0; frame < 60; ++frame) {
                const bool rx = c.overlap && (frame & 1);
                int n = int(rng() % 30);
                if (c.longFrameEvery && rng() % unsigned(c.longFrameEvery) == 0)
                    n = MODBUSMaxChars + int(rng() % 40) - 20;
                std::vector<uint8_t> chars;
                if (c.mode == 2) {
                    chars.push_back(':');
                    for (int i = 1; i < n; ++i)
                        chars.push_back(uint8_t("0123456789ABCDEF\r\n"[rng() % 18]));
                } else {
                    for (int i = 0; i < n; ++i)
                        chars.push_back(uint8_t(rng() % 8 == 0 ? 0x03 : rng()));
                    if (n >= 4 && rng() % 3) {
                        const quint16 crc = ModbusCrc16(chars.data(), n - 2);
                        chars[size_t(n - 2)] = quint8(crc);
                        chars[size_t(n - 1)] = quint8(crc >> 8);
                    }
                }
                const uint64_t start = at;
                for (size_t i = 0; i < chars.size(); ++i) {
                    // Back to back; now and then exactly at the 1.5-character
                    // limit (joined, no timing error) or just past it, or late.
                    const unsigned spacing = rng() % 16;
                    uint64_t step = kMs;
                    if (spacing == 0)
                        step = 3 * kMs / 2;
                    else if (spacing == 1)
                        step = 3 * kMs / 2 + 200000;   // one tick past
                    else if (c.lateEvery && rng() % unsigned(c.lateEvery) == 0)
                        step = 5 * kMs / 2;
                    at += step;
                    const bool parity = c.parityEvery && rng() % unsigned(c.parityEvery) == 0;
                    if (c.breakEvery && rng() % unsigned(c.breakEvery) == 0) {
                        events.push_back({at, UARTBreakWord(rx)});
                        continue;
                    }
                    if (c.incompleteEvery && rng() % unsigned(c.incompleteEvery) == 0) {
                        UARTEvent e;
                        e.value = chars[i];
                        e.received = false;
                        e.rx = rx;
                        events.push_back({at, EncodeUARTEvent(e)});
                        continue;
                    }
                    events.push_back({at, ModbusCharWord(chars[i], rx, parity)});
                }
                // The frame gap: exactly 4.5 characters now and then (the
                // frames join), else more; the other line's frames start
                // within this one.
                const unsigned gap = rng() % 8;
                if (rx)
                    at = start + uint64_t(rng() % 6) * kMs;   // the next Tx frame overlaps this one
                else if (gap == 0)
                    at += 9 * kMs / 2;
                else
                    at += 9 * kMs / 2 + uint64_t(1 + rng() % 4) * kMs;
            }
            std::stable_sort(events.begin(), events.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            WordClock clock(5000000);
            std::vector<quint32> words;
            for (const auto &e : events) {
                clock.advanceTo(e.first, words);
                words.push_back(e.second);
            }
            std::vector<size_t> blocks;
            for (size_t total = 0; total < words.size();) {
                const size_t b = rng() % 4 == 0 ? 1 + rng() % 3 : 1 + rng() % 400;
                blocks.push_back(b);
                total += b;
            }
            TwoWays t(
                [&](cMODBUSParam *p) {
                    p->SetField(F::Mode, c.mode);
                    p->SetField(F::RowLength, c.rowLength);
                    if (c.twoWire)
                        p->SetField(F::RxChannel, p->Field(F::TxChannel));
                    if (c.delimiter) {
                        p->Blob()[F::BreakOn] = 1;
                        p->SetField(F::Delimiter1, 0x03);
                    }
                },
                [&](cMODBUSParam *p) {
                    // A delimiter no character has (characters are 8 bits):
                    // every frame is built row by row.
                    if (!c.delimiter) {
                        p->Blob()[F::BreakOn] = 1;
                        p->SetField(F::Delimiter1, 0x100);
                    }
                });
            t.run(words, blocks);
            ASSERT_GT(t.fastRows.Count(), 40);
            ASSERT_NO_FATAL_FAILURE(testsupport::ExpectSameCapture(t));
            // An RTU frame's characters are its rows' address, function,
            // data and check fields: its check field says (Err) exactly when
            // they do not end with the CRC of the others.
            if (c.mode != 0)
                continue;
            std::vector<quint8> frame;
            int checked = 0;
            for (qint64 r = 0; r < t.fastRows.Count(); ++r) {
                const PAReportRecord &row = *t.fastRows.At(quint64(r));
                if (row.cells[MODBUSCell::Status].isValid())
                    frame.clear();
                for (int cell : {MODBUSCell::Address, MODBUSCell::Function, MODBUSCell::Data, MODBUSCell::Check}) {
                    const QString text = row.cells[cell].toString();
                    for (const QString &hex : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                        if (hex != QLatin1String("(Err)"))
                            frame.push_back(quint8(hex.toUInt(nullptr, 16)));
                }
                if (row.cells[MODBUSCell::Check].isValid()) {
                    EXPECT_EQ(row.cells[MODBUSCell::Check].toString().endsWith(QLatin1String("(Err)")),
                              !ModbusCheckCrc(frame.data(), int(frame.size())))
                        << "row " << r;
                    ++checked;
                }
            }
            EXPECT_GT(checked, 20);
        }
    }
}
