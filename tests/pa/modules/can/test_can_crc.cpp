// CAN check sums of the demonstration bus and of the module against a
// reference written from the frame formats alone (can_crc_reference.py,
// whose shift register is checked against python3-crcmod): CRC-15 of
// classical frames, CRC-17 and CRC-21 of CAN FD frames over their stuffed
// bits, the stuff count, base and extended format, ISO and non-ISO CRC.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/can/CANModule.h"
#include "sim/pa/CANWordSource.h"
#include "sim/pa/CANWords.h"
#include "sim/pa/I2CWords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace pa::modules::can;
using namespace simpa;

namespace {

// Checks the simulator's check sums and the module's decoding against an external script. A frame
// is completed by CANFrameCheck, sent to the script as JSON by reference(), and turned into
// firmware words that Decoded feeds through the module. The three results are matched by index
// alone, so frames, answers and rows must keep one order, and the tests assert equal counts before
// they index. The ISO setting has to be the same in all three steps, which is why the tests
// recompute the frames at each change of it.
struct Reference {
    quint32 crc = 0;
    int width = 0;
    // -1 means the answer held no "sc" key, so a missing count cannot pass for a true count of 0.
    int stuffCount = -1;
};

// The reference's check sums of frames; `sentStuffCount` (when given) is the
// count each frame sends instead of its true one.
std::vector<Reference> reference(const std::vector<CANFrame> &frames, bool iso,
                                 const std::vector<int> &sentStuffCount = {})
{
    // One JSON object a line and a frame; the answers are read back by line position, so a line
    // must not be skipped here.
    QByteArray input;
    for (size_t k = 0; k < frames.size(); ++k) {
        const CANFrame &f = frames[k];
        QJsonObject o{{"id", qint64(f.id)},
                      {"ext", f.extended},
                      {"rtr", f.kind == CANFrameKind::Remote},
                      {"fd", f.fd},
                      {"brs", f.brs},
                      {"esi", f.esi},
                      {"dlc", int(f.dlc)},
                      {"data", QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(f.data.data()),
                                                              int(f.data.size())).toHex())},
                      {"iso", iso}};
        // Frames past the end of the vector get no "sc" key, so the default empty vector overrides
        // no count.
        if (k < sentStuffCount.size())
            o.insert(QStringLiteral("sc"), sentStuffCount[k]);
        input += QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    }
    // The script lies beside this file; a relative __FILE__ is relative to the
    // build folder, the parent of the programs' folder.
    const QFileInfo source(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")),
                           QStringLiteral(__FILE__));
    const QString script = source.absolutePath() + QStringLiteral("/can_crc_reference.py");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {script});
    p.write(input);
    // Closing the channel gives the script its end of input; a script that reads to the end would
    // otherwise wait until the timeout below.
    p.closeWriteChannel();
    std::vector<Reference> out;
    // A script that cannot start, hangs for a minute, crashes or exits with an error ends here.
    // The empty result then fails the callers' size assertion before they index into it.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "reference: " << p.readAllStandardError().toStdString();
        return out;
    }
    // The output ends in a newline, so split() leaves an empty last piece, which is skipped and
    // not taken for an answer.
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        Reference r;
        // A double holds integers up to 53 bits exactly, so a CRC of at most 21 bits comes through
        // unchanged.
        r.crc = quint32(o.value(QStringLiteral("crc")).toDouble());
        r.width = o.value(QStringLiteral("width")).toInt();
        r.stuffCount = o.value(QStringLiteral("sc")).toInt(-1);
        out.push_back(r);
    }
    // This only records a failure and still returns; the callers' ASSERT_EQ on the size is what
    // stops the test.
    EXPECT_EQ(out.size(), frames.size());
    return out;
}

// The length code is not derived from the data, so the caller must pass a matching pair, such as
// code 10 with 16 bytes for CAN FD. CANFrameCheck comes last because it works from the fields set
// before it; whoever changes a field afterwards has to call it again.
CANFrame frame(uint32_t id, bool extended, bool fd, uint8_t dlc, std::vector<uint8_t> data, bool iso)
{
    CANFrame f;
    f.id = id;
    f.extended = extended;
    f.fd = fd;
    f.dlc = dlc;
    f.data = std::move(data);
    CANFrameCheck(f, iso);
    return f;
}

// A repeatable pattern without randomness: byte i is seed + 37i + i²/4 rounded down, modulo 256.
// With seed 0 it starts 0, 37, 75, 113, and byte 7 is 271 - 256 = 15.
std::vector<uint8_t> bytes(int n, uint8_t seed)
{
    std::vector<uint8_t> b;
    for (int i = 0; i < n; ++i)
        b.push_back(uint8_t(seed + 37 * i + (i * i >> 2)));
    return b;
}

