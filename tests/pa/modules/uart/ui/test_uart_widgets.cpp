// The UART filter panel and settings panel: form -> filter blob -> visible
// rows, blob -> form, and form -> settings -> firmware parameter block.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/uart/UARTModule.h"
#include "pa/modules/uart/ui/UARTFilterWidget.h"
#include "pa/modules/uart/ui/cUARTSetDlg.h"
#include "sim/pa/UARTWords.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/common/WidgetTestHelpers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

using namespace pa::modules::uart;
using namespace simpa;
namespace P = UARTParamField;

namespace {

// Bundles the UART settings, filter and row store behind one module context. Each test, and each
// settings case in a loop, builds its own, so fields set in one never reach the next.
struct Module : ModuleContext<cUARTParam> {
    Module() : ModuleContext(UARTProtocolId) {}
};

} // namespace

// One filter object is shared by the widget and the context. Applying the form writes the filter
// blob, and PARowPredicate then reads that same blob, so no further step lies between the combo
// and the visible rows.
TEST(UARTFilterWidget, HiddenLineFromTheCombo)
{
    Module m;
    // Rows: Tx "AB", Rx "C", Tx "D" (a break cuts the rows).
    m.param()->SetField(P::Stamp, UARTWrapStamp);
    // With two characters to a row, "AB" fills the first row. The line change at 'C' starts the
    // second, and the change back at 'D' starts the third.
    m.param()->SetField(P::WrapLength, 2);
    const std::vector<quint32> words = {UARTCharWord('A'), UARTCharWord('B'), UARTCharWord('C', true), UARTCharWord('D')};
    // The length is in bytes, so the four words count as 16. The empty feed that follows ends the
    // capture before the rows are counted.
    PAFeed(&m.ctx, words.data(), qint32(words.size() * 4), 3);
    PAFeed(&m.ctx, nullptr, 0, 0);
    ASSERT_EQ(m.store.Count(), 3);
    UARTFilterWidget w(static_cast<cUARTFilter *>(m.ctx.filter));
    auto *combo = child<QComboBox>(&w, "m_cbFilterCh");
    ASSERT_EQ(combo->count(), 3);
    // The masks are built from each row's Status cell, where 0 means Tx, rather than from an
    // assumed row order. With rows in the order of the words, txRows is "101" and its complement
    // rxRows is "010".
    QString txRows;   // '1' for a Tx row
    for (qint64 r = 0; r < 3; ++r)
        txRows += m.store.At(quint64(r))->cells[UARTCell::Status].toLongLong() == 0 ? QLatin1Char('1') : QLatin1Char('0');
    ASSERT_EQ(txRows.count(QLatin1Char('1')), 2);
    QString rxRows = txRows;
    for (QChar &ch : rxRows)
        ch = ch == QLatin1Char('1') ? QLatin1Char('0') : QLatin1Char('1');
    // The combo index is stored unchanged as HiddenLine. Index 0 hides nothing and leaves the
    // filter disabled, 1 hides Tx so the Rx rows remain, and 2 hides Rx so the Tx rows remain.
    struct Case {
        int index;
        quint8 enabled;
        QString shown;
    } cases[] = {{0, 0, QStringLiteral("111")}, {1, 1, rxRows}, {2, 1, txRows}};
    for (const Case &c : cases) {
        combo->setCurrentIndex(c.index);
        w.FilterApply();
        // Applying makes the form and the blob agree, so the widget must no longer report an edit.
        EXPECT_FALSE(w.isEdited(0));
        EXPECT_EQ(m.ctx.filter->Blob()[UARTFilterField::Enabled], c.enabled);
        EXPECT_EQ(PAGetLE<qint32>(m.ctx.filter->Blob(), UARTFilterField::HiddenLine), c.index);
        QString shown;
        for (qint64 r = 0; r < 3; ++r)
            shown += PARowPredicate(&m.ctx, r, 0) ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(shown, c.shown) << c.index;
    }
    // The blob shown again in a fresh widget; clear resets it and shows every row.
    UARTFilterWidget again(static_cast<cUARTFilter *>(m.ctx.filter));
    // The last case left index 2 in the blob, and the new widget has to pick it up from there, as
    // it shares nothing else with the first one.
    EXPECT_EQ(child<QComboBox>(&again, "m_cbFilterCh")->currentIndex(), 2);
    again.FilterClear();
    EXPECT_EQ(child<QComboBox>(&again, "m_cbFilterCh")->currentIndex(), 0);
    EXPECT_EQ(PARowPredicate(&m.ctx, 0, 0), 1);
}

