// An I2C trigger set in the real trigger dialog (its buttons pressed) fires a
// demonstration capture on the described transfer: the trigger cursor lands on
// the ACK clock of the first "50h Write, data 10h" after the pre-trigger part,
// as the traffic's own record says, and sigrok-cli's i2c decoder reading the
// captured samples (written as VCD) shows that transfer there and none like it
// between the pre-trigger part and the trigger.

#include "core/device/DrvLib.h"
#include "la/capture/LaCapture.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/WfmList.h"
#include "la/trigger/protocols/i2c/I2CClause.h"
#include "la/trigger/protocols/i2c/ui/I2C_Trigger.h"
#include "la/trigger/protocols/i2c/ui/I2C_TrigObjWidget.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/LaRender.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

constexpr quint64 kRate = 200000000;
constexpr quint64 kPeriodPs = 1000000000000ull / kRate;
constexpr quint64 kVcdUnitPs = 100000;   // 100 ns

void whenModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start(20);
}

template <class T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// The ACK clock (rising SCL edge of the ninth bit) of each data byte 10h that
// a write to 50h carries, from the record of the traffic, rendered to edges.
std::vector<quint64> writes50With10(const sim::TrafficScenario& scenario, quint64 untilPs)
{
    std::vector<quint64> out;
    for (sim::I2cTransaction tx : scenario.transactions(0, untilPs).i2c) {
        std::vector<sim::LayerEvent> ev;
        sim::RenderI2cTransaction(scenario.params(), tx, &ev);
        std::vector<quint64> rises;
        for (const sim::LayerEvent& e : ev)
            if ((e.mask & 1) && (e.value & 1))
                rises.push_back(e.timePs);
        size_t r = 0;
        for (const sim::I2cSegment& s : tx.segments) {
            r += s.repeatedStart ? 1 : 0;
            r += 9;
            if (!s.addressAck)
                break;
            for (const sim::I2cByte& b : s.data) {
                r += 9;
                if (s.address == 0x50 && !s.read && b.value == 0x10)
                    out.push_back(rises[r - 1]);
            }
        }
    }
    return out;
}

// sigrok-cli's i2c annotations of a VCD with their first sample numbers.
std::vector<std::pair<quint64, QString>> sigrokI2c(const QString& vcd)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/sigrok-cli"),
            {QStringLiteral("-I"), QStringLiteral("vcd"), QStringLiteral("-i"), vcd, QStringLiteral("-P"),
             QStringLiteral("i2c:scl=ch0:sda=ch1"), QStringLiteral("--protocol-decoder-samplenum"), QStringLiteral("-A"),
             QStringLiteral("i2c=start:repeat-start:stop:ack:nack:address-write:address-read:data-write:data-read")});
    std::vector<std::pair<quint64, QString>> out;
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "sigrok-cli: " << p.readAllStandardError().toStdString();
        return out;
    }
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out.emplace_back(line.section(QLatin1Char('-'), 0, 0).toULongLong(), line.section(QStringLiteral(": "), 1));
    return out;
}

} // namespace

