// A CAN trigger set in its real dialog (buttons pressed) fires a
// demonstration capture where the program says: the buffer the instrument
// received (journal) is the one the capture controller built, the program
// fired, the trigger cursor lies on the sample the instrument reported and
// that sample lies in the second base-format frame of the board's CAN bus
// after the pre-trigger part (its own record); the remote-frame condition
// lands in the first remote frame.

#include "core/device/DrvLib.h"
#include "la/capture/LaCapture.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/WfmList.h"
#include "la/trigger/protocols/can/CanClause.h"
#include "la/trigger/protocols/can/ui/CAN_TrigObjWidget.h"
#include "la/trigger/protocols/can/ui/CAN_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/CanTraffic.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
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

TEST(CanTriggerFires, DialogProgramAndConditionPutTheCursorOnTheirFrame)
{
    testenv::ScopedTestFolder folder;
    struct Row {
        bool program;
        const char* what;
    } rows[] = {{true, "the second base-format frame"}, {false, "the first remote frame"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const bool program = row.program;
        const Fired f = runCapture(LaTrigCAN, 336, 3, 4 << 20, [program](QWidget* w) {
            auto* dlg = dynamic_cast<CAN_Trigger*>(w);
            ASSERT_TRUE(dlg);
            child<QSpinBox>(dlg, "spCH")->setValue(6);
            child<QGroupBox>(dlg, "m_cbCANFD")->setChecked(true);
            child<QComboBox>(dlg, "cbFDDataRate")->setEditText(QStringLiteral("2M"));
            if (program) {
                // Event 1: any 11-bit identifier; then a counter of two passes.
                CAN_TrigObjWidget* ed = dlg->eventEditor(0);
                child<QLineEdit>(ed, "edID_Value")->setText(QStringLiteral("XXXh"));
                addCounter(dlg, 2);
            } else {
                child<QCheckBox>(dlg, "ckRemoteFrame")->click();
                QTest::mouseClick(dlg->triggerButton(), Qt::LeftButton, {}, dlg->triggerButton()->crossRect().center());
            }
            child<QPushButton>(dlg, "bnOK")->click();
        });
        EXPECT_EQ(f.kind, program ? 104 : 101);
        int seen = 0;
        quint64 from = 0, to = 0;
        for (const simpa::CANFrame& fr : simla::canBusFrames(3, 0, f.trigPs + sim::kEpisodePs)) {
            if (fr.startPs < f.fromPs)
                continue;
            const bool wanted = program ? (fr.kind == simpa::CANFrameKind::Data || fr.kind == simpa::CANFrameKind::Remote)
                                              && !fr.extended
                                        : fr.kind == simpa::CANFrameKind::Remote;
            if (wanted && ++seen == (program ? 2 : 1)) {
                const auto wire = simla::canWire(fr);
                from = fr.startPs;
                to = wire.back().startPs + wire.back().lengthPs;
                break;
            }
        }
        ASSERT_GT(to, 0u) << "the bus has no such frame before the trigger";
        EXPECT_GE(f.trigPs + 2 * kPeriodPs, from);
        EXPECT_LE(f.trigPs, to);
    }
}
