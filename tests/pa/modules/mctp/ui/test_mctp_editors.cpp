// The editors the MCTP setting dialog keeps behind hidden controls: the OEM
// Field Configuration dialog over "mctp_oem.txt" and the MCTP packet
// trigger (the I3C trigger's one-event dialog), pressed through their own
// buttons; and what the dialog's OK stores of the trigger controls.
//
// PELLUCAST_TEST_SHOTS=<folder> keeps a screenshot of the OEM dialog.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/mctp/MctpAddressMap.h"
#include "pa/modules/mctp/MctpModule.h"
#include "pa/modules/mctp/ui/MCTPSetDlg.h"
#include "support/ModalAnswer.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

using namespace pa::modules::mctp;

namespace {

// Byte offsets into the parameter block: the packet trigger's flag, and right behind it the event
// record, of which 18 bytes are compared below.
constexpr int kFlag = 147, kRecord = 148;

void keepShot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("PELLUCAST_TEST_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Path of the one file that the dialog loads and saves; the tests write and read it directly to
// set up and check the dialog.
QString oemFile() { return QDir(GetUserDataDir()).filePath(QString::fromLatin1(MctpOemFileName)); }

// A table row as text: "Type|Sel|Field|Byte|Bit|Width|Endian".
QString rowText(QTableWidget *t, int r)
{
    QStringList cells;
    for (int c = 0; c < 7; ++c) {
        // The cells hold widgets, not items, so the text comes from whichever widget is there.
        // With no widget, or one of another kind, all three casts give null and the cell reads
        // "?", which shows up in the comparison instead of crashing.
        QWidget *w = t->cellWidget(r, c);
        if (auto *combo = qobject_cast<QComboBox *>(w))
            cells << combo->currentText();
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            cells << edit->text();
        else if (auto *spin = qobject_cast<QSpinBox *>(w))
            cells << QString::number(spin->value());
        else
            cells << QStringLiteral("?");
    }
    return cells.join(QLatin1Char('|'));
}

// All rows from top to bottom, so that a whole table can be compared with one list and a wrong
// order or an extra row shows as well.
QStringList tableText(QTableWidget *t)
{
    QStringList rows;
    for (int r = 0; r < t->rowCount(); ++r)
        rows << rowText(t, r);
    return rows;
}

// The text a saved file begins with, from the dialog and from BuildMctpOemText alike. It is
// compared byte by byte, so a change to the built text has to be made here too.
const char kHeader[] = "# MCTP OEM 自定義欄位疊加(PA + decoder 共用)\n"
                       "# 選擇器,欄位名,StartByte,Bit,Width,Endian   類型:選碼  類型in{NCSI,PLDM,CTRL,VPCI,VIANA}\n"
                       "#  選碼=hex或*  Byte=body位移  Bit=LSB(0-7)  Width=位元寬(1-32,可跨byte)  Endian=LE/BE\n";

// Runs on the I3C variant with neither an OEM file nor an address file on disk; a test that needs
// OEM lines writes them before it opens the dialog.
class MctpEditors : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(oemFile());
        // Constructing the setting dialog imports this file, and leftover addresses would change
        // the summary that AddressSummary expects to be empty.
        QFile::remove(QDir(GetUserDataDir()).filePath(QString::fromLatin1(MctpAddressFileName)));
        ASSERT_EQ(SelectProtocol(&ctx, MctpOverI3cId), 2);
    }
    void TearDown() override { CloseModule(&ctx); }
    cMCTPParam *param() { return static_cast<cMCTPParam *>(ctx.param); }

    // Opens the OEM dialog through its button; `act` runs on it while it is open.
    void runOemDialog(MCTPSetDlg &dlg, std::function<void(QWidget *, QTableWidget *)> act)
    {
        // Shows that the callback ran. If the dialog didn't open, the checks inside `act` would be
        // skipped without a failure.
        bool seen = false;
        modalanswer::whenModal([&](QWidget *w) {
            seen = true;
            EXPECT_EQ(w->windowTitle(), "OEM Field Configuration");
            auto *table = modalanswer::child<QTableWidget>(w, "twOem");
            ASSERT_TRUE(table);
            // `act` has to close the dialog itself, with bnOK or bnCancel, since the click below
            // returns after that. This is also why both lambdas may capture locals by reference.
            act(w, table);
        });
        // click() works on a button that is hidden, as this one is in the setting dialog; a
        // simulated mouse click needs a visible one.
        dlg.oemButton()->click();
        EXPECT_TRUE(seen);
    }
    PAModuleCtx ctx;
};

