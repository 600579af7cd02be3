// The BiSS-C trigger dialog, driven through its widgets: the defaults of a
// new record, the command and register-communication fields of an event and
// their slots, reopening a saved trigger, CDS events, data sizes, bypass,
// partly don't-care bytes, the 2-us length at the record's rate, Cancel.

#include "la/trigger/protocols/bissc/BissCClause.h"
#include "la/trigger/protocols/bissc/ui/BissC_TrigObjWidget.h"
#include "la/trigger/protocols/bissc/ui/BissC_Trigger.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace BissCTrig;

namespace {

// Looks a widget up by its Qt object name, so renaming one in the dialog breaks the tests that use
// it. The failed name is recorded before the null pointer goes back to the caller.
template <class T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(c) << name;
    return c;
}

void shot(QWidget* w, const char* name)
{
    // QPixmap::save does not create folders, so the path is made first. The result of the save is
    // not checked: a picture that cannot be written fails no test.
    QDir().mkpath(QStringLiteral("/tmp/pellucast-trigger-shots"));
    w->grab().save(QStringLiteral("/tmp/pellucast-trigger-shots/%1.png").arg(QLatin1String(name)));
}

std::unique_ptr<TRIG_RECORD> zeroRecord(quint64 rate = 200000000)
{
    auto r = std::make_unique<TRIG_RECORD>();
    // Clears the whole record, so the type and the rate must be set after it. What a dialog shows
    // for such a record, for example SLO 1 and length 12, cannot come from the stored bytes, which
    // are 0.
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = LaTrigBissC;
    r->u64SampleRate = rate;
    return r;
}

QByteArray hex(const quint8* p, int n) { return QByteArray(reinterpret_cast<const char*>(p), n).toHex(' '); }
// Points into the record, so it is valid only as long as the record lives; the index is not
// checked.
const quint8* slotOf(const TRIG_RECORD& r, int i) { return r.bytes() + Rec::Slots + Rec::SlotSize * i; }
// The word starts at the odd offset 1, which qFromLittleEndian can read without alignment: bytes
// 6a 01 give 016Ah.
quint16 valueWord(const TRIG_RECORD& r, int i) { return qFromLittleEndian<quint16>(slotOf(r, i) + 1); }
quint16 maskWord(const TRIG_RECORD& r, int i) { return qFromLittleEndian<quint16>(slotOf(r, i) + 3); }

} // namespace

TEST(BissCTriggerDialog, ANewRecordOpensWithTheDefaults)
{
    auto rec = zeroRecord();
    BissC_Trigger dlg(rec.get(), 32, nullptr);
    for (const char* name : {"ckStartFrame", "ckEndFrame", "ckCRC6Err", "ckCRC4Err"})
        EXPECT_FALSE(child<QCheckBox>(&dlg, name)->isChecked()) << name;
    EXPECT_EQ(child<QLineEdit>(&dlg, "leBitLength")->text(), "12");
    EXPECT_EQ(child<QComboBox>(&dlg, "cbType")->currentText(), "CDM");
    EXPECT_EQ(child<QSpinBox>(&dlg, "spMA")->value(), 0);
    EXPECT_EQ(child<QSpinBox>(&dlg, "spSLO")->value(), 1);
    // The dialog was opened with 32 here and with 16 in the other tests, yet the box has to stop
    // at 15.
    EXPECT_EQ(child<QSpinBox>(&dlg, "spSLO")->maximum(), 15) << "the masks name channels 0..15 only";
    EXPECT_EQ(dlg.fwBufferLength(), 316);
}

