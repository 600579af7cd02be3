// A 10BASE-T1S trigger set in its real dialog (buttons pressed) fires a
// demonstration capture where the program says: the buffer the instrument
// received (journal) is the one the capture controller built, the program
// fired, the trigger cursor lies on the sample the instrument reported and
// that sample lies in the second UDP frame of the board's 10BASE-T1S line
// after the pre-trigger part (its own record: the end of the protocol byte
// the event compares); the start-of-frame condition lands at the SSD of the
// first frame, on an LA channel and on the 10BASE-T1S port.

#include "la/trigger/protocols/t1s/T1sClause.h"
#include "la/trigger/protocols/t1s/ui/XBaseT1S_TrigObjWidget.h"
#include "la/trigger/protocols/t1s/ui/XBaseT1S_Trigger.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/T1sTraffic.h"
#include "support/TestEnv.h"
#include "support/TrigFireCapture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using trigfire::addCounter;
using trigfire::child;
using trigfire::Fired;
using trigfire::kPeriodPs;
using trigfire::runCapture;

TEST(T1sTriggerFires, DialogProgramAndConditionPutTheCursorOnTheirFrame)
{
    testenv::ScopedTestFolder folder;
    struct Row {
        bool program;
        int model;   // the PL-3016 (231) has the 10BASE-T1S port
        const char* what;
    } rows[] = {{true, 131, "the second UDP frame"},
                {false, 131, "the SSD of the first frame"},
                {false, 231, "the SSD of the first frame on the 10BASE-T1S port"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const bool program = row.program;
        const bool port = row.model == 231;
        const Fired f = runCapture(LaTrig10BaseT1S, 536, 3, 4 << 20, [program, port](QWidget* w) {
            auto* dlg = dynamic_cast<XBaseT1S_Trigger*>(w);
            ASSERT_TRUE(dlg);
            EXPECT_EQ(child<QRadioButton>(dlg, "raAuxPort")->isEnabled(), port);
            if (port)
                child<QRadioButton>(dlg, "raAuxPort")->click();
            else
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
        }, QString(), row.model);
        EXPECT_EQ(f.kind, program ? 104 : 101);
        EXPECT_EQ(f.extPin, port) << "the port's signal comes through the external pin";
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
