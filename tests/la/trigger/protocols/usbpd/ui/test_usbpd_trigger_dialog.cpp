// The USB PD trigger dialog, driven through its widgets: the defaults, the
// data rate as entered (1,000 kbit/s and above too), the conditions and
// what OK stores, an event editor's header, data-object and extended-data
// fields into their slot, reopening a saved trigger, and Cancel.

#include "la/trigger/protocols/usbpd/UsbPdClause.h"
#include "la/trigger/protocols/usbpd/ui/USBPD_TrigObjWidget.h"
#include "la/trigger/protocols/usbpd/ui/USBPD_Trigger.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "widgets/KvSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace UsbPdTrig;

namespace {

// The search goes through nested widgets too. A missing name is reported but does not end the
// test, and null is returned, so the name must match the object name in the dialog.
template <class T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// Does nothing unless the environment variable names a folder, so a normal run writes no pictures.
// The folder is created when needed.
void keepShot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("PELLUCAST_TEST_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// An all-zero record stands for a trigger that was never set up; a dialog opened on it shows its
// defaults.
std::unique_ptr<TRIG_RECORD> zeroRecord()
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void *>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = LaTrigUSBPD;
    r->u64SampleRate = 200000000;
    return r;
}

// Copies the whole record, so the result is a snapshot that later changes to the record do not
// touch.
QByteArray bytesOf(const TRIG_RECORD &r) { return QByteArray(reinterpret_cast<const char *>(r.bytes()), kTrigRecordSize); }

TEST(UsbPdTriggerDialog, DefaultsAndWhatOkStores)
{
    auto rec = zeroRecord();
    USBPD_Trigger dlg(rec.get(), 32, nullptr);
    EXPECT_EQ(dlg.channelBox()->value(), 0);
    // The dialog is given 32, yet the box ends at 15, the highest bit of the 16-bit channel mask.
    EXPECT_EQ(dlg.channelBox()->maximum(), 15);
    QLineEdit *rate = child<QLineEdit>(&dlg, "leDatRate");
    EXPECT_EQ(rate->text(), "300");
    // Direct children only: check boxes nested in other widgets, such as the editors, are not part
    // of this check.
    for (QCheckBox *c : dlg.findChildren<QCheckBox *>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(c->isChecked());
    // click() toggles, so the boxes must be clear beforehand, as just checked, to end up set.
    child<QCheckBox>(&dlg, "ckSOP")->click();
    child<QCheckBox>(&dlg, "ckCRC32Error")->click();
    dlg.channelBox()->setValue(3);
    child<QPushButton>(&dlg, "bnOK")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(rec->u16Format, 100);
    EXPECT_TRUE(rec->u32Flags & kTrigFlagValid);
    EXPECT_EQ(rec->bytes()[Rec::Flags1], 0x40);
    EXPECT_EQ(rec->bytes()[Rec::Flags2], 0x01);
    EXPECT_EQ(rec->u64TimingRate, 200000000u);
    // The caller owns the returned array; the array form of unique_ptr releases it with delete[].
    std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
    ASSERT_TRUE(buf);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(buf.get() + 109), 5).toHex(), QByteArray("4d01a7001d"));
    // Channel 3 gives the mask 1 << 3 = 0x0008.
    EXPECT_EQ(qFromLittleEndian<quint16>(buf.get()), 0x0008);
    EXPECT_EQ(dlg.usedChannels(), QList<int>{3});
}

TEST(UsbPdTriggerDialog, DataRateReadsBackAsEntered)
{
    const struct {
        const char *entered;
        quint32 stored;
        const char *shown;
    } cases[] = {{"300", 300, "300"}, {"1000", 1000, "1000"}, {"1500.7", 1500, "1500"}, {"0", 0, "< 0.1"}};
    for (const auto &c : cases) {
        auto rec = zeroRecord();
        {
            // The inner block destroys the first dialog before the second opens, so the second can
            // take the rate only from the record.
            USBPD_Trigger dlg(rec.get(), 16, nullptr);
            child<QLineEdit>(&dlg, "leDatRate")->setText(QLatin1String(c.entered));
            child<QPushButton>(&dlg, "bnOK")->click();
        }
        EXPECT_EQ(trigReadU32(*rec, Rec::DataRate), c.stored) << c.entered;
        USBPD_Trigger again(rec.get(), 16, nullptr);
        EXPECT_EQ(child<QLineEdit>(&again, "leDatRate")->text(), QLatin1String(c.shown)) << c.entered;
        // Saved unchanged, the rate stays.
        const QByteArray before = bytesOf(*rec);
        child<QPushButton>(&again, "bnOK")->click();
        EXPECT_EQ(trigReadU32(*rec, Rec::DataRate), c.stored) << c.entered;
        // The whole record is compared, so pressing OK on an untouched dialog must not alter any
        // other field either.
        EXPECT_EQ(bytesOf(*rec), before) << c.entered;
    }
}