TEST(UARTSetDlg, OpeningShowsTheSettingsAndStampsTheWrapDefaults)
{
    Module m;
    m.param()->SetField(P::Baud, 115200);
    // The field holds the character width less 4, so 5 stands for 9 bits. The combo and the
    // firmware block tests rely on the same offset.
    m.param()->SetField(P::DataBits, 5);   // 9 bits
    m.param()->SetField(P::Parity, 2);
    m.param()->SetField(P::StopBits, 2);
    m.param()->SetField(P::TxChannel, 6);
    m.param()->SetField(P::RxChannel, 9);
    // The settings must start without the stamp. Otherwise the check further down, that opening
    // the dialog writes it, would prove nothing.
    ASSERT_NE(m.param()->Field(P::Stamp), UARTWrapStamp);
    cUARTSetDlg dlg(m.param());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("RS485 Settings"));
    EXPECT_EQ(child<QComboBox>(&dlg, "m_cb_DBits")->currentText(), QStringLiteral("9"));
    EXPECT_EQ(child<QComboBox>(&dlg, "m_cb_Parity")->currentText(), QStringLiteral("Even"));
    EXPECT_EQ(child<QComboBox>(&dlg, "m_cb_SBits")->currentText(), QStringLiteral("2"));
    EXPECT_EQ(child<QComboBox>(&dlg, "m_cb_Polarity")->count(), 2);
    // No wrap length was set above, so the 8 on the slider is the default that opening fills in
    // along with the stamp.
    EXPECT_EQ(child<QSlider>(&dlg, "horizontalSlider")->value(), 8);
    EXPECT_EQ(child<QLabel>(&dlg, "label_Bytes")->text(), QStringLiteral("8 bytes"));
    // Nine bits need three hex digits, (9 + 3) / 4 = 3, hence three zeros.
    EXPECT_EQ(child<QLineEdit>(&dlg, "lineEdit")->text(), QStringLiteral("000"));
    EXPECT_FALSE(child<QLineEdit>(&dlg, "lineEdit_2")->isEnabled());
    EXPECT_EQ(dlg.channelPanel()->channel(0), 6);
    EXPECT_EQ(dlg.channelPanel()->channel(1), 9);
    EXPECT_EQ(dlg.channelPanel()->dataRate(), 115200);
    // Opening stored the line-wrap defaults with the stamp.
    EXPECT_EQ(m.param()->Field(P::Stamp), UARTWrapStamp);
    EXPECT_EQ(m.param()->Field(P::WrapLength), 8);
    // Filling in the wrap defaults changes the settings but must not count as an edit by the user.
    EXPECT_FALSE(dlg.isEdited(0));
    const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    // Pictures are written just when the environment variable names a directory. A normal run
    // skips this block, and the results of the saves are not checked.
    if (!dir.isEmpty()) {
        dlg.resize(dlg.sizeHint());
        dlg.grab().save(dir + QStringLiteral("/uart_settings.png"));
        UARTFilterWidget filter(static_cast<cUARTFilter *>(m.ctx.filter));
        filter.grab().save(dir + QStringLiteral("/uart_filter.png"));
    }
}