TEST_F(MctpEditors, OemTableLoadsTheAcceptedLines)
{
    // Besides the cases explained below: Byte 300 comes in as 255, Bit -3 as 0 and Width 0 as 1.
    // Five fields are enough, with LE as the default byte order, but the line with four is
    // dropped, and so are the one without a colon and the empty one.
    ASSERT_TRUE(testenv::writeFile(oemFile(), "#VPCI:0x8086, Flags, 2, 4, 4, LE\n"
                                              "VPCI:0x8086, Flags, 2, 4, 4, LE\n"
                                              "  viana:0x0000C7E3 , Wide , 0x10 , 9 , 40 , be  \n"
                                              "NCSI:, Other, 010, -3, 0\n"
                                              "VPCI:0x1, Big, 300, 1, 2, BE\n"
                                              "VPCI:0x8086, Short, 2, 4\n"
                                              "VPCI 0x8086, NoColon, 2, 4, 4\n"
                                              "\n"));
    const QByteArray before = testenv::readFile(oemFile());
    MCTPSetDlg dlg(param());
    dlg.show();
    // Filled while the dialog is open and compared after it has closed, so the checks don't depend
    // on its widgets still existing.
    QStringList rows, tips;
    QList<int> widths;
    runOemDialog(dlg, [&](QWidget *w, QTableWidget *t) {
        keepShot(w, QStringLiteral("mctp_oem_dialog"));
        rows = tableText(t);
        EXPECT_FALSE(t->verticalHeader()->isVisible());
        for (int c = 0; c < 7; ++c)
            widths << t->columnWidth(c);
        tips << t->cellWidget(0, 1)->toolTip() << t->cellWidget(0, 6)->toolTip();
        modalanswer::child<QPushButton>(w, "bnCancel")->click();
    });
    // The commented line is skipped; Bit 9 / Width 40 come in as 7 / 32; an
    // unknown type shows the first type, an empty selector "*"; octal 010 is 8.
    EXPECT_EQ(rows, (QStringList{"VPCI|0x8086|Flags|2|4|4|LE", "VIANA|0x0000C7E3|Wide|16|7|32|BE",
                                 "VPCI|*|Other|8|0|1|LE", "VPCI|0x1|Big|255|1|2|BE"}));
    EXPECT_EQ(widths, (QList<int>{64, 60, 130, 50, 44, 54, 58}));
    EXPECT_EQ(tips.value(0), QString::fromUtf8("選碼:hex(如 0x51)或 *(該類型全部)"));
    EXPECT_EQ(tips.value(1), QString::fromUtf8("多 byte 組合:LE=小端(起始 byte 為最低位)、BE=大端"));
    EXPECT_EQ(testenv::readFile(oemFile()), before);   // Cancel writes nothing
}

TEST_F(MctpEditors, MissingOemFileIsWrittenWithItsDefaultAndLoadsNoRow)
{
    MCTPSetDlg dlg(param());
    dlg.show();
    // Starts at -1, so a result of 0 can come just from the callback having counted an empty
    // table.
    int rows = -1;
    runOemDialog(dlg, [&](QWidget *w, QTableWidget *t) {
        rows = t->rowCount();
        modalanswer::child<QPushButton>(w, "bnCancel")->click();
    });
    EXPECT_EQ(rows, 0);   // every example of the default text is commented out
    // The dialog was cancelled, so the default text was written on the way to opening it, not by
    // saving.
    EXPECT_EQ(testenv::readFile(oemFile()), MctpDefaultOemText());
}

