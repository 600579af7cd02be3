// The SENT trigger dialog, driven through its widgets: the defaults and the
// clock-tick list, "2008" and what a save then stores, the Short and
// Enhanced formats in the event editors and their slots, reopening a saved
// trigger, the nibble count, red fields that OK refuses with the field's
// name, Cancel and an unchanged OK that keep the record byte for byte.

#include "la/trigger/protocols/sent/SentClause.h"
#include "la/trigger/protocols/sent/ui/SENT_TrigObjWidget.h"
#include "la/trigger/protocols/sent/ui/SENT_Trigger.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "widgets/KvSpinBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace SentTrig;

namespace {

template <class T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(c) << name;
    return c;
}

void shot(QWidget* w, const char* name)
{
    QDir().mkpath(QStringLiteral("/tmp/pellucast-trigger-shots"));
    w->grab().save(QStringLiteral("/tmp/pellucast-trigger-shots/%1.png").arg(QLatin1String(name)));
}

std::unique_ptr<TRIG_RECORD> zeroRecord()
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = LaTrigSENT;
    r->u64SampleRate = 200000000;
    return r;
}

QByteArray bytesOf(const TRIG_RECORD& r) { return QByteArray(reinterpret_cast<const char*>(r.bytes()), kTrigRecordSize); }
bool isRed(QLineEdit* e) { return e->palette().color(QPalette::Text) == QColor(255, 0, 0); }
bool isGrey(QLineEdit* e) { return e->palette().color(QPalette::Text) == QColor(128, 128, 128); }
const quint8* slotOf(const TRIG_RECORD& r, int i) { return r.bytes() + Rec::Slots + Rec::SlotSize * i; }

} // namespace

TEST(SentTriggerDialog, DefaultsTickListAndTheGoldenTick)
{
    auto rec = zeroRecord();
    SENT_Trigger dlg(rec.get(), 32, nullptr);
    EXPECT_EQ(dlg.channelBox()->value(), 0);
    EXPECT_EQ(dlg.channelBox()->maximum(), 15) << "only channels the mask can carry";
    QComboBox* tick = child<QComboBox>(&dlg, "cbTick");
    ASSERT_EQ(tick->count(), 25);
    EXPECT_EQ(tick->itemText(2), QStringLiteral("4.5 us"));
    EXPECT_EQ(tick->itemText(14), QStringLiteral("30 us"));
    EXPECT_EQ(tick->itemText(15), QStringLiteral("45 us"));
    EXPECT_EQ(tick->itemText(24), QStringLiteral("90 us"));
    struct Box {
        const char* name;
        const char* text;
    } boxes[] = {{"cbTick", "3 us"},      {"cbNumOfNubbles", "6"}, {"cbVerSENT", "2010/2016"},
                 {"cbVerCRC", "Recom"},   {"cbPause", "OFF"},      {"cbMsgFormat", "Fast"}};
    for (const Box& b : boxes)
        EXPECT_EQ(child<QComboBox>(&dlg, b.name)->currentText(), QLatin1String(b.text)) << b.name;
    for (QCheckBox* c : dlg.findChildren<QCheckBox*>())
        EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
    EXPECT_FALSE(child<QCheckBox>(&dlg, "ckAUX")->isVisibleTo(&dlg));
    EXPECT_TRUE(child<QComboBox>(&dlg, "cbPause")->isEnabled());

    dlg.channelBox()->setValue(4);
    child<QPushButton>(&dlg, "bnOK")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(rec->u16Format, 100);
    EXPECT_TRUE(rec->u32Flags & kTrigFlagValid);
    EXPECT_EQ(rec->u64TimingRate, rec->u64SampleRate);
    std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
    ASSERT_TRUE(buf);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buf.get() + 109), 4).toHex(), QByteArray("58020000"));
    EXPECT_EQ(qFromLittleEndian<quint16>(buf.get()), 0x0010);
    EXPECT_EQ(dlg.usedChannels(), QList<int>{4});
    EXPECT_EQ(rec->bytes()[Rec::Format], 0x16);
}

