// CAN, SPI, DALI, LIN, Modbus, PROFIBUS, SMBus, PMBus, HID over I2C and I2S triggers set in their real dialogs (keys
// typed, OK pressed) fire demonstration captures on the event an outside
// decoder reads from the capture's store: sigrok-cli decodes the trigger's
// channels over the pre-trigger part and the trigger, and the trigger mark
// lies on the first decoded frame, character or byte after the pre-trigger
// part that the event names (the board's traffic of each family follows the
// trigger's channel and framing, the dialog's defaults where nothing is typed).

#include "la/trigger/TrigRecord.h"
#include "la/trigger/protocols/lin/ui/LIN_TrigObjWidget.h"
#include "la/trigger/protocols/lin/ui/LIN_Trigger.h"
#include "la/trigger/protocols/modbus/ui/ModBus_TrigObjWidget.h"
#include "la/trigger/protocols/modbus/ui/ModBus_Trigger.h"
#include "la/trigger/protocols/can/ui/CAN_TrigObjWidget.h"
#include "la/trigger/protocols/can/ui/CAN_Trigger.h"
#include "la/trigger/protocols/dali/ui/DALI_TrigObjWidget.h"
#include "la/trigger/protocols/dali/ui/DALI_Trigger.h"
#include "la/trigger/protocols/hid_i2c/HIDoverI2CClause.h"
#include "la/trigger/protocols/spi/ui/SPI_TrigObjWidget.h"
#include "la/trigger/protocols/spi/ui/SPI_Trigger.h"
#include "la/trigger/protocols/hid_i2c/ui/HIDoverI2C_Trigger.h"
#include "la/trigger/protocols/pmbus/PMBusClause.h"
#include "la/trigger/protocols/pmbus/ui/PMBus_Trigger.h"
#include "la/trigger/protocols/smbus/SMBusClause.h"
#include "la/trigger/protocols/smbus/ui/SMBus_Trigger.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "support/TestEnv.h"
#include "support/TrigFireCapture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using trigfire::child;
using trigfire::typeInto;
using trigfire::Decoded;
using trigfire::Fired;
using trigfire::kPeriodPs;
using trigfire::runCapture;
using trigfire::sigrokDecode;

namespace {

void pressOk(QWidget* dlg, const char* ok = "bnOK") { QTest::mouseClick(child<QPushButton>(dlg, ok), Qt::LeftButton); }

// A capture of the trigger whose dialog (of class Dialog) gets `text` typed
// into the edit `edit` finds in it, then OK pressed.
template <class Dialog>
Fired typedEvent(int type, int length, qint64 memory, std::function<QLineEdit*(Dialog*)> edit, const QString& text)
{
    return runCapture(type, length, 3, memory, [edit, text](QWidget* w) {
        auto* dlg = dynamic_cast<Dialog*>(w);
        ASSERT_TRUE(dlg);
        typeInto(edit(dlg), text);
        pressOk(dlg);
    });
}

// The rows of one decoder from a little before the pre-trigger part's end to
// just after the trigger.
std::vector<Decoded> decodedAround(const Fired& f, const std::vector<int>& channels, quint64 unitPs,
                                   const QString& decoder, const QString& annotations, quint64 leadPs)
{
    const quint64 from = f.fromPs > leadPs ? f.fromPs - leadPs : 0;
    return sigrokDecode(f, channels, from, f.trigPs + 5000000000ull, unitPs, {decoder}, annotations);
}

std::string rowsText(const std::vector<Decoded>& rows)
{
    std::string out;
    for (const Decoded& d : rows)
        out += std::to_string(d.fromPs) + " " + d.text.toStdString() + "\n";
    return out.substr(0, 4000);
}

// The mark on the decoded stretch [fromPs, toPs] (a sample period of slack).
void expectMarkIn(const Fired& f, quint64 fromPs, quint64 toPs, const std::vector<Decoded>& rows)
{
    ASSERT_GT(toPs, 0u) << "no such event decoded after the pre-trigger part\n" << rowsText(rows);
    EXPECT_GE(f.trigPs + 2 * kPeriodPs, fromPs) << rowsText(rows);
    EXPECT_LE(f.trigPs, toPs + 2 * kPeriodPs) << rowsText(rows);
}

} // namespace