TEST_F(MctpEditors, OemSaveDropsBlankFieldsAndReplacesCommas)
{
    ASSERT_TRUE(testenv::writeFile(oemFile(), "VPCI:0x8086, Flags, 2, 4, 4, LE\n"
                                              "VIANA:0x0000C7E3, Cmd, 4, 0, 8, BE\n"
                                              "VPCI:*, Gone, 1, 1, 1, LE\n"));
    MCTPSetDlg dlg(param());
    dlg.show();
    QStringList afterAdd;
    runOemDialog(dlg, [&](QWidget *w, QTableWidget *t) {
        auto *add = modalanswer::child<QPushButton>(w, "bnAdd");
        auto *remove = modalanswer::child<QPushButton>(w, "bnRemove");
        remove->click();   // nothing selected: nothing removed
        ASSERT_EQ(t->rowCount(), 3);
        // Takes out the "Gone" row, so the row that Add appends is row 2 again, filled with the
        // defaults seen in `afterAdd`.
        t->selectRow(2);
        remove->click();
        add->click();
        // Taken before the edits below, so it shows the new row as Add made it.
        afterAdd = tableText(t);
        // A name of blanks makes the save drop the whole row, here the 0x8086 line from the file.
        qobject_cast<QLineEdit *>(t->cellWidget(0, 2))->setText(QStringLiteral("   "));
        // The comma separates fields in the file, so one inside a name would shift the fields
        // after it. The outer blanks go and each comma becomes an underscore, while the inner
        // blank stays: " a,b, c " is saved as "a_b_ c".
        qobject_cast<QLineEdit *>(t->cellWidget(1, 2))->setText(QStringLiteral(" a,b, c "));
        // An empty selector is saved as "*".
        qobject_cast<QLineEdit *>(t->cellWidget(2, 1))->clear();
        modalanswer::child<QPushButton>(w, "bnOK")->click();
    });
    EXPECT_EQ(afterAdd, (QStringList{"VPCI|0x8086|Flags|2|4|4|LE", "VIANA|0x0000C7E3|Cmd|4|0|8|BE",
                                     "VPCI|0x8086|Field0|2|0|8|LE"}));
    EXPECT_EQ(testenv::readFile(oemFile()),
              QByteArray(kHeader) + "VIANA:0x0000C7E3,a_b_ c,4,0,8,BE\nVPCI:*,Field0,2,0,8,LE\n");

    // What was saved loads back as it was saved.
    QStringList again;
    // The same setting dialog is used again, so this also shows that the table is read from the
    // file at each opening and not kept from the last one.
    runOemDialog(dlg, [&](QWidget *w, QTableWidget *t) {
        again = tableText(t);
        modalanswer::child<QPushButton>(w, "bnCancel")->click();
    });
    EXPECT_EQ(again, (QStringList{"VIANA|0x0000C7E3|a_b_ c|4|0|8|BE", "VPCI|*|Field0|2|0|8|LE"}));
}

TEST(MctpOemText, BuildAndParseAgree)
{
    QVector<MctpOemEntry> entries(3);
    // The members are type, selector, name, byte, bit, width and big-endian. The three entries
    // cover a comma in the name, an empty selector and a name of nothing but white space.
    entries[0] = {QStringLiteral("VPCI"), QStringLiteral("0x8086"), QStringLiteral("Op,Code"), 2, 0, 8, false};
    entries[1] = {QStringLiteral("VIANA"), QString(), QStringLiteral("Len"), 5, 3, 32, true};
    entries[2] = {QStringLiteral("VPCI"), QStringLiteral("*"), QStringLiteral(" \t"), 0, 0, 1, false};
    const QByteArray text = BuildMctpOemText(entries);
    EXPECT_EQ(text, QByteArray(kHeader) + "VPCI:0x8086,Op_Code,2,0,8,LE\nVIANA:*,Len,5,3,32,BE\n");
    const QVector<MctpOemEntry> back = ParseMctpOemText(text);
    // Three entries went in and two come back: the blank name was left out when the text was
    // built. The changes to the others survive parsing.
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].name, "Op_Code");
    EXPECT_EQ(back[1].selector, "*");
    EXPECT_TRUE(back[1].bigEndian);
    EXPECT_EQ(back[1].width, 32);
}