TEST(I2CTriggerFires, DialogEventPutsTheCursorOnTheTransfer)
{
    testenv::ScopedTestFolder folder;
    sim::DriverControl ctl;
    // A seed whose traffic writes 10h to 50h once after the pre-trigger part of the capture.
    ASSERT_TRUE(ctl.setSettingsJson(R"({"seed": 13, "laMemoryPaced": false})"));
    ASSERT_TRUE(DrvLib::load());
    uint32_t slot = 32;
    ASSERT_TRUE(DrvLib::connectDevice(&slot, -1, 131, 0));
    LaCaptureSession session;
    session.store()->resetToRam();
    LaCaptureHost host;
    {
        LaCapture cap(&host, &session);
        cap.setVMIndex(slot);
        cap.setSampleRate(qint64(kRate));
        cap.setMemorySize(8 << 20);
        cap.setClauseTriggerEditor(laRunClauseTriggerDialog);
        whenModal([](QWidget* w) {
            auto* dlg = dynamic_cast<I2C_Trigger*>(w);
            ASSERT_TRUE(dlg);
            // State 1 holds event 1: 50h, Write, data 10h; SCL 0 and SDA 1 on the LA port.
            auto* ed = static_cast<I2C_TrigObjWidget*>(dlg->i2cClause()->event(0)->editor()->widget());
            child<QLineEdit>(ed, "edAddr_Value")->setText(QStringLiteral("50h"));
            child<QComboBox>(ed, "cbAddr_RW")->setCurrentIndex(2);
            child<QLineEdit>(ed, "edData_Value1")->setText(QStringLiteral("10h"));
            child<QPushButton>(dlg, "bnOK")->click();
        });
        cap.setInteractive(true);
        ASSERT_TRUE(cap.on_TriggerSetting(LaTrigI2C)) << cap.lastTriggerError().toStdString();
        ASSERT_EQ(cap.trigBuffer().size(), 279);

        ctl.clearJournal();
        QSignalSpy trig(&cap, &LaCapture::UpdateTrigCursorPos);
        QSignalSpy finished(&cap, &LaCapture::ClearRunning);
        cap.startCapture();
        ASSERT_TRUE(finished.wait(60000));
        const std::vector<sim::SentCommand> sent = ctl.sentCommands();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().bytes, std::vector<uint8_t>(cap.trigBuffer().data(), cap.trigBuffer().data() + 279));

        long long kind = -1, fromTick = -1, trigTick = -1, detail = -1;
        for (const std::string& line : ctl.journal())
            std::sscanf(line.c_str(), "simLaTrigger(%lld,%lld,%lld,%lld)", &kind, &fromTick, &trigTick, &detail);
        ASSERT_GT(fromTick, 0);
        ASSERT_GE(trigTick, fromTick) << "no trigger found";
        EXPECT_EQ(kind, 104) << "the program fired";
        ASSERT_EQ(trig.count(), 1);
        ASSERT_TRUE(trig.at(0).at(1).toBool());
        const quint64 t = trig.at(0).at(0).toULongLong();
        EXPECT_EQ(t, quint64(trigTick) * kPeriodPs);

        // The record: the first such byte after the pre-trigger part.
        const WFM_LIST& store = *session.store();
        const quint64 endPs = store.timeAt(store.count() - 1);
        const quint64 fromPs = quint64(fromTick) * kPeriodPs;
        const sim::TrafficScenario scenario(13);
        quint64 want = 0;
        for (quint64 p : writes50With10(scenario, endPs))
            if (p >= fromPs) {
                want = p;
                break;
            }
        ASSERT_GT(want, 0u) << "the seed has no such transfer in the capture";
        EXPECT_NEAR(double(t), double(want), 2.0 * kPeriodPs);

        // sigrok-cli over the captured SCL/SDA from the pre-trigger part to just after the trigger.
        simpa::LaTrace trace(2, 3);
        quint64 firstPs = 0;
        for (qint64 i = 0; i < store.count(); ++i) {
            const quint64 at = store.timeAt(i);
            if (at < fromPs - std::min(fromPs, quint64(200000000)))
                continue;
            if (at > t + 3000000)
                break;
            if (!firstPs)
                firstPs = at;
            quint16 v = 0;
            store.readSample(i, &v);
            trace.set(at - firstPs, 0, v & 1);
            trace.set(at - firstPs, 1, (v >> 1) & 1);
        }
        const QString vcd = QDir(folder.path()).filePath(QStringLiteral("trigger.vcd"));
        ASSERT_TRUE(trace.writeVcd(vcd.toStdString(), kVcdUnitPs));
        const auto rows = sigrokI2c(vcd);
        ASSERT_GT(rows.size(), 10u);
        // The last data byte the decoder shows is the 10h written to 50h, ACKed at the trigger.
        int matches = 0;
        QString address;
        for (size_t i = 0; i < rows.size(); ++i) {
            const QString& a = rows[i].second;
            if (a.startsWith(QStringLiteral("Address ")))
                address = a;
            const quint64 at = firstPs + rows[i].first * kVcdUnitPs;
            if (a == QStringLiteral("Data write: 10") && address == QStringLiteral("Address write: 50") && at >= fromPs) {
                ++matches;
                ASSERT_LT(i + 1, rows.size());
                EXPECT_EQ(rows[i + 1].second, QStringLiteral("ACK"));
                const quint64 ackAt = firstPs + rows[i + 1].first * kVcdUnitPs;
                EXPECT_NEAR(double(ackAt), double(t), double(2 * kVcdUnitPs));
            }
        }
        EXPECT_EQ(matches, 1) << "the decoder sees the transfer at the trigger and none before it";
    }
    DrvLib::paDisConnectDev(slot, false);
    ctl.clearSettings();
}
