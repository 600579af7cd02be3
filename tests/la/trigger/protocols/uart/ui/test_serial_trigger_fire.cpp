// UART and SPI triggers set in their real dialogs (buttons pressed) fire
// demonstration captures where the program says: the buffer the instrument
// received (journal) is the one the capture controller built, the program
// fired, the trigger cursor lies on the sample the instrument reported and
// that sample lies in the awaited character or SPI word of the board's own
// traffic record (the third Tx "t=" after the pre-trigger part; the second
// "3Ch A5h" at words 2 and 3 of the four-mode SPI bus); no earlier such
// character or word after the pre-trigger part.

#include "core/device/DrvLib.h"
#include "la/capture/LaCapture.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/WfmList.h"
#include "la/trigger/protocols/spi/ui/SPI_TrigObjWidget.h"
#include "la/trigger/protocols/spi/ui/SPI_Trigger.h"
#include "la/trigger/protocols/uart/ui/UART_TrigObjWidget.h"
#include "la/trigger/protocols/uart/ui/UART_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/SpiTraffic.h"
#include "sim/la/UartTraffic.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

constexpr quint64 kRate = 200000000;
constexpr quint64 kPeriodPs = 1000000000000ull / kRate;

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

// Adds a counter state after state 0 (the second state button) that passes
// `passes` times and fires the trigger: the dialog's Add-counter button, the
// counter's value, the Trigger button's cross (no state fires), the counter's
// button and the Trigger button (the counter fires).
void addCounter(VirtualClauseTrig_UI* dlg, int passes)
{
    QTest::mouseClick(dlg->counterAddButton(), Qt::LeftButton);
    QTest::mouseClick(dlg->triggerButton(), Qt::LeftButton, {}, dlg->triggerButton()->crossRect().center());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(dlg->stateButton(1), &enter);
    QTest::mouseClick(dlg->stateButton(1), Qt::LeftButton, {}, QPoint(5, dlg->stateButton(1)->height() / 2));
    QTest::mouseClick(dlg->triggerButton(), Qt::LeftButton, {}, QPoint(5, dlg->triggerButton()->height() - 5));
    cCounterObj* counter = static_cast<cCounterObj*>(dlg->clause()->object(kTrigFirstCounterObj));
    ASSERT_TRUE(counter->editor());
    child<QSpinBox>(counter->editor()->widget(), "spinBox")->setValue(passes);
}

struct Fired {
    quint64 fromPs = 0, trigPs = 0;
    long long kind = -1;
};

// Runs a capture of the trigger the dialog callback sets up; the journal's
// buffer must be the controller's.
Fired runCapture(int type, int length, uint64_t seed, qint64 memory, std::function<void(QWidget*)> dialog)
{
    Fired f;
    sim::DriverControl ctl;
    EXPECT_TRUE(ctl.setSettingsJson(QStringLiteral(R"({"seed": %1, "laMemoryPaced": false})").arg(seed).toStdString()));
    EXPECT_TRUE(DrvLib::load());
    uint32_t slot = 32;
    EXPECT_TRUE(DrvLib::connectDevice(&slot, -1, 131, 0));
    LaCaptureSession session;
    session.store()->resetToRam();
    LaCaptureHost host;
    {
        LaCapture cap(&host, &session);
        cap.setVMIndex(slot);
        cap.setSampleRate(qint64(kRate));
        cap.setMemorySize(memory);
        cap.setClauseTriggerEditor(laRunClauseTriggerDialog);
        whenModal(dialog);
        cap.setInteractive(true);
        EXPECT_TRUE(cap.on_TriggerSetting(type)) << cap.lastTriggerError().toStdString();
        EXPECT_EQ(cap.trigBuffer().size(), length);
        ctl.clearJournal();
        QSignalSpy trig(&cap, &LaCapture::UpdateTrigCursorPos);
        QSignalSpy finished(&cap, &LaCapture::ClearRunning);
        cap.startCapture();
        EXPECT_TRUE(finished.wait(60000));
        const std::vector<sim::SentCommand> sent = ctl.sentCommands();
        EXPECT_FALSE(sent.empty());
        if (!sent.empty())
            EXPECT_EQ(sent.back().bytes,
                      std::vector<uint8_t>(cap.trigBuffer().data(), cap.trigBuffer().data() + cap.trigBuffer().size()));
        long long kind = -1, fromTick = -1, trigTick = -1, detail = -1;
        for (const std::string& line : ctl.journal())
            std::sscanf(line.c_str(), "simLaTrigger(%lld,%lld,%lld,%lld)", &kind, &fromTick, &trigTick, &detail);
        f.kind = kind;
        f.fromPs = quint64(std::max(0ll, fromTick)) * kPeriodPs;
        EXPECT_GE(trigTick, fromTick) << "no trigger found";
        EXPECT_EQ(trig.count(), 1);
        if (trig.count() == 1) {
            f.trigPs = trig.at(0).at(0).toULongLong();
            EXPECT_EQ(f.trigPs, quint64(trigTick) * kPeriodPs);
        }
    }
    DrvLib::paDisConnectDev(slot, false);
    ctl.clearSettings();
    return f;
}

} // namespace