TEST(SentTriggerDialog, Version2008StoresNoPauseAndNoCrcSummary)
{
    auto rec = zeroRecord();
    SENT_Trigger dlg(rec.get(), 16, nullptr);
    child<QComboBox>(&dlg, "cbPause")->setCurrentIndex(1);
    child<QCheckBox>(&dlg, "ckTrigShortCrcErr")->click();
    child<QComboBox>(&dlg, "cbVerSENT")->setCurrentIndex(0);
    EXPECT_FALSE(child<QComboBox>(&dlg, "cbPause")->isEnabled());
    EXPECT_FALSE(child<QComboBox>(&dlg, "cbVerCRC")->isEnabled());
    child<QPushButton>(&dlg, "bnOK")->click();
    EXPECT_EQ(rec->bytes()[Rec::Flags1] & 0x18, 0);
    EXPECT_EQ(rec->bytes()[Rec::Flags2], 0x40);
    EXPECT_EQ(rec->bytes()[Rec::Version], 0);

    // A configured record whose SENT block is all zero.
    auto zero = zeroRecord();
    zero->u32Flags = kTrigFlagValid;
    SENT_Trigger z(zero.get(), 16, nullptr);
    EXPECT_EQ(child<QComboBox>(&z, "cbNumOfNubbles")->currentIndex(), -1);
    EXPECT_EQ(child<QComboBox>(&z, "cbVerSENT")->currentText(), QStringLiteral("2008"));
    EXPECT_EQ(child<QComboBox>(&z, "cbVerCRC")->currentText(), QStringLiteral("Legacy"));
    EXPECT_EQ(child<QComboBox>(&z, "cbPause")->currentText(), QStringLiteral("OFF"));
    EXPECT_EQ(child<QComboBox>(&z, "cbTick")->currentText(), QStringLiteral("3 us"));
    child<QPushButton>(&z, "bnOK")->click();
    EXPECT_EQ(zero->bytes()[Rec::Format], 0x10) << "nibble count 0";
}

TEST(SentTriggerDialog, ShortAndEnhancedEventsIntoTheirSlotsAndBack)
{
    auto rec = zeroRecord();
    {
        SENT_Trigger dlg(rec.get(), 16, nullptr);
        child<QComboBox>(&dlg, "cbMsgFormat")->setCurrentIndex(Short);
        for (int i = 0; i < kEvents; ++i) {
            SENT_TrigObjWidget* ed = dlg.eventEditor(i);
            EXPECT_EQ(ed->idEdit()->text(), QStringLiteral("Xh"));
            EXPECT_EQ(ed->dataEdit()->text(), QStringLiteral("XXh"));
            EXPECT_FALSE(child<QGroupBox>(ed, "gbFastCh")->isEnabled());
            EXPECT_TRUE(child<QGroupBox>(ed, "gbSlowCh")->isEnabled());
            EXPECT_TRUE(isGrey(ed->scEdit()));
            EXPECT_TRUE(isGrey(ed->nibbleEdit(0)));
        }
        SENT_TrigObjWidget* ed = dlg.eventEditor(0);
        ed->idEdit()->setText(QStringLiteral("5h"));
        ed->dataEdit()->setText(QStringLiteral("1Xh"));
        EXPECT_FALSE(isRed(ed->dataEdit())) << "1Xh fits 8 bits";
        dlg.show();
        dlg.on_BtnTouch(dlg.stateButton(0));
        QApplication::processEvents();
        shot(&dlg, "sent-trigger-short");
        child<QPushButton>(&dlg, "bnOK")->click();
    }
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(slotOf(*rec, 0) + 1), 6).toHex(), QByteArray("050f1000f000"));
    EXPECT_EQ((rec->bytes()[Rec::Format] >> 5) & 3, Short);
    {
        SENT_Trigger dlg(rec.get(), 16, nullptr);
        EXPECT_EQ(child<QComboBox>(&dlg, "cbMsgFormat")->currentText(), QStringLiteral("Short"));
        EXPECT_EQ(dlg.eventEditor(0)->idEdit()->text(), QStringLiteral("5h")) << "the stored ID, not Xh";
        EXPECT_EQ(dlg.eventEditor(0)->dataEdit()->text(), QStringLiteral("1Xh"));
        child<QComboBox>(&dlg, "cbMsgFormat")->setCurrentIndex(Enhanced);
        SENT_TrigObjWidget* ed = dlg.eventEditor(0);
        EXPECT_EQ(ed->dataEdit()->text(), QStringLiteral("XXXXh"));
        ed->idEdit()->setText(QStringLiteral("12h"));
        ed->dataEdit()->setText(QStringLiteral("X0Fh"));
        ed->dataEdit()->setText(QStringLiteral(""));
        EXPECT_FALSE(isRed(ed->dataEdit())) << "an empty field is accepted";
        ed->dataEdit()->setText(QStringLiteral("X0Fh"));
        dlg.show();
        dlg.on_BtnTouch(dlg.stateButton(0));
        QApplication::processEvents();
        shot(&dlg, "sent-trigger-enhanced");
        child<QPushButton>(&dlg, "bnOK")->click();
    }
    const quint8* s = slotOf(*rec, 0);
    EXPECT_EQ(s[1], 0x12);
    EXPECT_EQ(s[2], 0xFF);
    EXPECT_EQ(qFromLittleEndian<quint16>(s + 3), 0x000F);
    EXPECT_EQ(qFromLittleEndian<quint16>(s + 5), 0xF0FF) << "the top digit is 0 and compared";
    SENT_Trigger dlg(rec.get(), 16, nullptr);
    EXPECT_EQ(dlg.eventEditor(0)->idEdit()->text(), QStringLiteral("12h"));
    EXPECT_EQ(dlg.eventEditor(0)->dataEdit()->text(), QStringLiteral("0X0Fh"));
    // Back to Fast: every nibble field is open until the count changes.
    child<QComboBox>(&dlg, "cbMsgFormat")->setCurrentIndex(Fast);
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(dlg.eventEditor(0)->nibbleEdit(k)->isEnabled()) << k;
    EXPECT_FALSE(dlg.eventEditor(0)->idEdit()->isEnabled());
}

