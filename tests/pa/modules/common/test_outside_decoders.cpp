// The demonstration traffic of the protocol modules checked by outside
// decoders: the same frames the word sources stream are rendered as logic
// levels, written as VCD and decoded by sigrok-cli's uart, spi, can and modbus
// decoders; what those read must equal what the modules make of the word
// streams (bytes, transfers, identifiers, data, CRCs), and the CRCs must agree
// with python3-crcmod.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/can/CANModule.h"
#include "pa/modules/modbus/MODBUSModule.h"
#include "pa/modules/spi/SPIModule.h"
#include "pa/modules/uart/UARTModule.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/CANWordSource.h"
#include "sim/pa/LaRender.h"
#include "sim/pa/ModbusWordSource.h"
#include "sim/pa/SPIWordSource.h"
#include "sim/pa/UARTWordSource.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint64_t kMsPs = 1000000000ull;

// The annotations sigrok-cli prints for a VCD file, without the decoder prefix.
QStringList sigrok(const QString &vcd, const QStringList &decoder)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/sigrok-cli"), QStringList{QStringLiteral("-I"), QStringLiteral("vcd"),
                                                               QStringLiteral("-i"), vcd} + decoder);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "sigrok-cli " << decoder.join(' ').toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    QStringList out;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << line.section(QStringLiteral(": "), 1);
    return out;
}

// python3-crcmod over byte strings: "modbus" for the serial-line CRC-16; CAN's
// CRC-15 as the CRC-16 of x * generator over the bits padded with leading zeros
// (neutral with a zero start value), shifted back by one.
std::vector<quint32> crcmod(const char *kind, const std::vector<QByteArray> &messages)
{
    QStringList args{QStringLiteral("-c"),
                     QStringLiteral("import sys, crcmod, crcmod.predefined\n"
                                    "f = crcmod.predefined.mkCrcFun('modbus') if sys.argv[1] == 'modbus' else "
                                    "(lambda c: (lambda b: c(b) >> 1))(crcmod.mkCrcFun(0x18B32, initCrc=0, rev=False, xorOut=0))\n"
                                    "for h in sys.argv[2:]: print(f(bytes.fromhex(h)))\n"),
                     QLatin1String(kind)};
    for (const QByteArray &m : messages)
        args << QString::fromLatin1(m.toHex());
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), args);
    std::vector<quint32> out;
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 crcmod: " << p.readAllStandardError().toStdString();
        return out;
    }
    for (const QString &line : QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out.push_back(line.toUInt());
    return out;
}

