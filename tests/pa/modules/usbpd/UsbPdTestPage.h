#pragma once
// A USB PD page for the tests: the module selected on a context with a row
// store, and the line's packets turned into firmware words.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/usbpd/UsbPdModule.h"
#include "sim/pa/UsbPdWords.h"
#include "sim/pa/WordClock.h"

#include <QMutex>

#include <gtest/gtest.h>

#include <vector>

namespace usbpdtest {

// The words of packets played one after the other (sample rate 10 MHz).
inline std::vector<quint32> wordsOf(const std::vector<simpa::UsbPdPacket> &packets, uint64_t rate = 10000000)
{
    std::vector<std::pair<uint64_t, uint32_t>> events;
    uint64_t t = 10000000;
    for (const simpa::UsbPdPacket &p : packets)
        t = simpa::UsbPdPacketEvents(p, t + p.gapPs + 100000000, events);
    simpa::WordClock clock(rate);
    std::vector<uint32_t> out;
    for (const auto &e : events) {
        clock.advanceTo(e.first, out);
        out.push_back(e.second);
    }
    return std::vector<quint32>(out.begin(), out.end());
}

inline simpa::UsbPdPacket packet(uint16_t header, std::vector<uint32_t> objects, int sop = 0)
{
    simpa::UsbPdPacket p;
    p.sop = sop;
    p.header = header;
    p.objects = std::move(objects);
    return p;
}

struct Page : ModuleContext<pa::modules::usbpd::cUSB_PDParam> {
    Page() : ModuleContext(124) {}
    pa::modules::usbpd::cPAUSB_PD_FWData *decoder()
    {
        return static_cast<pa::modules::usbpd::cPAUSB_PD_FWData *>(ctx.decoder);
    }
    pa::modules::usbpd::cUSB_PDStat *stat() { return static_cast<pa::modules::usbpd::cUSB_PDStat *>(ctx.stat); }
    using ModuleContext::capture;
    void capture(const std::vector<simpa::UsbPdPacket> &packets) { capture(wordsOf(packets)); }
    qint64 rows() const { return store.Count(); }
    QVariant value(qint64 r, int c) const { return store.At(quint64(r))->cells[c]; }
    QString text(qint64 r, int c) const
    {
        const QVariant v = value(r, c);
        if (!v.isValid())
            return QString();
        if (v.type() == QVariant::Int || v.type() == QVariant::LongLong)
            return PAStatusText(const_cast<PAModuleCtx *>(&ctx), v.toLongLong());
        return v.toString();
    }
    int flags(qint64 r) const { return store.At(quint64(r))->flags; }
    // The detail of row r's Data Object(s) cell as the table asks for it.
    QString detail(qint64 r)
    {
        const QByteArray b = value(r, pa::modules::usbpd::UsbPdCell::DataObjects).toByteArray();
        quint32 descriptor = 0;
        for (int i = 1; i <= 4 && i < b.size(); ++i)
            descriptor = (descriptor << 8) | quint8(b[i]);
        return pa::modules::usbpd::UsbPdDetailHtml(&ctx, &store, r, descriptor, b.mid(6));
    }
};

} // namespace usbpdtest
