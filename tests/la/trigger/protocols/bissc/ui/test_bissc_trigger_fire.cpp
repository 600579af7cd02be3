// A BiSS-C trigger set in its real dialog (buttons pressed) fires a
// demonstration capture where it says: the buffer the instrument received
// (journal) is the one the capture controller built (the 2-us length of 200
// MHz, D0 07 90 01 at 109), and the trigger cursor lies on the first MA edge
// of the control frame the slave's own record names after the pre-trigger
// part: for the program (a command with IDS 08h, as the addressed commands
// to slave 3 carry it) the first such command, for the condition "CRC4 Error" the frame whose CRC-4 was
// damaged.

#include "la/trigger/protocols/bissc/BissCClause.h"
#include "la/trigger/protocols/bissc/ui/BissC_TrigObjWidget.h"
#include "la/trigger/protocols/bissc/ui/BissC_Trigger.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/BisscWordSource.h"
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

TEST(BissCTriggerFires, DialogProgramAndConditionPutTheCursorOnTheirFrame)
{
    testenv::ScopedTestFolder folder;
    struct Row {
        bool program;
        const char* what;
    } rows[] = {{true, "the first command with IDS 08h"}, {false, "the frame with a damaged CRC-4"}};
    const uint64_t seed = 5;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const bool program = row.program;
        const trigfire::Fired f = trigfire::runCapture(LaTrigBissC, 316, seed, 16 << 20, [program](QWidget* w) {
            auto* dlg = dynamic_cast<BissC_Trigger*>(w);
            ASSERT_TRUE(dlg);
            child<QSpinBox>(dlg, "spMA")->setValue(4);
            child<QSpinBox>(dlg, "spSLO")->setValue(5);
            if (program) {
                BissC_TrigObjWidget* ed = dlg->eventEditor(0);
                ed->ctsBox()->setCurrentIndex(1);   // "Commands(0h)"
                ed->idsEdit()->setText(QStringLiteral("08h"));
            } else {
                child<QCheckBox>(dlg, "ckCRC4Err")->click();
                QTest::mouseClick(dlg->triggerButton(), Qt::LeftButton, {}, dlg->triggerButton()->crossRect().center());
            }
            child<QPushButton>(dlg, "bnOK")->click();
        });
        ASSERT_EQ(f.buffer.size(), 316u);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f.buffer.data()), 4).toHex(), QByteArray("10002000"));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f.buffer.data() + 109), 4).toHex(), QByteArray("d0079001"));
        quint64 want = 0;
        const uint64_t fromCycle = f.fromPs / simpa::kBisscCyclePs + 1;
        for (const simpa::BisscTransaction& t :
             simpa::BisscTransactionsIn(seed, fromCycle, fromCycle + 16 * simpa::kBisscCyclesPerEpisode)) {
            const bool command = t.kind == simpa::BisscKind::Broadcast || t.kind == simpa::BisscKind::Addressed ||
                                 t.kind == simpa::BisscKind::UnknownCommand;
            const bool wanted = program ? command && t.ids == 0x08 : t.crc4Damaged;
            if (wanted) {
                want = t.startCycle * simpa::kBisscCyclePs;
                break;
            }
        }
        ASSERT_GT(want, 0u) << "the slave has no such frame after the pre-trigger part";
        EXPECT_NEAR(double(f.trigPs), double(want), 2.0 * kPeriodPs);
    }
}
