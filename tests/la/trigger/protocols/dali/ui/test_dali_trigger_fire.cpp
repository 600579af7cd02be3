// A DALI trigger set in its real dialog (buttons pressed) fires a
// demonstration capture where it says: the buffer the instrument received
// (journal) is the one the capture controller built, and the trigger cursor
// lies on the start of the first frame after the pre-trigger part that the
// event names (QUERY ACTUAL LEVEL to short address 1, chosen from the
// editor's lists), by the bus's own frame list; with "Start of frame"
// alone, on the first frame. The bus sends a frame every 40 ms: the
// capture (half of it before the trigger) is long enough to hold the
// fourth frame of the cycle.

#include "la/trigger/protocols/dali/DaliClause.h"
#include "la/trigger/protocols/dali/ui/DALI_TrigObjWidget.h"
#include "la/trigger/protocols/dali/ui/DALI_Trigger.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "sim/pa/DaliTraffic.h"
#include "support/TestEnv.h"
#include "support/TrigFireCapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using trigfire::child;
using trigfire::kPeriodPs;

TEST(DaliTriggerFires, DialogEventAndConditionPutTheCursorOnTheirFrame)
{
    testenv::ScopedTestFolder folder;
    constexpr uint64_t kSeed = 6;
    for (const bool program : {true, false}) {
        SCOPED_TRACE(program ? "QUERY ACTUAL LEVEL to short address 1" : "start of frame");
        const trigfire::Fired f = trigfire::runCapture(LaTrigDALI, 172, kSeed, 24 << 20, [program](QWidget* w) {
            auto* dlg = dynamic_cast<DALI_Trigger*>(w);
            ASSERT_TRUE(dlg);
            child<QSpinBox>(dlg, "spCCCH")->setValue(6);
            if (program) {
                DALI_TrigObjWidget* ed = dlg->eventEditor(0);
                child<QComboBox>(ed, "cbAddr")->setCurrentIndex(1);
                child<QComboBox>(ed, "cbData")->setCurrentIndex(160);
                EXPECT_EQ(child<QLineEdit>(ed, "editAddr")->text(), QStringLiteral("03"));
                EXPECT_EQ(child<QLineEdit>(ed, "editData")->text(), QStringLiteral("A0"));
            } else {
                child<QCheckBox>(dlg, "cbTrigStart")->click();
                QTest::mouseClick(dlg->triggerButton(), Qt::LeftButton, {}, dlg->triggerButton()->crossRect().center());
            }
            child<QPushButton>(dlg, "bnOK")->click();
        });
        EXPECT_EQ(f.kind, program ? 104 : 101);
        ASSERT_EQ(f.buffer.size(), 172u);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f.buffer.data()), 2).toHex(), QByteArray("4000"));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f.buffer.data() + 109), 7).toHex(),
                  program ? QByteArray("956c014bb60000") : QByteArray("956c014bb60040"));
        if (program)
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f.buffer.data() + 116), 7).toHex(),
                      QByteArray("0003ffa0ff0000"));
        quint64 want = 0;
        for (const simpa::DaliFrame& fr : simpa::DaliFrames(kSeed, f.fromPs, f.trigPs + simpa::kDaliCyclePs)) {
            if (!program || fr.bytes == std::vector<uint8_t>{0x03, 0xA0}) {
                want = fr.startPs;
                break;
            }
        }
        ASSERT_GT(want, 0u) << "the bus has no such frame after the pre-trigger part";
        EXPECT_NEAR(double(f.trigPs), double(want), 2.0 * kPeriodPs);
    }
}
