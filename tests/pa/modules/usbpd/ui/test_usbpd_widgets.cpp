// The USB PD settings dialog (channels, data rate, the definition file and
// what OK stores) and the filter panel, pressed through their own buttons
// and lists.
//
// PELLUCAST_TEST_SHOTS=<folder> keeps screenshots of them.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/usbpd/UsbPdModule.h"
#include "pa/modules/usbpd/UsbPdVdm.h"
#include "pa/modules/usbpd/ui/UsbPdFilterWidget.h"
#include "pa/modules/usbpd/ui/UsbPdSetDlg.h"
#include "support/TestEnv.h"
#include "widgets/cChannelWidget.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace pa::modules::usbpd;
namespace P = UsbPdParamField;
namespace FF = UsbPdFilterField;

namespace {

// With the variable unset or empty, or a folder that cannot be made, no picture is kept and the
// test goes on.
void keepShot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("PELLUCAST_TEST_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A file that cannot be opened gives "<missing>", so a failed comparison tells it apart from an
// empty file.
QByteArray readFile()
{
    QFile f(UsbPdVdmFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The assertion ends only this helper; the calling test is marked as failed but continues.
void writeFile(const QByteArray &bytes)
{
    QFile f(UsbPdVdmFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Members are built in order of declaration and destroyed in reverse, so the test folder exists
// before ctx is made and outlives it. Each test gets its own pair.
class UsbPdWidgets : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SelectProtocol(&ctx, UsbPdProtocolId), 1); }
    void TearDown() override { CloseModule(&ctx); }
    // The casts here and in filter() are unchecked and hold only because SetUp has selected the
    // USB PD module.
    cUSB_PDParam *param() { return static_cast<cUSB_PDParam *>(ctx.param); }
    cUSB_PDFilter *filter() { return static_cast<cUSB_PDFilter *>(ctx.filter); }
    testenv::ScopedTestFolder folder;
    PAModuleCtx ctx;
};

TEST_F(UsbPdWidgets, DefinitionFileIsWrittenOnlyWhenMissing)
{
    // Starts from a missing file, whatever was there before, so that the dialog's constructor has
    // to write the default text.
    QFile::remove(UsbPdVdmFilePath());
    {
        cUSB_PDSetDlg dlg(param());
        EXPECT_EQ(readFile(), UsbPdDefaultVdmText());
        EXPECT_TRUE(dlg.vdmText().contains("Intel Vendor-defined message"));
        EXPECT_FALSE(dlg.vdmControlsEnabled());
        dlg.resize(800, 640);
        dlg.show();
        QTest::qWait(50);
        keepShot(&dlg, QStringLiteral("usbpd-settings-vdm-off"));
    }
    // The user's own file stays, with the option off and on.
    writeFile("##VDM 1\n#Header\nBits<31:16>,1234,Mine\n");
    {
        // The second dialog is built only after the first one is gone, and must find the user's
        // text and leave it byte for byte.
        cUSB_PDSetDlg dlg(param());
        EXPECT_EQ(readFile(), QByteArray("##VDM 1\n#Header\nBits<31:16>,1234,Mine\n"));
        EXPECT_TRUE(dlg.vdmText().contains("Mine"));
        // "VDM" ticked by a click: the text and both buttons are enabled.
        QCheckBox *vdm = dlg.findChild<QCheckBox *>(QStringLiteral("m_ckVDM"));
        ASSERT_TRUE(vdm);
        dlg.show();
        // Clicks near the left edge, where the box itself is; the middle of a wide check box can
        // lie outside the part that reacts.
        QTest::mouseClick(vdm, Qt::LeftButton, {}, QPoint(5, vdm->height() / 2));
        EXPECT_TRUE(vdm->isChecked());
        EXPECT_TRUE(dlg.vdmControlsEnabled());
        // The file changes on disk while the dialog is open, and the button press is what brings
        // the new text in.
        writeFile("changed");
        dlg.findChild<QPushButton *>(QStringLiteral("m_bnRefreshCustom"))->click();
        EXPECT_EQ(dlg.vdmText(), "changed");
        // OK stores the tick in the parameters. The last dialog of this test is built from them
        // and so has its controls enabled without a click.
        dlg.SettingOK();
        EXPECT_EQ(param()->Blob()[P::CustomVdm], 1);
    }
    writeFile(UsbPdDefaultVdmText());
    cUSB_PDSetDlg dlg(param());
    dlg.resize(800, 640);
    dlg.show();
    QTest::qWait(50);
    EXPECT_TRUE(dlg.vdmControlsEnabled());
    keepShot(&dlg, QStringLiteral("usbpd-settings-vdm-on"));
}

TEST_F(UsbPdWidgets, OkStoresChannelsRateAndTheFixedFields)
{
    quint8 *b = param()->Blob();
    // The mark and the SVID count get values that OK has to replace: 0 becomes 32 and 3 becomes 0.
    b[P::LayoutMark] = 0;
    param()->SetField(P::SvidCount, 3);
    cUSB_PDSetDlg dlg(param());
    cChannelWidget *panel = dlg.channelPanel();
    EXPECT_EQ(panel->dataRate(), 600000);
    panel->setChannel(0, 4);
    panel->setChannel(1, 9);
    // The panel shows the rate divided by 2000, so 600 stands for 1200000, the value read back
    // below as the bit rate.
    panel->setDataRate(300 * 2000 * 2);   // 600 shown
    dlg.SettingOK();
    EXPECT_EQ(param()->Cc1(), 4);
    EXPECT_EQ(param()->Cc2(), 9);
    // The mask has one bit for each channel used: channels 4 and 9 give 0x0010 | 0x0200 = 0x0210.
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), (1 << 4) | (1 << 9));
    EXPECT_EQ(param()->GetBitRate(), 1200000u);
    EXPECT_EQ(param()->GetSampleRate(), 10000000u);
    EXPECT_EQ(b[P::LayoutMark], 32);
    EXPECT_EQ(param()->Field(P::SvidCount), 0);
    EXPECT_EQ(param()->Field(P::Option), 6);
    // The defaults are read back after a second OK on the same dialog, so they have to replace the
    // channels and rate stored just before.
    dlg.SettingDefault();
    dlg.SettingOK();
    EXPECT_EQ(param()->Cc1(), 0);
    EXPECT_EQ(param()->Cc2(), 1);
    EXPECT_EQ(param()->GetBitRate(), 600000u);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ProbeThreshold), 500);
}