TEST(BissCTriggerDialog, ACommandEventAtTwoHundredMegahertz)
{
    auto rec = zeroRecord(200000000);
    {
        BissC_Trigger dlg(rec.get(), 16, nullptr);
        BissC_TrigObjWidget* ed = dlg.eventEditor(0);
        // Must come before the CMD box is used, because the CTS choice decides its entries: 5 for
        // commands, 8 for register communication. Entry 0 means not compared, so entry n stands
        // for the value n - 1.
        ed->ctsBox()->setCurrentIndex(1);   // "Commands(0h)"
        ASSERT_EQ(ed->cmdBox()->count(), 5);
        EXPECT_EQ(ed->cmdBox()->itemText(4), "03h");
        ed->idsEdit()->setText("5Ah");
        ed->cmdBox()->setCurrentIndex(3);   // "02h"
        child<QCheckBox>(&dlg, "ckCRC6Err")->setChecked(true);
        dlg.show();
        dlg.on_BtnTouch(dlg.stateButton(0));
        QApplication::processEvents();
        shot(&dlg, "bissc-trigger-command");
        child<QPushButton>(&dlg, "bnOK")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // The caller owns the array that buildFwBuffer returns, hence the unique_ptr.
        std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
        ASSERT_TRUE(buf);
        EXPECT_EQ(hex(buf.get(), 4), "01 00 02 00");
        EXPECT_EQ(hex(buf.get() + 109, 4), "d0 07 90 01");
        // Slot 0 starts at 116, so its value word is at 117. IDS 5Ah and CMD 2 give 5Ah * 4 + 2 =
        // 16Ah; the mask 83FFh has all ten of these bits and the CTS bit.
        EXPECT_EQ(hex(buf.get() + 117, 4), "6a 01 ff 83");
        // 80h, which each save sets, plus 40h for the checked CRC6 box.
        EXPECT_EQ(buf[115], 0xC0);
        EXPECT_EQ(dlg.usedChannels(), (QList<int>{0, 1}));
    }
    EXPECT_EQ(valueWord(*rec, 0), 0x016A);
    EXPECT_EQ(maskWord(*rec, 0), 0x83FF);
    EXPECT_EQ(rec->u16Format, 100);
    EXPECT_TRUE(rec->u32Flags & 1);
    {
        // Reopened: the same fields; CMD no longer compared.
        BissC_Trigger dlg(rec.get(), 16, nullptr);
        BissC_TrigObjWidget* ed = dlg.eventEditor(0);
        EXPECT_EQ(ed->ctsBox()->currentIndex(), 1);
        EXPECT_EQ(ed->idsEdit()->text().toUpper(), "5AH");
        EXPECT_EQ(ed->cmdBox()->currentText(), "02h");
        EXPECT_TRUE(child<QCheckBox>(&dlg, "ckCRC6Err")->isChecked());
        // Entry 0 takes CMD out of both words: its two low bits go from 016Ah to 0168h in the
        // value and from 83FFh to 83FCh in the mask.
        ed->cmdBox()->setCurrentIndex(0);
        child<QPushButton>(&dlg, "bnOK")->click();
    }
    EXPECT_EQ(valueWord(*rec, 0), 0x0168);
    EXPECT_EQ(maskWord(*rec, 0), 0x83FC);
}

TEST(BissCTriggerDialog, RegisterCommunicationDataAndBypass)
{
    auto rec = zeroRecord();
    {
        BissC_Trigger dlg(rec.get(), 16, nullptr);
        BissC_TrigObjWidget* ed = dlg.eventEditor(1);
        ed->ctsBox()->setCurrentIndex(2);
        ASSERT_EQ(ed->cmdBox()->count(), 8);
        EXPECT_EQ(ed->cmdBox()->itemText(7), "06h");
        EXPECT_EQ(child<QGroupBox>(ed, "gbCommands")->title(), "Register Communication");
        EXPECT_EQ(child<QLabel>(ed, "lbIDS")->text(), "ADR");
        EXPECT_TRUE(child<QGroupBox>(ed, "gbDataHex")->isEnabled());
        ed->idsEdit()->setText("12h");
        ed->cmdBox()->setCurrentIndex(4);   // "03h"
        ed->dataSizeBox()->setCurrentIndex(3);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(ed->dataEdit(k)->isEnabled(), k < 3) << k;
        ed->dataEdit(0)->setText("A5h");
        // Binary input with four don't-care bits: stored as value 50h and mask F0h, and shown as
        // 5Xh when the dialog is opened again, since the low digit is wholly open.
        ed->dataEdit(1)->setText("0101XXXXB");
        // Without a suffix the text is read as a full byte, 07h with mask FFh.
        ed->dataEdit(2)->setText("7");
        // setText also works on a disabled box, so the text does get in. The size of 3 is what
        // keeps it out of the slot, where the fourth data byte and its mask stay 00.
        ed->dataEdit(3)->setText("FFh");   // beyond the size: not stored
        child<QSpinBox>(ed, "spBypass")->setValue(10);   // bypass off: no count
        // A second event: the address box takes FFh as 7Fh.
        BissC_TrigObjWidget* ed2 = dlg.eventEditor(2);
        ed2->ctsBox()->setCurrentIndex(2);
        // ADR has seven bits, with the register ID above it from bit 7 on, so FFh must not spill
        // over into the ID. The check below masks with 7Fh for the same reason.
        ed2->idsEdit()->setText("FFh");
        child<QCheckBox>(ed2, "cbByPass")->click();
        child<QSpinBox>(ed2, "spBypass")->setValue(244);
        dlg.show();
        dlg.on_BtnTouch(dlg.stateButton(0));
        QApplication::processEvents();
        child<QPushButton>(&dlg, "bnOK")->click();
    }
    EXPECT_EQ(hex(slotOf(*rec, 1), 25),
              "00 92 81 ff 83 00 00 00 03 a5 50 07 00 00 00 00 00 ff f0 ff 00 00 00 00 00");
    EXPECT_EQ(valueWord(*rec, 2) & 0x7F, 0x7F);
    EXPECT_EQ(slotOf(*rec, 2)[7], 244);
    EXPECT_EQ(slotOf(*rec, 2)[8] & 0x80, 0x80);
    BissC_Trigger dlg(rec.get(), 16, nullptr);
    BissC_TrigObjWidget* ed = dlg.eventEditor(1);
    EXPECT_EQ(ed->idsEdit()->text().toUpper(), "12H");
    EXPECT_EQ(ed->cmdBox()->currentText(), "03h");
    EXPECT_EQ(ed->dataEdit(1)->text().toUpper(), "5XH");
    EXPECT_EQ(ed->dataSizeBox()->currentIndex(), 3);
}

