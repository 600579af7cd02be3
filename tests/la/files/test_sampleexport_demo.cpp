// Exports of a demonstration capture read by outside tools: sigrok-cli decodes
// the Value Change Dump export (its uart, i2c and spi decoders find exactly the
// scenario's bytes), a small reader here checks the binary export word by word
// against the store, and Octave loads the Matlab export.

#include "core/device/DrvLib.h"
#include "la/capture/LaCapture.h"
#include "la/files/SampleExport.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/LaBlockSummary.h"
#include "la/store/WfmList.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace la::files;

namespace {

constexpr qint64 kRate = 200000000;   // the demonstration capture's rate: 5 ns periods
constexpr quint64 kPeriod = 5000;

struct Entries {
    std::vector<quint64> t;
    std::vector<quint16> s;
    explicit Entries(const WFM_LIST &w)
    {
        for (qint64 i = 0; i < w.count(); ++i) {
            quint16 v = 0;
            w.readSample(i, &v);
            t.push_back(w.timeAt(i));
            s.push_back(v);
        }
    }
    quint16 at(quint64 time) const
    {
        auto it = std::upper_bound(t.begin(), t.end(), time);
        return it == t.begin() ? s.front() : s[size_t(it - t.begin() - 1)];
    }
};

QStringList runTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(240000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The hexadecimal values after the decoder's name on each line ("spi-1: 5A").
std::vector<int> sigrokValues(const QString &vcd, const QString &decoder, const QString &annotations)
{
    std::vector<int> out;
    // 100 ns steps: fine enough for the 1 MHz SPI clock, small enough for the decoders.
    for (const QString &line : runTool("sigrok-cli", {"-I", "vcd:downsample=20", "-i", vcd, "-P", decoder, "-A",
                                                      annotations})) {
        bool ok = false;
        const int v = line.section(':', -1).trimmed().toInt(&ok, 16);
        if (ok)
            out.push_back(v);
    }
    return out;
}

class DemoHost : public LaCaptureHost {};

class LaDemoExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DrvLib::load());
        ASSERT_TRUE(DrvLib::connectDevice(&slot, -1, 131, 0));
        ASSERT_LT(slot, 32u);
        ASSERT_TRUE(ctl.isLoaded()) << ctl.errorString().toStdString();
        store.resetToRam();
        LaCapture cap(&host, &session);
        cap.setVMIndex(slot);
        cap.setMemorySize(16 << 20);
        QSignalSpy finished(&cap, &LaCapture::ClearRunning);
        cap.startCapture();
        ASSERT_TRUE(finished.wait(30000));
        ASSERT_GT(store.count(), 100000);
    }
    void TearDown() override
    {
        if (slot < 32)
            DrvLib::paDisConnectDev(slot, false);
    }

    ExportJob job() const
    {
        ExportJob j;
        j.store = &store;
        j.sampleRate = kRate;
        namespace ch = sim::channels;
        j.rows = {
            {ExportRowChannel, "SCL", {ch::I2cScl}},     {ExportRowChannel, "SDA", {ch::I2cSda}},
            {ExportRowChannel, "UART_TX", {ch::UartTx}}, {ExportRowBus, "SPI", {ch::SpiClk, ch::SpiMosi}},
            {ExportRowChannel, "CLK", {ch::SpiClk}},     {ExportRowChannel, "MOSI", {ch::SpiMosi}},
            {ExportRowChannel, "MISO", {ch::SpiMiso}},   {ExportRowChannel, "CS", {ch::SpiCs}},
        };
        return j;
    }

    uint32_t slot = 32;
    sim::DriverControl ctl;
    LaCaptureSession session;
    WFM_LIST &store = *session.store();
    DemoHost host;
    testenv::ScopedTestFolder folder;
};

} // namespace

