// The 10BASE-T1S trigger dialog, its event editor and the single-event
// dialog, driven through their widgets: defaults, the positions at 1 GHz and
// 100 MHz and back, the preamble window, the port and its buffer, the
// default record, value texts into the slot and back, IPv4 and offsets, the
// boxes OK refuses, Cancel and an unchanged OK that keep the record or slot.

#include "la/trigger/protocols/t1s/T1sClause.h"
#include "la/trigger/protocols/t1s/ui/XBaseT1S_SingleTrigDlg.h"
#include "la/trigger/protocols/t1s/ui/XBaseT1S_TrigObjWidget.h"
#include "la/trigger/protocols/t1s/ui/XBaseT1S_Trigger.h"
#include "la/trigger/ui/ClauseWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace T1sTrig;

namespace {

template <class T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// Screenshots for a look by eye, only when asked for (a folder in
// PELLUCAST_TRIGGER_SHOTS).
void shot(QWidget* w, const char* name)
{
    const QString dir = qEnvironmentVariable("PELLUCAST_TRIGGER_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(QStringLiteral("%1/%2.png").arg(dir, QLatin1String(name)));
}

std::unique_ptr<TRIG_RECORD> zeroRecord(quint64 rate)
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = LaTrig10BaseT1S;
    r->u64SampleRate = rate;
    return r;
}

QByteArray bytesOf(const TRIG_RECORD& r) { return QByteArray(reinterpret_cast<const char*>(r.bytes()), kTrigRecordSize); }
QByteArray hex(const quint8* p, int n) { return QByteArray(reinterpret_cast<const char*>(p), n).toHex(); }
bool isRed(QLineEdit* e) { return e->palette().color(QPalette::Text) == QColor(255, 0, 0); }

const char* const kBoxes[] = {"ckStart", "ckEnd", "ckCommit", "ckSSD", "ckBeacon", "ckESDHB", "ckESDBRS",
                              "ckESDJAB", "ckESDOK", "ckESDERR", "ckPreambleError", "ckSymbolError",
                              "ckFrameError", "ckCRCError"};

} // namespace

TEST(T1sTriggerDialog, DefaultsPositionsAndPreamble)
{
    auto rec = zeroRecord(1000000000);
    XBaseT1S_Trigger dlg(rec.get(), 32, nullptr);
    EXPECT_TRUE(child<QRadioButton>(&dlg, "raLAPort")->isChecked());
    EXPECT_EQ(child<QSpinBox>(&dlg, "spData")->maximum(), 15) << "only channels the mask can carry";
    EXPECT_EQ(child<QSpinBox>(&dlg, "spPreambleUpper")->value(), 6);
    EXPECT_EQ(child<QSpinBox>(&dlg, "spPreambleLower")->value(), 1);
    EXPECT_EQ(child<QSpinBox>(&dlg, "sp1stPos")->value(), 20);
    EXPECT_EQ(child<QSpinBox>(&dlg, "sp2ndPos")->value(), 60);
    EXPECT_TRUE(child<QCheckBox>(&dlg, "ckSILENCE")->isHidden());
    for (const char* b : kBoxes)
        EXPECT_FALSE(child<QCheckBox>(&dlg, b)->isChecked()) << b;

    // Lowering the maximum below the minimum pulls the minimum down.
    child<QSpinBox>(&dlg, "spPreambleLower")->setValue(5);
    child<QSpinBox>(&dlg, "spPreambleUpper")->setValue(3);
    EXPECT_EQ(child<QSpinBox>(&dlg, "spPreambleLower")->value(), 3);
    EXPECT_EQ(child<QSpinBox>(&dlg, "spPreambleLower")->maximum(), 3);
    child<QSpinBox>(&dlg, "spPreambleUpper")->setValue(6);
    child<QSpinBox>(&dlg, "spData")->setValue(3);
    child<QCheckBox>(&dlg, "ckStart")->click();
    child<QCheckBox>(&dlg, "ckSymbolError")->click();
    child<QPushButton>(&dlg, "bnOK")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const quint8* r = rec->bytes();
    EXPECT_EQ(hex(r + 333, 8), QByteArray("10000463" "050f1910")) << "start, symbol error, 6..3, 5 15 25 16";
    EXPECT_EQ(rec->u16Format, 100);
    EXPECT_EQ(rec->u64TimingRate, 1000000000u);
    std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
    ASSERT_TRUE(buf);
    EXPECT_EQ(dlg.fwBufferLength(), 536);
    EXPECT_EQ(hex(buf.get(), 2), QByteArray("0800"));
    EXPECT_EQ(dlg.usedChannels(), QList<int>{3});
    EXPECT_EQ(hex(buf.get() + 109, 11), hex(r + 333, 11));

    struct Row {
        quint64 rate;
        int first, second;
        const char* bytes;   // 337..340
        int shownFirst, shownSecond;
    } rows[] = {{100000000, 20, 60, "02060a07", 20, 60},
                {100000000, 25, 60, "02060a07", 20, 60},
                {1000000000, 40, 80, "0a141915", 40, 80},
                {200000000, 10, 50, "020a140b", 10, 50}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rate);
        auto rr = zeroRecord(row.rate);
        {
            XBaseT1S_Trigger d(rr.get(), 16, nullptr);
            child<QSpinBox>(&d, "sp1stPos")->setValue(row.first);
            child<QSpinBox>(&d, "sp2ndPos")->setValue(row.second);
            child<QPushButton>(&d, "bnOK")->click();
        }
        EXPECT_EQ(hex(rr->bytes() + 337, 4), QByteArray(row.bytes));
        XBaseT1S_Trigger again(rr.get(), 16, nullptr);
        EXPECT_EQ(child<QSpinBox>(&again, "sp1stPos")->value(), row.shownFirst);
        EXPECT_EQ(child<QSpinBox>(&again, "sp2ndPos")->value(), row.shownSecond);
    }

    // Preamble 15..15 is FF.
    auto full = zeroRecord(1000000000);
    {
        XBaseT1S_Trigger d(full.get(), 16, nullptr);
        child<QSpinBox>(&d, "spPreambleUpper")->setValue(15);
        child<QSpinBox>(&d, "spPreambleLower")->setValue(15);
        child<QPushButton>(&d, "bnOK")->click();
    }
    EXPECT_EQ(full->bytes()[336], 0xFF);
}

