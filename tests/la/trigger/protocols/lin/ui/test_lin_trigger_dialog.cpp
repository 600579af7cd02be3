// The LIN trigger dialog, driven through its widgets: the defaults of a
// fresh record and Cancel, the bit times OK stores at 200 MHz, a bit rate
// whose bit time does not fit refused with a message, rate texts with a
// multiplier, the version choice and the event editors' fields, the
// identifier, parity and data patterns a save stores, and reopening a
// saved trigger.

#include "la/trigger/protocols/lin/LinClause.h"
#include "la/trigger/protocols/lin/ui/LIN_TrigObjWidget.h"
#include "la/trigger/protocols/lin/ui/LIN_Trigger.h"
#include "la/trigger/ui/ClauseWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace LinTrig;

namespace {

// Finds a dialog's widget by object name, so the tests can work the LIN dialog as a user would:
// set texts and boxes, click OK or Cancel, then compare the record's bytes. The record is the one
// thing shared between a dialog and its test, and between a dialog and the one reopened after it.
// A missing widget is reported with EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value.
template <class T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// Keeps a picture of the dialog for a person to look at. Neither the folder's creation nor the
// save is checked, so a disk that cannot be written does not fail a test.
void shot(QWidget* w, const char* name)
{
    QDir().mkpath(QStringLiteral("/tmp/pellucast-trigger-shots"));
    w->grab().save(QStringLiteral("/tmp/pellucast-trigger-shots/%1.png").arg(QLatin1String(name)));
}

std::unique_ptr<TRIG_RECORD> zeroRecord(quint64 rate = 200000000)
{
    auto r = std::make_unique<TRIG_RECORD>();
    // Clears padding as well as members, which matters because the tests compare records as raw
    // bytes over their whole length.
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = LaTrigLIN;
    r->u64SampleRate = rate;
    return r;
}

// Returns a copy, so a snapshot taken before a click does not change along with the record.
QByteArray bytesOf(const TRIG_RECORD& r) { return QByteArray(reinterpret_cast<const char*>(r.bytes()), kTrigRecordSize); }
const quint8* slotOf(const TRIG_RECORD& r, int i) { return r.bytes() + Rec::Slots + Rec::SlotSize * i; }

const char* const kChecks[] = {"ckStartFrame", "ckEndFrame",    "ckDataFrame", "ckWakeUpFrame", "ckSyncFrame",
                               "ckSyncError",  "ckParityError", "ckStopError", "ckChkSumError"};

} // namespace

