// A USB 1.1 trigger set in its real dialog (buttons pressed) fires a
// demonstration capture where it says: the buffer the instrument received
// (journal) is the one the capture controller built (133 and 67 at 109 and
// 110 for 200 MHz, full speed), and the trigger cursor lies on the SYNC of
// the packet the board's own packet list names after the pre-trigger part:
// for the program (event 1: a SETUP to address 5) the first such SETUP,
// for the condition "CRC16 Error" the first data packet with a wrong CRC16.

#include "la/trigger/protocols/usb11/Usb11Clause.h"
#include "la/trigger/protocols/usb11/ui/USB11_TrigObjWidget.h"
#include "la/trigger/protocols/usb11/ui/USB11_Trigger.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "sim/la/Usb11LaTraffic.h"
#include "sim/pa/Usb11Traffic.h"
#include "support/TestEnv.h"
#include "support/TrigFireCapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using trigfire::child;
using trigfire::kPeriodPs;

TEST(Usb11TriggerFires, DialogProgramAndConditionPutTheCursorOnTheirPacket)
{
    testenv::ScopedTestFolder folder;
    ASSERT_TRUE(simla::makeUsb11Layer(0, 1, true, 1)) << "the board's USB bus";
    struct Row {
        bool program;
        const char* what;
    } rows[] = {{true, "the first SETUP to address 5"}, {false, "the first data packet with a wrong CRC16"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const bool program = row.program;
        const trigfire::Fired f = trigfire::runCapture(LaTrigUSB11, 269, 5, 4 << 20, [program](QWidget* w) {
            auto* dlg = dynamic_cast<USB11_Trigger*>(w);
            ASSERT_TRUE(dlg);
            if (program) {
                USB11_TrigObjWidget* ed = dlg->eventEditor(0);
                child<QComboBox>(ed, "cbPIDSel")->setCurrentText(QStringLiteral("SETUP"));
                QLineEdit* a = child<QLineEdit>(ed, "edAddress_1");
                a->clear();
                QTest::keyClicks(a, QStringLiteral("05h"));
            } else {
                child<QCheckBox>(dlg, "ckCRC16Err")->click();
                QTest::mouseClick(dlg->triggerButton(), Qt::LeftButton, {}, dlg->triggerButton()->crossRect().center());
            }
            child<QPushButton>(dlg, "bnOK")->click();
        });
        EXPECT_EQ(f.kind, program ? 104 : 101);
        ASSERT_EQ(f.buffer.size(), 269u);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f.buffer.data()), 4).toHex(), QByteArray("01000200"));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f.buffer.data() + 109), 5).toHex(),
                  program ? QByteArray("8543020000") : QByteArray("8543020004"));
        quint64 want = 0;
        for (const simpa::Usb11Packet& p : simpa::Usb11Packets(0, f.trigPs + 2 * simpa::kUsb11FramePs, true, 5)) {
            const bool wanted = program ? p.bytes[0] == 0x2D && (p.bytes[1] & 0x7F) == 5 : p.error == 3;
            if (p.startPs >= f.fromPs && wanted) {
                want = p.startPs;
                break;
            }
        }
        ASSERT_GT(want, 0u) << "the bus has no such packet after " << f.fromPs;
        EXPECT_NEAR(double(f.trigPs), double(want), 2.0 * kPeriodPs);
    }
}