// A module fed with words as a capture feeds them.
struct ModuleRun {
    ModuleRun(qint32 id) { EXPECT_EQ(SelectProtocol(&ctx, id), 1); }
    ~ModuleRun() { CloseModule(&ctx); }
    void feed(const std::vector<uint32_t> &w)
    {
        PASetSinks(&ctx, &store, nullptr, 0, nullptr);
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        PAFeed(&ctx, reinterpret_cast<const quint32 *>(w.data()), qint32(w.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
    PAModuleCtx ctx;
    QMutex lock;
    PARowStore store;
};

std::vector<uint32_t> wordsOf(sim::PaWordSource &source, uint64_t untilPs)
{
    std::vector<uint32_t> w;
    source.produce(untilPs, w);
    return w;
}

class OutsideDecoders : public ::testing::Test {
protected:
    QString path(const char *name) const { return QDir(folder.path()).filePath(QLatin1String(name)); }
    testenv::ScopedTestFolder folder;
};

} // namespace

TEST_F(OutsideDecoders, UartCharactersOfTheScenario)
{
    for (uint64_t seed : {5, 8}) {
        const sim::TrafficScenario scenario(seed);
        const uint64_t until = 25 * kMsPs;
        std::string text;
        simpa::LaTrace trace(1, 1);
        for (const sim::UartChar &c : scenario.transactions(0, until).uart) {
            if (simpa::UARTReceivedPs(scenario, c.startPs) >= until)
                break;
            simpa::RenderUartChar(trace, 0, c.startPs, scenario.params().uartBaud, c.value);
            text.push_back(char(c.value));
        }
        ASSERT_GT(text.size(), 50u);
        ASSERT_TRUE(trace.writeVcd(path("uart.vcd").toStdString(), 100000));
        QByteArray outside;
        for (const QString &h : sigrok(path("uart.vcd"), {QStringLiteral("-P"), QStringLiteral("uart:rx=ch0:baudrate=115200"),
                                                          QStringLiteral("-A"), QStringLiteral("uart=rx-data")}))
            outside.append(char(h.toUInt(nullptr, 16)));
        EXPECT_EQ(outside.toStdString(), text) << "seed " << seed;

        // The module on the word stream of the same traffic.
        sim::PaStreamConfig config;
        config.scenario = &scenario;
        config.sampleRate = cProtocolParam::SampleRateForBaudRate(115200);
        auto source = simpa::makeUARTWordSource(config);
        ModuleRun run(pa::modules::uart::UARTProtocolId);
        auto *param = static_cast<pa::modules::uart::cUARTParam *>(run.ctx.param);
        param->SetField(pa::modules::uart::UARTParamField::Baud, 115200);
        param->SetSampleRate(config.sampleRate);
        run.feed(wordsOf(*source, until));
        QByteArray rows;
        for (qint64 r = 0; r < run.store.Count(); ++r)
            for (const QString &h : run.store.At(quint64(r))->cells[pa::modules::uart::UARTCell::Data].toString().split(
                     QLatin1Char(' '), Qt::SkipEmptyParts))
                rows.append(char(h.toUInt(nullptr, 16)));
        EXPECT_EQ(rows.toStdString(), outside.toStdString()) << "seed " << seed;
    }
}

TEST_F(OutsideDecoders, SpiTransfersInTheFourModes)
{
    const sim::TrafficScenario scenario(9);
    const uint64_t until = 30 * kMsPs;
    const std::vector<sim::SpiTransfer> transfers = scenario.transactions(0, until).spi;
    ASSERT_GE(transfers.size(), 4u);
    // The module on the word stream: SDI and SDO rows of every transfer.
    sim::PaStreamConfig config;
    config.scenario = &scenario;
    config.sampleRate = 10000000;
    auto source = simpa::makeSPIWordSource(config);
    ModuleRun run(pa::modules::spi::SPIProtocolId);
    run.feed(wordsOf(*source, until));
    QByteArray sdi, sdo;
    for (qint64 r = 0; r < run.store.Count(); ++r) {
        const PAReportRecord *row = run.store.At(quint64(r));
        (row->cells[pa::modules::spi::SPICell::State].toLongLong() ? sdo : sdi) +=
            row->cells[pa::modules::spi::SPICell::Data].toByteArray().mid(1);
    }
    QByteArray mosi, miso;
    for (const sim::SpiTransfer &x : transfers) {
        mosi += QByteArray(reinterpret_cast<const char *>(x.mosi.data()), int(x.mosi.size()));
        miso += QByteArray(reinterpret_cast<const char *>(x.miso.data()), int(x.miso.size()));
    }
    EXPECT_EQ(sdi.toHex(), mosi.toHex());
    EXPECT_EQ(sdo.toHex(), miso.toHex());

    for (int mode = 0; mode < 4; ++mode) {
        simpa::LaTrace trace(4, (1u << 3) | (mode >> 1 ? 1u : 0u));
        for (const sim::SpiTransfer &x : transfers)
            simpa::RenderSpiTransfer(trace, 0, 1, 2, 3, x.csLowPs, scenario.params().spiBitPs(), mode, x.mosi, x.miso);
        ASSERT_TRUE(trace.writeVcd(path("spi.vcd").toStdString(), 50000));
        const QString decoder = QStringLiteral("spi:clk=ch0:mosi=ch1:miso=ch2:cs=ch3:cpol=%1:cpha=%2").arg(mode >> 1).arg(mode & 1);
        for (int line = 0; line < 2; ++line) {
            QByteArray outside;
            for (const QString &h : sigrok(path("spi.vcd"), {QStringLiteral("-P"), decoder, QStringLiteral("-A"),
                                                             line ? QStringLiteral("spi=miso-data") : QStringLiteral("spi=mosi-data")}))
                outside.append(char(h.toUInt(nullptr, 16)));
            EXPECT_EQ(outside.toHex(), (line ? sdo : sdi).toHex()) << "mode " << mode << " line " << line;
        }
    }
}

TEST_F(OutsideDecoders, ClassicalCanFrames)
{
    const uint64_t until = 200 * kMsPs;
    // The classical data frames of the demonstration bus (the outside decoder reads neither CAN FD nor remote frames).
    std::vector<simpa::CANFrame> frames;
    for (const simpa::CANFrame &f : simpa::CANFramesIn(4, 0, until))
        if (f.kind == simpa::CANFrameKind::Data && !f.fd)
            frames.push_back(f);
    ASSERT_GE(frames.size(), 40u);
    simpa::LaTrace trace(1, 1);
    for (const simpa::CANFrame &f : frames)
        simpa::RenderCanFrame(trace, 0, f.startPs, 2000000, f);
    ASSERT_TRUE(trace.writeVcd(path("can.vcd").toStdString(), 100000));
    const QStringList outside = sigrok(path("can.vcd"), {QStringLiteral("-P"), QStringLiteral("can:can_rx=ch0:nominal_bitrate=500000"),
                                                         QStringLiteral("-A"), QStringLiteral("can=id:full-id:data:crc-sequence")});
    struct Seen {
        quint32 id = 0;
        QByteArray data;
        quint32 crc = 0;
    };
    std::vector<Seen> seen;
    static const QRegularExpression number(QStringLiteral("\\(0x([0-9a-f]+)\\)|: 0x([0-9a-f]+)$"));
    for (const QString &a : outside) {
        const QRegularExpressionMatch m = number.match(a);
        const quint32 v = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toUInt(nullptr, 16);
        if (a.startsWith(QLatin1String("Identifier:"))) {
            seen.push_back(Seen());
            seen.back().id = v;
        } else if (a.startsWith(QLatin1String("Full Identifier:")) && !seen.empty()) {
            seen.back().id = v;
        } else if (a.startsWith(QLatin1String("Data byte")) && !seen.empty()) {
            seen.back().data.append(char(v));
        } else if (a.startsWith(QLatin1String("CRC-15")) && !seen.empty()) {
            seen.back().crc = v;
        }
    }
    ASSERT_EQ(seen.size(), frames.size());

    // The module on the CAN word stream, its rows of these frames.
    sim::PaStreamConfig config;
    config.seed = 4;
    sim::TrafficScenario scenario(4);
    config.scenario = &scenario;
    config.sampleRate = 100000000;
    auto source = simpa::makeCANWordSource(config);
    ModuleRun run(pa::modules::can::CANProtocolId);
    run.feed(wordsOf(*source, until));
    namespace C = pa::modules::can::CANCell;
    std::vector<const PAReportRecord *> rows;
    for (qint64 r = 0; r < run.store.Count(); ++r) {
        const PAReportRecord *row = run.store.At(quint64(r));
        if (row->cells[C::Type].toLongLong() <= 1 && row->cells[C::Data].isValid() &&
            row->cells[C::Information].toString().isEmpty())
            rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), frames.size());

    std::vector<QByteArray> bitStrings;
    int damaged = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        EXPECT_EQ(seen[k].id, frames[k].id) << k;
        EXPECT_EQ(seen[k].data.toHex(), QByteArray(reinterpret_cast<const char *>(frames[k].data.data()),
                                                   int(frames[k].data.size())).toHex()) << k;
        EXPECT_EQ(seen[k].crc, frames[k].crc) << k;
        EXPECT_EQ(quint32(rows[k]->cells[C::Id].toLongLong()), seen[k].id) << k;
        EXPECT_EQ(rows[k]->cells[C::Data].toByteArray().mid(1).toHex(), seen[k].data.toHex()) << k;
        EXPECT_EQ(quint32(rows[k]->cells[C::Crc].toLongLong()), seen[k].crc) << k;
        EXPECT_EQ(rows[k]->cells[C::Error].toString() == QLatin1String("CRC"), frames[k].badCrc) << k;
        damaged += frames[k].badCrc ? 1 : 0;
        // The frame's bits, padded with leading zeros to whole bytes.
        std::vector<uint8_t> bits = simpa::CANFrameBits(frames[k], true);
        while (bits.size() % 8)
            bits.insert(bits.begin(), 0);
        QByteArray bytes;
        for (size_t i = 0; i < bits.size(); i += 8) {
            quint8 b = 0;
            for (int j = 0; j < 8; ++j)
                b = quint8((b << 1) | bits[i + size_t(j)]);
            bytes.append(char(b));
        }
        bitStrings.push_back(bytes);
    }
    EXPECT_GT(damaged, 0);
    const std::vector<quint32> crcs = crcmod("can", bitStrings);
    ASSERT_EQ(crcs.size(), frames.size());
    for (size_t k = 0; k < frames.size(); ++k) {
        const simpa::CANFrame &f = frames[k];
        EXPECT_EQ(crcs[k] == f.crc, !f.badCrc) << k;
        EXPECT_EQ(crcs[k], pa::modules::can::CanCrc15(f.id, f.extended, false, f.extended, 0, f.dlc, f.data.data(),
                                                     int(f.data.size())))
            << k;
    }
}