TEST(T1sTriggerDialog, PortDefaultRecordRoundTripsAndRefusals)
{
    auto rec = zeroRecord(1000000000);
    {
        XBaseT1S_Trigger dlg(rec.get(), 16, nullptr);
        child<QRadioButton>(&dlg, "raAuxPort")->click();
        EXPECT_FALSE(child<QSpinBox>(&dlg, "spData")->isEnabled());
        child<QSpinBox>(&dlg, "spData")->setValue(4);
        child<QCheckBox>(&dlg, "ckESDOK")->click();
        dlg.show();
        QApplication::processEvents();
        shot(&dlg, "t1s-trigger-port");
        child<QPushButton>(&dlg, "bnOK")->click();
        std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
        ASSERT_TRUE(buf);
        EXPECT_EQ(hex(buf.get(), 2), QByteArray("0080")) << "whatever channel is stored";
        EXPECT_EQ(dlg.usedChannels(), QList<int>{15});
        EXPECT_TRUE(dlg.usesProtocolPort());
    }
    EXPECT_EQ(rec->bytes()[Rec::PortFlag], 1);
    EXPECT_EQ(trigReadI32(*rec, Rec::Channel), 4);

    // Reopened unchanged and confirmed: every byte kept; Cancel after changes too.
    const QByteArray before = bytesOf(*rec);
    {
        XBaseT1S_Trigger again(rec.get(), 16, nullptr);
        EXPECT_TRUE(child<QRadioButton>(&again, "raAuxPort")->isChecked());
        EXPECT_FALSE(child<QSpinBox>(&again, "spData")->isEnabled());
        EXPECT_TRUE(child<QCheckBox>(&again, "ckESDOK")->isChecked());
        child<QPushButton>(&again, "bnOK")->click();
    }
    EXPECT_EQ(bytesOf(*rec).toHex(), before.toHex());
    {
        XBaseT1S_Trigger again(rec.get(), 16, nullptr);
        child<QPushButton>(&again, "bnDefault")->click();
        EXPECT_TRUE(child<QRadioButton>(&again, "raLAPort")->isChecked());
        EXPECT_TRUE(child<QSpinBox>(&again, "spData")->isEnabled());
        EXPECT_TRUE(child<QLabel>(&again, "lbData")->isEnabled());
        EXPECT_FALSE(child<QCheckBox>(&again, "ckESDOK")->isChecked());
        child<QLineEdit>(again.eventEditor(0), "in_DA1")->setText(QStringLiteral("12h"));
        child<QPushButton>(&again, "bnCancel")->click();
        EXPECT_EQ(again.result(), QDialog::Rejected);
    }
    EXPECT_EQ(bytesOf(*rec), before);

    // Without the port on the instrument the dialog offers the LA port only.
    {
        XBaseT1S_Trigger noPort(rec.get(), 16, nullptr);
        noPort.setPortAvailable(false);
        EXPECT_FALSE(child<QRadioButton>(&noPort, "raAuxPort")->isEnabled());
        EXPECT_TRUE(child<QRadioButton>(&noPort, "raLAPort")->isChecked());
    }

    // The default record of the quick setup at 1 GHz.
    auto def = zeroRecord(1000000000);
    {
        XBaseT1S_Trigger d(def.get(), 16, nullptr);
        d.defaultRecord(def.get(), true);
        std::unique_ptr<quint8[]> buf(d.buildFwBuffer());
        ASSERT_TRUE(buf);
        EXPECT_EQ(hex(buf.get(), 2), QByteArray("0080")) << "the port of the argument";
        EXPECT_EQ(hex(buf.get() + 109, 8), QByteArray("00000061050f1910"));
    }
    EXPECT_EQ(def->bytes()[336], 0x61);
    EXPECT_EQ(hex(def->bytes() + 337, 4), QByteArray("050f1910"));
    EXPECT_EQ(def->u64SampleRate, 0u) << "offset 32 stays zero";

    // A record of rate 0 cannot convert its positions: OK says so and keeps the record.
    auto zero = zeroRecord(0);
    const QByteArray zeroBefore = bytesOf(*zero);
    XBaseT1S_Trigger z(zero.get(), 16, nullptr);
    child<QPushButton>(&z, "bnOK")->click();
    EXPECT_NE(z.result(), QDialog::Accepted);
    EXPECT_TRUE(z.message().contains(QLatin1String("sample rate is 0"))) << z.message().toStdString();
    EXPECT_EQ(bytesOf(*zero), zeroBefore);
}