TEST(SerialTriggerFires, UartDialogProgramPutsTheCursorOnTheThirdMatch)
{
    testenv::ScopedTestFolder folder;
    const Fired f = runCapture(LaTrigUART, 388, 7, 16 << 20, [](QWidget* w) {
        auto* dlg = dynamic_cast<UART_Trigger*>(w);
        ASSERT_TRUE(dlg);
        child<QSpinBox>(dlg, "spTx")->setValue(4);
        child<QSpinBox>(dlg, "spRx")->setValue(5);
        child<QComboBox>(dlg, "cbDataRate")->setEditText(QString::number(sim::kUartBaud));
        // State 1: event 1, "t=" on Tx; then a counter of three passes.
        UART_TrigObjWidget* ed = dlg->eventEditor(0);
        child<QComboBox>(ed, "cbDataSize")->setCurrentText(QStringLiteral("2"));
        ed->valueEdit(0)->setText(QStringLiteral("74h"));
        ed->valueEdit(1)->setText(QStringLiteral("3Dh"));
        addCounter(dlg, 3);
        child<QPushButton>(dlg, "bnOK")->click();
    });
    EXPECT_EQ(f.kind, 104) << "the program fired";
    // The record of the board's lines: the third "t=" on Tx after the pre-trigger part.
    const auto chars = simla::serialChars(102, sim::kUartBaud, 0, f.trigPs + sim::kEpisodePs);
    const double bitPs = 1e12 / sim::kUartBaud;
    int seen = 0;
    quint64 at = 0;
    for (size_t i = 1; i < chars.size(); ++i) {
        const simla::SerialChar& c = chars[i];
        if (c.line != 0 || c.value != '=' || c.startPs < f.fromPs)
            continue;
        size_t j = i - 1;
        while (j > 0 && chars[j].line != 0)
            --j;
        if (chars[j].value == 't' && chars[j].startPs >= f.fromPs && ++seen == 3) {
            at = c.startPs;
            break;
        }
    }
    ASSERT_GT(at, 0u);
    EXPECT_GE(double(f.trigPs), double(at) - 2.0 * kPeriodPs);
    EXPECT_LE(double(f.trigPs), double(at) + 10 * bitPs) << "on the '=' of the third \"t=\"";
}

TEST(SerialTriggerFires, SpiDialogProgramPutsTheCursorOnTheSecondMatch)
{
    testenv::ScopedTestFolder folder;
    const Fired f = runCapture(LaTrigSPI, 396, 9, 2 << 20, [](QWidget* w) {
        auto* dlg = dynamic_cast<SPI_Trigger*>(w);
        ASSERT_TRUE(dlg);
        // The four-mode bus on 1 (clock), 0 (CS), 2 (MOSI), 3 (MISO): the defaults.
        SPI_TrigObjWidget* ed = dlg->eventEditor(0);
        child<QRadioButton>(ed, "raFixOfs")->click();
        child<QSpinBox>(ed, "spOffset")->setValue(2);
        ed->valueEdit(0)->setText(QStringLiteral("3Ch"));
        ed->valueEdit(1)->setText(QStringLiteral("A5h"));
        addCounter(dlg, 2);
        child<QPushButton>(dlg, "bnOK")->click();
    });
    EXPECT_EQ(f.kind, 104) << "the program fired";
    // Each transfer of the bus (its data holds across both clock edges, so
    // rising-edge latching reads every mode) carries 3Ch A5h as MOSI words 2
    // and 3; the trigger is on the last bit of the second such transfer after
    // the pre-trigger part.
    int seen = 0;
    quint64 want = 0;
    for (const simla::SpiModeTransfer& t : simla::spiModeTransfers(sim::kSpiClockHz, 0, f.trigPs + sim::kEpisodePs)) {
        if (t.csLowPs < f.fromPs)
            continue;
        if (++seen == 2) {
            // The rising clock edge of bit 31 (the last of word 3): in the
            // middle of its cell in modes 0 and 3, at its start in mode 1
            // (the leading edge), at its end in mode 2 (the trailing edge).
            const quint64 bitPs = 1000000000000ull / sim::kSpiClockHz;
            const quint64 cell = t.csLowPs + bitPs + 31 * bitPs;
            const quint64 rise[4] = {cell + bitPs / 2, cell, cell + bitPs - 1, cell + bitPs / 2 + 1};
            want = rise[t.mode];
            EXPECT_EQ(t.mosi[2], 0x3C);
            EXPECT_EQ(t.mosi[3], 0xA5);
            break;
        }
    }
    ASSERT_GT(want, 0u);
    EXPECT_NEAR(double(f.trigPs), double(want), 2.0 * kPeriodPs);
}