TEST_F(OutsideDecoders, ModbusRtuFrames)
{
    const uint32_t baud = 115200;
    const uint64_t until = 300 * kMsPs;
    const std::vector<simpa::ModbusFrame> frames = simpa::ModbusFramesIn(6, baud, false, 0, until);
    ASSERT_GE(frames.size(), 20u);
    simpa::LaTrace trace(2, 3);
    const uint64_t charPs = simpa::ModbusCharPs(baud);
    for (const simpa::ModbusFrame &f : frames)
        for (size_t i = 0; i < f.chars.size(); ++i)
            simpa::RenderUartChar(trace, f.response ? 1 : 0, kMsPs + f.startPs + i * charPs, baud, f.chars[i]);
    ASSERT_TRUE(trace.writeVcd(path("modbus.vcd").toStdString(), 200000));
    const QStringList outside = sigrok(path("modbus.vcd"), {QStringLiteral("-P"),
                                                            QStringLiteral("uart:baudrate=115200:rx=ch1:tx=ch0,modbus"),
                                                            QStringLiteral("-A"), QStringLiteral("modbus")});
    struct Seen {
        int slave = -1;
        int function = -1;
        bool crcOk = false;
    };
    std::vector<Seen> seen;
    for (const QString &a : outside) {
        if (a.startsWith(QLatin1String("Slave ID: "))) {
            seen.push_back(Seen());
            seen.back().slave = a.mid(10).toInt();
        } else if (a.startsWith(QLatin1String("Function ")) && !seen.empty() && seen.back().function < 0) {
            seen.back().function = a.mid(9).section(QLatin1Char(':'), 0, 0).toInt();
        } else if (a.startsWith(QLatin1String("CRC correct")) && !seen.empty()) {
            seen.back().crcOk = true;
        }
    }
    ASSERT_EQ(seen.size(), frames.size());

    // The module on the word stream (four-wire, as the board is wired).
    sim::PaStreamConfig config;
    config.seed = 6;
    sim::TrafficScenario scenario(6);
    config.scenario = &scenario;
    config.sampleRate = 5000000;
    std::vector<uint8_t> block(754, 0);
    const uint32_t spb = uint32_t(5000000 / baud);   // what the module programs at 5 MHz
    block[0] = 1;
    block[2] = 2;
    block[111] = uint8_t(spb);
    block[117] = 4;
    config.param = block;
    auto source = simpa::makeModbusWordSource(config);
    ModuleRun run(pa::modules::modbus::MODBUSProtocolId);
    auto *param = static_cast<pa::modules::modbus::cMODBUSParam *>(run.ctx.param);
    param->SetField(pa::modules::modbus::MODBUSParamField::Baud, int(baud));
    param->RepairRowBreak();
    const uint32_t boardBaud = uint32_t(5000000 / spb);
    const std::vector<simpa::ModbusFrame> boardFrames = simpa::ModbusFramesIn(6, boardBaud, false, 0, until);
    run.feed(wordsOf(*source, until));
    namespace M = pa::modules::modbus::MODBUSCell;
    std::vector<const PAReportRecord *> rows;
    for (qint64 r = 0; r < run.store.Count(); ++r)
        if (run.store.At(quint64(r))->cells[M::Status].isValid())
            rows.push_back(run.store.At(quint64(r)));
    // The frames themselves do not depend on the rate.
    ASSERT_GE(rows.size(), frames.size() - 1);
    std::vector<QByteArray> adus;
    int damaged = 0;
    for (size_t k = 0; k + 1 < frames.size(); ++k) {
        const simpa::ModbusFrame &f = frames[k];
        ASSERT_EQ(boardFrames[k].chars, f.chars);
        EXPECT_EQ(seen[k].slave, f.chars[0]) << k;
        EXPECT_EQ(seen[k].function, f.chars[1]) << k;
        EXPECT_EQ(seen[k].crcOk, !f.badCheck) << k;
        EXPECT_EQ(rows[k]->cells[M::Address].toString().toInt(nullptr, 16), seen[k].slave) << k;
        EXPECT_EQ(rows[k]->cells[M::Function].toString().toInt(nullptr, 16), seen[k].function) << k;
        // Only the last row of a frame carries the check field.
        EXPECT_EQ(rows[k]->flags, f.response ? 3 : 2) << k;
        adus.push_back(QByteArray(reinterpret_cast<const char *>(f.chars.data()), int(f.chars.size()) - 2));
        damaged += f.badCheck ? 1 : 0;
    }
    EXPECT_GT(damaged, 0);
    const std::vector<quint32> crcs = crcmod("modbus", adus);
    ASSERT_EQ(crcs.size(), adus.size());
    for (size_t k = 0; k < adus.size(); ++k) {
        const std::vector<uint8_t> &c = frames[k].chars;
        const quint32 sent = quint32(c[c.size() - 2]) | quint32(c[c.size() - 1]) << 8;
        EXPECT_EQ(crcs[k] == sent, !frames[k].badCheck) << k;
        EXPECT_EQ(crcs[k], pa::modules::modbus::ModbusCrc16(reinterpret_cast<const quint8 *>(adus[k].constData()),
                                                            adus[k].size()))
            << k;
    }
}
