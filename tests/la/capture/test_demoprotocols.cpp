// Protocols the demonstration settings put on LA channels of their own
// ("laProtocols"): a capture on the demonstration instrument holds them on
// those channels at the rate and format the entry names, as sigrok-cli's
// decoders read them from the store; the driver logs each layer; an entry
// for the protocol a trigger watches stands in place of the trigger's own
// traffic.

#include "core/device/DrvLib.h"
#include "core/logging/cSystemLog.h"
#include "la/capture/LaCapture.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/WfmList.h"
#include "sim/core/SimDriverControl.h"
#include "support/TestEnv.h"
#include "support/TrigFireCapture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <string>
#include <vector>

namespace {

class DemoHost : public LaCaptureHost {};

struct Capture {
    std::vector<std::pair<quint64, quint16>> samples;
    QStringList log;
};

// A free-running capture of `memory` bytes with the given settings.
Capture capture(const char *settings, qint64 memory)
{
    Capture out;
    testenv::ScopedTestFolder folder;
    cSystemLog log(folder.systemLogFile());
    setSystemLog(&log);
    sim::DriverControl ctl;
    EXPECT_TRUE(ctl.setSettingsJson(settings)) << ctl.errorString().toStdString();
    EXPECT_TRUE(DrvLib::load());
    uint32_t slot = 32;
    EXPECT_TRUE(DrvLib::connectDevice(&slot, -1, 131, 0));
    {
        LaCaptureSession session;
        session.store()->resetToRam();
        DemoHost host;
        LaCapture cap(&host, &session);
        cap.setVMIndex(slot);
        cap.setMemorySize(memory);
        QSignalSpy finished(&cap, &LaCapture::ClearRunning);
        cap.startCapture();
        EXPECT_TRUE(finished.wait(60000));
        const WFM_LIST &store = *session.store();
        for (qint64 i = 0; i < store.count(); ++i) {
            quint16 s = 0;
            store.readSample(i, &s);
            out.samples.emplace_back(store.timeAt(i), s);
        }
    }
    DrvLib::paDisConnectDev(slot, false);
    DrvLib::unload();   // waits for the driver's log lines
    ctl.clearSettings();
    setSystemLog(nullptr);
    for (const QString &line : QString::fromUtf8(testenv::readFile(folder.systemLogFile())).split(QStringLiteral("\r\n")))
        out.log << line.section(QStringLiteral("] "), 1);
    return out;
}

// sigrok-cli's annotation texts of one channel of the store.
QStringList decode(const Capture &c, int channel, quint64 unitPs, const QString &decoder, const QString &annotation)
{
    trigfire::Fired store;
    store.samples = c.samples;
    const quint64 end = c.samples.empty() ? 0 : c.samples.back().first;
    QStringList out;
    for (const trigfire::Decoded &d : trigfire::sigrokDecode(store, {channel}, 0, end, unitPs, {decoder}, annotation))
        out << d.text;
    return out;
}

} // namespace

TEST(DemoLaProtocols, EntriesPutTheirTrafficOnTheirChannels)
{
    const Capture c = capture(R"({"seed": 5, "laMemoryPaced": false, "laProtocols": [
        {"protocol": "uart", "channels": [9, 10], "rate": 57600, "format": "8N1"},
        {"protocol": "can", "channels": [7]}]})",
                              64 << 20);
    ASSERT_GT(c.samples.size(), 1000u);
    EXPECT_TRUE(c.log.contains(QStringLiteral(
        "LA capture: uart on CH-09, CH-10 (the demonstration traffic leaves those channels)")))
        << c.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(c.log.contains(QStringLiteral("LA capture: can on CH-07 (the demonstration traffic leaves those channels)")));

    // Tx at 57600 bit/s, 8N1: the board's text lines ("T<n> t=<nn.n>C").
    const QString tx = decode(c, 9, 1000000, QStringLiteral("uart:rx=ch0:baudrate=57600:format=ascii"),
                              QStringLiteral("uart=rx-data"))
                           .join(QString());
    EXPECT_TRUE(tx.contains(QStringLiteral(" t=2"))) << tx.left(120).toStdString();
    // Rx takes the entry's format too: "OK <n>" read as 8N1.
    const QString rx = decode(c, 10, 1000000, QStringLiteral("uart:rx=ch0:baudrate=57600:format=ascii"),
                              QStringLiteral("uart=rx-data"))
                           .join(QString());
    EXPECT_TRUE(rx.contains(QStringLiteral("OK "))) << rx.left(120).toStdString();
    // CAN at its 500 kbit/s on channel 7.
    const QStringList ids = decode(c, 7, 100000, QStringLiteral("can:can_rx=ch0:nominal_bitrate=500000:sample_point=75"),
                                   QStringLiteral("can=id"));
    EXPECT_GT(ids.size(), 5) << "identifiers read";
}

TEST(DemoLaProtocols, TheScenariosChannelsStayWithoutEntries)
{
    const Capture c = capture(R"({"seed": 5, "laMemoryPaced": false})", 16 << 20);
    ASSERT_GT(c.samples.size(), 1000u);
    for (const QString &line : c.log)
        EXPECT_FALSE(line.startsWith(QStringLiteral("LA capture:"))) << line.toStdString();
}
