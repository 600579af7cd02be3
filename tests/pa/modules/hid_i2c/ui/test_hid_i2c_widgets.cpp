// The HID over I2C filter panel and settings panel: boxes -> filter blob ->
// visible rows, blob -> boxes, and form -> settings -> firmware block.

#include "../HidTestBus.h"

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/hid_i2c/HidOverI2CModule.h"
#include "pa/modules/hid_i2c/ui/HIDOverI2CFilterWidget.h"
#include "pa/modules/hid_i2c/ui/cHIDOverI2CSetDlg.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include "pa/modules/common/WidgetTestHelpers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>

#include <algorithm>
#include <memory>

using namespace pa::modules::hid_i2c;
using hidtest::Bus;
namespace F = HidFilterField;
namespace P = HidParamField;

namespace {

// Rows: 0 HID descriptor register (write part), 1..3 descriptor fields (read
// part), 4..5 command write, 6..8 report descriptor read (register, two items).
struct Rows {
    // Builds the nine rows from three hand-written transactions, fed as one block and then closed
    // with an empty feed. In the address bytes bit 0 is the direction: 2Ch writes and 2Dh reads.
    Rows()
    {
        SelectProtocol(&ctx, HidOverI2CProtocolId);
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        Bus b;
        // Values go low byte first, so the register is 0001h and the read part holds three
        // two-byte fields, 001Eh, 0100h and 0040h, which become rows 1 to 3.
        b.start().bytes({0x2C, 0x01, 0x00}).restart().bytes({0x2D, 0x1E, 0x00, 0x00, 0x01, 0x40, 0x00}).stop();
        b.start().bytes({0x2C, 0x05, 0x00, 0x00, 0x08}).stop();
        // The low two bits of an item's prefix give its data size: 05h takes one byte, 0Dh, while
        // C0h takes none. Three bytes therefore make two items, rows 7 and 8.
        b.start().bytes({0x2C, 0x02, 0x00}).restart().bytes({0x2D, 0x05, 0x0D, 0xC0}).stop();
        PAFeed(&ctx, b.words.data(), qint32(b.words.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
    ~Rows() { CloseModule(&ctx); }
    // Asks for the rows from last to first, so the predicate cannot lean on having seen earlier
    // rows, and inserts at the front to return them in ascending order.
    std::vector<int> visible()
    {
        std::vector<int> rows;
        for (int r = int(store.Count()) - 1; r >= 0; --r)
            if (PARowPredicate(&ctx, r, 0))
                rows.insert(rows.begin(), r);
        return rows;
    }
    PAModuleCtx ctx;
    QMutex lock;
    PARowStore store;
};

// The position in this array is the box number used in the cases below, so reordering the names
// changes what those cases mean.
const char *const kBoxes[6] = {"m_CK_HID", "m_CK_NotHID", "m_CK_ReportDesc", "m_CK_NotReportDesc", "m_CK_Write",
                               "m_CK_Read"};

TEST(HIDOverI2CFilterWidget, BoxesToBlobToVisibleRows)
{
    struct Case {
        std::vector<int> boxes;
        std::vector<int> visible;
    };
    // Each case lists the checked boxes, then the rows left. Boxes add up, as a row goes when any
    // checked box hides it: for {2, 4}, box 2 hides 6 to 8 and box 4 hides 0, 4, 5 and 6, leaving
    // 1 to 3.
    const std::vector<Case> cases = {
        {{}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {{0}, {4, 5, 6, 7, 8}},
        {{1}, {0, 1, 2, 3}},
        {{2}, {0, 1, 2, 3, 4, 5}},
        {{3}, {6, 7, 8}},
        {{4}, {1, 2, 3, 7, 8}},
        {{5}, {0, 4, 5, 6}},
        {{4, 5}, {}},
        {{2, 4}, {1, 2, 3}},
    };
    ASSERT_EQ(Rows().store.Count(), 9);
    for (const Case &c : cases) {
        // A fresh context for each case keeps one case's filter from reaching the next. The panels
        // are declared after it and so are destroyed before the module and its filter are closed.
        Rows rows;
        HIDOverI2CFilterWidget w(static_cast<cHIDOverI2CFilter *>(rows.ctx.filter));
        for (int i : c.boxes)
            child<QCheckBox>(&w, kBoxes[i])->setChecked(true);
        w.FilterApply();
        EXPECT_EQ(rows.visible(), c.visible) << testing::PrintToString(c.boxes);
        EXPECT_FALSE(w.isEdited(0));
        // A new panel on the same filter shows the same boxes.
        HIDOverI2CFilterWidget again(static_cast<cHIDOverI2CFilter *>(rows.ctx.filter));
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(child<QCheckBox>(&again, kBoxes[i])->isChecked(),
                      std::find(c.boxes.begin(), c.boxes.end(), i) != c.boxes.end())
                << kBoxes[i];
        // Clearing takes effect on the rows at once, with no FilterApply after it.
        w.FilterClear();
        EXPECT_EQ(rows.visible().size(), 9u);
    }
}

TEST(HIDOverI2CFilterWidget, BlobValuesOfTheBoxes)
{
    Rows rows;
    HIDOverI2CFilterWidget w(static_cast<cHIDOverI2CFilter *>(rows.ctx.filter));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Form"));
    for (const char *name : kBoxes)
        child<QCheckBox>(&w, name)->setChecked(true);
    w.FilterApply();
    // The pointer is read again after the second FilterApply, so the test also relies on the blob
    // being rewritten in place.
    const quint8 *b = static_cast<cHIDOverI2CFilter *>(rows.ctx.filter)->Blob();
    EXPECT_EQ(b[F::Enabled], 1);
    EXPECT_EQ(PAGetLE<qint32>(b, F::HideHidDesc), 1);
    EXPECT_EQ(PAGetLE<qint32>(b, F::HideNotHidDesc), 1);
    EXPECT_EQ(PAGetLE<qint32>(b, F::HideReportDesc), 1);
    EXPECT_EQ(PAGetLE<qint32>(b, F::HideNotReportDesc), 1);
    // A checked box does not always store 1: Write stores 3 and Read 2, while clearing Write
    // stores 0. Code that reads these fields has to test for nonzero rather than for 1.
    EXPECT_EQ(PAGetLE<qint32>(b, F::HideWrite), 3);
    EXPECT_EQ(PAGetLE<qint32>(b, F::HideRead), 2);
    child<QCheckBox>(&w, "m_CK_Write")->setChecked(false);
    w.FilterApply();
    EXPECT_EQ(PAGetLE<qint32>(b, F::HideWrite), 0);
}

TEST(HIDOverI2CSetDlg, FormToSettingsAndFirmwareBlock)
{
    struct Case {
        bool port;
        int scl, sda, mode, mv;
        quint16 mask, fwScl, fwSda;
    };
    // A mask has one bit per channel: SCL 3 and SDA 9 give 0008h and 0200h, together 0208h. With
    // the port selected, the chosen channels 3 and 4 are ignored and 14 and 15 are used, giving
    // C000h.
    const Case cases[] = {
        {true, 3, 4, 0, 1600, 0xC000, 0x4000, 0x8000},
        {false, 3, 9, 2, 1200, 0x0208, 0x0008, 0x0200},
        {false, 15, 0, 1, 3300, 0x8001, 0x8000, 0x0001},
    };
    for (const Case &c : cases) {
        cHIDOverI2CParam param;
        param.SetSampleRate(1000000);
        // All bits are set beforehand so that the result, BFh, shows that SettingOK clears only
        // bit 6 and keeps the other seven.
        param.Blob()[PAParam::OptionByte] = 0xFF;
        cHIDOverI2CSetDlg dlg(&param);
        EXPECT_EQ(child<QGroupBox>(&dlg, "groupBox_3")->title(), QStringLiteral("HID Over I2C Options"));
        QComboBox *mode = child<QComboBox>(&dlg, "m_CB_AddrMode");
        ASSERT_EQ(mode->count(), 3);
        EXPECT_EQ(mode->itemText(2), QStringLiteral("10-bit addressing"));
        dlg.channelPanel()->selectExtPort(c.port);
        dlg.channelPanel()->setChannel(0, c.scl);
        dlg.channelPanel()->setChannel(1, c.sda);
        mode->setCurrentIndex(c.mode);
        dlg.thresholdPanel()->setThreshold(c.mv);
        // Moves the form's values into param, so everything read from the blob or the firmware
        // block has to come after it.
        dlg.SettingOK();
        const quint8 *b = param.Blob();
        EXPECT_EQ(b[PAParam::PortFlag], c.port ? 1 : 0);
        EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), c.mask);
        EXPECT_EQ(param.AddressMode(), c.mode);
        EXPECT_EQ(param.GetSampleRate(), 50000000u);   // whatever the stored rate was
        EXPECT_EQ(b[PAParam::OptionByte], 0xBF);
        EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ProbeThreshold), c.mv);
        const quint8 *fw = param.BuildFwBlock();
        EXPECT_EQ(PAGetLE<quint16>(fw, 0), c.fwScl);
        EXPECT_EQ(PAGetLE<quint16>(fw, 2), c.fwSda);
        EXPECT_EQ(fw[108], 32);
    }
}

TEST(HIDOverI2CSetDlg, DefaultSelectsThePort)
{
    cHIDOverI2CParam param;
    // Port and address mode start away from their defaults, so the checks after SettingDefault
    // cannot pass unless it really changes both. The checks before it show that the dialog loads
    // stored values when constructed.
    param.Blob()[PAParam::PortFlag] = 0;
    param.SetField(P::AddressMode, 2);
    cHIDOverI2CSetDlg dlg(&param);
    EXPECT_FALSE(dlg.channelPanel()->isExtPortSelected());
    EXPECT_EQ(child<QComboBox>(&dlg, "m_CB_AddrMode")->currentIndex(), 2);
    dlg.SettingDefault();
    EXPECT_TRUE(dlg.channelPanel()->isExtPortSelected());
    EXPECT_EQ(child<QComboBox>(&dlg, "m_CB_AddrMode")->currentIndex(), 0);
    EXPECT_EQ(dlg.thresholdPanel()->threshold(), 1600);
}

TEST(HIDOverI2CWidgets, TheRegistryMakesThePanelsForAPage)
{
    PAModuleCtx ctx;
    ASSERT_GE(SelectProtocol(&ctx, HidOverI2CProtocolId), 0);
    std::unique_ptr<QWidget> set(PACreateSetDialog(3, &ctx));
    // The cast gives null for a panel of another class, so this checks both that a panel was made
    // and that it is this protocol's.
    ASSERT_TRUE(dynamic_cast<cHIDOverI2CSetDlg *>(set.get()));
    std::unique_ptr<QWidget> filter(PACreateFilterWidget(3, &ctx, 0));
    ASSERT_TRUE(dynamic_cast<HIDOverI2CFilterWidget *>(filter.get()));
    EXPECT_EQ(static_cast<HIDOverI2CFilterWidget *>(filter.get())->filter(), ctx.filter);
    // Both panels are deleted before the module is closed, because the filter panel still holds a
    // pointer to ctx.filter.
    set.reset();
    filter.reset();
    CloseModule(&ctx);
}

} // namespace

TEST(HIDOverI2CSetDlg, SeenWholeInTheProtocolDialog)
{
    // The threshold panel among them, on the port and on the LA channels.
    for (const quint8 port : {1, 0}) {
        cHIDOverI2CParam param;
        // The flag is set before the dialog is constructed, because that is when the stored port
        // choice is loaded into the form.
        param.Blob()[PAParam::PortFlag] = port;
        cHIDOverI2CSetDlg dlg(&param);
        EXPECT_EQ(partsOutsideProtocolDialog(&dlg).toStdString(), "") << "port " << int(port);
    }
}
