// The UART and Modbus trigger dialogs, driven through their widgets: the
// defaults, the port choice, the data width the event editors check with,
// ASCII and hex events into the record and back, the bit rates OK refuses
// (with the slowest rate that fits), Cancel and an unchanged OK that leave
// the record as it was, and the golden buffers of both families' defaults.

#include "la/trigger/protocols/modbus/ui/ModBus_TrigObjWidget.h"
#include "la/trigger/protocols/modbus/ui/ModBus_Trigger.h"
#include "la/trigger/protocols/uart/UartClause.h"
#include "la/trigger/protocols/uart/ui/UART_TrigObjWidget.h"
#include "la/trigger/protocols/uart/ui/UART_Trigger.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace UartTrig;

namespace {

// Looks through the whole widget tree under w for a match of both type and object name. A miss
// records a failure that names the widget and still returns null, because gtest's ASSERT macros
// can't be used in a function that returns a value.
template <class T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// Renders w with grab(), which needs no window on screen, and overwrites an earlier picture of the
// same name. The results of mkpath and save are not looked at, so a folder that can't be written
// doesn't fail the test.
void shot(QWidget* w, const char* name)
{
    QDir().mkpath(QStringLiteral("/tmp/pellucast-trigger-shots"));
    w->grab().save(QStringLiteral("/tmp/pellucast-trigger-shots/%1.png").arg(QLatin1String(name)));
}

// The bytes are zeroed before the type and rate go in, so the valid flag is off and a dialog given
// this record opens on its own defaults instead of a saved trigger.
std::unique_ptr<TRIG_RECORD> zeroRecord(qint32 type, quint64 rate = 200000000)
{
    auto r = std::make_unique<TRIG_RECORD>();
    std::memset(static_cast<void*>(r.get()), 0, sizeof(TRIG_RECORD));
    r->i32TrigType = type;
    r->u64SampleRate = rate;
    return r;
}

// The QByteArray copies the bytes, so a snapshot taken before a dialog opens stays the same while
// the dialog writes to the record.
QByteArray bytesOf(const TRIG_RECORD& r) { return QByteArray(reinterpret_cast<const char*>(r.bytes()), kTrigRecordSize); }
QByteArray hex(const quint8* p, int n) { return QByteArray(reinterpret_cast<const char*>(p), n).toHex(); }

// An editor marks a text it doesn't accept by turning the field's text color to pure red, so the
// palette tells whether the check passed.
bool isRed(QLineEdit* e) { return e->palette().color(QPalette::Text) == QColor(255, 0, 0); }

} // namespace

