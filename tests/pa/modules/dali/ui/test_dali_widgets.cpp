// The DALI filter panel and settings panel: typed bounds -> conditions ->
// filter blob -> visible rows, blob -> panel (every stored condition), the
// command list, and the settings panel -> settings -> firmware block.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/dali/DALIModule.h"
#include "pa/modules/dali/ui/DALIFilterWidget.h"
#include "pa/modules/dali/ui/cDALISetDlg.h"
#include "sim/pa/DaliWords.h"
#include "sim/pa/I2CWords.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/common/WidgetTestHelpers.h"
#include "support/ModalAnswer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace pa::modules::dali;
using namespace simpa;
namespace P = DALIParamField;
namespace FF = DALIFilterField;

namespace {

// Rows: 0 FF 05, 1 answer 7F, 2 03 15, 3 03 25, 4 A5 00 (special 258), 5 83 10 (group 1)
struct Module : ModuleContext<cDALIParam, cDALIFilter> {
    Module() : ModuleContext(DALIProtocolId)
    {
        std::vector<quint32> w;
        // One frame is a time word, its byte words and an end word. The single byte 7F becomes the
        // answer row; the two-byte frames carry address, then data. A5 00 is special command 258
        // because special commands count up from A1 in steps of two: 256 + (A5 - A1) / 2 = 258. 83
        // is binary 1000 0011, a group address with group number 1.
        for (const std::vector<int> &f : std::vector<std::vector<int>>{
                 {0xFF, 0x05}, {0x7F}, {0x03, 0x15}, {0x03, 0x25}, {0xA5, 0x00}, {0x83, 0x10}}) {
            w.push_back(EncodeTimeWord(50000));
            for (int b : f)
                w.push_back(DaliByteWord(quint8(b)));
            w.push_back(DaliEndWord());
        }
        capture(w);
    }
    // Asks the row predicate about the stored rows in order and gives one digit per row, 1 for
    // visible and 0 for hidden, so a whole filter result compares as one string.
    QString shown()
    {
        QString s;
        for (qint64 r = 0; r < store.Count(); ++r)
            s += PARowPredicate(&ctx, r, 0) ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
};

// Types through key events rather than setText, so the edit's own input handling sees one
// character at a time. An empty text just leaves the edit cleared, which means that bound is open.
void type(QWidget *w, const char *edit, const QString &text)
{
    auto *e = child<QLineEdit>(w, edit);
    e->clear();
    QTest::keyClicks(e, text);
}

// Fills address low, address high, data low and data high, then presses Add. The four edits are
// rewritten on each call because the panel can still show bounds from the previous one. The panel
// may refuse the condition, so callers check entries() for the outcome.
void addCondition(QWidget *w, const QString &al, const QString &ah, const QString &dl, const QString &dh)
{
    type(w, "lineEdit", al);
    type(w, "lineEdit_2", ah);
    type(w, "lineEdit_3", dl);
    type(w, "lineEdit_4", dh);
    QTest::mouseClick(child<QPushButton>(w, "pbAdd"), Qt::LeftButton);
}

// The condition list as shown, top to bottom; the tests compare it with the slot order in the
// blob.
QStringList entries(QWidget *w)
{
    QStringList out;
    auto *list = child<QListWidget>(w, "listWidget");
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

TEST(DALIFilterWidget, EditsAndConditionEntries)
{
    // Characters that are not hex digits are dropped, letters become upper case and the text is
    // cut to two digits, enough for one byte.
    EXPECT_EQ(DALIFilterWidget::EditText(QStringLiteral("1g2")), QStringLiteral("12"));
    EXPECT_EQ(DALIFilterWidget::EditText(QStringLiteral("abc")), QStringLiteral("AB"));
    Module m;
    DALIFilterWidget w(m.filter());
    type(&w, "lineEdit", QStringLiteral("1g2"));
    EXPECT_EQ(child<QLineEdit>(&w, "lineEdit")->text(), QStringLiteral("12"));

    // Address 20..10 is swapped and shown swapped; data low alone is kind 13.
    addCondition(&w, QStringLiteral("20"), QStringLiteral("10"), QString(), QString());
    EXPECT_EQ(child<QLineEdit>(&w, "lineEdit")->text(), QStringLiteral("10"));
    EXPECT_EQ(child<QLineEdit>(&w, "lineEdit_2")->text(), QStringLiteral("20"));
    addCondition(&w, QString(), QString(), QStringLiteral("05"), QString());
    // Duplicates: the same bounds, and address low 10 alone (only filled edits compared).
    addCondition(&w, QStringLiteral("10"), QStringLiteral("20"), QString(), QString());
    addCondition(&w, QStringLiteral("10"), QString(), QString(), QString());
    // Nothing typed adds nothing.
    addCondition(&w, QString(), QString(), QString(), QString());
    // Five presses leave two entries. A side with no bounds is blank around the comma, and an open
    // upper bound leaves its end out, so data low 05 alone reads ", 05<= Data ".
    EXPECT_EQ(entries(&w), (QStringList{QStringLiteral("10<= Address <=20, "), QStringLiteral(", 05<= Data ")}));

    // Delete without a selection changes nothing; with one it removes it.
    QTest::mouseClick(child<QPushButton>(&w, "pbDelete"), Qt::LeftButton);
    EXPECT_EQ(w.conditionCount(), 2);
    child<QListWidget>(&w, "listWidget")->setCurrentRow(0);
    QTest::mouseClick(child<QPushButton>(&w, "pbDelete"), Qt::LeftButton);
    EXPECT_EQ(entries(&w), QStringList{QStringLiteral(", 05<= Data ")});
    // The delete took out the first entry, so the data condition now has to be written to slot 0,
    // which is where the unindexed offsets below read.
    w.FilterApply();
    const quint8 *b = m.filter()->Blob();
    EXPECT_EQ(b[FF::Enabled], 1);
    EXPECT_EQ(b[FF::ConditionCount], 1);
    EXPECT_EQ(b[FF::Kind], 13);
    EXPECT_EQ(b[FF::DataLow], 5);
    // Data 05, 15, 25 and 10 reach the bound and hide rows 0, 2, 3 and 5; row 4 has data 00 and
    // stays.
    EXPECT_EQ(m.shown(), QStringLiteral("010010"));   // data 05 and above hidden; the answer is not judged
}

// Two panels are built one after the other on the same filter. The first is destroyed before the
// second exists, so whatever the second shows can only have come from the blob.
TEST(DALIFilterWidget, BlobToRowsAndBack)
{
    Module m;
    {
        DALIFilterWidget w(m.filter());
        auto *cmds = child<QListWidget>(&w, "listWidget_2");
        // An assert, because item() returns null past the end of the list and the lines below
        // dereference its result.
        ASSERT_EQ(cmds->count(), 288);
        EXPECT_EQ(cmds->item(5)->text(), QStringLiteral("CMD 5 RECALL MAX LEVEL"));
        EXPECT_EQ(cmds->item(157)->text(), QStringLiteral("CMD 157 QUERY OPERATION MODE"));
        EXPECT_EQ(cmds->item(256)->text(), QStringLiteral("CMD 256 TERMINATE"));
        EXPECT_EQ(cmds->item(287)->text(), QStringLiteral("CMD 287 RESERVED"));
        // Data 10..20 (kind 12), command 258 pressed, groups hidden.
        addCondition(&w, QString(), QString(), QStringLiteral("10"), QStringLiteral("20"));
        // The slot is called directly with the item, so the list needs no visible geometry for a
        // mouse position.
        w.on_listWidget_2_itemPressed(cmds->item(258));
        child<QCheckBox>(&w, "cbGA")->setChecked(true);
        w.FilterApply();
        // Row 2 (data 15) falls in the range, row 4 is command 258, and row 5 is hidden twice, by
        // data 10 and as a group frame. Data 05 and 25 lie outside the range.
        EXPECT_EQ(m.shown(), QStringLiteral("110100"));
        const quint8 *b = m.filter()->Blob();
        EXPECT_EQ(b[FF::Kind], 12);
        EXPECT_EQ(PAGetLE<quint16>(b, FF::ExcludedCount), 1);
        EXPECT_EQ(PAGetLE<qint32>(b, FF::Excluded), 258);
        EXPECT_EQ(b[FF::HideShort + 1], 1);
    }
    // A blob with three conditions and commands 5 and 256 excluded: all listed and checked.
    quint8 *b = m.filter()->Blob();
    b[FF::ConditionCount] = 3;
    // Kind says which bounds count: 12 is the data range alone, 3 the address range alone, 0 both.
    // All four bounds are stored for each slot, so the entry texts prove that the unused ones are
    // ignored. The fields are parallel arrays with one byte per condition.
    const quint8 kinds[3] = {12, 3, 0};
    for (int i = 0; i < 3; ++i) {
        b[FF::Kind + i] = kinds[i];
        b[FF::AddressLow + i] = quint8(0x01 + i);
        b[FF::AddressHigh + i] = quint8(0x10 + i);
        b[FF::DataLow + i] = quint8(0x20 + i);
        b[FF::DataHigh + i] = quint8(0x30 + i);
    }
    PASetLE<quint16>(b, FF::ExcludedCount, 2);
    // Excluded commands are 4-byte numbers, so the second starts 4 bytes on. Writing 5 here
    // replaces the 258 left by the first panel, which must therefore come up unchecked.
    PASetLE<qint32>(b, FF::Excluded, 5);
    PASetLE<qint32>(b, FF::Excluded + 4, 256);
    {
        DALIFilterWidget w(m.filter());
        EXPECT_EQ(entries(&w), (QStringList{QStringLiteral(", 20<= Data <=30"), QStringLiteral("02<= Address <=11, "),
                                            QStringLiteral("03<= Address <=12, 22<= Data <=32")}));
        auto *cmds = child<QListWidget>(&w, "listWidget_2");
        for (int i = 0; i < 288; ++i)
            EXPECT_EQ(cmds->item(i)->checkState() == Qt::Checked, i == 5 || i == 256) << i;
        // Still set from the first panel's Apply; the edits to the blob above did not touch this
        // flag.
        EXPECT_TRUE(child<QCheckBox>(&w, "cbGA")->isChecked());
        // A condition added after them goes after them.
        addCondition(&w, QStringLiteral("7F"), QString(), QString(), QString());
        w.FilterApply();
        EXPECT_EQ(m.filter()->Blob()[FF::ConditionCount], 4);
        EXPECT_EQ(m.filter()->Blob()[FF::AddressLow + 3], 0x7F);
        EXPECT_EQ(m.filter()->Blob()[FF::AddressLow + 1], 0x02);
        // Select all, then Apply: 288 commands, enabled; Clear: disabled, the list empty.
        QTest::mouseClick(child<QPushButton>(&w, "pbSelAll"), Qt::LeftButton);
        w.FilterApply();
        EXPECT_EQ(PAGetLE<quint16>(m.filter()->Blob(), FF::ExcludedCount), 288);
        EXPECT_EQ(PAGetLE<qint32>(m.filter()->Blob(), FF::Excluded + 4 * 287), 287);
        EXPECT_EQ(m.shown(), QStringLiteral("010000"));   // only the answer has no command number
        w.FilterClear();
        EXPECT_EQ(m.filter()->Blob()[FF::Enabled], 0);
        EXPECT_TRUE(entries(&w).isEmpty());
        // Applying an empty panel must leave the filter disabled, not switch it on with nothing to
        // hide.
        w.FilterApply();
        EXPECT_EQ(m.filter()->Blob()[FF::Enabled], 0);
        EXPECT_EQ(m.shown(), QStringLiteral("111111"));
    }
    // Counts past the arrays in a blob read from a file are bounded.
    b[FF::ConditionCount] = 200;
    // Twenty is the capacity of the condition arrays. Zeroing the kinds makes every slot a plain
    // address and data range, so the count alone decides how many entries appear.
    std::memset(b + FF::Kind, 0, 20);
    PASetLE<quint16>(b, FF::ExcludedCount, 60000);
    DALIFilterWidget w(m.filter());
    EXPECT_EQ(w.conditionCount(), 20);
    EXPECT_EQ(entries(&w).size(), 20);
}

TEST(DALIFilterWidget, TwentyFirstConditionIsRefusedWithAMessage)
{
    Module m;
    DALIFilterWidget w(m.filter());
    // Address lows 00 to 13 in hex, different so that none is dropped as a duplicate. The first
    // also shows that a typed 00 counts as a filled bound.
    for (int i = 0; i < 20; ++i)
        addCondition(&w, QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')), QString(), QString(), QString());
    EXPECT_EQ(entries(&w).size(), 20);
    // The refusal's box, answered by pressing its OK button.
    QString asked;
    // Has to be set up before the Add press: the message box is modal, and the press does not
    // return until the box is closed. The button is matched with contains() because its label may
    // carry a mnemonic mark, as in "&OK".
    modalanswer::whenModal([&asked](QWidget *box) {
        if (auto *mb = qobject_cast<QMessageBox *>(box))
            asked = mb->text();
        for (QPushButton *b : box->findChildren<QPushButton *>()) {
            if (b->text().contains(QLatin1String("OK")))
                b->click();
        }
    });
    addCondition(&w, QStringLiteral("7E"), QString(), QString(), QString());
    EXPECT_EQ(asked, QStringLiteral("At most 20 address/data conditions can be set."));
    EXPECT_EQ(entries(&w).size(), 20);
    w.FilterApply();
    EXPECT_EQ(m.filter()->Blob()[FF::ConditionCount], 20);
    // The last slot still holds the twentieth condition (19 = 0x13), so the refused 7E did not
    // overwrite it.
    EXPECT_EQ(m.filter()->Blob()[FF::AddressLow + 19], 0x13);
}

// Follows the values from the panel through SettingOK into the parameter blob, and from there into
// the firmware block. The second dialog starts from a blob edited by hand, to cover the protocol
// port.
TEST(DALISetDlg, PanelToSettingsAndFirmwareBlock)
{
    // The rate is held between 1000 and 100000000 bit/s; a value inside that range passes
    // unchanged.
    EXPECT_EQ(cDALISetDlg::ClampBitRate(500), 1000u);
    EXPECT_EQ(cDALISetDlg::ClampBitRate(200000000), 100000000u);
    EXPECT_EQ(cDALISetDlg::ClampBitRate(1200), 1200u);
    Module m;
    cDALIParam *param = m.param();
    {
        // An instrument without the protocol port: LA channel 5, D-, 1200 bit/s.
        cDALISetDlg dlg(param);
        auto *polarity = child<QComboBox>(&dlg, "m_CB_Polarity");
        EXPECT_EQ(polarity->count(), 2);
        EXPECT_EQ(polarity->itemText(1), QStringLiteral("D-"));
        dlg.channelPanel()->setChannel(0, 5);
        polarity->setCurrentIndex(1);
        dlg.channelPanel()->setDataRate(1200);
        dlg.SettingOK();
        EXPECT_EQ(param->Blob()[PAParam::PortFlag], 0);
        EXPECT_EQ(PAGetLE<quint16>(param->Blob(), PAParam::ChannelMask), 0x7FFF);
        EXPECT_EQ(param->Field(P::Channel), 5);
        EXPECT_EQ(param->Field(P::Polarity), 1);
        EXPECT_EQ(param->GetBitRate(), 1200u);
        EXPECT_EQ(param->Field(P::BitRateCopy), 1200);
        EXPECT_EQ(param->GetSampleRate(), 1000000u);
        quint8 *fw = nullptr;
        // PABuildFwParam hands over a new array that the caller frees with delete[]. The size is
        // asserted first, since the checks below read at fixed offsets.
        ASSERT_EQ(PABuildFwParam(&m.ctx, &fw), DALIFwParamSize);
        // Channel 5 as a bit: 1 << 5 = 0x20.
        EXPECT_EQ(fw[0], 0x20);
        // Half and quarter bit lengths in samples, rounded down: 1000000 / 1200 is 833.3, giving
        // 416 and 208. The two fields start 3 bytes apart, so a 4-byte read runs into what follows
        // and the mask keeps only the low 18 bits.
        EXPECT_EQ(PAGetLE<quint32>(fw, 109) & 0x3FFFF, 416u);
        EXPECT_EQ(PAGetLE<quint32>(fw, 112) & 0x3FFFF, 208u);
        EXPECT_EQ(fw[115], 0x48);
        delete[] fw;
        dlg.channelPanel()->setDataRate(500);
        dlg.SettingOK();
        EXPECT_EQ(param->GetBitRate(), 1000u);
        dlg.SettingDefault();
        EXPECT_EQ(polarity->currentIndex(), 0);
        EXPECT_EQ(dlg.channelPanel()->channel(0), 0);
        EXPECT_EQ(dlg.thresholdPanel()->threshold(), 6000);
    }
    // With the protocol port offered and chosen: port flag 1, mask C000, channel 14.
    PASetLE<qint32>(param->Blob(), PAParam::StoreStamp, 1);
    param->Blob()[PAParam::PortFlag] = 1;
    {
        cDALISetDlg dlg(param);
        EXPECT_TRUE(dlg.channelPanel()->isExtPortSelected());
        EXPECT_FALSE(child<QComboBox>(&dlg, "m_CB_Polarity")->isEnabled());
        dlg.SettingOK();
        EXPECT_EQ(param->Blob()[PAParam::PortFlag], 1);
        EXPECT_EQ(PAGetLE<quint16>(param->Blob(), PAParam::ChannelMask), 0xC000);
        quint8 *fw = nullptr;
        ASSERT_EQ(PABuildFwParam(&m.ctx, &fw), DALIFwParamSize);
        EXPECT_EQ(fw[0], 0x00);
        // Channel 14 as a bit is 1 << 14 = 0x4000, stored low byte first as 00 40.
        EXPECT_EQ(fw[1], 0x40);
        delete[] fw;
        // The LA port again: the polarity is the user's.
        QTest::mouseClick(child<QRadioButton>(&dlg, "m_LA_Port_Btn"), Qt::LeftButton);
        EXPECT_TRUE(child<QComboBox>(&dlg, "m_CB_Polarity")->isEnabled());
        dlg.SettingOK();
        EXPECT_EQ(param->Blob()[PAParam::PortFlag], 0);
        EXPECT_EQ(PAGetLE<quint16>(param->Blob(), PAParam::ChannelMask), 0x7FFF);

        // Pictures are saved only when the environment variable names a directory; an ordinary run
        // skips this block, and nothing in it is checked. The filter conditions are added to the
        // panel for show and never applied.
        const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            dlg.grab().save(dir + QStringLiteral("/dali_settings.png"));
            DALIFilterWidget filter(m.filter());
            addCondition(&filter, QStringLiteral("02"), QStringLiteral("05"), QString(), QString());
            addCondition(&filter, QString(), QString(), QStringLiteral("10"), QStringLiteral("20"));
            child<QCheckBox>(&filter, "cbR")->setChecked(true);
            filter.resize(467, 726);
            filter.grab().save(dir + QStringLiteral("/dali_filter.png"));
        }
    }
}