// LIN at the dialog's defaults (CH-00, 9600 bit/s) with identifier 21h: the
// mark lies in the first frame sigrok-cli's lin decoder reads with "ID: 21"
// after the pre-trigger part, between its identifier and its checksum.
TEST(TriggerFiresOnTheDecodedEvent, LinIdentifier)
{
    testenv::ScopedTestFolder folder;
    const Fired f = typedEvent<LIN_Trigger>(
        LaTrigLIN, 269, 16 << 20, [](LIN_Trigger* d) { return d->eventEditor(0)->idEdit(); }, QStringLiteral("21h"));
    EXPECT_EQ(f.kind, 104) << "the program fired";
    const auto rows = decodedAround(f, {0}, 1000000, QStringLiteral("uart:rx=ch0:baudrate=9600,lin"),
                                    QStringLiteral("lin"), 30000000000ull);
    quint64 from = 0, to = 0;
    for (size_t i = 0; i < rows.size() && !to; ++i) {
        if (rows[i].fromPs < f.fromPs || !rows[i].text.startsWith(QStringLiteral("ID: 21 ")))
            continue;
        from = rows[i].fromPs;
        for (size_t j = i + 1; j < rows.size() && !to; ++j)
            if (rows[j].text.startsWith(QStringLiteral("Checksum: ")))
                to = rows[j].toPs;
    }
    expectMarkIn(f, from, to, rows);
}

// Modbus at the dialog's defaults (Tx CH-00, 9600 bit/s, 7N2, ASCII) with the
// text ":0": the board's ASCII requests at that framing; the mark lies on the
// first "0" right after a ":" that sigrok-cli's uart decoder reads after the
// pre-trigger part.
TEST(TriggerFiresOnTheDecodedEvent, ModbusAsciiText)
{
    testenv::ScopedTestFolder folder;
    // A group of requests lasts 120 ms at 9600 bit/s: a memory that holds the next group.
    const Fired f = typedEvent<ModBus_Trigger>(
        LaTrigModbus, 388, 64 << 20,
        [](ModBus_Trigger* d) { return child<QLineEdit>(d->eventEditor(0), "edDataASCII"); }, QStringLiteral(":0"));
    EXPECT_EQ(f.kind, 104) << "the program fired";
    const auto rows = decodedAround(
        f, {0}, 5000000, QStringLiteral("uart:rx=ch0:baudrate=9600:data_bits=7:parity=none:stop_bits=2:format=ascii"),
        QStringLiteral("uart=rx-data"), 1000000000ull);
    quint64 from = 0, to = 0;
    for (size_t i = 1; i < rows.size() && !to; ++i)
        if (rows[i - 1].fromPs >= f.fromPs && rows[i - 1].text == QStringLiteral(":")
            && rows[i].text == QStringLiteral("0")) {
            from = rows[i].fromPs;
            to = rows[i].toPs + 2 * 104166667ull;   // its stop bits
        }
    expectMarkIn(f, from, to, rows);
}

// PROFIBUS at the dialog's defaults (CH-00, 9600 bit/s, even parity, an SD1
// telegram of any fields): the mark lies on the end delimiter 16h of the
// first "10h DA SA FC FCS 16h" that sigrok-cli's uart decoder reads as 8E1
// after the pre-trigger part.
TEST(TriggerFiresOnTheDecodedEvent, ProfibusDefaults)
{
    testenv::ScopedTestFolder folder;
    const Fired f = runCapture(LaTrigPROFIBUS, 371, 3, 16 << 20, [](QWidget* w) { pressOk(w); });
    EXPECT_EQ(f.kind, 104) << "the program fired";
    const auto rows = decodedAround(f, {0}, 5000000, QStringLiteral("uart:rx=ch0:baudrate=9600:parity=even"),
                                    QStringLiteral("uart=rx-data"), 1000000000ull);
    quint64 from = 0, to = 0;
    for (size_t i = 0; i + 5 < rows.size() && !to; ++i)
        if (rows[i].fromPs >= f.fromPs && rows[i].text == QStringLiteral("10") && rows[i + 5].text == QStringLiteral("16")) {
            from = rows[i + 5].fromPs;
            to = rows[i + 5].toPs + 104166667ull;   // its stop bit
        }
    expectMarkIn(f, from, to, rows);
}

