// The USB 1.1 filter panel and settings panel: ticked boxes -> filter blob
// -> visible rows, blob -> boxes, and the settings form -> settings blob ->
// firmware parameter block.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/usb11/USB11Module.h"
#include "pa/modules/usb11/ui/USB11FilterWidget.h"
#include "pa/modules/usb11/ui/cUSB11SetDlg.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/common/WidgetTestHelpers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

using namespace pa::modules::usb11;
namespace P = USB11ParamField;
namespace FF = USB11FilterField;

namespace {

// Packs one capture word: the byte in bits 0 to 7, end in bit 8, start in bit 9, valid in bit 10,
// with bit 31 set in every word made here. The first word of an SOF packet, event(0xA5, true,
// true, false), is 0x800006A5; its closing word, event(0, false, false, true), is 0x80000100.
quint32 event(int byte, bool start, bool valid, bool end)
{
    return 0x80000000u | quint32(byte & 0xFF) | (end ? 1u << 8 : 0u) | (start ? 1u << 9 : 0u) | (valid ? 1u << 10 : 0u);
}

// Rows: SOF, IN, OUT, SETUP, DATA0, DATA1, ACK, NACK, STALL, PRE, an invalid PID.
struct Module : ModuleContext<cUSB11Param> {
    Module() : ModuleContext(USB11ProtocolId)
    {
        std::vector<quint32> w;
        // The order of this list fixes the row order that the expected strings rely on. The last
        // value, 0x96, still has a high nibble that is the complement of its low one, yet it
        // belongs to none of the ten kinds with a box.
        for (int pid : {0xA5, 0x69, 0xE1, 0x2D, 0xC3, 0x4B, 0xD2, 0x5A, 0x1E, 0x3C, 0x96}) {
            // A packet is two words: a valid start word with the PID, then an end word without a
            // valid byte. Eleven PIDs thus give 22 words and eleven rows.
            w.push_back(event(pid, true, true, false));
            w.push_back(event(0, false, false, true));
        }
        capture(w);
    }
    // Points into the filter's own blob, so a write through it changes the filter directly; the
    // reopening test depends on that.
    quint8 *filter() { return ctx.filter->Blob(); }
    // Asks the row predicate about the stored rows in order and adds one digit a row, 1 for shown.
    // In a failed comparison the place of the differing digit names the row.
    QString shown()
    {
        QString s;
        for (qint64 r = 0; r < store.Count(); ++r)
            s += PARowPredicate(&ctx, r, 0) ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
};

// Clicks 8 pixels from the left edge, on the tick mark. The default point is the centre of the
// widget, which can lie to the right of a short label, where a check box doesn't react.
void click(QCheckBox *b) { QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(8, b->height() / 2)); }

} // namespace

TEST(USB11FilterWidget, FormHoldsTheTenBoxesInTextOrder)
{
    Module m;
    USB11FilterWidget w(static_cast<cUSB11Filter *>(m.ctx.filter));
    EXPECT_EQ(w.size(), QSize(232, 312));
    const char *order[10] = {"ACK Packet",  "DATA0 Packet", "DATA1 Packet", "IN Packet",  "NACK Packet",
                             "OUT Packet", "PRE Packet",   "SETUP Packet", "SOF Packet", "STALL Packet"};
    QList<QCheckBox *> boxes = w.findChildren<QCheckBox *>();
    ASSERT_EQ(boxes.size(), 10);
    // findChildren follows the object tree, not the screen, so the boxes are sorted from top to
    // bottom before they are compared with the visible order.
    std::sort(boxes.begin(), boxes.end(), [](QCheckBox *a, QCheckBox *b) { return a->y() < b->y(); });
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(boxes[i]->text(), QLatin1String(order[i]));
        EXPECT_EQ(boxes[i]->geometry(), QRect(10, 10 + 30 * i, 171, 21)) << order[i];
        EXPECT_EQ(boxes[i]->font().family(), QStringLiteral("Arial"));
    }
    // Each box stands for its PID index.
    const char *byIndex[10] = {"SOF Packet",  "IN Packet",   "OUT Packet",  "SETUP Packet", "DATA0 Packet",
                               "DATA1 Packet", "ACK Packet", "NACK Packet", "STALL Packet", "PRE Packet"};
    // The index order differs from the screen order: box(0) is SOF, which stands ninth on the
    // form, and box(6) is ACK, which stands first.
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(w.box(k)->text(), QLatin1String(byIndex[k]));
}

