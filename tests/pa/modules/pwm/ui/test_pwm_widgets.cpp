// The PWM settings dialog: rows switched on one after another, the
// direction boxes, the RS485 port lines, the defaults and what OK writes.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/pwm/PWMModule.h"
#include "pa/modules/pwm/ui/PWMFilterWidget.h"
#include "pa/modules/pwm/ui/cPWMSetDlg.h"
#include "widgets/KvSpinBox.h"
#include "widgets/cThresWidget.h"

#include "pa/modules/common/WidgetTestHelpers.h"
#include "support/PageTestTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace pa::modules::pwm;
namespace F = PWMParamField;

namespace {

// Holds the selected protocol for the length of a test. Each test declares it ahead of its
// dialogs, so these are destroyed first and CloseModule runs after the last of them is gone.
struct Module {
    Module() { SelectProtocol(&ctx, PWMProtocolId); }
    ~Module() { CloseModule(&ctx); }
    cPWMParam *param() { return static_cast<cPWMParam *>(ctx.param); }
    quint8 *blob() { return param()->Blob(); }
    PAModuleCtx ctx;
};

// Checks a row's group box as the user does (the box's clicked signal).
void clickRow(cPWMSetDlg &dlg, int row)
{
    QGroupBox *box = dlg.rowBox(row);
    // setChecked() emits toggled but not clicked, so clicked is emitted by hand with the new
    // state; without it, a handler on clicked would not run.
    box->setChecked(!box->isChecked());
    emit box->clicked(box->isChecked());
}

} // namespace

TEST(PWMSetDlg, RowsSwitchOnOneAfterAnother)
{
    Module m;
    cPWMSetDlg dlg(m.param());
    // The defaults: PWM #1 on, PWM #2 offered, the rest not.
    EXPECT_TRUE(dlg.rowBox(0)->isChecked());
    EXPECT_TRUE(dlg.rowBox(1)->isEnabled());
    for (int r = 2; r < 6; ++r)
        EXPECT_FALSE(dlg.rowBox(r)->isEnabled()) << r;
    // Rows count from 0, so row 1 is PWM #2. Switching on row r must offer row r + 1: after r = 3
    // the rows 0 to 3 are on, and row 4 is enabled but still unchecked.
    for (int r = 1; r < 4; ++r) {
        clickRow(dlg, r);
        EXPECT_TRUE(dlg.rowBox(r + 1)->isEnabled()) << r;
    }
    for (int r = 1; r < 6; ++r) {
        // click() does nothing on a disabled button, so the loop may also run over rows that are
        // not on.
        dlg.directionCheck(r)->click();
    }
    // PWM #2 off: #3 to #6 off and disabled, the directions of rows 2 to 6 cleared.
    clickRow(dlg, 1);
    for (int r = 2; r < 6; ++r) {
        EXPECT_FALSE(dlg.rowBox(r)->isChecked()) << r;
        EXPECT_FALSE(dlg.rowBox(r)->isEnabled()) << r;
    }
    for (int r = 1; r < 6; ++r)
        EXPECT_FALSE(dlg.directionCheck(r)->isChecked()) << r;
    // The RX box goes with row 1 and the TX box with row 0: with only PWM #1 left on, TX stays
    // available until the next click switches row 0 off as well.
    EXPECT_FALSE(child<QCheckBox>(&dlg, "m_CK_RS485_RX")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(&dlg, "m_CK_RS485_TX")->isEnabled());
    clickRow(dlg, 0);
    EXPECT_FALSE(child<QCheckBox>(&dlg, "m_CK_RS485_TX")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(&dlg, "m_CK_RS485_RX")->isEnabled());
}

