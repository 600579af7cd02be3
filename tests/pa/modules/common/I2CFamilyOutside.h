#pragma once
// What the I2C family's outside checks share: sigrok-cli's i2c decoder over a
// VCD file, the annotations it should print for a transaction, and the
// instrument's words of transactions as the I2C word source makes them.

#include "sim/core/TrafficScenario.h"
#include "sim/pa/I2CWords.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace i2coutside {

// The annotations sigrok-cli's i2c decoder prints for a VCD file.
inline QStringList sigrokI2c(const QString &vcd)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/sigrok-cli"),
            {QStringLiteral("-I"), QStringLiteral("vcd"), QStringLiteral("-i"), vcd, QStringLiteral("-P"),
             QStringLiteral("i2c:scl=ch0:sda=ch1"), QStringLiteral("-A"),
             QStringLiteral("i2c=start:repeat-start:stop:ack:nack:address-read:address-write:data-read:data-write")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "sigrok-cli: " << p.readAllStandardError().toStdString();
        return {};
    }
    QStringList out;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << line.section(QStringLiteral(": "), 1);
    return out;
}

// What an outside reader should print for a transaction: Start, the
// direction, the address, each byte with its direction, ACK / NACK after
// each. (sigrok's decoder shows a 10-bit address as it is sent: the header
// as an address (78h-7Bh), the low byte as the first data byte.)
inline QStringList expectedAnnotations(const sim::I2cTransaction &tx)
{
    QStringList a;
    bool first = true;
    for (const sim::I2cSegment &s : tx.segments) {
        a << (first ? QStringLiteral("Start") : QStringLiteral("Start repeat"));
        first = false;
        a << (s.read ? QStringLiteral("Read") : QStringLiteral("Write"))
          << QString::asprintf("Address %s: %02X", s.read ? "read" : "write", s.address)
          << (s.addressAck ? QStringLiteral("ACK") : QStringLiteral("NACK"));
        if (!s.addressAck)
            break;
        for (const sim::I2cByte &b : s.data)
            a << QString::asprintf("Data %s: %02X", s.read ? "read" : "write", b.value)
              << (b.ack ? QStringLiteral("ACK") : QStringLiteral("NACK"));
    }
    a << QStringLiteral("Stop");
    return a;
}

// The instrument's words of the transactions, as the I2C word source makes them.
inline std::vector<quint32> wordsOf(const std::vector<sim::I2cTransaction> &txs)
{
    std::vector<quint32> w;
    for (const sim::I2cTransaction &tx : txs) {
        w.push_back(simpa::EncodeTimeWord(100));
        w.push_back(simpa::I2CStartWord());
        bool first = true;
        for (const sim::I2cSegment &s : tx.segments) {
            if (!first)
                w.push_back(simpa::I2CStartWord(true));
            first = false;
            w.push_back(simpa::I2CByteWord(quint8(s.address << 1 | (s.read ? 1 : 0)), !s.addressAck));
            if (!s.addressAck)
                break;
            for (const sim::I2cByte &b : s.data) {
                w.push_back(simpa::EncodeTimeWord(45));
                w.push_back(simpa::I2CByteWord(b.value, !b.ack));
            }
        }
        w.push_back(simpa::I2CStopWord());
    }
    return w;
}

} // namespace i2coutside
