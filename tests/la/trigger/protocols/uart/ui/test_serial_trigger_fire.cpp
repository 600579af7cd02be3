// UART and SPI triggers set in their real dialogs (buttons pressed) fire
// demonstration captures where the program says: the buffer the instrument
// received (journal) is the one the capture controller built, the program
// fired, the trigger cursor lies on the sample the instrument reported and
// that sample lies in the awaited character or SPI word of the board's own
// traffic record (the third Tx "t=" after the pre-trigger part; the second
// "3Ch A5h" at words 2 and 3 of the four-mode SPI bus); no earlier such
// character or word after the pre-trigger part. On the model with the UART
// port the same program fires with Tx and Rx on the port (the external pin
// on); which demonstration model offers which port.

#include "core/device/DrvLib.h"
#include "la/trigger/protocols/spi/ui/SPI_TrigObjWidget.h"
#include "la/trigger/protocols/spi/ui/SPI_Trigger.h"
#include "la/trigger/protocols/uart/ui/UART_TrigObjWidget.h"
#include "la/trigger/protocols/uart/ui/UART_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/SpiTraffic.h"
#include "sim/la/UartTraffic.h"
#include "support/TestEnv.h"
#include "support/TrigFireCapture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using trigfire::addCounter;
using trigfire::child;
using trigfire::Fired;
using trigfire::kPeriodPs;
using trigfire::runCapture;

namespace {

// The UART dialog's program: event 1, "t=" on Tx, then a counter of three
// passes; Tx and Rx on LA channels 4 and 5 or on the UART port.
Fired runUartProgram(bool port, int model)
{
    return runCapture(LaTrigUART, 388, 7, 16 << 20, [port](QWidget* w) {
        auto* dlg = dynamic_cast<UART_Trigger*>(w);
        ASSERT_TRUE(dlg);
        if (port) {
            child<QRadioButton>(dlg, "raUART_Port")->click();
        } else {
            child<QSpinBox>(dlg, "spTx")->setValue(4);
            child<QSpinBox>(dlg, "spRx")->setValue(5);
        }
        child<QComboBox>(dlg, "cbDataRate")->setEditText(QString::number(sim::kUartBaud));
        // State 1: event 1, "t=" on Tx; then a counter of three passes.
        UART_TrigObjWidget* ed = dlg->eventEditor(0);
        child<QComboBox>(ed, "cbDataSize")->setCurrentText(QStringLiteral("2"));
        ed->valueEdit(0)->setText(QStringLiteral("74h"));
        ed->valueEdit(1)->setText(QStringLiteral("3Dh"));
        addCounter(dlg, 3);
        child<QPushButton>(dlg, "bnOK")->click();
    }, QString(), model);
}

// The record of the board's lines: the third "t=" on Tx after the pre-trigger part.
void expectOnTheThirdMatch(const Fired& f)
{
    const auto chars = simla::serialChars(102, sim::kUartBaud, 0, f.trigPs + sim::kEpisodePs);
    const double bitPs = 1e12 / sim::kUartBaud;
    int seen = 0;
    quint64 at = 0;
    for (size_t i = 1; i < chars.size(); ++i) {
        const simla::SerialChar& c = chars[i];
        if (c.line != 0 || c.value != '=' || c.startPs < f.fromPs)
            continue;
        size_t j = i - 1;
        while (j > 0 && chars[j].line != 0)
            --j;
        if (chars[j].value == 't' && chars[j].startPs >= f.fromPs && ++seen == 3) {
            at = c.startPs;
            break;
        }
    }
    ASSERT_GT(at, 0u);
    EXPECT_GE(double(f.trigPs), double(at) - 2.0 * kPeriodPs);
    EXPECT_LE(double(f.trigPs), double(at) + 10 * bitPs) << "on the '=' of the third \"t=\"";
}

} // namespace

TEST(SerialTriggerFires, UartDialogProgramPutsTheCursorOnTheThirdMatch)
{
    testenv::ScopedTestFolder folder;
    const Fired f = runUartProgram(false, 131);
    EXPECT_EQ(f.kind, 104) << "the program fired";
    EXPECT_FALSE(f.extPin);
    expectOnTheThirdMatch(f);
}

TEST(SerialTriggerFires, UartOnThePortOfTheModelThatHasIt)
{
    testenv::ScopedTestFolder folder;
    // The PL-2016 (131) has the UART port: Tx and Rx arrive on 14 and 15.
    const Fired f = runUartProgram(true, 131);
    EXPECT_EQ(f.kind, 104) << "the program fired";
    EXPECT_TRUE(f.extPin);
    expectOnTheThirdMatch(f);
    // What each demonstration model answers: the PL-2032 (132) no protocol
    // port, so the dialog offers LA channels only; the PL-3016 (231) the
    // UART, CAN and 10BASE-T1S ports.
    sim::DriverControl ctl;
    ASSERT_TRUE(DrvLib::load());
    struct Row {
        int model;
        qint32 ports;
    } rows[] = {{131, 0x01}, {132, 0x00}, {231, 0x43}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.model);
        uint32_t slot = 32;
        ASSERT_TRUE(DrvLib::connectDevice(&slot, -1, r.model, 0));
        qint32 answer[8] = {};
        ASSERT_TRUE(DrvLib::paGetInfo(slot, 13, answer));
        EXPECT_EQ(answer[0], r.ports);
        DrvLib::paDisConnectDev(slot, false);
        EXPECT_EQ(laTrigPortAvailable(LaTrigUART, quint32(answer[0])), (r.ports & 1) != 0);
        EXPECT_EQ(laTrigPortAvailable(LaTrigCAN, quint32(answer[0])), (r.ports & 2) != 0);
        EXPECT_EQ(laTrigPortAvailable(LaTrig10BaseT1S, quint32(answer[0])), (r.ports & 0x40) != 0);
    }
    alignas(8) TRIG_RECORD rec = {};
    rec.u64SampleRate = 200000000;
    rec.i32TrigType = LaTrigUART;
    std::unique_ptr<VirtualClauseTrig_UI> dlg(clauseTrigDialogFactory(LaTrigUART)(&rec, 16, false, nullptr));
    EXPECT_FALSE(child<QRadioButton>(dlg.get(), "raUART_Port")->isEnabled());
    EXPECT_TRUE(child<QRadioButton>(dlg.get(), "raLaPort_3")->isChecked());
}