TEST(USB11FilterWidget, TickedBoxesHideTheirRows)
{
    // The boxes are named by object name. The last digit stays 1 even with the ten boxes ticked,
    // because a row with an unknown PID has no box that could hide it.
    struct Case {
        std::vector<const char *> boxes;
        const char *shown;   // SOF IN OUT SETUP DATA0 DATA1 ACK NACK STALL PRE invalid
    } cases[] = {
        {{"m_CK_STALL"}, "11111111011"},
        {{"m_CK_DATA0"}, "11110111111"},
        {{"m_CK_SOF", "m_CK_ACK", "m_CK_PRE"}, "01111101101"},
        {{"m_CK_SOF", "m_CK_IN", "m_CK_OUT", "m_CK_SETUP", "m_CK_DATA0", "m_CK_DATA1", "m_CK_ACK", "m_CK_NACK",
          "m_CK_STALL", "m_CK_PRE"},
         "00000000001"},
    };
    for (const Case &c : cases) {
        // A new module for each case keeps the hide bytes of one case out of the next.
        Module m;
        USB11FilterWidget w(static_cast<cUSB11Filter *>(m.ctx.filter));
        w.show();
        for (const char *name : c.boxes)
            click(child<QCheckBox>(&w, name));
        // A click marks the form as edited, and FilterApply takes the mark away once the boxes are
        // in the blob.
        EXPECT_TRUE(w.isEdited());
        w.FilterApply();
        EXPECT_FALSE(w.isEdited());
        EXPECT_EQ(m.filter()[FF::Enabled], 1);
        EXPECT_EQ(m.shown(), QLatin1String(c.shown)) << c.boxes.front();
    }
    // Ticking only "STALL Packet" sets hide byte 8 and nothing else.
    Module m;
    USB11FilterWidget w(static_cast<cUSB11Filter *>(m.ctx.filter));
    w.show();
    click(child<QCheckBox>(&w, "m_CK_STALL"));
    w.FilterApply();
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(m.filter()[FF::Hide + k], k == 8 ? 1 : 0) << k;
    // Applying again with no box ticked: enabled, nothing hidden, every row shown.
    click(child<QCheckBox>(&w, "m_CK_STALL"));
    // The second click has unticked the box. Applying still leaves Enabled at 1, so an enabled
    // filter with ten zero hide bytes has to let the eleven rows through.
    w.FilterApply();
    EXPECT_EQ(m.filter()[FF::Enabled], 1);
    EXPECT_EQ(m.shown(), QStringLiteral("11111111111"));
    // Clearing unticks everything and disables the filter.
    click(child<QCheckBox>(&w, "m_CK_IN"));
    // The tick on IN was not applied yet. FilterClear drops it and writes Enabled = 0 at once,
    // with no FilterApply after it.
    w.FilterClear();
    EXPECT_EQ(m.filter()[FF::Enabled], 0);
    EXPECT_FALSE(child<QCheckBox>(&w, "m_CK_IN")->isChecked());
}

TEST(USB11FilterWidget, ReopeningShowsTheBlob)
{
    Module m;
    quint8 *b = m.filter();
    b[FF::Hide + 1] = 1;
    b[FF::Hide + 7] = 1;
    {
        // Disabled: the boxes keep what they show.
        USB11FilterWidget w(static_cast<cUSB11Filter *>(m.ctx.filter));
        // Box 3 is a witness: its hide byte is 0, so an update that read the disabled blob would
        // untick it and tick box 1.
        w.box(3)->setChecked(true);
        w.FilterUpdate2UI();
        EXPECT_TRUE(w.box(3)->isChecked());
        EXPECT_FALSE(w.box(1)->isChecked());
        EXPECT_FALSE(w.isEdited());
    }
    b[FF::Enabled] = 1;
    USB11FilterWidget w(static_cast<cUSB11Filter *>(m.ctx.filter));
    // The same witness with the filter enabled: now the update has to remove this tick as well as
    // set boxes 1 and 7.
    w.box(3)->setChecked(true);
    w.FilterUpdate2UI();
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(w.box(k)->isChecked(), k == 1 || k == 7) << k;
}

