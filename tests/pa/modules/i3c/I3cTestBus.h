/*
 * Turns short chained calls into the word stream of an I3C capture, runs the module on it and
 * reads the resulting rows back. A test appends events to a Bus, passes it to Page::capture, and
 * then looks at cells, flags, statistics or the detail text. Rows are meant to be read after
 * capture has returned, since its second, empty feed closes the input.
 */
#pragma once
// Event-word scripts of the I3C module's tests and a page context that runs
// the module on them.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/i3c/I3CModule.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/I3CWords.h"

#include <QMutex>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace i3ctest {

struct Bus {
    std::vector<quint32> words;
    void ev(const simpa::I3cEventSpec &e)
    {
        // One event takes two words, because each gets its own time word in front.
        words.push_back(simpa::EncodeTimeWord(40));
        words.push_back(simpa::EncodeI3cEvent(e));
    }
    Bus &start()
    {
        simpa::I3cEventSpec e;
        e.start = true;
        ev(e);
        return *this;
    }
    Bus &sr()
    {
        simpa::I3cEventSpec e;
        e.restart = true;
        ev(e);
        return *this;
    }
    Bus &stop()
    {
        simpa::I3cEventSpec e;
        e.stop = true;
        ev(e);
        return *this;
    }
    // A byte with its T bit (and a firmware error code).
    Bus &b(int data, int t, int error = 0)
    {
        simpa::I3cEventSpec e;
        e.byte = true;
        e.data = quint8(data);
        e.tbit = quint8(t);
        e.error = quint8(error);
        ev(e);
        return *this;
    }
    // Bytes written with odd-parity T bits.
    Bus &w(std::initializer_list<int> list)
    {
        // The T bit makes the count of ones over all nine bits odd: 0x07 has three ones and gets
        // 0, 0x03 has two and gets 1.
        for (int v : list)
            b(v, (__builtin_popcount(unsigned(v)) & 1) ? 0 : 1);
        return *this;
    }
    // An HDR word: two byte events (preamble bits as T bits) and the parity event.
    Bus &word(int value, int pre1, int pre0, int parity)
    {
        // For 0x0574 the events carry 05 with pre1 and 74 with pre0; the third holds the upper
        // parity bit as data and the lower one as its T bit.
        b(value >> 8, pre1);
        b(value & 0xFF, pre0);
        b((parity >> 1) & 1, parity & 1);
        return *this;
    }
};

struct Page : ModuleContext<pa::modules::i3c::cI3CParam> {
    Page() : ModuleContext(125) {}
    pa::modules::i3c::cPAI3C_FWData *decoder() { return static_cast<pa::modules::i3c::cPAI3C_FWData *>(ctx.decoder); }
    pa::modules::i3c::cI3CStat *stat() { return static_cast<pa::modules::i3c::cI3CStat *>(ctx.stat); }
    void capture(const Bus &bus)
    {
        PAFeed(&ctx, bus.words.data(), qint32(bus.words.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
    qint64 rows() const { return store.Count(); }
    QVariant value(qint64 r, int c) const { return store.At(quint64(r))->cells[c]; }
    QString text(qint64 r, int c) const
    {
        const QVariant v = value(r, c);
        if (!v.isValid())
            return QString();
        // Integer cells hold codes that the module turns into text. An unset cell reads as an
        // empty string, so tests that must tell the two apart check value() instead.
        if (v.type() == QVariant::Int || v.type() == QVariant::LongLong)
            return PAStatusText(const_cast<PAModuleCtx *>(&ctx), v.toLongLong());
        return v.toString();
    }
    int flags(qint64 r) const { return store.At(quint64(r))->flags; }
    QString detail(qint64 r)
    {
        return pa::modules::i3c::I3cDetailHtml(decoder(), &store, r, pa::modules::i3c::I3CCell::Raw + 1);
    }
};

} // namespace i3ctest