TEST(UsbPdTriggerDialog, EventEditorFieldsIntoTheirSlot)
{
    auto rec = zeroRecord();
    {
        USBPD_Trigger dlg(rec.get(), 16, nullptr);
        USBPD_TrigObjWidget *ed = dlg.eventEditor(0);
        ASSERT_TRUE(ed);
        QWidget *f = ed;
        EXPECT_EQ(child<QComboBox>(f, "cbSOPType")->count(), 8);
        EXPECT_EQ(child<QLineEdit>(f, "leMsgHeader")->text(), "XXXXh");
        // An extended header shows the data bytes instead of the data object.
        child<QLineEdit>(f, "leMsgHeader")->setText(QStringLiteral("8XXXh"));
        // isVisibleTo asks whether the group would show if the editor did, so it works before the
        // dialog is shown.
        EXPECT_TRUE(child<QGroupBox>(f, "gbData")->isVisibleTo(ed));
        EXPECT_FALSE(child<QGroupBox>(f, "gbDatObj")->isVisibleTo(ed));
        child<QCheckBox>(f, "ckFixOfs")->click();
        child<QSpinBox>(f, "spOffset")->setValue(257);
        // The four labels number the data bytes from the chosen offset on, 257 to 260.
        EXPECT_EQ(child<QLabel>(f, "lbD0")->text(), "257");
        EXPECT_EQ(child<QLabel>(f, "lbD3")->text(), "260");
        child<QLineEdit>(f, "edData_Value1")->setText(QStringLiteral("12h"));
        child<QLineEdit>(f, "edData_Value3")->setText(QStringLiteral("X5h"));
        child<QComboBox>(f, "cbSOPType")->setCurrentIndex(6);
        // The edits reach the event object only through this call, so it has to come before the
        // object is read.
        ed->saveToObject();
        USBPD_TrigObj *e = dlg.pdClause()->event(0);
        // Byte 1 is the highest: 12h fills the top byte with mask FF. X5h is the third byte, with
        // value 05 and mask 0F. The two bytes left at XXh have mask 00.
        EXPECT_EQ(e->dataValue, 0x12000500u);
        EXPECT_EQ(e->dataMask, 0xFF000F00u);
        EXPECT_EQ(e->matchWord, quint16((1 << 9) | 257));
        // Event 1: a data object of a non-extended message, index 7.
        QWidget *g = dlg.eventEditor(1);
        // A leading 0 fixes bit 15 as clear, so this event matches a data object and not extended
        // data.
        child<QLineEdit>(g, "leMsgHeader")->setText(QStringLiteral("0XXXh"));
        child<QSpinBox>(g, "spDatObjOfs")->setValue(7);
        child<QLineEdit>(g, "leDatObj")->setText(QStringLiteral("0001912Ch"));
        dlg.eventEditor(1)->saveToObject();
        // Object index 7 becomes the byte offset 7 * 4 = 28, under kind 4.
        EXPECT_EQ(dlg.pdClause()->event(1)->matchWord, quint16((4 << 9) | 28));
        EXPECT_EQ(dlg.pdClause()->event(1)->dataMask, 0xFFFFFFFFu);
        dlg.resize(811, 621);
        dlg.show();
        dlg.on_BtnTouch(dlg.stateButton(0));   // the state's event editor shown in the program editor
        // Runs the event loop for a moment so that the layout and painting are done before the
        // pictures are taken.
        QTest::qWait(50);
        keepShot(&dlg, QStringLiteral("usbpd-trigger-dialog"));
        keepShot(ed, QStringLiteral("usbpd-trigger-event-editor"));
        // The record gets the slots when the clause is saved (the program's OK path saves the events it uses).
        dlg.pdClause()->event(0)->transfer(true, rec.get());
        dlg.pdClause()->event(1)->transfer(true, rec.get());
    }
    const quint8 *s0 = rec->bytes() + Rec::Slots;
    // The first word is kind 1 at bit 12 with offset 257, 0x1101, stored as 01 11. The header
    // value and mask follow the sync bytes as 00 80 and 00 f0.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(s0), 22).toHex(),
              QByteArray("0111" "3433" "ffff" "0080" "00f0" "0000" "0000" "12000500" "ff000f00"));
    const quint8 *s1 = s0 + Rec::SlotSize;
    EXPECT_EQ(qFromLittleEndian<quint16>(s1), 0x4000 | 28);
    EXPECT_EQ(rec->bytes()[Rec::DataObjIndex + 1], 7);
    // Reopened: the editor shows the stored event.
    USBPD_Trigger again(rec.get(), 16, nullptr);
    QWidget *f = again.eventEditor(0);
    // Fills the widgets from the event object, the reverse of saveToObject.
    again.eventEditor(0)->loadFromObject();
    EXPECT_EQ(child<QComboBox>(f, "cbSOPType")->currentText(), "Hard Reset");
    EXPECT_TRUE(child<QCheckBox>(f, "ckFixOfs")->isChecked());
    EXPECT_EQ(child<QSpinBox>(f, "spOffset")->value(), 257);
    EXPECT_EQ(child<QLineEdit>(f, "edData_Value1")->text(), "12h");
    // The byte was stored as 00 with mask 00, and the mask makes it read XXh instead of 00h.
    EXPECT_EQ(child<QLineEdit>(f, "edData_Value2")->text(), "XXh");
}

TEST(UsbPdTriggerDialog, CancelKeepsTheRecord)
{
    auto rec = zeroRecord();
    // Starting from a filled record makes a stray write visible: a changed rate or flag would
    // differ from what is already there.
    SetDefaultRecord(*rec);
    const QByteArray before = bytesOf(*rec);
    USBPD_Trigger dlg(rec.get(), 16, nullptr);
    child<QCheckBox>(&dlg, "ckEOP")->click();
    child<QLineEdit>(&dlg, "leDatRate")->setText(QStringLiteral("600"));
    child<QPushButton>(&dlg, "bnCancel")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // Neither the check box nor the typed rate may have reached the record, so it is compared byte
    // for byte.
    EXPECT_EQ(bytesOf(*rec), before);
}

} // namespace
