// A USB PD trigger set in its real dialog (buttons pressed) fires a
// demonstration capture where it says: the buffer the instrument received
// (journal) is the one the capture controller built (CC on channel 3, the
// bit timing of 300 kbit/s at 200 MHz: 4D 01 A7 00 1D at 109), and the
// trigger cursor lies on the ordered set of the packet the board's line
// names after the pre-trigger part: for the program (event 1, a Request:
// header 1XX2h) the first Request, for the condition "Start of frame" the
// first packet.

#include "la/trigger/protocols/usbpd/UsbPdClause.h"
#include "la/trigger/protocols/usbpd/ui/USBPD_TrigObjWidget.h"
#include "la/trigger/protocols/usbpd/ui/USBPD_Trigger.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/UsbPdLaTraffic.h"
#include "support/TestEnv.h"
#include "support/TrigFireCapture.h"
#include "widgets/KvSpinBox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using trigfire::child;
using trigfire::kPeriodPs;

TEST(UsbPdTriggerFires, DialogProgramAndConditionPutTheCursorOnTheirPacket)
{
    testenv::ScopedTestFolder folder;
    for (const bool program : {true, false}) {
        SCOPED_TRACE(program ? "the first Request" : "the first packet");
        const trigfire::Fired f = trigfire::runCapture(LaTrigUSBPD, 292, 5, 16 << 20, [program](QWidget *w) {
            auto *dlg = dynamic_cast<USBPD_Trigger *>(w);
            ASSERT_TRUE(dlg);
            dlg->channelBox()->setValue(3);
            if (program) {
                child<QLineEdit>(dlg->eventEditor(0), "leMsgHeader")->setText(QStringLiteral("1XX2h"));
            } else {
                child<QCheckBox>(dlg, "ckSOP")->click();
                QTest::mouseClick(dlg->triggerButton(), Qt::LeftButton, {}, dlg->triggerButton()->crossRect().center());
            }
            child<QPushButton>(dlg, "bnOK")->click();
        });
        EXPECT_EQ(f.kind, program ? 104 : 101);
        ASSERT_EQ(f.buffer.size(), 292u);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(f.buffer.data()), 2).toHex(), QByteArray("0800"));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(f.buffer.data() + 109), 5).toHex(),
                  QByteArray("4d01a7001d"));
        quint64 want = 0;
        for (const simla::UsbPdLaPacket &p : simla::usbPdLaPackets(f.fromPs, f.trigPs + 2 * sim::kEpisodePs)) {
            const bool request = p.packet.sop == 0 && (p.packet.header & 0xF01F) == 0x1002;
            if (p.sopPs >= f.fromPs && (!program || request)) {
                want = p.sopPs;
                break;
            }
        }
        ASSERT_GT(want, 0u) << "the line has no such packet before the trigger";
        EXPECT_NEAR(double(f.trigPs), double(want), 2.0 * kPeriodPs);
    }
}