TEST(BissCTriggerDialog, SlaveDataEventsAndTheTypeChange)
{
    auto rec = zeroRecord();
    BissC_Trigger dlg(rec.get(), 16, nullptr);
    QComboBox* type = child<QComboBox>(&dlg, "cbType");
    BissC_TrigObjWidget* ed = dlg.eventEditor(0);
    // Fills in CTS and data under CDM first, so that the change of type has something to reset.
    ed->ctsBox()->setCurrentIndex(2);
    ed->dataSizeBox()->setCurrentIndex(1);
    ed->dataEdit(0)->setText("33h");
    type->setCurrentIndex(1);   // CDS
    EXPECT_FALSE(child<QGroupBox>(ed, "gbCTS")->isEnabled());
    EXPECT_FALSE(child<QGroupBox>(ed, "gbCommands")->isEnabled());
    EXPECT_EQ(ed->ctsBox()->currentText(), "Don't care(Xh)");
    EXPECT_EQ(ed->idsEdit()->text(), "XXh");
    EXPECT_TRUE(child<QGroupBox>(ed, "gbIDL")->isEnabled());
    EXPECT_TRUE(child<QGroupBox>(ed, "gbDataHex")->isEnabled());
    ed->idlEdit()->setText("3Ch");
    ed->dataEdit(0)->setText("44h");
    dlg.show();
    dlg.on_BtnTouch(dlg.stateButton(0));
    QApplication::processEvents();
    shot(&dlg, "bissc-trigger-cds");
    // Back to CDM: the data boxes are cleared.
    type->setCurrentIndex(0);
    EXPECT_EQ(ed->dataEdit(0)->text(), "XXh");
    EXPECT_FALSE(child<QGroupBox>(ed, "gbIDL")->isEnabled());
    type->setCurrentIndex(1);
    // The change back to CDM emptied these fields, so they are entered again before the save.
    ed->idlEdit()->setText("3Ch");
    ed->dataSizeBox()->setCurrentIndex(1);
    ed->dataEdit(0)->setText("44h");
    child<QPushButton>(&dlg, "bnOK")->click();
    EXPECT_EQ(rec->bytes()[Rec::DataType], 1);
    EXPECT_EQ(valueWord(*rec, 0), 0);
    // Even the CTS compare bit, 8000h, is gone: a CDS event compares IDL and data, not the command
    // word.
    EXPECT_EQ(maskWord(*rec, 0), 0);
    EXPECT_EQ(slotOf(*rec, 0)[5], 0x3C);
    EXPECT_EQ(slotOf(*rec, 0)[6], 0xFF);
    EXPECT_EQ(slotOf(*rec, 0)[9], 0x44);
}

TEST(BissCTriggerDialog, TheRatesTwoMicrosecondsAndCancel)
{
    auto rec = zeroRecord(50000000);
    {
        BissC_Trigger dlg(rec.get(), 16, nullptr);
        child<QLineEdit>(&dlg, "leBitLength")->setText("abc");
        // Switched on for the refused click only; the accepted click further down runs without it.
        KvBoxResponder::enable();
        child<QPushButton>(&dlg, "bnOK")->click();
        KvBoxResponder::disable();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << "a length that is no number is refused";
        // The refused OK wrote nothing: the length is still the 0 of the cleared record. The
        // dialog stays usable, and the next OK stores 2 us at 50 MHz, 100.
        EXPECT_EQ(trigReadU16(*rec, Rec::TwoMicros), 0);
        child<QLineEdit>(&dlg, "leBitLength")->setText("20");
        child<QPushButton>(&dlg, "bnOK")->click();
    }
    EXPECT_EQ(trigReadU16(*rec, Rec::TwoMicros), 100);
    EXPECT_EQ(rec->bytes()[Rec::DataLength], 20);
    // The rate changes before the capture: rescaling and the buffer both follow it.
    rec->u64SampleRate = 100000000;
    BissC_Trigger dlg(rec.get(), 16, nullptr);
    // Built without pressing OK, from a record that still stores 100: the buffer carries 200 (C8h)
    // for the new rate. The record itself changes only with rescaleToSampleRate below.
    std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
    EXPECT_EQ(hex(buf.get() + 109, 4), "d0 07 c8 00");
    dlg.rescaleToSampleRate(rec.get());
    EXPECT_EQ(trigReadU16(*rec, Rec::TwoMicros), 200);
    // Taken after the rescaling, which does change the record. This QByteArray constructor copies
    // the bytes, so later writes to the record cannot alter the snapshot.
    const QByteArray before(reinterpret_cast<const char*>(rec->bytes()), kTrigRecordSize);
    child<QCheckBox>(&dlg, "ckEndFrame")->setChecked(true);
    child<QPushButton>(&dlg, "bnCancel")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rec->bytes()), kTrigRecordSize), before);
}