// SMBus at the dialog's defaults (SCL CH-00, SDA CH-01) with address 50h: the
// mark lies on the acknowledge of the first data byte sigrok-cli's i2c
// decoder reads in a transfer addressed to 50h, the acknowledge after the
// pre-trigger part.
TEST(TriggerFiresOnTheDecodedEvent, SmbusAddress)
{
    testenv::ScopedTestFolder folder;
    const Fired f = typedEvent<SMBus_Trigger>(
        LaTrigSMBus, 279, 16 << 20,
        [](SMBus_Trigger* d) { return child<QLineEdit>(d->smbusClause()->event(0)->editor()->widget(), "leAddr"); },
        QStringLiteral("50h"));
    EXPECT_EQ(f.kind, 104) << "the program fired";
    const auto rows = decodedAround(f, {0, 1}, 1000000, QStringLiteral("i2c:scl=ch0:sda=ch1"),
                                    QStringLiteral("i2c=addr-data"), 2000000000ull);
    QString address;
    quint64 from = 0, to = 0;
    for (size_t i = 1; i < rows.size() && !to; ++i) {
        const QString& t = rows[i].text;
        if (t.startsWith(QStringLiteral("Address ")))
            address = t.section(QStringLiteral(": "), 1);
        const bool byteAck = (t == QStringLiteral("ACK") || t == QStringLiteral("NACK"))
                             && rows[i - 1].text.startsWith(QStringLiteral("Data "));
        if (byteAck && address == QStringLiteral("50") && rows[i].fromPs >= f.fromPs) {
            from = rows[i].fromPs;
            to = rows[i].toPs;
        }
    }
    expectMarkIn(f, from, to, rows);
}

namespace {

// The first transfer sigrok-cli's i2c decoder reads as addressed to `address`
// (two hex digits) after fromPs, from its address to the acknowledge of its
// `ackIndex`-th byte after the address (0: the address's own); with
// `firstData`, only a transfer whose first data byte is that.
void i2cTransferTo(const std::vector<Decoded>& rows, quint64 fromPs, const QString& address, int ackIndex,
                   const QString& firstData, quint64* from, quint64* to)
{
    *from = *to = 0;
    for (size_t i = 0; i < rows.size() && !*to; ++i) {
        if (rows[i].fromPs < fromPs || !rows[i].text.startsWith(QStringLiteral("Address "))
            || rows[i].text.section(QStringLiteral(": "), 1) != address)
            continue;
        int acks = -1;
        bool first = true;
        for (size_t j = i + 1; j < rows.size() && !*to; ++j) {
            const QString& t = rows[j].text;
            if (t.startsWith(QStringLiteral("Address ")))
                break;
            if (t.startsWith(QStringLiteral("Data "))) {
                if (first && !firstData.isEmpty() && t.section(QStringLiteral(": "), 1) != firstData)
                    break;
                first = false;
            }
            if ((t == QStringLiteral("ACK") || t == QStringLiteral("NACK")) && ++acks == ackIndex) {
                *from = rows[i].fromPs;
                *to = rows[j].toPs;
            }
        }
    }
}

} // namespace

// PMBus at the dialog's defaults (SCL CH-00, SDA CH-01) with address 58h and
// the command READ_VOUT (8Bh) from its list: the mark lies on the acknowledge
// of the command byte of the first transfer to 58h that sigrok-cli's i2c
// decoder reads with command 8Bh after the pre-trigger part.
TEST(TriggerFiresOnTheDecodedEvent, PmbusAddressAndCommand)
{
    testenv::ScopedTestFolder folder;
    const Fired f = runCapture(LaTrigPMBus, 279, 3, 16 << 20, [](QWidget* w) {
        auto* dlg = dynamic_cast<PMBus_Trigger*>(w);
        ASSERT_TRUE(dlg);
        QWidget* ed = dlg->pmbusClause()->event(0)->editor()->widget();
        typeInto(child<QLineEdit>(ed, "leAddr"), QStringLiteral("58h"));
        auto* cmd = child<QComboBox>(ed, "cbCmd");
        const int at = cmd ? cmd->findText(QStringLiteral("READ_VOUT (8Bh)")) : -1;
        EXPECT_GT(at, 0);
        if (at > 0)
            cmd->setCurrentIndex(at);
        pressOk(dlg);
    });
    EXPECT_EQ(f.kind, 104) << "the program fired";
    const auto rows = decodedAround(f, {0, 1}, 1000000, QStringLiteral("i2c:scl=ch0:sda=ch1"),
                                    QStringLiteral("i2c=addr-data"), 2000000000ull);
    quint64 from = 0, to = 0;
    i2cTransferTo(rows, f.fromPs, QStringLiteral("58"), 1, QStringLiteral("8B"), &from, &to);
    expectMarkIn(f, from, to, rows);
    // The mark is on the command byte's acknowledge, not earlier in the transfer.
    quint64 ackFrom = 0;
    for (const Decoded& d : rows)
        if (d.toPs == to)
            ackFrom = d.fromPs;
    EXPECT_GE(f.trigPs + 2 * kPeriodPs, ackFrom) << rowsText(rows);
}

