// A 10BASE-T1S trigger set in its real dialog (buttons pressed) fires a
// demonstration capture where the program says: the buffer the instrument
// received (journal) is the one the capture controller built, the program
// fired, the trigger cursor lies on the sample the instrument reported and
// that sample lies in the second UDP frame of the board's 10BASE-T1S line
// after the pre-trigger part (its own record: the end of the protocol byte
// the event compares); the start-of-frame condition lands at the SSD of the
// first frame.

#include "core/device/DrvLib.h"
#include "la/capture/LaCapture.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/WfmList.h"
#include "la/trigger/protocols/t1s/T1sClause.h"
#include "la/trigger/protocols/t1s/ui/XBaseT1S_TrigObjWidget.h"
#include "la/trigger/protocols/t1s/ui/XBaseT1S_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/T1sTraffic.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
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

TEST(T1sTriggerFires, DialogProgramAndConditionPutTheCursorOnTheirFrame)
{
    testenv::ScopedTestFolder folder;
    struct Row {
        bool program;
        const char* what;
    } rows[] = {{true, "the second UDP frame"}, {false, "the SSD of the first frame"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const bool program = row.program;
        const Fired f = runCapture(LaTrig10BaseT1S, 536, 3, 4 << 20, [program](QWidget* w) {
            auto* dlg = dynamic_cast<XBaseT1S_Trigger*>(w);
            ASSERT_TRUE(dlg);
            child<QSpinBox>(dlg, "spData")->setValue(6);
            if (program) {
                // Event 1: EtherType 08 00 and protocol 11h at data offset 9; then a counter of two passes.
                XBaseT1S_TrigObjWidget* ed = dlg->eventEditor(0);
                child<QLineEdit>(ed, "in_ET1")->setText(QStringLiteral("08h"));
                child<QLineEdit>(ed, "in_ET2")->setText(QStringLiteral("00h"));
                child<QGroupBox>(ed, "cbOffset")->setChecked(true);
                child<QSpinBox>(ed, "spOfs")->setValue(9);
                child<QLineEdit>(ed, "Input_D1")->setText(QStringLiteral("11h"));
                addCounter(dlg, 2);
            } else {
                child<QCheckBox>(dlg, "ckStart")->click();
                QTest::mouseClick(dlg->triggerButton(), Qt::LeftButton, {}, dlg->triggerButton()->crossRect().center());
            }
            child<QPushButton>(dlg, "bnOK")->click();
        });
        EXPECT_EQ(f.kind, program ? 104 : 101);
        int seen = 0;
        quint64 want = 0;
        for (const simla::T1sBurst& b : simla::t1sLineBursts(3, 0, f.trigPs + sim::kEpisodePs)) {
            if (b.startPs < f.fromPs || b.beacon)
                continue;
            const bool udp = b.errorGroup < 0 && b.frame[12] == 0x08 && b.frame[13] == 0x00 && b.frame[23] == 17;
            if (!program) {
                want = b.groupEndPs(b.firstDataGroup - 1);
                break;
            }
            if (udp && ++seen == 2) {
                want = b.groupEndPs(b.firstDataGroup + 2 * 23 + 1);
                break;
            }
        }
        ASSERT_GT(want, 0u) << "the line has no such frame before the trigger";
        EXPECT_LE(f.trigPs, want + kPeriodPs);
        EXPECT_GE(f.trigPs + simla::kT1sBitPs, want);
    }
}
