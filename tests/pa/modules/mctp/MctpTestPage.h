/*
 * Builds bus traffic as event words and runs it through a complete module context. A script fills
 * a Bus, capture() feeds its words followed by one empty feed, and the accessors then read rows
 * out of the two stores. The Page owns the context, the locks and the stores, so rows stay
 * readable for as long as the Page lives.
 */
#pragma once
// A page context that runs an MCTP module on event-word scripts (the I3C
// tests' bus scripts), with both tables' stores.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/SmbusCrc8.h"
#include "pa/modules/mctp/MctpModule.h"
#include "tests/pa/modules/i3c/I3cTestBus.h"

#include <QMutex>

#include <gtest/gtest.h>

#include <vector>

namespace mctptest {

using i3ctest::Bus;

// An SMBus/I2C write transfer of the bytes (the PEC appended when asked).
inline Bus &smbusWrite(Bus &bus, std::vector<int> bytes, bool pec = true, int pecDelta = 0)
{
    // The PEC covers the list as given, so it has to begin with the address byte. A nonzero
    // pecDelta makes the PEC wrong on purpose, and the mask keeps it one byte: FFh with delta 1 is
    // sent as 00h. Without pec the delta has no effect.
    if (pec) {
        std::vector<quint8> b(bytes.begin(), bytes.end());
        bytes.push_back((pa::modules::common::SmbusPec(b.data(), int(b.size())) + pecDelta) & 0xFF);
    }
    bus.start();
    for (int v : bytes)
        bus.b(v, 0);
    bus.stop();
    return bus;
}

struct Page {
    explicit Page(qint32 id = pa::modules::mctp::MctpOverI2cId)
    {
        // Selection comes first because ctx.decoder is dereferenced two lines below.
        EXPECT_EQ(SelectProtocol(&ctx, id), 2);
        PASetSinks(&ctx, &packets, nullptr, 0, &messages);
        ctx.decoder->AttachStores(&lock, &lock2, &packets, &messages);
    }
    // The destructor body runs before the members are destroyed, so the module closes while its
    // stores and locks still exist.
    ~Page() { CloseModule(&ctx); }
    pa::modules::mctp::cPAMCTP_FWData *decoder() { return static_cast<pa::modules::mctp::cPAMCTP_FWData *>(ctx.decoder); }
    pa::modules::mctp::cMCTPParam *param() { return static_cast<pa::modules::mctp::cMCTPParam *>(ctx.param); }
    pa::modules::mctp::cMCTPStat *stat(int table = 0)
    {
        return static_cast<pa::modules::mctp::cMCTPStat *>(table ? ctx.stat2 : ctx.stat);
    }
    void capture(const Bus &bus)
    {
        // The size is in bytes, four per event word.
        PAFeed(&ctx, bus.words.data(), qint32(bus.words.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
    int mode() const { return pa::modules::mctp::MctpTransportMode(PAGetLE<qint32>(ctx.param->Blob(), 4)); }
    qint64 rows() const { return qint64(packets.Count()); }
    qint64 messageRows() const { return qint64(messages.Count()); }
    QString text(qint64 r, pa::modules::mctp::MctpPacketField f) const
    {
        // A negative cell index gives an empty string, so a test can ask for a field in a mode
        // that has no cell for it.
        const int c = pa::modules::mctp::MctpPacketCell(mode(), f);
        return c < 0 ? QString() : packets.At(quint64(r))->cells[c].toString();
    }
    QByteArray raw(qint64 r) const
    {
        return packets.At(quint64(r))->cells[pa::modules::mctp::MctpPacketCell(mode(), pa::modules::mctp::MctpPacketField::Raw)]
            .toByteArray();
    }
    QVariant message(qint64 r, int cell) const { return messages.At(quint64(r))->cells[cell]; }
    int flags(qint64 r) const { return packets.At(quint64(r))->flags; }
    int messageFlags(qint64 r) const { return messages.At(quint64(r))->flags; }

    PAModuleCtx ctx;
    QMutex lock, lock2;
    PARowStore packets, messages;
};

} // namespace mctptest