// HID over I2C at the dialog's defaults (SCL CH-00, SDA CH-01) with the
// address 2Ch: the mark lies in the first transfer to the touch device
// (2Ch) that sigrok-cli's i2c decoder reads after the pre-trigger part, on
// or before the acknowledge of its first data byte.
TEST(TriggerFiresOnTheDecodedEvent, HidOverI2CAddress)
{
    testenv::ScopedTestFolder folder;
    const Fired f = typedEvent<HIDoverI2C_Trigger>(
        LaTrigHIDoverI2C, 279, 16 << 20,
        [](HIDoverI2C_Trigger* d) {
            return child<QLineEdit>(d->hidClause()->event(0)->editor()->widget(), "edAddr_Value");
        },
        QStringLiteral("2Ch"));
    EXPECT_EQ(f.kind, 104) << "the program fired";
    const auto rows = decodedAround(f, {0, 1}, 1000000, QStringLiteral("i2c:scl=ch0:sda=ch1"),
                                    QStringLiteral("i2c=addr-data"), 2000000000ull);
    quint64 from = 0, to = 0;
    i2cTransferTo(rows, f.fromPs, QStringLiteral("2C"), 1, QString(), &from, &to);
    expectMarkIn(f, from, to, rows);
}

// CAN at the dialog's defaults (LA channel 0, 500 kbit/s) with the 11-bit
// identifier 2XXh: the mark lies in the first base-format frame that
// sigrok-cli's can decoder reads with an identifier 200h..2FFh after the
// pre-trigger part, between its start and its end of frame.
TEST(TriggerFiresOnTheDecodedEvent, CanIdentifier)
{
    testenv::ScopedTestFolder folder;
    const Fired f = typedEvent<CAN_Trigger>(
        LaTrigCAN, 336, 4 << 20, [](CAN_Trigger* d) { return child<QLineEdit>(d->eventEditor(0), "edID_Value"); },
        QStringLiteral("2XXh"));
    EXPECT_EQ(f.kind, 104) << "the program fired";
    const auto rows = decodedAround(f, {0}, 50000,
                                    QStringLiteral("can:can_rx=ch0:nominal_bitrate=500000:fast_bitrate=2000000"),
                                    QStringLiteral("can=fields"), 2000000000ull);
    quint64 from = 0, to = 0;
    for (size_t i = 0; i < rows.size() && !to; ++i) {
        if (rows[i].text != QStringLiteral("Start of frame") || rows[i].fromPs < f.fromPs)
            continue;
        bool base = false, extended = false;
        for (size_t j = i + 1; j < rows.size(); ++j) {
            const QString& t = rows[j].text;
            if (t == QStringLiteral("Start of frame"))
                break;
            if (t.startsWith(QStringLiteral("Identifier: ")))
                base = t.contains(QStringLiteral("(0x2")) && t.section(QLatin1Char('('), 1).size() == 6;
            if (t.startsWith(QStringLiteral("Extended identifier")))
                extended = true;
            if (t == QStringLiteral("End of frame")) {
                if (base && !extended) {
                    from = rows[i].fromPs;
                    to = rows[j].toPs;
                }
                break;
            }
        }
    }
    expectMarkIn(f, from, to, rows);
}

