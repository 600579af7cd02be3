// The LTPI widgets: the settings dialog's form -> settings record (probe
// rows, latch mode and phase controls, UART and report options, the trigger
// conditions and pattern) and back, and the filter panels of both tables ->
// filter blob -> shown rows. PELLUCAST_TEST_SHOTS=<folder> keeps pictures.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/ltpi/LTPIModule.h"
#include "pa/modules/ltpi/ui/LTPIFilterWidget.h"
#include "pa/modules/ltpi/ui/LTPISetDlg.h"
#include "widgets/cThresWidget.h"


#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

using namespace pa::modules::ltpi;
namespace F = LTPIField;
namespace FF = LTPIFilterField;

namespace {

// Holds a context with the LTPI module selected for as long as it lives. The dialogs and filter
// panels are made on this context, so each test declares its Module first: locals are destroyed in
// reverse order, and the panels are gone before CloseModule runs.
struct Module {
    Module() { SelectProtocol(&ctx, LTPIProtocolId); }
    ~Module() { CloseModule(&ctx); }
    cLTPIParam *param() { return static_cast<cLTPIParam *>(ctx.param); }
    std::unique_ptr<LTPISetDlg> dialog()
    {
        // The cast is unchecked and holds only because the constructor selected LTPIProtocolId.
        // The caller owns the dialog.
        return std::unique_ptr<LTPISetDlg>(static_cast<LTPISetDlg *>(PACreateSetDialog(32, &ctx)));
    }
    std::unique_ptr<LTPIFilterWidget> filterWidget(int table)
    {
        // Table 0 gives the panel of frame types, which works on ctx.filter; table 1 gives the one
        // of tunneled channels, on ctx.filter2.
        return std::unique_ptr<LTPIFilterWidget>(static_cast<LTPIFilterWidget *>(PACreateFilterWidget(32, &ctx, table)));
    }
    PAModuleCtx ctx;
};

// Finds a control by its Qt object name, so renaming one in the form breaks these tests. A
// function that returns a value cannot use gtest's ASSERT macros; EXPECT_TRUE prints the missing
// name before the caller uses the null pointer.
template <class T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// Does nothing while the variable is unset, and no check depends on the picture being saved.
void keepShot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("PELLUCAST_TEST_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

TEST(LtpiSetDlg, FormIntoTheRecord)
{
    Module m;
    auto dlg = m.dialog();
    ASSERT_TRUE(dlg);
    QWidget *ui = dlg.get();
    // A child's isVisible() is false until its window is shown, so the visibility checks below
    // mean something only after this.
    dlg->show();
    // The loaded defaults: Auto latch with the manual controls shown, 9600 8N1, combined rows.
    EXPECT_EQ(child<QComboBox>(ui, "cbLatchMode")->currentIndex(), 2);
    EXPECT_TRUE(child<QSpinBox>(ui, "sbShiftTx")->isVisible());
    EXPECT_EQ(child<QLabel>(ui, "lbLatchNote")->text(), QStringLiteral("Auto latch mode: manual phase correction is available."));
    EXPECT_EQ(child<QComboBox>(ui, "cbBaud")->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(child<QComboBox>(ui, "cbDisplayMode")->currentIndex(), 0);
    EXPECT_FALSE(child<QGroupBox>(ui, "gbProbe")->isVisible());
    // The hidden probe group carries its two pictures, each within 125 x 110.
    for (const char *name : {"lbProbePictureTx", "lbProbePictureRx"}) {
        const QLabel *picture = child<QLabel>(ui, name);
        // ASSERT, because the next line dereferences the pointer.
        ASSERT_TRUE(picture->pixmap()) << name;
        EXPECT_FALSE(picture->pixmap()->isNull()) << name;
        EXPECT_LE(picture->maximumWidth(), 125);
        EXPECT_LE(picture->maximumHeight(), 110);
    }

    // Row 0 takes row 2's signal: row 2 gets the signal no row showed.
    child<QComboBox>(ui, "cbSignal0")->setCurrentIndex(2);
    EXPECT_EQ(child<QComboBox>(ui, "cbSignal2")->currentIndex(), 0);
    QTest::mouseClick(child<QPushButton>(ui, "pbPolarity1"), Qt::LeftButton);
    EXPECT_EQ(child<QPushButton>(ui, "pbPolarity1")->text(), QStringLiteral("-\n+"));
    child<QSpinBox>(ui, "sbShiftTx")->setValue(5);
    child<QSpinBox>(ui, "sbShiftRx")->setValue(9);
    child<QSpinBox>(ui, "sbDuty0")->setValue(-1);
    child<QSpinBox>(ui, "sbDuty3")->setValue(3);
    child<QComboBox>(ui, "cbBaud")->setCurrentIndex(4);
    child<QComboBox>(ui, "cbParity")->setCurrentIndex(2);
    child<QComboBox>(ui, "cbDisplayMode")->setCurrentIndex(1);
    child<QCheckBox>(ui, "ckMerge")->setChecked(true);
    child<QCheckBox>(ui, "ckOemParsing")->setChecked(true);
    child<QCheckBox>(ui, "ckTrigCrc")->setChecked(true);
    child<QCheckBox>(ui, "ckTrigData")->setChecked(true);
    child<QComboBox>(ui, "cbPatternLane")->setCurrentIndex(0);
    child<QComboBox>(ui, "cbPatternByte0")->setCurrentIndex(2);
    // Three ways to write a byte at once: with a 0x prefix, with two digits and with a single
    // digit, separated by commas and blanks.
    child<QLineEdit>(ui, "lePattern")->setText(QStringLiteral("0x3c, 01, 7"));
    EXPECT_EQ(dlg->invalidField(), QString());
    keepShot(dlg.get(), QStringLiteral("ltpi-settings-auto"));
    dlg->SettingOK();
    // This pointer is read again after the later SettingOK calls, one of them from a second
    // dialog: they all have to write into the same record.
    cLTPIParam *p = m.param();
    // The form goes by row, the record by signal: signal 0 now sits on row 2 and gives 32 + 2 =
    // 34.
    EXPECT_EQ(p->ProbeChannel(0), 34);   // Tx CLK on row 2
    EXPECT_EQ(p->ProbeChannel(2), 32);   // Rx CLK on row 0
    // Signal 1 is still on row 1, so bit 1 is the same whether counted by row or by signal.
    EXPECT_EQ(p->Field(F::ProbePolarity), 1 << 1);
    EXPECT_EQ(PAGetLE<quint16>(p->Blob(), PAParam::ChannelMask), 0x000F);
    EXPECT_EQ(p->Field(F::FwTuning + 8), 5);
    EXPECT_EQ(p->Field(F::FwTuning + 12), 9);
    // Each duty control has two bits of a word, at twice its number, and here the sign picks the
    // word: -1 on control 0 is stored as 1 at +16, and 3 on control 3 as 3 << 6 = 0xC0 at +20.
    EXPECT_EQ(p->Field(F::FwTuning + 16), 1);
    EXPECT_EQ(p->Field(F::FwTuning + 20), 3 << 6);
    EXPECT_EQ(p->Field(F::UartBaud), 115200);
    EXPECT_EQ(p->Field(F::UartParity), 2);
    EXPECT_EQ(p->Field(F::TunnelMode), 2);
    // Merging is bit 1, set on top of bit 0, hence 3; the check of the defaults at the end of this
    // test looks at bit 1 alone.
    EXPECT_EQ(p->Field(F::FrameRowMode), 3);
    EXPECT_EQ(p->Field(F::OemParsing), 1);
    EXPECT_EQ(p->Field(F::TriggerEnabled), 1);
    EXPECT_EQ(p->Field(F::TriggerPattern), 1);
    EXPECT_EQ(p->Blob()[F::TriggerWord], 0x80);
    const quint8 *pattern = p->Blob() + F::PatternHeader;
    // The low bits count the pattern's bytes: the one chosen in cbPatternByte0 and the three
    // typed, 4 in all. 0x20 goes with lane 0.
    EXPECT_EQ(pattern[3], 0x20 | 4);
    // The pattern's bytes start at offset 4 with the chosen one, and the typed ones follow it.
    EXPECT_EQ(pattern[4], 0xFC);
    EXPECT_EQ(pattern[5], 0x3C);
    EXPECT_EQ(pattern[6], 0x01);
    EXPECT_EQ(pattern[7], 0x07);
    // The mask lies 16 bytes after the pattern: offsets 20 to 23 are 0xFF for the four bytes in
    // use, and 24, the fifth, is 0.
    EXPECT_EQ(pattern[20], 0xFF);
    EXPECT_EQ(pattern[24], 0x00);

    // SDR hides the manual controls and stores no phase tuning.
    child<QComboBox>(ui, "cbLatchMode")->setCurrentIndex(0);
    EXPECT_FALSE(child<QSpinBox>(ui, "sbShiftTx")->isVisible());
    EXPECT_EQ(child<QLabel>(ui, "lbLatchNote")->text(), QStringLiteral("SDR latch mode: phase is adjusted automatically."));
    for (QCheckBox *c : {child<QCheckBox>(ui, "ckTrigCrc"), child<QCheckBox>(ui, "ckTrigData")})
        c->setChecked(false);
    keepShot(dlg.get(), QStringLiteral("ltpi-settings-sdr"));
    dlg->SettingOK();
    // Offsets 8, 12, 16 and 20: both shifts and both duty words, all of them nonzero after the
    // first SettingOK.
    for (int k = 2; k <= 5; ++k)
        EXPECT_EQ(p->Field(F::FwTuning + 4 * k), 0) << k;
    EXPECT_EQ(p->Field(F::TriggerEnabled), 0);
    EXPECT_EQ(p->Blob()[F::TriggerWord], 0);
    EXPECT_EQ(p->Blob()[F::PatternHeader + 4], 0xFC);   // the pattern is still filled from the controls

    // A new dialog shows what was stored; Default restores the defaults.
    auto again = m.dialog();
    QWidget *u2 = again.get();
    EXPECT_EQ(child<QComboBox>(u2, "cbSignal0")->currentIndex(), 2);
    EXPECT_TRUE(child<QPushButton>(u2, "pbPolarity1")->isChecked());
    EXPECT_EQ(child<QComboBox>(u2, "cbBaud")->currentText(), QStringLiteral("115200"));
    EXPECT_EQ(child<QComboBox>(u2, "cbPatternByte0")->currentIndex(), 2);
    // The text comes back in one form, two upper-case digits a byte with blanks between. FC is not
    // in it, as the combo box shows that byte.
    EXPECT_EQ(child<QLineEdit>(u2, "lePattern")->text(), QStringLiteral("3C 01 07"));
    again->SettingDefault();
    again->SettingOK();
    EXPECT_EQ(p->ProbeChannel(0), 32);
    EXPECT_EQ(p->Field(F::UartBaud), 9600);
    EXPECT_EQ(p->Field(F::LatchMode), 2);
    EXPECT_EQ(p->Field(F::FrameRowMode) & 2, 0);
}

TEST(LtpiSetDlg, PatternText)
{
    quint8 b[16];
    // FC, 3C, 01 and 7 count; zz does not.
    EXPECT_EQ(ltpiParsePatternText(QStringLiteral("FC 0x3c,01, zz 7"), b), 4);
    EXPECT_EQ(b[1], 0x3C);
    // What is not a byte is passed over and named.
    QString bad;
    // Only 3C and 7 are bytes: 1FF is too large, 0x has no digits and zz is not hex. The bytes
    // kept are packed without holes, so 7 lands in b[1], and only the first bad word is named.
    EXPECT_EQ(ltpiParsePatternText(QStringLiteral("0x3c 1FF 0x zz 7"), b, &bad), 2);
    EXPECT_EQ(bad, QStringLiteral("1FF"));
    EXPECT_EQ(b[1], 0x07);
    QStringList seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen << QString::number(i, 16);
    // The words run from 0 to 10 in hex. Reading stops at the 16 bytes b can hold, so the last one
    // kept is 0F.
    EXPECT_EQ(ltpiParsePatternText(seventeen.join(QLatin1Char(' ')), b), 16);
    EXPECT_EQ(b[15], 0x0F);
}

TEST(LtpiSetDlg, VendorButtons)
{
    Module m;
    auto dlg = m.dialog();
    QWidget *ui = dlg.get();
    // Whatever file is at this path is deleted, so that the click has to write a new one. The 17
    // definitions below are those of that new file and change with its content.
    QFile::remove(ltpiVendorFilePath());
    child<QPushButton>(ui, "pbVendorReload")->click();
    EXPECT_TRUE(QFile::exists(ltpiVendorFilePath()));
    EXPECT_EQ(child<QLabel>(ui, "lbVendorNote")->text(), QStringLiteral("17 definition(s) read."));
    EXPECT_TRUE(child<QPushButton>(ui, "pbVendorOpen")->toolTip().startsWith(QLatin1String("File: ")));
}

TEST(LtpiFilterWidget, FrameTable)
{
    Module m;
    auto w = m.filterWidget(0);
    ASSERT_TRUE(w);
    QWidget *ui = w.get();
    EXPECT_EQ(child<QGroupBox>(ui, "gbKinds")->title(), QStringLiteral("Frame Types"));
    ASSERT_EQ(w->boxes().size(), 8);
    EXPECT_EQ(w->boxes()[5]->text(), QStringLiteral("Default I/O"));
    w->show();
    EXPECT_TRUE(child<QGroupBox>(ui, "gbDirection")->isVisible());
    // The pointer is kept over every apply and clear below, so the panels must change this blob in
    // place.
    const quint8 *b = static_cast<cLTPIFilter *>(m.ctx.filter)->Data();
    // Everything ticked, Both, show only: inactive.
    w->FilterApply();
    EXPECT_EQ(b[FF::Active], 0);
    EXPECT_EQ(b[FF::Enabled], 0);
    w->boxes()[5]->setChecked(false);
    child<QComboBox>(ui, "cbDirection")->setCurrentIndex(1);
    child<QRadioButton>(ui, "rbHide")->click();
    keepShot(w.get(), QStringLiteral("ltpi-filter-frames"));
    w->FilterApply();
    EXPECT_EQ(b[FF::Active], 1);
    EXPECT_EQ(b[FF::Enabled], 1);
    // Box i is bit i of the mask: without box 5 the eight boxes give 0xDF.
    EXPECT_EQ(PAGetLE<quint32>(b, FF::TypeMask), 0xFFu & ~(1u << 5));
    EXPECT_EQ(PAGetLE<qint32>(b, FF::Direction), 1);
    EXPECT_EQ(b[FF::Mode], 0);
    // Another panel on the same filter shows the blob.
    auto w2 = m.filterWidget(0);
    QWidget *f2 = w2.get();
    EXPECT_FALSE(w2->boxes()[5]->isChecked());
    EXPECT_TRUE(child<QRadioButton>(f2, "rbHide")->isChecked());
    EXPECT_EQ(child<QComboBox>(f2, "cbDirection")->currentIndex(), 1);
    // Clear: controls reset, the filter off, the masks kept until the next apply.
    w->FilterClear();
    EXPECT_TRUE(w->boxes()[5]->isChecked());
    EXPECT_EQ(b[FF::Enabled], 0);
    EXPECT_EQ(PAGetLE<quint32>(b, FF::TypeMask), 0xFFu & ~(1u << 5));
    // The mask still lacks bit 5 here, yet the box is ticked: a new panel does not take its ticks
    // from the mask of a filter that is off.
    auto w3 = m.filterWidget(0);
    EXPECT_TRUE(w3->boxes()[5]->isChecked());
}

TEST(LtpiFilterWidget, TunnelTable)
{
    Module m;
    auto w = m.filterWidget(1);
    ASSERT_TRUE(w);
    QWidget *ui = w.get();
    EXPECT_EQ(child<QGroupBox>(ui, "gbKinds")->title(), QStringLiteral("Tunneled Channels"));
    ASSERT_EQ(w->boxes().size(), 12);
    EXPECT_EQ(w->boxes()[11]->text(), QStringLiteral("NL GPIO"));
    w->show();
    EXPECT_FALSE(child<QGroupBox>(ui, "gbDirection")->isVisible());
    // Box 10 alone stays ticked, which must give the single bit 0x400.
    for (int i = 0; i < 12; ++i)
        w->boxes()[i]->setChecked(i == 10);
    keepShot(w.get(), QStringLiteral("ltpi-filter-tunnel"));
    w->FilterApply();
    const quint8 *b = static_cast<cLTPIFilter *>(m.ctx.filter2)->Data();
    EXPECT_EQ(PAGetLE<quint32>(b, FF::ChannelMask), 1u << 10);
    EXPECT_EQ(b[FF::Enabled], 1);
    // The frame table's filter keeps its initial mask. An apply on that table would have left no
    // more than the low eight bits, so this shows that the tunnel panel wrote to its own filter
    // only.
    EXPECT_EQ(PAGetLE<quint32>(static_cast<cLTPIFilter *>(m.ctx.filter)->Data(), FF::TypeMask), 0xFFFFFFFFu);
}