TEST_F(UsbPdWidgets, FilterPanelStoresTheTickedItems)
{
    cUSB_PDFilterWidget w(filter());
    QListWidget *sops = w.sopList(), *messages = w.messageList();
    // These counts are asserted first because item() returns null past the end of a list, and
    // items 5 and 24 are used directly.
    ASSERT_EQ(sops->count(), 7);
    ASSERT_EQ(messages->count(), 36);
    EXPECT_EQ(sops->item(5)->text(), "Hard Reset");
    EXPECT_EQ(messages->item(24)->text(), "Vendor_Defined");
    w.resize(387, 369);
    w.show();
    // Pressing an item of the list ticks it.
    QTest::mouseClick(sops->viewport(), Qt::LeftButton, {}, sops->visualItemRect(sops->item(1)).center());
    EXPECT_EQ(sops->item(1)->checkState(), Qt::Checked);
    sops->item(5)->setCheckState(Qt::Checked);
    w.FilterApply();
    const quint8 *b = filter()->Blob();
    EXPECT_EQ(b[FF::Enabled], 1);
    // Each list has its own switch in the blob: two SOP items are ticked, so SopOn is 1, while
    // MessageOn stays 0 until a message is ticked.
    EXPECT_EQ(b[FF::SopOn], 1);
    EXPECT_EQ(b[FF::MessageOn], 0);
    // Slots are 32-bit little-endian and keep the item's position. A ticked item stores its own
    // index, so item 5 puts 5 at Sops + 20, and an unticked one stores -1.
    for (int i = 0; i < FF::SopSlots; ++i)
        EXPECT_EQ(PAGetLE<qint32>(b, FF::Sops + 4 * i), (i == 1 || i == 5) ? i : -1) << i;
    messages->item(24)->setCheckState(Qt::Checked);
    w.FilterApply();
    // Message slots differ from SOP slots: a ticked item stores a message value, not its index, so
    // slot 24 holds 0x3F.
    EXPECT_EQ(PAGetLE<qint32>(b, FF::Messages + 4 * 24), 0x3F);
    EXPECT_EQ(b[FF::MessageOn], 1);
    QTest::qWait(50);
    keepShot(&w, QStringLiteral("usbpd-filter-widget"));
    // "ClearAll" above the SOP list unticks that list only; the blob waits for the next apply.
    w.findChild<QPushButton *>(QStringLiteral("m_bnSOPClearAll"))->click();
    EXPECT_EQ(sops->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(messages->item(24)->checkState(), Qt::Checked);
    EXPECT_EQ(PAGetLE<qint32>(b, FF::Sops + 4), 1);
    // Reopened on a filter with message slot 3: "Accept" is ticked.
    w.FilterClear();
    // Clearing reaches the blob at once, with no FilterApply in between.
    EXPECT_EQ(b[FF::Enabled], 0);
    quint8 *mb = filter()->Blob();
    // Unused slots are filled with -1, the value FilterApply writes for unticked items, so that
    // slot 3 alone is set.
    for (int i = 0; i < FF::MessageSlots; ++i)
        PASetLE<qint32>(mb, FF::Messages + 4 * i, -1);
    // Offset 12 is 4 * 3, the start of slot 3.
    PASetLE<qint32>(mb, FF::Messages + 12, 0x13);
    mb[FF::Enabled] = 1;
    mb[FF::MessageOn] = 1;
    cUSB_PDFilterWidget again(filter());
    // Loads the ticks from the blob into the new panel. A filled slot ticks the item at the same
    // position, so item 3 is checked and the others are not.
    again.FilterUpdate2UI();
    for (int i = 0; i < again.messageList()->count(); ++i)
        EXPECT_EQ(again.messageList()->item(i)->checkState(), i == 3 ? Qt::Checked : Qt::Unchecked) << i;
}

} // namespace