TEST(MctpPacketTrigger, ButtonText)
{
    struct Case {
        quint8 value, mask;
        const char *text;
    };
    // A mask bit of 1 means that the bit is compared. Mask 0 reads "Any" whatever the value. If
    // each half of the mask is 0 or F, the text is hex with X for the open digit; otherwise it is
    // binary. Value 0x14 with mask 0x3C compares bits 5 to 2, which are 0101, and gives XX0101XXb.
    const Case cases[] = {
        {0x00, 0x00, "CMD:Any"},      {0xA5, 0x00, "CMD:Any"},     {0xA5, 0xFF, "CMD:A5h"},
        {0xA0, 0xF0, "CMD:AXh"},      {0x05, 0x0F, "CMD:X5h"},     {0x14, 0x3C, "CMD:XX0101XXb"},
        {0xFF, 0x80, "CMD:1XXXXXXXb"}, {0x5A, 0xF0, "CMD:5Xh"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MctpPacketTriggerText(c.value, c.mask), QString::fromLatin1(c.text)) << int(c.value) << " " << int(c.mask);
}

TEST_F(MctpEditors, PacketTriggerThroughItsControls)
{
    // Points at the live block. The checks below read it without SettingOK having been called, so
    // the trigger dialog's OK stores straight into it.
    quint8 *b = param()->Data();
    MCTPSetDlg dlg(param());
    dlg.show();
    QCheckBox *box = dlg.packetCheck();
    QPushButton *button = dlg.packetButton();
    EXPECT_EQ(box->text(), "MCTP Packet");
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(button->isEnabled());

    // Checking the box opens the trigger dialog; its OK on a reset editor
    // stores an address event that compares nothing.
    QString title;
    // Queued before the click: the timer fires inside the modal dialog's own event loop, and
    // click() returns once the dialog is closed.
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        title = modal->windowTitle();
        modal->findChild<QPushButton *>(QStringLiteral("bnOK"))->click();
    });
    box->click();
    EXPECT_EQ(title, "MIPI MCTP Trigger Settings");
    // The first byte is 01 and the other 17 are zero, which makes 34 hex digits.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(b + kRecord), 18).toHex(), QByteArray("01") + QByteArray(34, '0'));
    EXPECT_EQ(b[kFlag], 1);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "CMD:Any");

    // With the flag set the dialog opens on the stored event: OK keeps it.
    b[kRecord + 2] = 0x77;
    b[kRecord + 5] = 0xFF;
    QTimer::singleShot(0, [&] { QApplication::activeModalWidget()->findChild<QPushButton *>(QStringLiteral("bnOK"))->click(); });
    button->click();
    EXPECT_EQ(b[kRecord + 2], 0x77);
    EXPECT_EQ(b[kRecord + 5], 0xFF);
    EXPECT_EQ(button->text(), "CMD:77h");

    // Cancel leaves the record, the flag and the text.
    b[kRecord + 2] = 0xA5;
    QTimer::singleShot(0, [&] { QApplication::activeModalWidget()->findChild<QPushButton *>(QStringLiteral("bnCancel"))->click(); });
    button->click();
    EXPECT_EQ(b[kRecord + 2], 0xA5);
    EXPECT_EQ(b[kFlag], 1);
    EXPECT_EQ(button->text(), "CMD:77h");

    // Unchecking disables the button and shows "..."; the record stays.
    box->click();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), "...");
    EXPECT_EQ(b[kRecord + 2], 0xA5);
}

TEST_F(MctpEditors, SettingOkStoresEveryTriggerEnableAsZero)
{
    quint8 *b = param()->Data();
    // The eleven enable bytes fill offsets 136 to 146 and end just before the packet flag at 147.
    for (int i = 0; i < 11; ++i)
        b[136 + i] = 1;
    b[kFlag] = 1;
    b[kRecord + 2] = 0x3C;
    b[kRecord + 5] = 0xFF;
    // Built after the bytes are set, since the controls take their state from the block on
    // construction.
    MCTPSetDlg dlg(param());
    int checked = 0;
    // Counts just the boxes under the gbTrigOn group, at any depth, so a checked box elsewhere in
    // the dialog can't disturb the 11.
    for (QCheckBox *c : dlg.findChildren<QCheckBox *>())
        if (c->parentWidget() && dlg.findChild<QWidget *>(QStringLiteral("gbTrigOn"))->isAncestorOf(c))
            checked += c->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 11);   // the hidden controls show what was stored
    EXPECT_EQ(dlg.packetButton()->text(), "CMD:3Ch");
    dlg.SettingOK();
    // The boxes were all checked when OK ran, so the zeros don't come from the controls. A stored
    // enable is lost with the next OK.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(b[136 + i], 0) << i;
    EXPECT_EQ(b[kFlag], 1);   // the packet trigger itself is kept
    EXPECT_EQ(b[kRecord + 2], 0x3C);
}

TEST_F(MctpEditors, AddressSummary)
{
    MCTPSetDlg none(param());
    EXPECT_EQ(none.addressSummary()->text(), "MCTP: (none)   |   Static I2C: (none)");
    // Neither dialog is shown in this test, so isVisible() would be false for any child.
    // isVisibleTo proves that the label itself is hidden.
    EXPECT_FALSE(none.addressSummary()->isVisibleTo(&none));
    // Set in the order 7Ch, 0Ah; the summary lists them ascending. A second dialog is built to
    // read the changed maps.
    param()->SetEndpointBit(0x7C, true);
    param()->SetEndpointBit(0x0A, true);
    param()->SetStaticBit(0x50, true);
    MCTPSetDlg dlg(param());
    EXPECT_EQ(dlg.addressSummary()->text(), "MCTP: 0x0A, 0x7C   |   Static I2C: 0x50");
    EXPECT_FALSE(dlg.oemButton()->isVisibleTo(&dlg));
}

} // namespace