TEST(SerialTriggerFires, SpiDialogProgramPutsTheCursorOnTheSecondMatch)
{
    testenv::ScopedTestFolder folder;
    const Fired f = runCapture(LaTrigSPI, 396, 9, 2 << 20, [](QWidget* w) {
        auto* dlg = dynamic_cast<SPI_Trigger*>(w);
        ASSERT_TRUE(dlg);
        // The four-mode bus on 1 (clock), 0 (CS), 2 (MOSI), 3 (MISO): the defaults.
        SPI_TrigObjWidget* ed = dlg->eventEditor(0);
        child<QRadioButton>(ed, "raFixOfs")->click();
        child<QSpinBox>(ed, "spOffset")->setValue(2);
        ed->valueEdit(0)->setText(QStringLiteral("3Ch"));
        ed->valueEdit(1)->setText(QStringLiteral("A5h"));
        addCounter(dlg, 2);
        child<QPushButton>(dlg, "bnOK")->click();
    });
    EXPECT_EQ(f.kind, 104) << "the program fired";
    // Each transfer of the bus (its data holds across both clock edges, so
    // rising-edge latching reads every mode) carries 3Ch A5h as MOSI words 2
    // and 3; the trigger is on the last bit of the second such transfer after
    // the pre-trigger part.
    int seen = 0;
    quint64 want = 0;
    for (const simla::SpiModeTransfer& t : simla::spiModeTransfers(sim::kSpiClockHz, 0, f.trigPs + sim::kEpisodePs)) {
        if (t.csLowPs < f.fromPs)
            continue;
        if (++seen == 2) {
            // The rising clock edge of bit 31 (the last of word 3): in the
            // middle of its cell in modes 0 and 3, at its start in mode 1
            // (the leading edge), at its end in mode 2 (the trailing edge).
            const quint64 bitPs = 1000000000000ull / sim::kSpiClockHz;
            const quint64 cell = t.csLowPs + bitPs + 31 * bitPs;
            const quint64 rise[4] = {cell + bitPs / 2, cell, cell + bitPs - 1, cell + bitPs / 2 + 1};
            want = rise[t.mode];
            EXPECT_EQ(t.mosi[2], 0x3C);
            EXPECT_EQ(t.mosi[3], 0xA5);
            break;
        }
    }
    ASSERT_GT(want, 0u);
    EXPECT_NEAR(double(f.trigPs), double(want), 2.0 * kPeriodPs);
}

// The dialog's defaults (LA channels 0 and 1, 9600 bit/s, 8N1) with one
// event, the single character "T" on Tx: the board's lines follow the trigger's bit rate, so the
// mark lies on a "T" that sigrok-cli's UART decoder reads from the store at
// 9600 bit/s, the first after the pre-trigger part.
TEST(SerialTriggerFires, UartDefaultsReadTheBoardsCharacters)
{
    testenv::ScopedTestFolder folder;
    // 9600 bit/s: the board's lines take 12 times as long; a memory that
    // holds some of them after the pre-trigger part.
    const Fired f = runCapture(LaTrigUART, 388, 7, 64 << 20, [](QWidget* w) {
        auto* dlg = dynamic_cast<UART_Trigger*>(w);
        ASSERT_TRUE(dlg);
        EXPECT_EQ(child<QComboBox>(dlg, "cbDataRate")->currentText(), QStringLiteral("9600"));
        UART_TrigObjWidget* ed = dlg->eventEditor(0);
        child<QComboBox>(ed, "cbDataSize")->setCurrentText(QStringLiteral("1"));
        ed->valueEdit(0)->setText(QStringLiteral("54h"));
        child<QPushButton>(dlg, "bnOK")->click();
    });
    EXPECT_EQ(f.kind, 104) << "the program fired";
    ASSERT_GT(f.trigPs, f.fromPs);
    const quint64 unitPs = 10000000;   // 10 us: about ten samples a bit
    const auto rows = trigfire::sigrokDecode(f, {0}, 0, f.trigPs + 20000000000ull, unitPs,
                                             {QStringLiteral("uart:rx=ch0:baudrate=9600:format=hex")});
    quint64 start = 0, end = 0;
    int characters = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].text.size() != 2)
            continue;
        ++characters;
        // The start bit before this data row.
        quint64 s = 0;
        for (size_t j = 0; j < i; ++j)
            if (rows[j].decoder == rows[i].decoder && rows[j].text == QLatin1String("Start bit"))
                s = rows[j].fromPs;
        if (rows[i].text == QLatin1String("54") && s + unitPs >= f.fromPs) {
            start = s;
            end = rows[i].toPs;
            break;
        }
    }
    EXPECT_GT(characters, 5) << "the decoder reads the board's line at the trigger's rate";
    ASSERT_GT(start, 0u) << "sigrok finds no T after the pre-trigger part";
    EXPECT_GE(f.trigPs + 2 * unitPs, start) << "the mark lies in that character";
    EXPECT_LE(f.trigPs, end + 2 * 104166667ull);
}