TEST_F(LaDemoExport, SigrokDecodesTheScenarioFromTheVcdExport)
{
    if (QStandardPaths::findExecutable("sigrok-cli").isEmpty())
        GTEST_SKIP() << "sigrok-cli is not installed";
    const quint64 end = 50 * sim::kPsPerUs * 1000;   // the first 50 ms (the capture holds about 80)
    ExportJob j = job();
    // Debian's sigrok (0.5) stops reading at the first vector value line: one-bit rows only.
    j.rows.erase(j.rows.begin() + 3);
    j.endTs = qint64(end);
    int progress = -1;
    j.progress = &progress;
    const QString vcd = QDir::current().absoluteFilePath("capture.vcd");
    ASSERT_TRUE(saveVcdFile(j, vcd));
    EXPECT_EQ(progress, 10000);
    const sim::TrafficScenario scenario(ctl.seed());
    const sim::ScenarioTransactions tx = scenario.transactions(0, end);

    std::vector<int> wantUart;
    for (const sim::UartChar &c : tx.uart) {
        if (c.startPs + quint64(10 * 1e12 / sim::kUartBaud) < end)
            wantUart.push_back(c.value);
    }
    ASSERT_GT(wantUart.size(), 10u);
    EXPECT_EQ(sigrokValues(vcd, "uart:rx=UART_TX:baudrate=115200", "uart=rx-data"), wantUart);

    std::vector<int> wantI2c;
    for (const sim::I2cTransaction &t : tx.i2c) {
        if (t.stopPs + 20 * sim::kPsPerUs >= end)
            break;
        for (const sim::I2cSegment &seg : t.segments) {
            wantI2c.push_back(seg.address);
            for (const sim::I2cByte &b : seg.data)
                wantI2c.push_back(b.value);
        }
    }
    ASSERT_GT(wantI2c.size(), 10u);
    EXPECT_EQ(sigrokValues(vcd, "i2c:scl=SCL:sda=SDA", "i2c=address-read:address-write:data-read:data-write"),
              wantI2c);

    std::vector<int> wantMosi, wantMiso;
    for (const sim::SpiTransfer &t : tx.spi) {
        if (t.csHighPs >= end)
            break;
        wantMosi.insert(wantMosi.end(), t.mosi.begin(), t.mosi.end());
        wantMiso.insert(wantMiso.end(), t.miso.begin(), t.miso.end());
    }
    ASSERT_GT(wantMosi.size(), 10u);
    const QString spi = "spi:clk=CLK:mosi=MOSI:miso=MISO:cs=CS";
    EXPECT_EQ(sigrokValues(vcd, spi, "spi=mosi-data"), wantMosi);
    EXPECT_EQ(sigrokValues(vcd, spi, "spi=miso-data"), wantMiso);
}

TEST_F(LaDemoExport, BinaryExportHoldsTheLevelOfEverySamplePeriod)
{
    const Entries e(store);
    ExportJob j = job();
    j.endTs = qint64(20 * sim::kPsPerUs * 1000);   // 20 ms: 4,000,000 words
    ASSERT_TRUE(saveBinFile(j, "capture.bin"));
    const ExportRange r = exportRange(store, j.startTs, j.endTs);
    // The capture's times are whole periods, so word k is the level at t(F) + k periods.
    const QByteArray b = testenv::readFile("capture.bin");
    ASSERT_EQ(quint64(b.size()), (e.t[size_t(r.last)] - e.t[size_t(r.first)]) / kPeriod * 2);
    const quint64 t0 = e.t[size_t(r.first)];
    qint64 bad = 0;
    for (qint64 k = 0; k < b.size() / 2; ++k) {
        const quint16 got = quint16(quint8(b[int(2 * k)]) | (quint8(b[int(2 * k + 1)]) << 8));
        if (got != e.at(t0 + quint64(k) * kPeriod) && bad++ < 5)
            ADD_FAILURE() << "word " << k << ": " << got << " != " << e.at(t0 + quint64(k) * kPeriod);
    }
    EXPECT_EQ(bad, 0);
}

TEST_F(LaDemoExport, OctaveLoadsTheMatlabExport)
{
    if (QStandardPaths::findExecutable("octave-cli").isEmpty())
        GTEST_SKIP() << "octave-cli is not installed";
    const Entries e(store);
    ExportJob j = job();
    j.rows = {j.rows[2], j.rows[3]};   // UART_TX and the SPI clock/MOSI bus
    j.startTs = qint64(3 * sim::kPsPerUs * 1000);
    j.endTs = qint64(5 * sim::kPsPerUs * 1000);
    ASSERT_TRUE(saveMatlabFile(j, "capture.m"));
    runTool("octave-cli", {"--no-gui", "--quiet", "--norc", "--eval",
                           "source('capture.m'); f = fopen('octave.bin', 'w'); fwrite(f, numel(UART_TX), "
                           "'uint32'); fwrite(f, UART_TX, 'uint8'); fwrite(f, SPI, 'uint8'); fclose(f);"});
    const QByteArray got = testenv::readFile("octave.bin");
    ASSERT_GE(got.size(), 4);
    // The values Octave sees: one per period of the stored samples F .. L - 2.
    const ExportRange r = exportRange(store, j.startTs, j.endTs);
    QByteArray uart, bus;
    for (qint64 i = r.first; i + 1 < r.last; ++i) {
        for (quint64 k = 0; k < (e.t[size_t(i + 1)] - e.t[size_t(i)]) / kPeriod; ++k) {
            const quint16 s = e.s[size_t(i)];
            uart.append(char((s >> sim::channels::UartTx) & 1));
            bus.append(char(((s >> sim::channels::SpiClk) & 1) | (((s >> sim::channels::SpiMosi) & 1) << 1)));
        }
    }
    ASSERT_GT(uart.size(), 100000);
    quint32 n = 0;
    std::memcpy(&n, got.constData(), 4);
    ASSERT_EQ(qint64(n), uart.size());
    EXPECT_TRUE(got.mid(4, uart.size()) == uart);
    EXPECT_TRUE(got.mid(4 + uart.size()) == bus);
}