TEST(UARTSetDlg, PatternEditsKeepHexDigitsOfTheDataWidth)
{
    Module m;
    cUARTSetDlg dlg(m.param());
    auto *edit = child<QLineEdit>(&dlg, "lineEdit");
    auto *bits = child<QComboBox>(&dlg, "m_cb_DBits");
    // An unchecked group box disables its children, and a disabled line edit takes no key events,
    // so the typing below would leave it unchanged.
    child<QGroupBox>(&dlg, "groupBox_2")->setChecked(true);   // the edits live in the pattern group
    struct Case {
        const char *bits;
        const char *typed;
        const char *kept;
    } cases[] = {{"8", "0x1G2", "01"}, {"12", "0x1G2", "012"}, {"16", "abcdef", "ABCD"}, {"4", "zz9", "9"}};
    for (const Case &c : cases) {
        bits->setCurrentText(QLatin1String(c.bits));
        // A width change fills the edit with zeros up to its limit, so it has to be emptied before
        // typing or there would be no room for the keys.
        edit->clear();
        QTest::keyClicks(edit, QLatin1String(c.typed));
        EXPECT_EQ(edit->text(), QLatin1String(c.kept)) << c.bits << " " << c.typed;
        // The static helper must give the same result as typing. The digit count rounds up to
        // whole hex digits: widths 4, 8, 12 and 16 give 1, 2, 3 and 4.
        EXPECT_EQ(cUARTSetDlg::PatternText(QLatin1String(c.typed), (QString(QLatin1String(c.bits)).toInt() + 3) / 4),
                  QLatin1String(c.kept));
    }
    // A new data width resets both edits to zeros of its digit count.
    bits->setCurrentText(QStringLiteral("8"));
    // Going from 8 to 9 bits crosses a digit boundary, from two digits to three, so both the reset
    // and the new length show.
    bits->setCurrentText(QStringLiteral("9"));
    EXPECT_EQ(edit->text(), QStringLiteral("000"));
    EXPECT_EQ(child<QLineEdit>(&dlg, "lineEdit_2")->text(), QStringLiteral("000"));
    // The second edit follows "2nd" inside the checked pattern group.
    auto *group = child<QGroupBox>(&dlg, "groupBox_2");
    auto *second = child<QCheckBox>(&dlg, "checkBox");
    group->setChecked(true);
    // click() toggles the box as a user would and emits clicked as well as toggled, while
    // setChecked() emits no clicked signal.
    second->click();
    EXPECT_TRUE(child<QLineEdit>(&dlg, "lineEdit_2")->isEnabled());
    second->click();
    EXPECT_FALSE(child<QLineEdit>(&dlg, "lineEdit_2")->isEnabled());
}