TEST(T1sTriggerDialog, EventEditorValueTextsIntoTheSlotAndBack)
{
    auto rec = zeroRecord(1000000000);
    const QByteArray before = bytesOf(*rec);
    {
        XBaseT1S_Trigger dlg(rec.get(), 16, nullptr);
        XBaseT1S_TrigObjWidget* ed = dlg.eventEditor(0);
        for (int j = 1; j <= 8; ++j)
            EXPECT_EQ(child<QLabel>(ed, QStringLiteral("lbByte%1").arg(j).toLatin1())->text(),
                      QStringLiteral("Byte %1").arg(j));
        EXPECT_EQ(child<QLineEdit>(ed, "in_DA1")->text(), QStringLiteral("XXh"));
        EXPECT_EQ(child<QLineEdit>(ed, "Input_D1_IP")->text(), QStringLiteral("0"));
        // A box that is not an 8-bit value: red, and OK names it.
        QLineEdit* da2 = child<QLineEdit>(ed, "in_DA2");
        da2->setText(QStringLiteral("G1h"));
        EXPECT_TRUE(isRed(da2));
        ed->show();
        QApplication::processEvents();
        shot(ed, "t1s-event-red");
        dlg.show();
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(dlg.stateButton(0), &enter);
        QApplication::processEvents();
        shot(&dlg, "t1s-trigger-la-port-red");
        child<QPushButton>(&dlg, "bnOK")->click();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(dlg.message().contains(QLatin1String("Event 1, Destination Address byte 2")))
            << dlg.message().toStdString();
        EXPECT_EQ(bytesOf(*rec).toHex().toStdString(), before.toHex().toStdString());
        da2->setText(QStringLiteral("1FFh"));
        EXPECT_TRUE(isRed(da2)) << "nine bits";
        da2->setText(QStringLiteral("AXh"));
        EXPECT_FALSE(isRed(da2));
        child<QLineEdit>(ed, "in_DA1")->setText(QStringLiteral("A5h"));
        child<QLineEdit>(ed, "in_SA6")->setText(QStringLiteral("0101XXXXb"));
        child<QLineEdit>(ed, "in_ET1")->setText(QStringLiteral("08h"));
        child<QLineEdit>(ed, "in_ET2")->setText(QStringLiteral("6"));
        // Raw data with the offset box unchecked: 300 kept, flag clear.
        child<QSpinBox>(ed, "spOfs")->setValue(300);
        child<QLineEdit>(ed, "Input_D1")->setText(QStringLiteral("FFh"));
        child<QLineEdit>(ed, "Input_D3")->setText(QStringLiteral("FXh"));
        child<QLineEdit>(ed, "Input_D8")->setText(QStringLiteral("XXXXXXX1b"));
        child<QPushButton>(&dlg, "bnOK")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    const quint8* s = rec->bytes() + Rec::Slots;
    EXPECT_EQ(hex(s + 5, 12), QByteArray("a5a000000000" "fff000000000"));
    EXPECT_EQ(s[22], 0x50);
    EXPECT_EQ(s[28], 0xF0);
    EXPECT_EQ(hex(s + 29, 4), QByteArray("0806ffff"));
    EXPECT_EQ(s[33], 44);
    EXPECT_EQ(s[34], 0x01);
    EXPECT_EQ(s[35] & 0x0F, 3);
    EXPECT_EQ(hex(s + 36, 16), QByteArray("ff00f00000000001" "ff00f00000000001"));
    EXPECT_EQ(rec->bytes()[Rec::EnabledBits] & 1, 1);

    // Reopened: the texts as saved; IPv4 then stores offset 12 with the flag.
    {
        XBaseT1S_Trigger dlg(rec.get(), 16, nullptr);
        XBaseT1S_TrigObjWidget* ed = dlg.eventEditor(0);
        EXPECT_EQ(child<QLineEdit>(ed, "in_DA1")->text(), QStringLiteral("A5h"));
        EXPECT_EQ(child<QLineEdit>(ed, "in_DA2")->text(), QStringLiteral("AXh"));
        EXPECT_EQ(child<QLineEdit>(ed, "in_SA6")->text(), QStringLiteral("5Xh"));
        EXPECT_EQ(child<QLineEdit>(ed, "in_ET2")->text(), QStringLiteral("06h"));
        EXPECT_EQ(child<QLineEdit>(ed, "Input_D8")->text(), QStringLiteral("XXXXXXX1b"));
        EXPECT_FALSE(child<QGroupBox>(ed, "cbOffset")->isChecked());
        child<QComboBox>(ed, "cbDataType")->setCurrentIndex(IPv4);
        EXPECT_TRUE(child<QGroupBox>(ed, "gbRaw")->isHidden());
        EXPECT_FALSE(child<QGroupBox>(ed, "gbIPv4")->isHidden());
        EXPECT_FALSE(child<QGroupBox>(ed, "cbOffset")->isEnabled());
        child<QLineEdit>(ed, "Input_D1_IP")->setText(QStringLiteral("192"));
        child<QLineEdit>(ed, "Input_D2_IP")->setText(QStringLiteral("CXh"));
        child<QPushButton>(&dlg, "bnOK")->click();
    }
    EXPECT_EQ(s[33], 12);
    EXPECT_EQ(s[34], 0x80);
    EXPECT_EQ(hex(s + 36, 2), QByteArray("c0c0"));
    EXPECT_EQ(hex(s + 44, 2), QByteArray("fff0"));
    EXPECT_EQ(rec->bytes()[Rec::DataTypes], IPv4);
    {
        XBaseT1S_Trigger dlg(rec.get(), 16, nullptr);
        XBaseT1S_TrigObjWidget* ed = dlg.eventEditor(0);
        EXPECT_EQ(child<QComboBox>(ed, "cbDataType")->currentIndex(), int(IPv4));
        EXPECT_EQ(child<QLineEdit>(ed, "Input_D1_IP")->text(), QStringLiteral("192"));
        EXPECT_EQ(child<QLineEdit>(ed, "Input_D2_IP")->text(), QStringLiteral("CXh"));
        // Back to raw data at a checked offset of 12: the labels follow.
        child<QComboBox>(ed, "cbDataType")->setCurrentIndex(RawData);
        child<QGroupBox>(ed, "cbOffset")->setChecked(true);
        child<QSpinBox>(ed, "spOfs")->setValue(12);
        EXPECT_EQ(child<QLabel>(ed, "lbByte1")->text(), QStringLiteral("Byte 13"));
        EXPECT_EQ(child<QLabel>(ed, "lbByte8")->text(), QStringLiteral("Byte 20"));
        child<QPushButton>(&dlg, "bnOK")->click();
    }
    EXPECT_EQ(s[33], 12);
    EXPECT_EQ(s[34], 0x80);
    EXPECT_EQ(rec->bytes()[Rec::DataTypes], RawData);
}

TEST(T1sSingleEventDialog, OpensOnASlotAndGivesItBack)
{
    XBaseT1S_EventSlot slot;
    std::memset(&slot, 0, sizeof slot);
    slot.abDaValue[0] = 0x02;
    slot.abDaMask[0] = 0xFF;
    slot.abEtValue[0] = 0x08;
    slot.abEtValue[1] = 0x06;
    slot.abEtMask[0] = slot.abEtMask[1] = 0xFF;
    quint8 block[XBaseT1S_SingleTrigDlg::kObjectBytes] = {};

    // Without a configuration the event is shown at its defaults; OK gives them.
    {
        XBaseT1S_SingleTrigDlg dlg(&slot, block, nullptr);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("MII Trigger Settings"));
        EXPECT_EQ(child<QLineEdit>(dlg.editor(), "in_DA1")->text(), QStringLiteral("XXh"));
        child<QPushButton>(&dlg, "bnOK")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        XBaseT1S_EventSlot open;
        std::memset(&open, 0, sizeof open);
        EXPECT_EQ(hex(reinterpret_cast<const quint8*>(&dlg.eventSlot()), 52),
                  hex(reinterpret_cast<const quint8*>(&open), 52));
        EXPECT_EQ(dlg.objectBytes()[119], 1) << "event 0 configured";
        EXPECT_EQ(dlg.objectBytes()[17], RawData);
    }

    // With one: its values; edited and confirmed, the slot comes back.
    block[118] = 1;
    {
        XBaseT1S_SingleTrigDlg dlg(&slot, block, nullptr);
        XBaseT1S_TrigObjWidget* ed = dlg.editor();
        EXPECT_EQ(child<QLineEdit>(ed, "in_DA1")->text(), QStringLiteral("02h"));
        EXPECT_EQ(child<QLineEdit>(ed, "in_ET2")->text(), QStringLiteral("06h"));
        child<QLineEdit>(ed, "in_SA1")->setText(QStringLiteral("G1h"));
        dlg.show();
        QApplication::processEvents();
        shot(&dlg, "t1s-single-event-red");
        child<QPushButton>(&dlg, "bnOK")->click();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(dlg.message().contains(QLatin1String("Source Address byte 1"))) << dlg.message().toStdString();
        child<QLineEdit>(ed, "in_SA1")->setText(QStringLiteral("00h"));
        child<QLineEdit>(ed, "Input_D1")->setText(QStringLiteral("0"));
        child<QPushButton>(&dlg, "bnOK")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        const XBaseT1S_EventSlot& out = dlg.eventSlot();
        EXPECT_EQ(out.abDaValue[0], 0x02);
        EXPECT_EQ(out.abSaMask[0], 0xFF);
        EXPECT_EQ(out.abDataMask[0], 0xFF);
        EXPECT_EQ(out.u8DataCount, 1);
        EXPECT_EQ(hex(out.abEtValue, 4), QByteArray("0806ffff"));
    }

    // Default shows the defaults; Cancel rejects and the caller's slot stays.
    const QByteArray kept = hex(reinterpret_cast<const quint8*>(&slot), 52);
    XBaseT1S_SingleTrigDlg dlg(&slot, block, nullptr);
    child<QPushButton>(&dlg, "bnDefault")->click();
    EXPECT_EQ(child<QLineEdit>(dlg.editor(), "in_DA1")->text(), QStringLiteral("XXh"));
    child<QPushButton>(&dlg, "bnCancel")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(hex(reinterpret_cast<const quint8*>(&slot), 52), kept);
    EXPECT_EQ(hex(reinterpret_cast<const quint8*>(&dlg.eventSlot()), 52), kept) << "the result is the slot given";
}