// SPI at the dialog's defaults (clock CH-01, chip select CH-00, MOSI CH-02,
// MISO CH-03; the board's bus runs each transfer in another SPI mode, its
// data steady across both clock edges) with the word 3Ch: the mark lies
// on the first word 3Ch that sigrok-cli's spi decoder reads after the
// pre-trigger part, by its last bit.
TEST(TriggerFiresOnTheDecodedEvent, SpiWord)
{
    testenv::ScopedTestFolder folder;
    const Fired f = typedEvent<SPI_Trigger>(
        LaTrigSPI, 396, 2 << 20, [](SPI_Trigger* d) { return d->eventEditor(0)->valueEdit(0); },
        QStringLiteral("3Ch"));
    EXPECT_EQ(f.kind, 104) << "the program fired";
    const auto rows = decodedAround(f, {1, 0, 2, 3}, 100000, QStringLiteral("spi:clk=ch0:cs=ch1:mosi=ch2:miso=ch3"),
                                    QStringLiteral("spi=mosi-data:miso-data"), 20000000000ull);
    quint64 from = 0, to = 0;
    for (const Decoded& d : rows)
        if (!to && d.fromPs >= f.fromPs && d.text.compare(QStringLiteral("3C"), Qt::CaseInsensitive) == 0) {
            from = d.fromPs;
            to = d.toPs + 1000000;   // the last bit's cell
        }
    expectMarkIn(f, from, to, rows);
}

// DALI at the dialog's defaults (CH-00) with QUERY ACTUAL LEVEL to short
// address 1 chosen from the editor's lists (03h A0h): the mark lies on the
// first forward frame 03h A0h that sigrok-cli's dali decoder reads after the
// pre-trigger part, at its start.
TEST(TriggerFiresOnTheDecodedEvent, DaliCommand)
{
    testenv::ScopedTestFolder folder;
    const Fired f = runCapture(LaTrigDALI, 172, 3, 24 << 20, [](QWidget* w) {
        auto* dlg = dynamic_cast<DALI_Trigger*>(w);
        ASSERT_TRUE(dlg);
        DALI_TrigObjWidget* ed = dlg->eventEditor(0);
        child<QComboBox>(ed, "cbAddr")->setCurrentIndex(1);
        child<QComboBox>(ed, "cbData")->setCurrentIndex(160);
        pressOk(dlg);
    });
    EXPECT_EQ(f.kind, 104) << "the program fired";
    // A frame lasts 16 ms: the decoder reads it once its stop bits are in.
    const auto rows = sigrokDecode(f, {0}, f.fromPs > 50000000000ull ? f.fromPs - 50000000000ull : 0,
                                   f.trigPs + 40000000000ull, 20000000, {QStringLiteral("dali")},
                                   QStringLiteral("dali=startbit:raw"));
    quint64 from = 0, to = 0;
    for (size_t i = 2; i < rows.size() && !to; ++i)
        if (rows[i - 2].text.startsWith(QStringLiteral("Startbit")) && rows[i - 2].fromPs >= f.fromPs
            && rows[i - 1].text == QStringLiteral("Raw data: 03") && rows[i].text == QStringLiteral("Raw data: A0")) {
            from = rows[i - 2].fromPs;
            to = rows[i - 2].toPs;
        }
    expectMarkIn(f, from, to, rows);
}

// I2S at the dialog's defaults (SCK CH-00, WS CH-01, SD CH-02, "Data Match",
// "=", both channels) with 16 data bits and pattern D000h: the mark lies in
// the first word of either channel that sigrok-cli's i2s decoder reads as
// D000h after the pre-trigger part.
TEST(TriggerFiresOnTheDecodedEvent, I2sDataMatch)
{
    testenv::ScopedTestFolder folder;
    const Fired f = runCapture(LaTrigI2S, 50, 3, 16 << 20, [](QWidget* w) {
        child<QComboBox>(w, "cbDataBit")->setCurrentText(QStringLiteral("16"));
        typeInto(child<QLineEdit>(w, "edPatternA"), QStringLiteral("D000h"));
        pressOk(w, "pbOK");
    });
    EXPECT_GE(f.kind, 100) << "the trigger fired";
    const auto rows = decodedAround(f, {0, 1, 2}, 10000, QStringLiteral("i2s:sck=ch0:ws=ch1:sd=ch2"), QString(),
                                    100000000ull);
    quint64 from = 0, to = 0;
    for (const Decoded& d : rows)
        if (!to && d.fromPs >= f.fromPs && d.text.endsWith(QStringLiteral(" channel: 0000d000"))) {
            from = d.fromPs;
            to = d.toPs + (d.toPs - d.fromPs) / 16;   // its last bit's clock
        }
    expectMarkIn(f, from, to, rows);
}
