// The Modbus filter panel and settings panel: form -> filter blob -> visible
// rows, blob -> form, and form -> settings -> firmware parameter block.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/modbus/MODBUSModule.h"
#include "pa/modules/modbus/ui/MODBUSFilterWidget.h"
#include "pa/modules/modbus/ui/cMODBUSSetDlg.h"
#include "sim/pa/ModbusWordSource.h"
#include "sim/pa/WordClock.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include "pa/modules/common/WidgetTestHelpers.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace pa::modules::modbus;
using namespace simpa;
namespace P = MODBUSParamField;
namespace FF = MODBUSFilterField;

namespace {

// Rows: 01/03 (two rows: row length 8 bytes, 9 data bytes), 10/03, 01/10, 02/06
struct Module {
    // Selecting the protocol comes first because the decoder and parameter objects used below hang
    // off ctx. The store and the settings follow, and the characters are fed last, so decoding
    // starts with everything in place. Four frames give five rows, since the first frame is split.
    Module()
    {
        SelectProtocol(&ctx, MODBUSProtocolId);
        PASetSinks(&ctx, &store, nullptr, 0, nullptr);
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        param()->SetField(P::Baud, 10000);
        param()->RepairRowBreak();
        // The field holds a code, not a byte count: 1 stands for 8 bytes a row, so the first
        // frame's 9 data bytes fill one row and start a second. It is set after the repair, which
        // deals with the row-break fields itself.
        param()->SetField(P::RowLength, 1);
        const std::vector<std::vector<uint8_t>> frames = {
            {0x01, 0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0x10, 0x03, 0x01}, {0x01, 0x10, 0x00}, {0x02, 0x06, 0x05}};
        WordClock clock(5000000);
        std::vector<quint32> w;
        // Time runs in picoseconds, so 1000000000 is one millisecond. At 10000 baud that is ten
        // bit times, the length of one character.
        uint64_t at = 0;
        // Taken by value, because the CRC is appended to the copy.
        for (std::vector<uint8_t> f : frames) {
            const quint16 crc = ModbusCrc16(f.data(), int(f.size()));
            // The CRC goes out low byte first, as Modbus RTU sends it.
            f.push_back(quint8(crc));
            f.push_back(quint8(crc >> 8));
            for (uint8_t c : f) {
                at += 1000000000ull;   // one character per millisecond
                clock.advanceTo(at, w);
                w.push_back(ModbusCharWord(c, false));
            }
            // A pause of 20 ms, twenty character times, separates this frame from the next;
            // characters inside a frame follow each other every millisecond.
            at += 20000000000ull;
        }
        // The length is in bytes, four for each 32-bit word. The empty feed after it closes the
        // capture before a test reads the rows.
        PAFeed(&ctx, w.data(), qint32(w.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
    // The body runs before the members are destroyed, so the module is closed while the mutex and
    // the row store it was given still exist.
    ~Module() { CloseModule(&ctx); }
    cMODBUSParam *param() { return static_cast<cMODBUSParam *>(ctx.param); }
    // Gives one character per stored row, in row order: 1 for a row the filter keeps, 0 for a
    // hidden one. The filter is announced as applied first, so the predicate works from the
    // current blob.
    QString shown()
    {
        PAFilterApplied(&ctx, 0);
        QString s;
        for (qint64 r = 0; r < store.Count(); ++r)
            s += PARowPredicate(&ctx, r, 0) ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    PAModuleCtx ctx;
    QMutex lock;
    PARowStore store;
};

} // namespace

TEST(MODBUSFilterWidget, EditsBlobAndVisibleRows)
{
    // The edit text drops the x and keeps two hex digits: 0, 1 and a remain from 0x1a, and the
    // third is cut, which leaves 01 and not 1A.
    EXPECT_EQ(MODBUSFilterWidget::EditText(QStringLiteral("0x1a")), QStringLiteral("01"));
    EXPECT_EQ(MODBUSFilterWidget::EditText(QStringLiteral("1a")), QStringLiteral("1A"));
    // A single digit is not a complete byte and yields no value. ParseBytes does accept the 0x
    // prefix, unlike the edit text, and takes just the first two digits of a longer group, so 0304
    // gives 3.
    EXPECT_EQ(MODBUSFilterWidget::ParseBytes(QStringLiteral("1")), QVector<qint32>());
    EXPECT_EQ(MODBUSFilterWidget::ParseBytes(QStringLiteral("0x1A")), QVector<qint32>{0x1A});
    EXPECT_EQ(MODBUSFilterWidget::ParseBytes(QStringLiteral("01 02 0304")), (QVector<qint32>{1, 2, 3}));
    // The kept text is what remains in the address field after typing. Matching rows are hidden,
    // not selected: address 01 hides rows 0, 1 and 3 and gives 00101. With both fields filled, a
    // row matching either one goes, so 02 with 10 hides rows 4 and 3. A lone digit leaves the
    // filter disabled.
    struct Case {
        const char *address, *function;
        const char *kept;
        quint8 enabled;
        const char *shown;
    } cases[] = {
        {"", "", "", 0, "11111"},
        {"1", "", "1", 0, "11111"},
        {"01", "", "01", 1, "00101"},
        {"0x1a", "", "01", 1, "00101"},
        {"", "03", "", 1, "00011"},
        {"02", "10", "02", 1, "11100"},
    };
    for (const Case &c : cases) {
        Module m;
        ASSERT_EQ(m.store.Count(), 5);
        MODBUSFilterWidget w(static_cast<cMODBUSFilter *>(m.ctx.filter));
        // Real key clicks send the text through the field's input handling one character at a
        // time, which is what turns 0x1a into 01.
        QTest::keyClicks(child<QLineEdit>(&w, "m_edAddrValue"), QLatin1String(c.address));
        QTest::keyClicks(child<QLineEdit>(&w, "m_edFuncValue"), QLatin1String(c.function));
        EXPECT_EQ(child<QLineEdit>(&w, "m_edAddrValue")->text(), QLatin1String(c.kept));
        w.FilterApply();
        EXPECT_FALSE(w.isEdited(0));
        EXPECT_EQ(m.ctx.filter->Blob()[FF::Enabled], c.enabled) << c.address << "/" << c.function;
        EXPECT_EQ(m.shown(), QLatin1String(c.shown)) << c.address << "/" << c.function;
        // Shown again from the blob; clear shows every row.
        child<QLineEdit>(&w, "m_edAddrValue")->setText(QStringLiteral("FF"));
        // The field was overwritten with FF just before, so a correct text here can come only from
        // the blob. When just a function was given, the address count is 0 and the field must come
        // back empty.
        w.FilterUpdate2UI();
        if (c.enabled)
            EXPECT_EQ(child<QLineEdit>(&w, "m_edAddrValue")->text(),
                      PAGetLE<qint32>(m.ctx.filter->Blob(), FF::AddressCount) ? QLatin1String(c.kept) : QLatin1String(""));
        w.FilterClear();
        EXPECT_EQ(m.shown(), QStringLiteral("11111"));
    }
}

TEST(MODBUSSetDlg, OpeningRepairsRowBreakAndSwitchesTheTimeOut)
{
    PAModuleCtx ctx;
    ASSERT_EQ(SelectProtocol(&ctx, MODBUSProtocolId), 1);
    auto *param = static_cast<cMODBUSParam *>(ctx.param);
    // Mode is set to a non-default-looking value together with a delimiter, so that the checks can
    // tell a repaired field from one that must survive: the mode stays 2 while the delimiter
    // returns to 0.
    param->SetField(P::Mode, 2);
    param->SetField(P::Delimiter1, 0x0D);
    {
        cMODBUSSetDlg dlg(param);
        // Opening alone repairs the row-break fields (also when the user cancels).
        EXPECT_EQ(param->Field(P::RowLength), 2);
        EXPECT_EQ(param->Field(P::Delimiter1), 0);
        EXPECT_EQ(param->Field(P::Stamp), MODBUSRowStamp);
        EXPECT_EQ(child<QComboBox>(&dlg, "m_cb_Mode")->currentIndex(), 2);
        EXPECT_TRUE(child<QComboBox>(&dlg, "cbInterface")->isHidden());
        EXPECT_EQ(child<QLabel>(&dlg, "lbTimeout3")->text(), QStringLiteral("return to TX state. (when Channel TX = RX)"));
        auto *timeOut = child<QLineEdit>(&dlg, "leTimeOut");
        EXPECT_EQ(timeOut->text(), QStringLiteral("1000"));
        EXPECT_FALSE(timeOut->isEnabled());   // Tx 0, Rx 1: four-wire
        // Moves Rx to channel 0, where Tx already is. Sharing one channel means two-wire, and the
        // time-out field becomes usable.
        dlg.channelPanel()->setChannel(1, 0);
        dlg.on_SpinValueChanged();
        EXPECT_TRUE(timeOut->isEnabled());
        timeOut->clear();
        // The field refuses the letter and stops after five digits, so 12a34567 ends as 12345.
        QTest::keyClicks(timeOut, QStringLiteral("12a34567"));
        EXPECT_EQ(timeOut->text(), QStringLiteral("12345"));
        // The sample rate is not a fixed multiple of the baud rate: these pairs come to about 43,
        // 54 and 104 samples per bit.
        struct Case {
            int rate;
            quint64 sampleRate;
        } cases[] = {{115200, 5000000}, {921600, 50000000}, {9600, 1000000}};
        for (const Case &c : cases) {
            dlg.channelPanel()->setDataRate(c.rate);
            child<QComboBox>(&dlg, "m_cb_DataBits")->setCurrentIndex(0);
            child<QComboBox>(&dlg, "m_cb_Parity")->setCurrentIndex(2);
            dlg.SettingOK();
            EXPECT_EQ(param->GetSampleRate(), c.sampleRate) << c.rate;
            EXPECT_EQ(param->Field(P::Baud), c.rate);
        }
        EXPECT_EQ(param->Field(P::Mode), 2);
        // Data bits are stored as a code that differs from the list position: index 0 was chosen
        // and 3 is stored. Parity index 2 is stored as 2.
        EXPECT_EQ(param->Field(P::DataBits), 3);
        EXPECT_EQ(param->Field(P::Parity), 2);
        EXPECT_EQ(param->Field(P::TimeOut), 12345);
        EXPECT_EQ(param->Field(P::RxChannel), 0);
        // Tx and Rx share channel 0, so the mask has the single bit 1 << 0.
        EXPECT_EQ(PAGetLE<quint16>(param->Blob(), PAParam::ChannelMask), 1);
        // The call allocates the block and the caller releases it with delete[]. Bytes 117 and 118
        // carry the same data-bit and parity codes as the parameter fields.
        quint8 *fw = nullptr;
        ASSERT_EQ(PABuildFwParam(&ctx, &fw), MODBUSFwParamSize);
        EXPECT_EQ(fw[117], 3);
        EXPECT_EQ(fw[118], 2);
        delete[] fw;
        dlg.SettingDefault();
        EXPECT_EQ(child<QComboBox>(&dlg, "m_cb_DataBits")->currentText(), QStringLiteral("8"));
        EXPECT_EQ(timeOut->text(), QStringLiteral("1000"));
    }
    // With the protocol port: Two-Wire switches the time-out on, Four-Wire off.
    PASetLE<qint32>(param->Blob(), PAParam::StoreStamp, 1);
    param->Blob()[PAParam::PortFlag] = 1;
    // Interface 1 is Four-Wire and 0 is Two-Wire. It is set before the dialog is built, because
    // the constructor loads the form from the parameter.
    param->SetField(P::Interface, 1);
    {
        cMODBUSSetDlg dlg(param);
        auto *iface = child<QComboBox>(&dlg, "cbInterface");
        EXPECT_FALSE(iface->isHidden());
        EXPECT_EQ(iface->currentText(), QStringLiteral("Four-Wire"));
        EXPECT_FALSE(child<QLineEdit>(&dlg, "leTimeOut")->isEnabled());
        iface->setCurrentIndex(0);
        EXPECT_TRUE(child<QLineEdit>(&dlg, "leTimeOut")->isEnabled());
        dlg.SettingOK();
        EXPECT_EQ(param->Blob()[PAParam::PortFlag], 1);
        // With the port in use the mask holds bits 14 and 15, 0x4000 | 0x8000, in place of the
        // channel 0 stored by the first dialog.
        EXPECT_EQ(PAGetLE<quint16>(param->Blob(), PAParam::ChannelMask), 0xC000);
        EXPECT_EQ(param->Field(P::Interface), 0);
        EXPECT_TRUE(param->TwoWire());
        // The pictures are written just when the variable names a directory; no check depends on
        // them.
        const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            dlg.grab().save(dir + QStringLiteral("/modbus_settings.png"));
            MODBUSFilterWidget filter(static_cast<cMODBUSFilter *>(ctx.filter));
            filter.grab().save(dir + QStringLiteral("/modbus_filter.png"));
        }
    }
    // Both dialogs hold a pointer to the module's parameter object, so they have gone out of scope
    // before the module is closed.
    CloseModule(&ctx);
}

TEST(MODBUSSetDlg, SeenWholeInTheProtocolDialog)
{
    // With and without the RS-485 port row, whose interface list the form shows only with the port.
    for (const qint32 stamp : {0, 1}) {
        Module m;
        PASetLE<qint32>(m.param()->Blob(), PAParam::StoreStamp, stamp);
        // The stamp is already in the blob at this point, so the dialog is laid out for the case
        // being tested.
        cMODBUSSetDlg dlg(m.param());
        EXPECT_EQ(partsOutsideProtocolDialog(&dlg).toStdString(), "") << "stamp " << stamp;
    }
}
