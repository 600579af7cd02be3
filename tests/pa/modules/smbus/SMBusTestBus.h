/*
 * Builds the event words of SMBus transactions by chained calls, feeds them to the module and
 * reads the resulting rows back as values or text. Bus only collects words; nothing is decoded
 * until Fixture::capture() hands them over. The row readers look into the store, so they come
 * after a capture.
 */
#pragma once
// I2C event words of SMBus transactions and a module fixture for the tests.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/smbus/SMBusModule.h"
#include "sim/pa/I2CWords.h"

#include <QMutex>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace smbustest {

struct Bus {
    std::vector<quint32> words;
    // Each event is preceded by a time word of 10, so no two events follow without time between
    // them.
    void tick() { words.push_back(simpa::EncodeTimeWord(10)); }
    Bus &start()
    {
        tick();
        words.push_back(simpa::I2CStartWord());
        return *this;
    }
    Bus &restart()
    {
        tick();
        words.push_back(simpa::I2CStartWord(true));
        return *this;
    }
    Bus &stop()
    {
        tick();
        words.push_back(simpa::I2CStopWord());
        return *this;
    }
    // Bytes; a negative entry -b is the byte b not acknowledged.
    Bus &bytes(std::initializer_list<int> list)
    {
        for (int b : list) {
            tick();
            // The sign carries the missing acknowledge: -0x2E becomes byte 0x2E with the flag set.
            // Zero has no negative, so a byte 0x00 is always sent as acknowledged here.
            words.push_back(simpa::I2CByteWord(quint8(b < 0 ? -b : b), b < 0));
        }
        return *this;
    }
    Bus &condition(int code)
    {
        // Only the condition is set; the event's other fields keep their defaults.
        tick();
        simpa::I2CEvent e;
        e.condition = quint8(code);
        words.push_back(simpa::EncodeI2CEvent(e));
        return *this;
    }
};

struct Fixture : ModuleContext<pa::modules::smbus::cSMBusParam> {
    Fixture() : ModuleContext(pa::modules::smbus::SMBusProtocolId) {}

    void setPec(bool on) { param()->SetField(pa::modules::smbus::SMBusParamField::Pec, on ? 1 : 0); }
    void setMode(int mode) { param()->SetField(pa::modules::smbus::SMBusParamField::AddressMode, mode); }
    void capture(const Bus &bus)
    {
        // The size is in bytes, four a word. The empty feed that follows ends the capture.
        PAFeed(&ctx, bus.words.data(), qint32(bus.words.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
    qint64 rows() const { return store.Count(); }
    // The row is not checked, so it must be below rows().
    QVariant value(qint64 row, int c) const { return store.At(quint64(row))->cells[c]; }
    QString cell(qint64 row, int c) const { return value(row, c).toString(); }
    QString status(qint64 row, int c) const
    {
        const QVariant v = value(row, c);
        // An empty cell gives an empty string instead of the text of status 0.
        return v.isValid() ? PAStatusText(const_cast<PAModuleCtx *>(&ctx), v.toLongLong()) : QString();
    }
    // The Data cell as "10 2E*" (a '*' after a byte not acknowledged).
    QString data(qint64 row) const
    {
        const QByteArray blob = value(row, pa::modules::smbus::SMBusCell::Data).toByteArray();
        if (blob.isEmpty())
            return QString();
        // One leading byte, then n data bytes, then n flags: a blob of 5 bytes gives n = 2, with
        // data at 1 and 2 and their flags at 3 and 4.
        const int n = (blob.size() - 1) / 2;
        QStringList parts;
        for (int i = 0; i < n; ++i)
            parts << QString::asprintf("%02X%s", quint8(blob[1 + i]), blob[1 + n + i] ? "*" : "");
        return parts.join(QLatin1Char(' '));
    }
    // The colour is the low four bits of the row's flags.
    int colour(qint64 row) const { return store.At(quint64(row))->flags & 0x0F; }
    pa::modules::smbus::cSMBusStat *stat() { return static_cast<pa::modules::smbus::cSMBusStat *>(ctx.stat); }
    pa::modules::smbus::cPASMBus_FWData *decoder()
    {
        return static_cast<pa::modules::smbus::cPASMBus_FWData *>(ctx.decoder);
    }
};

} // namespace smbustest