TEST(SentTriggerDialog, FastEventNibblesOperatorAndPartlyDontCare)
{
    auto rec = zeroRecord();
    {
        SENT_Trigger dlg(rec.get(), 16, nullptr);
        SENT_TrigObjWidget* ed = dlg.eventEditor(0);
        child<QSpinBox>(ed, "spNumOfNibbles")->setValue(6);
        for (int k = 0; k < 6; ++k) {
            EXPECT_TRUE(ed->nibbleEdit(k)->isEnabled());
            ed->nibbleEdit(k)->setText(QStringLiteral("%1h").arg(k + 1));
        }
        for (int k : {6, 7}) {
            EXPECT_FALSE(ed->nibbleEdit(k)->isEnabled());
            EXPECT_EQ(ed->nibbleEdit(k)->text(), QStringLiteral("Xh"));
        }
        ed->nibbleEdit(2)->setText(QStringLiteral("XX01b"));
        ed->scEdit()->setText(QStringLiteral("Ah"));
        child<QToolButton>(ed, "bnFastDatOper")->click();
        EXPECT_TRUE(ed->notEqual());
        child<QPushButton>(&dlg, "bnOK")->click();
    }
    const quint8* s = slotOf(*rec, 0);
    EXPECT_EQ(s[7], 0xFA);
    EXPECT_EQ(s[8], 0x84) << "4 nibbles, not equal";
    EXPECT_EQ(qFromLittleEndian<quint16>(s + 9), 0x1214);
    EXPECT_EQ(qFromLittleEndian<quint16>(s + 11), 0xFF3F);
    EXPECT_EQ(s[13], 0x82);
    EXPECT_EQ(qFromLittleEndian<quint16>(s + 14), 0x0056);
    EXPECT_EQ(qFromLittleEndian<quint16>(s + 16), 0x00FF);
    SENT_Trigger dlg(rec.get(), 16, nullptr);
    SENT_TrigObjWidget* ed = dlg.eventEditor(0);
    EXPECT_EQ(child<QSpinBox>(ed, "spNumOfNibbles")->value(), 6);
    EXPECT_EQ(ed->nibbleEdit(0)->text(), QStringLiteral("1h"));
    EXPECT_EQ(ed->nibbleEdit(2)->text(), QStringLiteral("XX01b"));
    EXPECT_EQ(ed->nibbleEdit(5)->text(), QStringLiteral("6h"));
    EXPECT_TRUE(ed->notEqual());
}