TEST(USB11SetDlg, DataRateChoosesSpeedAndSampleRate)
{
    // Speed doesn't follow the combo's order: 1500 is speed 0 but item 1, and 12000 is speed 1 but
    // item 0. Using the combo index as the field value would swap the two rates.
    struct Case {
        const char *rate;
        quint32 bitRate;
        int speed;
        quint64 sampleRate;
        quint8 fw109, fw111;
    } cases[] = {
        {"1500", 1500000, 0, 100000000, 66, 1},
        {"12000", 12000000, 1, 200000000, 133, 3},
    };
    for (const Case &c : cases) {
        Module m;
        cUSB11SetDlg dlg(m.param());
        auto *combo = child<QComboBox>(&dlg, "m_DataRateCombo");
        ASSERT_TRUE(combo);
        ASSERT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("12000"));
        EXPECT_EQ(combo->itemText(1), QStringLiteral("1500"));
        EXPECT_EQ(combo->currentText(), QStringLiteral("12000"));
        combo->setCurrentText(QLatin1String(c.rate));
        // Moves the form into the parameter block. It has to come before the getters and
        // PABuildFwParam, which read that block and not the dialog.
        dlg.SettingOK();
        EXPECT_EQ(m.param()->GetBitRate(), c.bitRate) << c.rate;
        EXPECT_EQ(m.param()->Field(P::Speed), c.speed) << c.rate;
        EXPECT_EQ(m.param()->GetSampleRate(), c.sampleRate) << c.rate;
        EXPECT_EQ(m.param()->Field(P::FwShift), 6);
        // PABuildFwParam allocates the array and passes it to the caller, who must release it with
        // delete[].
        quint8 *fw = nullptr;
        ASSERT_EQ(PABuildFwParam(&m.ctx, &fw), USB11FwParamSize);
        EXPECT_EQ(fw[109], c.fw109) << c.rate;
        EXPECT_EQ(fw[111], c.fw111) << c.rate;
        delete[] fw;
    }
}

TEST(USB11SetDlg, ChannelsThresholdAndDefault)
{
    Module m;
    // Set before the dialog exists, because its constructor is what loads the form. The values
    // differ from the defaults 0, 1 and 1600, so a dialog that ignored the block would fail here.
    m.param()->SetField(P::DpChannel, 4);
    m.param()->SetField(P::DnChannel, 9);
    PASetLE<quint16>(m.param()->Blob(), PAParam::ProbeThreshold, 2500);
    cUSB11SetDlg dlg(m.param());
    auto *panel = dlg.findChild<cChannelWidget *>();
    auto *thres = dlg.findChild<cThresWidget *>();
    ASSERT_TRUE(panel && thres);
    EXPECT_EQ(panel->channel(0), 4);
    EXPECT_EQ(panel->channel(1), 9);
    EXPECT_EQ(thres->threshold(), 2500);
    auto *combo = child<QComboBox>(&dlg, "m_DataRateCombo");
    // 12000 is what a fresh dialog shows, so the other rate is chosen to reveal whether
    // SettingDefault touches the combo.
    combo->setCurrentText(QStringLiteral("1500"));
    dlg.SettingDefault();
    EXPECT_EQ(panel->channel(0), 0);
    EXPECT_EQ(panel->channel(1), 1);
    EXPECT_EQ(thres->threshold(), 1600);
    EXPECT_EQ(combo->currentText(), QStringLiteral("1500"));   // the data rate is left
    panel->setChannel(0, 6);
    panel->setChannel(1, 7);
    dlg.SettingOK();
    EXPECT_EQ(m.param()->Field(P::DpChannel), 6);
    EXPECT_EQ(m.param()->Field(P::DnChannel), 7);
    EXPECT_EQ(PAGetLE<quint16>(m.param()->Blob(), PAParam::ProbeThreshold), 1600);
    // The mask keeps its low 14 bits set; it isn't narrowed to the two chosen channels.
    EXPECT_EQ(PAGetLE<quint16>(m.param()->Blob(), PAParam::ChannelMask), 0x3FFF);
    quint8 *fw = nullptr;
    ASSERT_EQ(PABuildFwParam(&m.ctx, &fw), USB11FwParamSize);
    // The firmware block takes one bit for a line, not a channel number: channel 6 becomes 0x40 at
    // offset 0 and channel 7 becomes 0x80 at offset 2.
    EXPECT_EQ(PAGetLE<quint16>(fw, 0), 1u << 6);
    EXPECT_EQ(PAGetLE<quint16>(fw, 2), 1u << 7);
    delete[] fw;
}

TEST(USB11Widgets, TheRegistryMakesThem)
{
    Module m;
    // The caller owns both widgets. They are declared after the module and so are destroyed before
    // the context they were given.
    std::unique_ptr<QWidget> set(PACreateSetDialog(32, &m.ctx));
    std::unique_ptr<QWidget> filter(PACreateFilterWidget(32, &m.ctx, 0));
    EXPECT_TRUE(dynamic_cast<cUSB11SetDlg *>(set.get()));
    EXPECT_TRUE(dynamic_cast<USB11FilterWidget *>(filter.get()));
}