TEST(PWMSetDlg, OkWritesSignalsDirectionsAndLines)
{
    Module m;
    {
        // The dialog lives in a block of its own, so the checks below read what SettingOK() left
        // in the parameters after the dialog is gone.
        cPWMSetDlg dlg(m.param());
        dlg.SettingDefault();
        for (int r = 0; r < 6; ++r) {
            EXPECT_EQ(dlg.pulseBox(r)->value(), 2 * r);
            EXPECT_EQ(dlg.directionBox(r)->value(), 2 * r + 1);
            EXPECT_EQ(dlg.pulseBox(r)->prefix(), "LA-");
        }
        clickRow(dlg, 1);
        dlg.directionCheck(1)->click();
        EXPECT_TRUE(dlg.directionBox(1)->isEnabled());
        EXPECT_TRUE(dlg.messageBox(1)->isEnabled());
        dlg.messageBox(1)->setCurrentIndex(1);
        dlg.pulseBox(1)->setValue(7);
        child<QRadioButton>(&dlg, "m_RD_Freq")->setChecked(true);
        child<QComboBox>(&dlg, "m_CB_SampleRate")->setCurrentIndex(5);
        dlg.SettingOK();
    }
    const quint8 *b = m.blob();
    EXPECT_EQ(PAGetLE<qint32>(b, F::EnabledCount), 2);
    EXPECT_EQ(PAGetLE<qint32>(b, F::LineCount), 3);
    EXPECT_EQ(b[F::Lines], 0);
    EXPECT_EQ(b[F::Lines + 1], PWMNoLine);
    EXPECT_EQ(b[F::Lines + 2], 7);
    EXPECT_EQ(b[F::Lines + 3], 3);
    EXPECT_EQ(b[F::Lines + 4], PWMNoLine);
    EXPECT_EQ(b[F::Used], 1);
    EXPECT_EQ(b[F::Used + 3], 1);
    EXPECT_EQ(b[F::Used + 1], 0);
    // DirMessage holds four bytes a row, so + 4 is row 1.
    EXPECT_EQ(PAGetLE<qint32>(b, F::DirMessage + 4), 1);
    EXPECT_EQ(b[F::ChartFreq], 1);
    EXPECT_EQ(b[F::ChartDuty], 0);
    EXPECT_EQ(PAGetLE<quint64>(b, PAParam::SampleRate), 10000000u);
    EXPECT_EQ(PAGetLE<qint32>(b, F::RateIndex), 5);
    EXPECT_EQ(b[PAParam::PortFlag], 0);
    // The twelve lines of the rows: 0..11 but 2, and 7.
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0x0FFB);
    // Reopened: the rows as saved.
    cPWMSetDlg again(m.param());
    EXPECT_TRUE(again.rowBox(1)->isChecked());
    EXPECT_TRUE(again.directionCheck(1)->isChecked());
    EXPECT_EQ(again.pulseBox(1)->value(), 7);
    // Two rows were saved as on, so row 2 is the next one offered and row 3 must stay disabled.
    EXPECT_TRUE(again.rowBox(2)->isEnabled());
    EXPECT_FALSE(again.rowBox(3)->isEnabled());
    EXPECT_TRUE(child<QRadioButton>(&again, "m_RD_Freq")->isChecked());
}

TEST(PWMSetDlg, Rs485PortLines)
{
    Module m;
    cPWMSetDlg dlg(m.param());
    QCheckBox *tx = child<QCheckBox>(&dlg, "m_CK_RS485_TX");
    tx->click();
    EXPECT_FALSE(dlg.pulseBox(0)->isEnabled());
    EXPECT_FALSE(dlg.directionCheck(0)->isEnabled());
    dlg.resize(734, 686);
    keepShot(&dlg, QStringLiteral("pwm-settings"));
    dlg.SettingOK();
    // The pointer stays in use across the second SettingOK() below, so both rounds of checks read
    // the same blob.
    const quint8 *b = m.blob();
    EXPECT_EQ(b[PAParam::PortFlag], 1);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0xC000);
    EXPECT_EQ(b[F::Lines], 14);
    EXPECT_EQ(b[F::Rs485Tx], 1);
    std::vector<quint8> rec(8 * PADecodeSettingSize);
    EXPECT_EQ(PALaConfigBlocks(&m.ctx, rec.data(), qint32(rec.size()), nullptr, nullptr), 1);
    // The line must also reach the decode settings: the 16-bit value at byte 134 of the first
    // record is 14.
    EXPECT_EQ(PAGetLE<quint16>(rec.data(), 134), 14);
    tx->click();
    EXPECT_TRUE(dlg.pulseBox(0)->isEnabled());
    dlg.SettingOK();
    EXPECT_EQ(b[PAParam::PortFlag], 0);
    EXPECT_EQ(b[F::Lines], 0);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0x0FFF);

    PWMFilterWidget filter(static_cast<cPWMFilter *>(m.ctx.filter));
    EXPECT_EQ(filter.objectName(), "PWMFilterWidget");
    EXPECT_EQ(filter.size(), QSize(285, 381));
}