TEST(SentTriggerDialog, RedFieldBlocksOkAndNamesIt)
{
    struct Row {
        int format;
        const char* field;
        const char* text;
        const char* says;
    } rows[] = {{Short, "edDat", "1FFh", "Event 1, Data: \"1FFh\" is not a 8-bit value."},
                {Short, "edMsgID", "1Fh", "Event 1, Message ID"},
                {Fast, "edSC", "G1h", "Event 1, S & C"},
                {Fast, "edNumDat1", "11h", "Event 1, Nibble #1"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        auto rec = zeroRecord();
        const QByteArray before = bytesOf(*rec);
        SENT_Trigger dlg(rec.get(), 16, nullptr);
        child<QComboBox>(&dlg, "cbMsgFormat")->setCurrentIndex(r.format);
        SENT_TrigObjWidget* ed = dlg.eventEditor(0);
        child<QSpinBox>(ed, "spNumOfNibbles")->setValue(2);
        QLineEdit* e = child<QLineEdit>(ed, r.field);
        e->setText(QString::fromLatin1(r.text));
        EXPECT_TRUE(isRed(e));
        if (r.format == Short && QLatin1String(r.field) == QLatin1String("edDat")) {
            ed->show();
            QApplication::processEvents();
            shot(ed, "sent-event-red");
        }
        child<QPushButton>(&dlg, "bnOK")->click();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(dlg.message().startsWith(QLatin1String(r.says))) << dlg.message().toStdString();
        EXPECT_EQ(bytesOf(*rec), before);
    }
}

TEST(SentTriggerDialog, UnchangedOkAndCancelKeepTheRecord)
{
    auto rec = zeroRecord();
    {
        SENT_Trigger dlg(rec.get(), 16, nullptr);
        dlg.channelBox()->setValue(9);
        child<QComboBox>(&dlg, "cbTick")->setCurrentIndex(2);
        child<QComboBox>(&dlg, "cbNumOfNubbles")->setCurrentIndex(3);
        child<QComboBox>(&dlg, "cbPause")->setCurrentIndex(1);
        child<QComboBox>(&dlg, "cbMsgFormat")->setCurrentIndex(Enhanced);
        child<QCheckBox>(&dlg, "ckTrigEnhancedStart")->click();
        child<QCheckBox>(&dlg, "ckTrigSyncErr")->click();
        dlg.eventEditor(0)->idEdit()->setText(QStringLiteral("7Eh"));
        child<QPushButton>(&dlg, "bnOK")->click();
    }
    EXPECT_EQ(rec->bytes()[Rec::TickIndex], 0x82);
    EXPECT_EQ(rec->bytes()[Rec::EnabledBits] & 0x05, 0x05) << "the used events are kept beside the tick index";
    const QByteArray before = bytesOf(*rec);
    {
        SENT_Trigger again(rec.get(), 16, nullptr);
        EXPECT_EQ(child<QComboBox>(&again, "cbTick")->currentText(), QStringLiteral("4.5 us"));
        EXPECT_EQ(again.channelBox()->value(), 9);
        child<QPushButton>(&again, "bnOK")->click();
    }
    EXPECT_EQ(bytesOf(*rec).toHex(), before.toHex());
    {
        SENT_Trigger again(rec.get(), 16, nullptr);
        child<QComboBox>(&again, "cbMsgFormat")->setCurrentIndex(Fast);
        again.eventEditor(0)->scEdit()->setText(QStringLiteral("3h"));
        child<QPushButton>(&again, "bnDefault")->click();
        child<QPushButton>(&again, "bnCancel")->click();
        EXPECT_EQ(again.result(), QDialog::Rejected);
    }
    EXPECT_EQ(bytesOf(*rec), before);
}