TEST(LinTriggerDialog, FreshRecordDefaultsAndCancel)
{
    auto rec = zeroRecord();
    const QByteArray before = bytesOf(*rec);
    LIN_Trigger dlg(rec.get(), 32, nullptr);
    EXPECT_EQ(dlg.rateBox()->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(dlg.rateBox()->count(), 9);
    EXPECT_TRUE(dlg.rateBox()->isEditable());
    EXPECT_EQ(dlg.channelBox()->value(), 0);
    // The dialog was given 32, yet the box ends at 15.
    EXPECT_EQ(dlg.channelBox()->maximum(), 15) << "only channels the mask can carry";
    EXPECT_TRUE(child<QRadioButton>(&dlg, "raClassic")->isChecked());
    for (const char* name : kChecks)
        EXPECT_FALSE(child<QCheckBox>(&dlg, name)->isChecked()) << name;
    EXPECT_EQ(dlg.versionBox()->itemText(0), QStringLiteral("LIN 1.3"));
    EXPECT_EQ(dlg.versionBox()->itemText(1), QStringLiteral("LIN 2.2/2.1"));
    EXPECT_EQ(dlg.fwBufferLength(), 269);
    dlg.show();
    QApplication::processEvents();
    shot(&dlg, "lin-trigger-default");
    child<QPushButton>(&dlg, "bnCancel")->click();
    // The dialog showed 9600 although the record holds a bit rate of 0. Cancel must not write such
    // shown defaults back, so the bytes have to be identical.
    EXPECT_EQ(bytesOf(*rec), before);
}

TEST(LinTriggerDialog, OkStoresBitTimesOrRefusesThem)
{
    struct Case {
        const char* rate;
        quint32 bitRate, bit, half;
    };
    // The K multiplies by 1000 and may follow a fraction: 19.2K is stored as 19200, and 200000000
    // / 19200 rounds to 10417 samples.
    const Case cases[] = {{"9600", 9600, 20833, 10417}, {"20K", 20000, 10000, 5000}, {"19.2K", 19200, 10417, 5208}};
    for (const Case& c : cases) {
        auto rec = zeroRecord();
        LIN_Trigger dlg(rec.get(), 16, nullptr);
        dlg.rateBox()->setCurrentText(QLatin1String(c.rate));
        child<QPushButton>(&dlg, "bnOK")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.rate;
        EXPECT_EQ(trigReadU32(*rec, Rec::BitRate), c.bitRate) << c.rate;
        EXPECT_EQ(ReadBitTimes(*rec).bit, c.bit) << c.rate;
        EXPECT_EQ(ReadBitTimes(*rec).half, c.half) << c.rate;
        EXPECT_EQ(rec->u16Format, kTrigFormatClause);
        EXPECT_TRUE(rec->u32Flags & kTrigFlagValid);
        // The array belongs to the caller, hence the delete[] below. Its bytes 109 to 116 must
        // match what OK has just stored at 332 to 339.
        quint8* buf = dlg.buildFwBuffer();
        ASSERT_TRUE(buf);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buf + 109), 8),
                  QByteArray(reinterpret_cast<const char*>(rec->bytes() + 332), 8));
        delete[] buf;
    }
    // 300 bit/s at 200 MHz: 666,667 samples a bit do not fit 19 bits.
    for (const char* bad : {"300", "fast"}) {
        auto rec = zeroRecord();
        const QByteArray before = bytesOf(*rec);
        LIN_Trigger dlg(rec.get(), 16, nullptr);
        dlg.rateBox()->setCurrentText(QLatin1String(bad));
        // The dialog has to be shown first, since the check after OK is that it is still visible;
        // an accepted dialog would have been hidden.
        dlg.show();
        child<QPushButton>(&dlg, "bnOK")->click();
        QApplication::processEvents();
        EXPECT_TRUE(dlg.isVisible()) << bad << ": OK leaves the dialog open";
        EXPECT_FALSE(dlg.message().isEmpty()) << bad;
        EXPECT_EQ(bytesOf(*rec), before) << bad;
        // Only the numeric text has a sample count to name in its message; "fast" is not a number,
        // so for it the test asks just for some message.
        if (QLatin1String(bad) == QLatin1String("300")) {
            EXPECT_TRUE(dlg.message().contains(QStringLiteral("666667"))) << dlg.message().toStdString();
            shot(&dlg, "lin-trigger-refused");
        }
        child<QPushButton>(&dlg, "bnCancel")->click();
    }
}

TEST(LinTriggerDialog, VersionEnablesTheEditorsFields)
{
    auto rec = zeroRecord();
    LIN_Trigger dlg(rec.get(), 16, nullptr);
    LIN_TrigObjWidget* ed = dlg.eventEditor(0);
    ASSERT_TRUE(ed);
    // With LIN 1.3 the data size cannot be set and all eight data fields stay open. With the other
    // version the size decides: at 2, fields 0 and 1 are enabled and the rest are not.
    dlg.versionBox()->setCurrentIndex(0);
    EXPECT_FALSE(ed->dataSizeEnabled());
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(ed->dataEdit(k)->isEnabled()) << k;
    dlg.versionBox()->setCurrentIndex(1);
    EXPECT_TRUE(ed->dataSizeEnabled());
    ed->dataSize()->setValue(2);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(ed->dataEdit(k)->isEnabled(), k < 2) << k;
    // Default leaves the version as it is.
    child<QPushButton>(&dlg, "bnDefault")->click();
    EXPECT_EQ(dlg.versionBox()->currentIndex(), 1);
    // Default resets the event's fields, so the size goes from 2 back to 4 and the patterns to
    // don't care.
    EXPECT_EQ(ed->dataSize()->value(), 4);
    EXPECT_EQ(ed->idEdit()->text(), QStringLiteral("XXh"));
    EXPECT_EQ(ed->parityEdit()->text(), QStringLiteral("Xh"));
}

