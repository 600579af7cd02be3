// A SENT trigger set in its real dialog (buttons pressed) fires a
// demonstration capture where it says: the buffer the instrument received
// (journal) is the one the capture controller built, and the trigger
// cursor lies on the sync edge of the message the board's own record names
// after the pre-trigger part (the buffer carries the tick of "3 us" at 200
// MHz, 58 02 00 00 at 109): for the program (event 1, a message whose
// first data nibble is 3h, then a counter of two passes) the second such
// message, for the condition "Start of Short" the first Short serial
// message.

#include "la/trigger/protocols/sent/SentClause.h"
#include "la/trigger/protocols/sent/ui/SENT_TrigObjWidget.h"
#include "la/trigger/protocols/sent/ui/SENT_Trigger.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/SentTraffic.h"
#include "support/TestEnv.h"
#include "support/TrigFireCapture.h"
#include "widgets/KvSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using trigfire::child;
using trigfire::kPeriodPs;

TEST(SentTriggerFires, DialogProgramAndConditionPutTheCursorOnTheirMessage)
{
    testenv::ScopedTestFolder folder;
    struct Row {
        bool program;
        const char* what;
    } rows[] = {{true, "the second message whose first nibble is 3h"}, {false, "the first Short serial message"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const bool program = row.program;
        const trigfire::Fired f = trigfire::runCapture(LaTrigSENT, 260, 5, 16 << 20, [program](QWidget* w) {
            auto* dlg = dynamic_cast<SENT_Trigger*>(w);
            ASSERT_TRUE(dlg);
            dlg->channelBox()->setValue(6);
            child<QComboBox>(dlg, "cbPause")->setCurrentIndex(1);
            if (program) {
                SENT_TrigObjWidget* ed = dlg->eventEditor(0);
                child<QSpinBox>(ed, "spNumOfNibbles")->setValue(1);
                ed->nibbleEdit(0)->setText(QStringLiteral("3h"));
                trigfire::addCounter(dlg, 2);
            } else {
                child<QCheckBox>(dlg, "ckTrigShortStart")->click();
                QTest::mouseClick(dlg->triggerButton(), Qt::LeftButton, {}, dlg->triggerButton()->crossRect().center());
            }
            child<QPushButton>(dlg, "bnOK")->click();
        });
        EXPECT_EQ(f.kind, program ? 104 : 101);
        // The instrument's buffer: channel 6, "3 us" at 200 MHz, pause pulses, 6 nibbles.
        ASSERT_EQ(f.buffer.size(), 260u);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f.buffer.data()), 2).toHex(), QByteArray("4000"));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f.buffer.data() + 109), 6).toHex(),
                  program ? QByteArray("580200001614") : QByteArray("580200001654"));
        int seen = 0;
        quint64 want = 0;
        for (const simla::SentMessage& m : simla::sentMessages(f.fromPs, f.trigPs + sim::kEpisodePs)) {
            const bool wanted = program ? !m.badCrc && m.data[0] == 3
                                        : simla::sentSerialOf(m.number).first == m.number
                                              && !simla::sentSerialOf(m.number).enhanced;
            if (wanted && ++seen == (program ? 2 : 1)) {
                want = m.startPs;
                break;
            }
        }
        ASSERT_GT(want, 0u) << "the line has no such message before the trigger";
        EXPECT_NEAR(double(f.trigPs), double(want), 2.0 * kPeriodPs);
    }
}