TEST(UartTriggerDialog, OpensWithItsDefaultsAndPortChoice)
{
    auto rec = zeroRecord(LaTrigUART);
    // The 32 doesn't raise the spin box limit: the maximum checked below stays 15, the top bit of
    // a 16-bit channel mask.
    UART_Trigger dlg(rec.get(), 32, true, nullptr);
    EXPECT_TRUE(child<QRadioButton>(&dlg, "raLaPort_3")->isChecked());
    EXPECT_EQ(child<QSpinBox>(&dlg, "spTx")->value(), 0);
    EXPECT_EQ(child<QSpinBox>(&dlg, "spRx")->value(), 1);
    EXPECT_EQ(child<QSpinBox>(&dlg, "spRx")->maximum(), 15) << "only channels the masks can carry";
    EXPECT_EQ(child<QComboBox>(&dlg, "cbDataRate")->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(child<QComboBox>(&dlg, "cbDataRate")->count(), 14);
    EXPECT_EQ(child<QComboBox>(&dlg, "cbDataBit")->currentText(), QStringLiteral("8 bits"));
    EXPECT_EQ(child<QComboBox>(&dlg, "cbDataBit")->count(), 13);
    EXPECT_EQ(child<QComboBox>(&dlg, "cbParity")->currentText(), QStringLiteral("None"));
    EXPECT_EQ(child<QComboBox>(&dlg, "cbStopBit")->currentText(), QStringLiteral("1"));
    // Item 7 fits half-bit steps that count up from 1: 1 + 7 x 0.5 = 4.5.
    EXPECT_EQ(child<QComboBox>(&dlg, "cbStopBit")->itemText(7), QStringLiteral("4.5"));
    EXPECT_EQ(child<QComboBox>(&dlg, "cbChInput")->currentText(), QStringLiteral("Idle High"));
    for (const char* n : {"ckStartFrame", "ckEndFrame", "ckBreakFrame", "ckParityError", "ckStopBitError"})
        EXPECT_FALSE(child<QCheckBox>(&dlg, n)->isChecked()) << n;
    EXPECT_EQ(dlg.editorModel()->buttonsInUse(), 1);

    // click() emits clicked as well as toggled, where setChecked() would emit just toggled. The
    // port brings its own channels, so the spin boxes, their labels and the idle level are
    // disabled together, and enabled again on the way back below.
    child<QRadioButton>(&dlg, "raUART_Port")->click();
    for (const char* n : {"spTx", "spRx", "lbTx", "lbRx", "cbChInput"})
        EXPECT_FALSE(child<QWidget>(&dlg, n)->isEnabled()) << n;
    // Layout and the first paint happen in the event loop, so the events are processed before the
    // picture is taken.
    dlg.show();
    QApplication::processEvents();
    shot(&dlg, "uart-trigger-port");
    child<QRadioButton>(&dlg, "raLaPort_3")->click();
    for (const char* n : {"spTx", "spRx", "lbTx", "lbRx", "cbChInput"})
        EXPECT_TRUE(child<QWidget>(&dlg, n)->isEnabled()) << n;
    shot(&dlg, "uart-trigger-la");

    // A record saved with the port on an instrument without it opens on the LA port.
    auto saved = zeroRecord(LaTrigUART);
    // The rate and the valid flag are set after the defaults, so nothing SetDefaultRecord() writes
    // can replace them.
    SetDefaultRecord(Kind::Uart, *saved, true);
    saved->u64SampleRate = 200000000;
    saved->u32Flags |= kTrigFlagValid;
    // The false says that there is no port: its radio button is disabled, and the port choice in
    // the record gives way to the LA port with usable channel boxes.
    UART_Trigger noPort(saved.get(), 16, false, nullptr);
    EXPECT_TRUE(child<QRadioButton>(&noPort, "raLaPort_3")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(&noPort, "raUART_Port")->isEnabled());
    EXPECT_TRUE(child<QSpinBox>(&noPort, "spTx")->isEnabled());
}

TEST(UartTriggerDialog, DataWidthOfTheEventEditors)
{
    auto rec = zeroRecord(LaTrigUART);
    UART_Trigger dlg(rec.get(), 16, true, nullptr);
    UART_TrigObjWidget* ed = dlg.eventEditor(0);
    // XXh is the don't-care text, with two digits because the data width starts at 8 bits.
    EXPECT_EQ(ed->valueEdit(0)->text(), QStringLiteral("XXh"));
    child<QComboBox>(&dlg, "cbDataBit")->setCurrentText(QStringLiteral("12 bits"));
    // The new width has to reach all eight event editors, not just the one in view, as an editor
    // checks its texts against its own dataWidth().
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(dlg.eventEditor(i)->dataWidth(), 12) << i;
    // Twelve bits reach up to FFFh (4095), so this is the largest text that passes; 1FFFh below
    // needs 13 bits and turns red.
    ed->valueEdit(0)->setText(QStringLiteral("FFFh"));
    EXPECT_FALSE(isRed(ed->valueEdit(0)));
    ed->valueEdit(0)->setText(QStringLiteral("1FFFh"));
    EXPECT_TRUE(isRed(ed->valueEdit(0)));
    ed->show();
    shot(ed, "uart-event-red");
}

TEST(UartTriggerDialog, EventsIntoTheRecordAndBack)
{
    auto rec = zeroRecord(LaTrigUART);
    {
        // The dialog lives in its own block and is destroyed before the record is read, so the
        // checks after it see what OK wrote and nothing the dialog still holds.
        UART_Trigger dlg(rec.get(), 16, true, nullptr);
        // Event 0 (in the default state): ASCII "AB" on Rx.
        UART_TrigObjWidget* e0 = dlg.eventEditor(0);
        child<QRadioButton>(e0, "raASCII")->click();
        child<QRadioButton>(e0, "raRx")->click();
        // isVisibleTo(e0) asks whether the group would show if e0 did. The dialog is never shown
        // in this test, so isVisible() would be false for any of its widgets and prove nothing.
        EXPECT_FALSE(child<QGroupBox>(e0, "gbDataHex")->isVisibleTo(e0));
        child<QLineEdit>(e0, "edDataASCII")->setText(QStringLiteral("AB"));
        // Event 1: three hex items, the others disabled.
        UART_TrigObjWidget* e1 = dlg.eventEditor(1);
        // The size comes first because it decides which of the 16 fields take input: with 3,
        // fields 0 to 2 are enabled and 3 to 15 are not.
        child<QComboBox>(e1, "cbDataSize")->setCurrentText(QStringLiteral("3"));
        e1->valueEdit(0)->setText(QStringLiteral("5Ah"));
        e1->valueEdit(1)->setText(QStringLiteral("XXh"));
        e1->valueEdit(2)->setText(QStringLiteral("0Fh"));
        EXPECT_TRUE(e1->valueEdit(2)->isEnabled());
        for (int i = 3; i < 16; ++i)
            EXPECT_FALSE(e1->valueEdit(i)->isEnabled()) << i;
        child<QCheckBox>(e1, "cbByPass")->click();
        child<QSpinBox>(e1, "spBypass")->setValue(5);
        // Moves the widget texts into the clause's event object, so they can be checked before OK.
        // Event 0 isn't applied by hand; its text gets into the record through OK.
        e1->applyToObject();
        const UART_TrigObj* o1 = dlg.uartClause()->event(1);
        EXPECT_EQ(o1->dataCount, 3);
        // An item becomes a value and a mask of the bits to compare. 5Ah gives 5Ah with FFh; XXh
        // gives 00h with 00h, so the don't-care item still counts among the three but compares
        // nothing.
        EXPECT_EQ(o1->valueWords[0], 0x5A);
        EXPECT_EQ(o1->maskWords[0], 0xFF);
        EXPECT_EQ(o1->valueWords[1], 0x00);
        EXPECT_EQ(o1->maskWords[1], 0x00);
        EXPECT_EQ(o1->valueWords[2], 0x0F);
        EXPECT_EQ(o1->maskWords[2], 0xFF);
        EXPECT_TRUE(o1->bypassEnabled);
        // The list is editable and takes a K suffix: 115.2 x 1000 is stored as 115200, and that
        // plain number is the text shown on reopening.
        child<QComboBox>(&dlg, "cbDataRate")->setEditText(QStringLiteral("115.2K"));
        child<QCheckBox>(&dlg, "ckParityError")->click();
        child<QPushButton>(&dlg, "bnOK")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    const quint8* r = rec->bytes();
    EXPECT_EQ(trigReadU32(*rec, Rec::BaudRate), 115200u);
    EXPECT_EQ(trigReadU16(*rec, 2), 100);
    // Compared as a whole byte, so another condition bit set along with this one would fail the
    // check too.
    EXPECT_EQ(r[Rec::Param1], Simple::ParityError);
    // Slot layout as read here: direction in byte 0, item count in byte 2, 16-bit values from byte
    // 3 and 16-bit masks from byte 35. Sixteen values of two bytes fill 3 to 34, which puts the
    // first mask at 3 + 32 = 35.
    const quint8* s0 = r + Rec::Slots;
    EXPECT_EQ(s0[0], 1) << "Rx";
    EXPECT_EQ(s0[2], 2) << "two items";
    EXPECT_EQ(trigReadU16(*rec, Rec::Slots + 3), 0x41);
    EXPECT_EQ(trigReadU16(*rec, Rec::Slots + 5), 0x42);
    EXPECT_EQ(trigReadU16(*rec, Rec::Slots + 35), 0xFF);
    // Bit 0 belongs to event 0. The slot holds just the numbers 41h and 42h, so this bit is what
    // lets a reopened editor show them as the text "AB".
    EXPECT_EQ(r[Rec::AsciiBits] & 1, 1);
    EXPECT_EQ(rec->u64TimingRate, rec->u64SampleRate);

    // Reopened: the ASCII text again, and an unchanged OK keeps every byte.
    const QByteArray before = bytesOf(*rec);
    {
        UART_Trigger dlg(rec.get(), 16, true, nullptr);
        UART_TrigObjWidget* e0 = dlg.eventEditor(0);
        EXPECT_TRUE(child<QRadioButton>(e0, "raASCII")->isChecked());
        EXPECT_EQ(child<QLineEdit>(e0, "edDataASCII")->text(), QStringLiteral("AB"));
        EXPECT_EQ(child<QComboBox>(&dlg, "cbDataRate")->currentText(), QStringLiteral("115200"));
        EXPECT_TRUE(child<QCheckBox>(&dlg, "ckParityError")->isChecked());
        child<QPushButton>(&dlg, "bnOK")->click();
    }
    EXPECT_EQ(bytesOf(*rec).toHex(), before.toHex());
    // Cancel after changes keeps it too.
    {
        UART_Trigger dlg(rec.get(), 16, true, nullptr);
        child<QComboBox>(&dlg, "cbParity")->setCurrentIndex(2);
        // Default is pressed on top of the parity change, so Cancel has to drop a single edit and
        // a complete reset together.
        child<QPushButton>(&dlg, "bnDefault")->click();
        child<QPushButton>(&dlg, "bnCancel")->click();
    }
    EXPECT_EQ(bytesOf(*rec).toHex(), before.toHex());
}

TEST(UartTriggerDialog, OkRefusesRatesThatCannotBeUsed)
{
    struct Row {
        quint64 sampleRate;
        const char* text;
        const char* says;   // in the message
    } rows[] = {
        {500000000, "110", "120 bit/s"},   // timing clock 250 MHz: 2,272,727 periods do not fit 21 bits
        {200000000, "fast", "not a number"},
        {200000000, "0", "not a rate"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        auto rec = zeroRecord(LaTrigUART, row.sampleRate);
        const QByteArray before = bytesOf(*rec);
        UART_Trigger dlg(rec.get(), 16, true, nullptr);
        child<QComboBox>(&dlg, "cbDataRate")->setEditText(QString::fromLatin1(row.text));
        child<QPushButton>(&dlg, "bnOK")->click();
        // A refused OK doesn't close the dialog, so result() keeps its initial value, which isn't
        // Accepted. The reason is in message(), and the record must still hold its old bytes.
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(dlg.message().contains(QLatin1String(row.says))) << dlg.message().toStdString();
        EXPECT_EQ(bytesOf(*rec), before);
        // The slowest rate that fits is taken.
        if (row.sampleRate == 500000000) {
            // 250,000,000 / 120 is 2,083,333 periods, under the 21-bit limit of 2,097,151. The
            // dialog that refused 110 is used again, which also shows that a successful OK clears
            // the earlier message.
            child<QComboBox>(&dlg, "cbDataRate")->setEditText(QStringLiteral("120"));
            child<QPushButton>(&dlg, "bnOK")->click();
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_TRUE(dlg.message().isEmpty());
        }
    }
}

TEST(UartTriggerDialog, DefaultBuffersThroughTheDialogs)
{
    // UART default with the port: 00 40 00 80, channels 14 and 15.
    auto rec = zeroRecord(LaTrigUART);
    {
        UART_Trigger dlg(rec.get(), 16, true, nullptr);
        child<QRadioButton>(&dlg, "raUART_Port")->click();
        child<QPushButton>(&dlg, "bnOK")->click();
        // buildFwBuffer() hands over an array that the caller has to free; the array form of
        // unique_ptr does that with delete[].
        std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
        ASSERT_TRUE(buf);
        EXPECT_EQ(dlg.fwBufferLength(), 388);
        // Two 16-bit channel masks, low byte first: 00 40 is 4000h, bit 14, and 00 80 is 8000h,
        // bit 15.
        EXPECT_EQ(hex(buf.get(), 4), QByteArray("00400080"));
        EXPECT_EQ(dlg.usedChannels(), (QList<int>{14, 15}));
        EXPECT_TRUE(dlg.usesProtocolPort());
    }
    // Modbus defaults at 200 MHz: 01 00 02 00 and 20 00 61 51 00 B1 28 ...; the
    // dialog's own defaults also store 7 data bits (3), parity none, 2 stop bits.
    auto mb = zeroRecord(LaTrigModbus);
    {
        ModBus_Trigger dlg(mb.get(), 16, true, nullptr);
        child<QCheckBox>(&dlg, "ckStartFrame")->click();
        child<QPushButton>(&dlg, "bnOK")->click();
        std::unique_ptr<quint8[]> buf(dlg.buildFwBuffer());
        ASSERT_TRUE(buf);
        EXPECT_EQ(hex(buf.get(), 4), QByteArray("01000200"));
        // 61 51 00 is 5161h = 20833, the periods of one bit at 9600 bit/s: 200,000,000 / 9600 =
        // 20833.3. B1 28 00 is 28B1h = 10417, half of that, rounded.
        EXPECT_EQ(hex(buf.get() + 109, 8), QByteArray("2000615100b12800"));
        EXPECT_EQ(hex(buf.get() + 117, 3), QByteArray("030002"));
    }
}

TEST(ModbusTriggerDialog, ModesCodesAndEvents)
{
    auto rec = zeroRecord(LaTrigModbus);
    {
        ModBus_Trigger dlg(rec.get(), 16, true, nullptr);
        EXPECT_EQ(child<QComboBox>(&dlg, "cbMode")->currentText(), QStringLiteral("ASCII"));
        EXPECT_EQ(child<QComboBox>(&dlg, "cbDataBits")->currentText(), QStringLiteral("7"));
        ModBus_TrigObjWidget* e0 = dlg.eventEditor(0);
        EXPECT_FALSE(e0->hexMode());
        EXPECT_TRUE(child<QGroupBox>(e0, "gbDataAscii")->isVisibleTo(e0));
        // ASCII: "Modbus", seven bits compared; 20 characters keep 16.
        child<QLineEdit>(e0, "edDataASCII")->setText(QStringLiteral("Modbus"));
        e0->applyToObject();
        EXPECT_EQ(dlg.modbusClause()->event(0)->dataCount, 6);
        // The mask follows the data width and not the byte size: seven bits give (1 << 7) - 1 =
        // 7Fh.
        EXPECT_EQ(dlg.modbusClause()->event(0)->maskWords[0], 0x7F);
        child<QLineEdit>(e0, "edDataASCII")->setText(QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
        e0->applyToObject();
        EXPECT_EQ(dlg.modbusClause()->event(0)->dataCount, 16);
        // This text isn't applied before the mode changes, so the RTU items set below must win
        // over ASCII text still standing in the editor.
        child<QLineEdit>(e0, "edDataASCII")->setText(QStringLiteral(":01"));

        // RTU: every editor shows its number rows; six items show two rows.
        child<QComboBox>(&dlg, "cbMode")->setCurrentText(QStringLiteral("RTU"));
        ModBus_TrigObjWidget* e1 = dlg.eventEditor(1);
        EXPECT_TRUE(e1->hexMode());
        EXPECT_FALSE(child<QGroupBox>(e1, "gbDataAscii")->isVisibleTo(e1));
        // Sixteen fields over four rows make four to a row, so six items fill row 0 and half of
        // row 1. Field 6 sits in a visible row but lies past the count, so it is disabled.
        child<QComboBox>(e1, "cbDataSize")->setCurrentText(QStringLiteral("6"));
        EXPECT_TRUE(e1->rowFrame(0)->isVisibleTo(e1));
        EXPECT_TRUE(e1->rowFrame(1)->isVisibleTo(e1));
        EXPECT_FALSE(e1->rowFrame(2)->isVisibleTo(e1));
        EXPECT_FALSE(e1->rowFrame(3)->isVisibleTo(e1));
        EXPECT_FALSE(e1->valueEdit(6)->isEnabled());
        // The saved program holds event 0 (in the default state) with RTU items.
        ModBus_TrigObjWidget* ed0 = dlg.eventEditor(0);
        ed0->valueEdit(0)->setText(QStringLiteral("03h"));
        child<QComboBox>(ed0, "cbDataSize")->setCurrentText(QStringLiteral("1"));
        child<QComboBox>(&dlg, "cbParity")->setCurrentText(QStringLiteral("Even"));
        child<QComboBox>(&dlg, "cbDataBits")->setCurrentText(QStringLiteral("8"));
        child<QPushButton>(&dlg, "bnOK")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    const quint8* r = rec->bytes();
    EXPECT_EQ(r[Rec::FrameMode], 1);
    EXPECT_EQ(r[Rec::DataBits], 4) << "8 data bits";
    EXPECT_EQ(r[Rec::Parity], 2);
    // A character here is 1 start + 8 data + 1 parity + 1 stop = 11 bits. Without parity the
    // dialog stores 2 stop bits, unless the record's one-stop-bit flag is set.
    EXPECT_EQ(r[Rec::StopBits], 1) << "one stop bit with parity";
    EXPECT_EQ(trigReadU16(*rec, Rec::Slots + 3), 0x03);
    EXPECT_EQ(trigReadU16(*rec, Rec::Slots + 35), 0xFF) << "8 bits compared in RTU";

    // Reopened: RTU items at the stored data width; an unchanged OK keeps every byte.
    const QByteArray before = bytesOf(*rec);
    {
        ModBus_Trigger dlg(rec.get(), 16, true, nullptr);
        EXPECT_EQ(child<QComboBox>(&dlg, "cbMode")->currentText(), QStringLiteral("RTU"));
        EXPECT_EQ(child<QComboBox>(&dlg, "cbDataBits")->currentText(), QStringLiteral("8"));
        EXPECT_EQ(dlg.eventEditor(0)->dataWidth(), 8);
        EXPECT_EQ(dlg.eventEditor(0)->valueEdit(0)->text(), QStringLiteral("03h"));
        dlg.show();
        QApplication::processEvents();
        shot(&dlg, "modbus-trigger");
        child<QPushButton>(&dlg, "bnOK")->click();
    }
    EXPECT_EQ(bytesOf(*rec).toHex(), before.toHex());
    // The stored one-stop-bit flag gives code 1 without parity too.
    rec->bytes()[Rec::OneStopBit] = 1;
    {
        ModBus_Trigger dlg(rec.get(), 16, true, nullptr);
        child<QComboBox>(&dlg, "cbParity")->setCurrentText(QStringLiteral("None"));
        child<QPushButton>(&dlg, "bnOK")->click();
    }
    EXPECT_EQ(rec->bytes()[Rec::StopBits], 1);
    // A rate of 0 never reaches a division.
    {
        ModBus_Trigger dlg(rec.get(), 16, true, nullptr);
        child<QComboBox>(&dlg, "cbDataRate")->setEditText(QStringLiteral("0"));
        child<QPushButton>(&dlg, "bnOK")->click();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_FALSE(dlg.message().isEmpty());
    }
}
