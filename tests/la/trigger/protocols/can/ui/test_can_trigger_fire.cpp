// A CAN trigger set in its real dialog (buttons pressed) fires a
// demonstration capture where the program says: the buffer the instrument
// received (journal) is the one the capture controller built, the program
// fired, the trigger cursor lies on the sample the instrument reported and
// that sample lies in the second base-format frame of the board's CAN bus
// after the pre-trigger part (its own record); the remote-frame condition
// lands in the first remote frame.

#include "la/trigger/protocols/can/CanClause.h"
#include "la/trigger/protocols/can/ui/CAN_TrigObjWidget.h"
#include "la/trigger/protocols/can/ui/CAN_Trigger.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/CanTraffic.h"
#include "support/TestEnv.h"
#include "support/TrigFireCapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using trigfire::addCounter;
using trigfire::child;
using trigfire::Fired;
using trigfire::kPeriodPs;
using trigfire::runCapture;

TEST(CanTriggerFires, DialogProgramAndConditionPutTheCursorOnTheirFrame)
{
    testenv::ScopedTestFolder folder;
    struct Row {
        bool program;
        int model;   // the PL-3016 (231) has the CAN port
        const char* what;
    } rows[] = {{true, 131, "the second base-format frame"},
                {false, 131, "the first remote frame"},
                {false, 231, "the first remote frame on the CAN port"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const bool program = row.program;
        const bool port = row.model == 231;
        const Fired f = runCapture(LaTrigCAN, 336, 3, 4 << 20, [program, port](QWidget* w) {
            auto* dlg = dynamic_cast<CAN_Trigger*>(w);
            ASSERT_TRUE(dlg);
            EXPECT_EQ(child<QRadioButton>(dlg, "raCAN_Port")->isEnabled(), port);
            if (port)
                child<QRadioButton>(dlg, "raCAN_Port")->click();
            else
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
        }, QString(), row.model);
        EXPECT_EQ(f.kind, program ? 104 : 101);
        EXPECT_EQ(f.extPin, port) << "the port's signal comes through the external pin";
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

// An event the bus never carries does not fire: the capture keeps waiting
// for it ("Wait For Trigger") until it is stopped, and the data it then
// hands over has no trigger mark.
TEST(CanTriggerFires, AnEventThatNeverComesKeepsTheCaptureWaiting)
{
    testenv::ScopedTestFolder folder;
    constexpr quint32 kAbsentId = 0x7A5;
    for (const simpa::CANFrame& fr : simla::canBusFrames(3, 0, 4 * sim::kEpisodePs))
        ASSERT_FALSE(!fr.extended && fr.id == kAbsentId) << "the bus must not carry the event";
    const trigfire::Waited w = trigfire::runWaitingCapture(LaTrigCAN, 3, 4 << 20, [](QWidget* w) {
        auto* dlg = dynamic_cast<CAN_Trigger*>(w);
        ASSERT_TRUE(dlg);
        child<QSpinBox>(dlg, "spCH")->setValue(6);
        CAN_TrigObjWidget* ed = dlg->eventEditor(0);
        QLineEdit* id = child<QLineEdit>(ed, "edID_Value");
        id->clear();
        QTest::keyClicks(id, QStringLiteral("7A5h"));
        QTest::mouseClick(child<QPushButton>(dlg, "bnOK"), Qt::LeftButton);
    });
    // The instrument has the whole buffer and still waits.
    EXPECT_TRUE(w.waiting);
    EXPECT_FALSE(w.endedByItself) << "nothing fired, nothing ended";
    EXPECT_GT(w.stored, 100) << "the stopped capture keeps its data";
    EXPECT_EQ(w.marks, 0) << "no trigger mark";
    EXPECT_EQ(w.trigTick, -1) << "the instrument found no event";
}