// Sets each control, accepts the dialog, and then follows the values twice: into the settings blob
// and from there into the firmware block built from it.
TEST(UARTSetDlg, OkWritesTheSettingsAndTheFirmwareBlockFollows)
{
    // The first case gives mask (1 << 2) | (1 << 5) = 0x24. The second uses the external port,
    // whose mask is 0xC000 whatever tx and rx say. The third puts both lines on channel 3, so the
    // mask has the single bit 0x8.
    struct Case {
        bool portAllowed, port;
        int tx, rx, rate;
        const char *bits, *parity, *stop, *polarity;
        int slider;
        bool idle, pattern, second;
        const char *p1, *p2;
        quint16 mask;
        qint32 baud;
    } cases[] = {
        {false, false, 2, 5, 19200, "7", "Odd", "1.5", "Idle Low", 16, true, true, true, "0d", "0A", 0x24, 19200},
        {true, true, 0, 1, 9600, "8", "None", "1", "Idle High", 4, false, false, false, "", "", 0xC000, 9600},
        {false, false, 3, 3, 2000000, "9", "Mark", "2", "Idle High", 128, true, true, false, "1ff", "", 0x8, 921600},
    };
    for (const Case &c : cases) {
        Module m;
        if (c.portAllowed)
            PASetLE<qint32>(m.param()->Blob(), PAParam::StoreStamp, 1);
        cUARTSetDlg dlg(m.param());
        dlg.channelPanel()->selectExtPort(c.port);
        dlg.channelPanel()->setChannel(0, c.tx);
        dlg.channelPanel()->setChannel(1, c.rx);
        dlg.channelPanel()->setDataRate(c.rate);
        child<QComboBox>(&dlg, "m_cb_DBits")->setCurrentText(QLatin1String(c.bits));
        child<QComboBox>(&dlg, "m_cb_Parity")->setCurrentText(QLatin1String(c.parity));
        child<QComboBox>(&dlg, "m_cb_SBits")->setCurrentText(QLatin1String(c.stop));
        child<QComboBox>(&dlg, "m_cb_Polarity")->setCurrentText(QLatin1String(c.polarity));
        child<QSlider>(&dlg, "horizontalSlider")->setValue(c.slider);
        child<QCheckBox>(&dlg, "checkBox_2")->setChecked(c.idle);
        child<QGroupBox>(&dlg, "groupBox_2")->setChecked(c.pattern);
        child<QCheckBox>(&dlg, "checkBox")->setChecked(c.second);
        // The patterns go in after the data width, because a change of width resets both edits to
        // zeros and would wipe them.
        child<QLineEdit>(&dlg, "lineEdit")->setText(QLatin1String(c.p1));
        child<QLineEdit>(&dlg, "lineEdit_2")->setText(QLatin1String(c.p2));
        dlg.SettingOK();
        const quint8 *b = m.param()->Blob();
        EXPECT_EQ(b[PAParam::PortFlag], c.port ? 1 : 0) << c.rate;
        EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), c.mask) << c.rate;
        // The Baud field and the bit rate can differ: at 2000000 the field holds 921600 while
        // GetBitRate still returns the full rate.
        EXPECT_EQ(m.param()->Field(P::Baud), c.baud);
        EXPECT_EQ(m.param()->GetBitRate(), quint32(c.rate));
        EXPECT_EQ(m.param()->Field(P::DataBits), QString(QLatin1String(c.bits)).toInt() - 4);
        EXPECT_EQ(m.param()->Field(P::WrapLength), c.slider);
        EXPECT_EQ(m.param()->Field(P::WrapCopy), c.slider);
        EXPECT_EQ(b[P::IdleWrap], c.idle ? 1 : 0);
        EXPECT_EQ(b[P::PatternOn], c.pattern ? 1 : 0);
        EXPECT_EQ(b[P::TwoBytePattern], c.second ? 1 : 0);
        EXPECT_EQ(m.param()->Field(P::Pattern1), qint32(QString(QLatin1String(c.p1)).toUInt(nullptr, 16)));
        EXPECT_EQ(m.param()->Field(P::Interface), 5);
        quint8 *fw = nullptr;
        ASSERT_EQ(PABuildFwParam(&m.ctx, &fw), UARTFwParamSize);
        // The block keeps the two lines apart where the settings hold one combined mask. Channels
        // 2 and 5 become 0x0004 and 0x0020, and the external port uses bits 14 and 15.
        EXPECT_EQ(PAGetLE<quint16>(fw, 0), c.port ? 0x4000 : quint16(1u << c.tx));
        EXPECT_EQ(PAGetLE<quint16>(fw, 2), c.port ? 0x8000 : quint16(1u << c.rx));
        EXPECT_EQ(fw[117], quint8(QString(QLatin1String(c.bits)).toInt() - 4));
        EXPECT_EQ(fw[129], 0x20);
        // PABuildFwParam hands over an array that the caller has to free.
        delete[] fw;
    }
}

TEST(UARTSetDlg, DefaultsChangeTheFormOnly)
{
    Module m;
    // Parity starts at a value other than the default, so the form showing "None" while the field
    // still holds 1 proves that the two are separate.
    m.param()->SetField(P::Parity, 1);
    cUARTSetDlg dlg(m.param());
    dlg.SettingDefault();
    EXPECT_EQ(child<QSlider>(&dlg, "horizontalSlider")->value(), 2);
    EXPECT_EQ(child<QLabel>(&dlg, "label_Bytes")->text(), QStringLiteral("2 bytes"));
    EXPECT_EQ(child<QComboBox>(&dlg, "m_cb_DBits")->currentText(), QStringLiteral("8"));
    EXPECT_EQ(child<QComboBox>(&dlg, "m_cb_Parity")->currentText(), QStringLiteral("None"));
    EXPECT_TRUE(child<QCheckBox>(&dlg, "checkBox_2")->isChecked());
    EXPECT_FALSE(child<QGroupBox>(&dlg, "groupBox_2")->isChecked());
    // The default width of 8 bits also resizes the pattern edit to two digits.
    EXPECT_EQ(child<QLineEdit>(&dlg, "lineEdit")->text(), QStringLiteral("00"));
    EXPECT_EQ(dlg.channelPanel()->dataRate(), 9600);
    EXPECT_EQ(dlg.thresholdPanel()->threshold(), 1600);
    EXPECT_EQ(m.param()->Field(P::Parity), 1);   // the settings are untouched until OK
}
