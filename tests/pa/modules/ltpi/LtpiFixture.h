/*
 * Runs the LTPI module in memory for a test: frames are written as symbols, turned into event
 * words, fed to the decoder and read back as report rows. A test sets fields first, then calls
 * frame() for each frame, then capture() once, and only then reads rows. Frame rows land in one
 * store and tunnel rows in a second, both shared with the decoder. Times are in picoseconds
 * throughout.
 */
#pragma once
// A page's LTPI module on the decoder's own stores, fed with the words of
// timed frames of both lanes.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/ltpi/LTPIModule.h"
#include "sim/pa/LtpiWords.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>
#include <vector>

// Stands in the global namespace, where QString lives, because GoogleTest finds printers by
// argument-dependent lookup.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace ltpitest {

using namespace pa::modules::ltpi;

constexpr uint64_t kUs = 1000000;
constexpr uint64_t kByte = simpa::kLtpiSdrBytePs;   // 100 ns
// 16 symbols of 100,000 ps make 1,600,000 ps.
constexpr uint64_t kFrame = 16 * kByte;             // 1.6 us

struct Fixture {
    Fixture()
    {
        // The protocol is selected first because the lines below need the decoder. A fatal
        // assertion cannot be used in a constructor, hence EXPECT.
        EXPECT_EQ(SelectProtocol(&ctx, LTPIProtocolId), 2);
        PASetSinks(&ctx, &store, nullptr, 0, &store2);
        ctx.decoder->AttachStores(&lock, &lock2, &store, &store2);
    }
    // Closes the module while the stores and locks it was given still exist; members are destroyed
    // only after this body.
    ~Fixture() { CloseModule(&ctx); }
    cLTPIParam *param() { return static_cast<cLTPIParam *>(ctx.param); }
    cPALTPI_FWData *decoder() { return static_cast<cPALTPI_FWData *>(ctx.decoder); }
    cLTPIStat *stat(int table = 0) { return static_cast<cLTPIStat *>(table ? ctx.stat2 : ctx.stat); }
    void set(int field, int value) { param()->SetField(field, value); }

    // One frame on a lane, its bytes `period` apart from t.
    void frame(int lane, uint64_t t, const std::vector<uint8_t> &bytes, uint64_t period = kByte, int errorByte = -1,
               bool symbolError = false, bool disparityError = false)
    {
        writer.frame(lane, t, period, bytes, errorByte, symbolError, disparityError);
    }
    // Feeds everything written, in blocks of `block` words, then the capture's end.
    void capture(size_t block = 4096)
    {
        std::vector<uint32_t> words = writer.words();
        // The test for i == 0 sends one opening block even when nothing was written. 10,000 words
        // go out as 4096, 4096 and 1808, the first with flag 3 and the others with 2. The block
        // size must be above zero, or i would never advance.
        for (size_t i = 0; i < words.size() || i == 0; i += block) {
            const size_t n = std::min(block, words.size() - i);
            PAFeed(&ctx, words.data() + i, qint32(n * 4), i == 0 ? 3 : 2);
        }
        PAFeed(&ctx, nullptr, 0, 0);
    }
    qint64 rows() const { return store.Count(); }
    qint64 rows2() const { return store2.Count(); }
    // The index is not checked here, so it must be below rows().
    const PAReportRecord &row(qint64 r) const { return *store.At(quint64(r)); }
    const PAReportRecord &row2(qint64 r) const { return *store2.At(quint64(r)); }
    QString text(qint64 r, int cell) { return PAStatusText(&ctx, row(r).cells[cell].toLongLong()); }
    QString info(qint64 r) { return ltpiInfoText(row(r).cells[LTPICell::Info].toByteArray()); }
    // A tunnel row as "Channel|Dir|Event|Decoded|Status".
    QString tunnel(qint64 r)
    {
        const PAReportRecord &x = row2(r);
        return QStringList{ltpiCodeText(x.cells[0].toLongLong() & 0xFF), ltpiCodeText(x.cells[1].toLongLong() & 0xFF),
                           ltpiCodeText(x.cells[2].toLongLong()), x.cells[3].toString(), x.cells[5].toString()}
            .join(QLatin1Char('|'));
    }
    QStringList tunnelRows()
    {
        QStringList out;
        for (qint64 r = 0; r < rows2(); ++r)
            out << tunnel(r);
        return out;
    }
    // The tunnel rows of one channel name.
    QStringList tunnelRowsOf(const QString &channel)
    {
        QStringList out;
        // The separator is part of the match, so that "UART1" would not also take a channel named
        // "UART10".
        for (const QString &s : tunnelRows())
            if (s.startsWith(channel + QLatin1Char('|')))
                out << s;
        return out;
    }

    PAModuleCtx ctx;
    QMutex lock, lock2;
    PARowStore store, store2;
    simpa::LtpiWordWriter writer;
};

} // namespace ltpitest