TEST(LinTriggerDialog, EventPatternsSavedAndReopened)
{
    struct Case {
        const char *id, *parity, *data0;
        quint8 idByte, idMask, slot0Bit0;
        quint8 d0, m0;
    };
    // The identifier fills bits 0 to 5 and the parity bits 6 and 7 of one byte: 3Ah with parity
    // 10b is 0x80 | 0x3A = 0xBA, mask 0xFF. Parity X1b alone cares for bit 6 only, value and mask
    // 0x40, and still sets the slot's identifier flag. In the data text 1X0Xb the four digits not
    // typed count as zeros that matter, so the value is 0x08 and the mask 0xFA.
    const Case cases[] = {
        {"3Fh", "Xh", "XXh", 0x3F, 0x3F, 1, 0x00, 0x00},
        {"XXh", "Xh", "", 0x00, 0x00, 0, 0x00, 0x00},
        {"3Ah", "10b", "1X0Xb", 0xBA, 0xFF, 1, 0x08, 0xFA},
        {"XXh", "X1b", "41h", 0x40, 0x40, 1, 0x41, 0xFF},
    };
    for (const Case& c : cases) {
        auto rec = zeroRecord();
        {
            // The inner block destroys this dialog before the checks, so what the second dialog
            // shows can come only from the record.
            LIN_Trigger dlg(rec.get(), 16, nullptr);
            child<QCheckBox>(&dlg, "ckEndFrame")->click();
            child<QRadioButton>(&dlg, "raEnhanced")->click();
            dlg.versionBox()->setCurrentIndex(1);
            LIN_TrigObjWidget* ed = dlg.eventEditor(0);
            ed->idEdit()->setText(QLatin1String(c.id));
            ed->parityEdit()->setText(QLatin1String(c.parity));
            ed->dataEdit(0)->setText(QLatin1String(c.data0));
            ed->dataSize()->setValue(3);
            // One case is enough for the picture. The others press OK on a dialog that is not
            // shown, which works because click() does not need a visible button.
            if (QLatin1String(c.id) == QLatin1String("3Ah")) {
                dlg.show();
                dlg.on_BtnTouch(dlg.stateButton(0));
                QApplication::processEvents();
                shot(&dlg, "lin-trigger-event");
            }
            child<QPushButton>(&dlg, "bnOK")->click();
        }
        const quint8* s = slotOf(*rec, 0);
        EXPECT_EQ(s[1], c.idByte) << c.id << " " << c.parity;
        EXPECT_EQ(s[2], c.idMask) << c.id << " " << c.parity;
        EXPECT_EQ(s[0] & 1, c.slot0Bit0) << c.id;
        // The length is stored less one in bits 2 to 4, so 3 reads as 2.
        EXPECT_EQ((s[0] >> 2) & 7, 2) << "data length 3";
        EXPECT_EQ(s[3], c.d0) << c.data0;
        EXPECT_EQ(s[11], c.m0) << c.data0;
        EXPECT_EQ((s[0] >> 1) & 1, c.m0 ? 1 : 0);
        EXPECT_EQ(rec->bytes()[332], EndOfFrame);
        EXPECT_EQ(rec->bytes()[333], Lin2x | Enhanced);
        // Reopened: the same texts (partly don't-care nibbles in binary).
        LIN_Trigger again(rec.get(), 16, nullptr);
        EXPECT_TRUE(child<QCheckBox>(&again, "ckEndFrame")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(&again, "raEnhanced")->isChecked());
        EXPECT_EQ(again.versionBox()->currentIndex(), 1);
        LIN_TrigObjWidget* ed = again.eventEditor(0);
        EXPECT_EQ(ed->dataSize()->value(), 3);
        if (QLatin1String(c.data0) == QLatin1String("1X0Xb")) {
            // The record keeps value and mask, not the typed text, so the four leading zeros
            // appear on reopening.
            EXPECT_EQ(ed->dataEdit(0)->text(), QStringLiteral("00001X0Xb"));
        }
        if (QLatin1String(c.id) == QLatin1String("3Fh")) {
            EXPECT_EQ(ed->idEdit()->text(), QStringLiteral("3Fh"));
        }
        if (QLatin1String(c.parity) == QLatin1String("X1b")) {
            EXPECT_EQ(ed->parityEdit()->text(), QStringLiteral("X1b"));
        }
        // Loading and saving must be exact opposites: opening a trigger and pressing OK without an
        // edit may not change a single byte.
        const QByteArray saved = bytesOf(*rec);
        child<QPushButton>(&again, "bnOK")->click();
        EXPECT_EQ(bytesOf(*rec), saved) << "an unchanged OK keeps the record";
    }
}