// The module's rows of frames sent as the instrument sends them.
struct Decoded {
    // Runs the whole capture, so the rows are complete once the object exists. The protocol, the
    // row store and the ISO setting must be in place before the first word is fed.
    explicit Decoded(const std::vector<CANFrame> &frames, bool iso)
    {
        EXPECT_EQ(SelectProtocol(&ctx, CANProtocolId), 1);
        PASetSinks(&ctx, &store, nullptr, 0, nullptr);
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        static_cast<cCANParam *>(ctx.param)->SetIsoCrc(iso);
        std::vector<quint32> w;
        for (const CANFrame &f : frames) {
            for (const CANByteEvent &e : CANFrameEvents(f, iso)) {
                // Each byte event is preceded by its own time word, here with a constant 10 ticks.
                w.push_back(EncodeTimeWord(10));
                w.push_back(CANByteWord(e.byte, e.start, e.end, e.code));
            }
        }
        // The size is in bytes, four for each word. The whole capture goes in as one first block,
        // and the empty call after it ends the capture.
        PAFeed(&ctx, w.data(), qint32(w.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
    // The destructor's body runs before the members are destroyed, so the module is closed while
    // the store and the lock it was given still exist.
    ~Decoded() { CloseModule(&ctx); }
    // Row numbers must be below store.Count(), since the pointer is dereferenced unchecked; the
    // tests assert the count first.
    const PAReportRecord &row(qint64 r) const { return *store.At(quint64(r)); }
    PAModuleCtx ctx;
    QMutex lock;
    PARowStore store;
};

} // namespace

TEST(CANCrc, FramesOfEveryFormatAgreeWithTheReference)
{
    std::vector<CANFrame> frames = {
        frame(0x123, false, false, 3, {0x11, 0x22, 0x33}, true),
        frame(0x7FF, false, false, 8, bytes(8, 0xF0), true),
        frame(0x000, false, false, 0, {}, true),
        frame(0x1ABCDEF, true, false, 1, {0xA5}, true),
        frame(0x1FFFFFFF, true, false, 8, bytes(8, 0), true),
        // CAN FD: lengths on both sides of the CRC-17/CRC-21 boundary.
        frame(0x321, false, true, 10, bytes(16, 0), true),
        frame(0x0F0, false, true, 0, {}, true),
        frame(0x555, false, true, 15, bytes(64, 0xFF), true),
        frame(0x1ABCDEF, true, true, 1, {0x5A}, true),
        frame(0x1FFFFFFF, true, true, 10, bytes(16, 3), true),
        frame(0x0000007, true, true, 11, bytes(20, 0x80), true),
        frame(0x12345678 & 0x1FFFFFFF, true, true, 15, bytes(64, 1), true),
    };
    // A remote frame has a length code but no data, so code 4 goes with an empty vector.
    CANFrame remote = frame(0x1555555, true, false, 4, {}, true);
    remote.kind = CANFrameKind::Remote;
    // frame() computed the CRC for a data frame; the changed kind makes it stale. The same holds
    // for the flags changed on the two frames below.
    CANFrameCheck(remote, true);
    frames.push_back(remote);
    // Without bit-rate switch, and error passive.
    CANFrame slow = frame(0x2AA, false, true, 9, bytes(12, 9), true);
    slow.brs = false;
    slow.esi = true;
    CANFrameCheck(slow, true);
    frames.push_back(slow);
    CANFrame slowExt = frame(0x0ABCDEF, true, true, 9, bytes(12, 9), true);
    slowExt.brs = false;
    CANFrameCheck(slowExt, true);
    frames.push_back(slowExt);

    for (bool iso : {true, false}) {
        // The CRC of a CAN FD frame depends on the ISO setting, so the results of the previous
        // round are overwritten before they are compared.
        for (CANFrame &f : frames)
            CANFrameCheck(f, iso);
        const std::vector<Reference> ref = reference(frames, iso);
        ASSERT_EQ(ref.size(), frames.size());
        Decoded d(frames, iso);
        ASSERT_EQ(d.store.Count(), qint64(frames.size()));
        for (size_t k = 0; k < frames.size(); ++k) {
            const CANFrame &f = frames[k];
            const std::string what = "frame " + std::to_string(k) + (iso ? " ISO" : " non-ISO");
            // The width follows the number of data bytes, not the length code: code 10 is 16 bytes
            // and gives 17 bits, code 11 is 20 bytes and gives 21.
            EXPECT_EQ(ref[k].width, f.fd ? (f.data.size() <= 16 ? 17 : 21) : 15) << what;
            EXPECT_EQ(f.crc, ref[k].crc) << what;
            if (f.fd) {
                EXPECT_EQ(int(f.stuffCount), ref[k].stuffCount) << what;
            }
            const PAReportRecord &r = d.row(qint64(k));
            EXPECT_EQ(quint32(r.cells[CANCell::Crc].toLongLong()), ref[k].crc) << what;
            EXPECT_EQ(r.cells[CANCell::Error].toString(), QString()) << what;
            // 15 is what a row without an error carries; the damaged frames further down give 0.
            EXPECT_EQ(r.flags, 15) << what;
            if (f.fd && iso) {
                EXPECT_EQ(r.cells[CANCell::Information].toString(), QStringLiteral("SC:%1").arg(ref[k].stuffCount))
                    << what;
            }
        }
    }
}

TEST(CANCrc, RandomFramesWithLongRunsAgreeWithTheReference)
{
    // Bytes with long runs of equal bits put stuff bits in every place of a
    // byte and across byte boundaries, two in a byte too.
    static const uint8_t runs[] = {0x00, 0xFF, 0x0F, 0xF0, 0x1F, 0xF8, 0x83, 0x7C, 0x07, 0xE0, 0x3E, 0xC1};
    // The fixed seed makes every run produce the same frames, so a failing index can be
    // reproduced.
    std::mt19937 rng(31);
    auto pick = [&rng](uint32_t n) { return uint32_t(rng() % n); };
    std::vector<CANFrame> frames;
    for (int k = 0; k < 480; ++k) {
        // The two low bits of k go through the four formats in turn, giving 120 frames of each.
        const bool extended = k & 1, fd = k & 2;
        // An exclusive limit: length codes run from 0 to 15 for CAN FD and from 0 to 8 for
        // classical frames.
        const int limit = fd ? 16 : 9;
        const uint8_t dlc = uint8_t(pick(uint32_t(limit)));
        const int n = fd ? CanDataLength(dlc, true) : dlc;
        std::vector<uint8_t> data;
        for (int i = 0; i < n; ++i)
            data.push_back(pick(3) ? runs[pick(sizeof(runs))] : uint8_t(pick(256)));
        // Identifiers of all zeros, all ones and random bits.
        const uint32_t mask = extended ? 0x1FFFFFFFu : 0x7FFu;
        const uint32_t id = (k % 7 == 0) ? 0 : (k % 7 == 1) ? mask : (pick(0xFFFFFFFFu) & mask);
        CANFrame f = frame(id, extended, fd, dlc, data, true);
        if (fd) {
            // These changes leave the CRC from frame() stale; the loop over both ISO settings
            // recomputes it before use.
            f.brs = pick(2);
            f.esi = pick(2);
        } else if (k % 5 == 0) {
            // Only classical frames become remote. The data is dropped but the length code stays,
            // as a remote frame still sends it.
            f.kind = CANFrameKind::Remote;
            f.data.clear();
        }
        frames.push_back(f);
    }
    for (bool iso : {true, false}) {
        for (CANFrame &f : frames)
            CANFrameCheck(f, iso);
        const std::vector<Reference> ref = reference(frames, iso);
        ASSERT_EQ(ref.size(), frames.size());
        Decoded d(frames, iso);
        ASSERT_EQ(d.store.Count(), qint64(frames.size()));
        for (size_t k = 0; k < frames.size(); ++k) {
            const CANFrame &f = frames[k];
            const std::string what = "frame " + std::to_string(k) + (iso ? " ISO" : " non-ISO");
            const PAReportRecord &r = d.row(qint64(k));
            EXPECT_EQ(quint32(r.cells[CANCell::Crc].toLongLong()), ref[k].crc) << what;
            EXPECT_EQ(r.cells[CANCell::Error].toString(), QString()) << what;
            EXPECT_EQ(r.flags, 15) << what;
            if (f.fd && iso) {
                EXPECT_EQ(r.cells[CANCell::Information].toString(), QStringLiteral("SC:%1").arg(ref[k].stuffCount))
                    << what;
            }
            if (f.fd) {
                // The module's CRC without the stuff count (-1) and with it.
                int count = -1;
                const quint8 control = quint8((f.brs ? 2 : 0) | (f.esi ? 1 : 0));
                // The two flags are passed twice, in different bits: with length code 13 and both
                // set, control is 3 and length is 0x3D.
                const quint8 length = quint8(f.dlc | (f.brs ? 0x20 : 0) | (f.esi ? 0x10 : 0));
                const quint32 crc = CanFdCrc(f.id, f.extended, false, f.extended, control, length, f.data.data(),
                                             int(f.data.size()), -1, &count);
                EXPECT_EQ(count, ref[k].stuffCount) << what;
                // The CRC was computed without a stuff count, so it can equal the reference only
                // in non-ISO mode. The count returned through the pointer is compared in both
                // modes.
                if (!iso) {
                    EXPECT_EQ(crc, ref[k].crc) << what;
                }
            } else {
                const bool remote = f.kind == CANFrameKind::Remote;
                EXPECT_EQ(CanCrc15(f.id, f.extended, remote, f.extended, 0, f.dlc, f.data.data(), int(f.data.size())),
                          quint16(ref[k].crc))
                    << what;
            }
        }
    }
}

TEST(CANCrc, ModuleFlagsDamagedCrcsAndStuffCounts)
{
    // Frames the instrument passed without an error code: the module judges them itself.
    std::vector<CANFrame> frames;
    std::vector<int> sentCount;
    for (bool extended : {false, true}) {
        for (int dlc : {2, 10, 13}) {
            // Codes 2, 10 and 13 stand for 2, 16 and 32 bytes, so both CRC widths are covered.
            const int n = dlc <= 8 ? dlc : (dlc == 10 ? 16 : 32);
            CANFrame good = frame(extended ? 0x10F0F0F : 0x4C3, extended, true, uint8_t(dlc), bytes(n, uint8_t(dlc)), true);
            CANFrame badCrc = good;
            // Flips one low bit, number 2, 3 or 6 for the three codes, which lies inside either
            // CRC width.
            badCrc.crc ^= 1u << (dlc % 7);
            // A transmitter that miscounted its stuff bits: the CRC covers the count it sent.
            CANFrame badCount = good;
            // Adding 3 modulo 8 stays within 0 to 7 and never gives the old value; 6 becomes 1,
            // for example.
            badCount.stuffCount = uint8_t((good.stuffCount + 3) % 8);
            // This order fixes the meaning of the index later on: k % 3 is 0 for good, 1 for a
            // damaged CRC and 2 for a wrong count.
            for (const CANFrame &f : {good, badCrc, badCount}) {
                frames.push_back(f);
                sentCount.push_back(f.stuffCount);
            }
        }
    }
    const std::vector<Reference> ref = reference(frames, true, sentCount);
    ASSERT_EQ(ref.size(), frames.size());
    // The third frame of each group now has a CRC that fits its wrong count, so the module can
    // find it only by comparing the count with the stuff bits it works out itself.
    for (size_t k = 2; k < frames.size(); k += 3)
        frames[k].crc = ref[k].crc;   // the CRC over the count sent
    Decoded d(frames, true);
    ASSERT_EQ(d.store.Count(), qint64(frames.size()));
    for (size_t k = 0; k < frames.size(); ++k) {
        const bool good = k % 3 == 0;
        // A wrong stuff count is reported with the same text as a wrong CRC.
        EXPECT_EQ(d.row(qint64(k)).cells[CANCell::Error].toString(), good ? QString() : QStringLiteral("CRC")) << k;
        EXPECT_EQ(d.row(qint64(k)).flags, good ? 15 : 0) << k;
    }
}

TEST(CANCrc, DemonstrationBusAgreesWithTheReference)
{
    for (bool iso : {true, false}) {
        std::vector<CANFrame> frames;
        // Overload and error frames are left out, so each remaining frame has one reference answer
        // and one row.
        for (const CANFrame &f : CANFramesIn(7, 0, 2000000000000ull, iso))
            if (f.kind == CANFrameKind::Data || f.kind == CANFrameKind::Remote)
                frames.push_back(f);
        // Indexed by extended and then by fd, the two flags serving as 0 or 1.
        int kinds[2][2] = {{0, 0}, {0, 0}};
        for (const CANFrame &f : frames)
            ++kinds[f.extended][f.fd];
        // Every format is on the bus, CAN FD with both CRC widths.
        for (auto &k : kinds)
            for (int n : k)
                EXPECT_GT(n, 5);
        const std::vector<Reference> ref = reference(frames, iso);
        ASSERT_EQ(ref.size(), frames.size());
        int damaged = 0, wide = 0;
        for (size_t k = 0; k < frames.size(); ++k) {
            const CANFrame &f = frames[k];
            // Checks both directions: an undamaged frame must match the reference, and one marked
            // as damaged must differ from it.
            EXPECT_EQ(f.crc == ref[k].crc, !f.badCrc) << k << (f.extended ? " extended" : " base") << (f.fd ? " FD" : "");
            if (f.fd) {
                EXPECT_EQ(int(f.stuffCount), ref[k].stuffCount) << k;
            }
            damaged += f.badCrc;
            wide += ref[k].width == 21;
        }
        // Without at least one damaged and one 21-bit frame, the comparisons above would pass
        // without having tested those cases.
        EXPECT_GT(damaged, 0);
        EXPECT_GT(wide, 0);
        // The module finds the damaged frames (by the instrument's code) and no others.
        Decoded d(frames, iso);
        ASSERT_EQ(d.store.Count(), qint64(frames.size()));
        for (size_t k = 0; k < frames.size(); ++k)
            EXPECT_EQ(d.row(qint64(k)).cells[CANCell::Error].toString(), QString::fromLatin1(frames[k].badCrc ? "CRC" : "")) << k;
    }
}
