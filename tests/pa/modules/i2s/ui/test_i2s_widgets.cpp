// The I2S filter panel and settings panel: form -> filter blob -> visible
// rows, blob -> form, and form -> settings -> firmware parameter block.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/i2s/I2SModule.h"
#include "pa/modules/i2s/ui/I2SFilterWidget.h"
#include "pa/modules/i2s/ui/cI2SSetDlg.h"
#include "sim/pa/I2SWords.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/common/WidgetTestHelpers.h"
#include "support/PageTestTools.h"

#include <gtest/gtest.h>

#include <QComboBox>

using namespace pa::modules::i2s;
using namespace simpa;
namespace P = I2SParamField;
namespace FF = I2SFilterField;

namespace {

struct Module : ModuleContext<cI2SParam> {
    Module() : ModuleContext(I2SProtocolId) {}
};

} // namespace

// Two words per channel slot, left, right, left, decode to three rows, and each digit of the shown
// string stands for one row, 1 when the filter lets it through. Combo index 1 hides the right
// channel, so 101 drops the middle row; index 2 hides the left channel and gives 010.
TEST(I2SFilterWidget, HiddenChannelFromTheCombo)
{
    Module m;
    std::vector<quint32> words;
    for (bool left : {true, false, true}) {
        for (int i = 0; i < 2; ++i) {
            I2SEvent e;
            e.data = quint8(i);
            e.left = left;
            // Only the second word of each pair carries the marker, so six words make three rows
            // and not six.
            e.marker = i == 1;
            words.push_back(EncodeI2SEvent(e));
        }
    }
    // PAFeed takes a length in bytes, so the six words are passed as 24.
    PAFeed(&m.ctx, words.data(), qint32(words.size() * 4), 3);
    PAFeed(&m.ctx, nullptr, 0, 0);
    ASSERT_EQ(m.store.Count(), 3);
    I2SFilterWidget w(static_cast<cI2SFilter *>(m.ctx.filter));
    w.show();
    keepShot(&w, QStringLiteral("i2s-filter"));
    auto *combo = child<QComboBox>(&w, "m_cbFilterCh");
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Right"));
    const struct {
        int index;
        quint8 enabled;
        QString shown;
    } cases[] = {{0, 0, "111"}, {1, 1, "101"}, {2, 1, "010"}};
    // The cases run in order on one widget and one filter. The last one leaves index 2 applied,
    // and the widget built after the loop depends on that.
    for (const auto &c : cases) {
        combo->setCurrentIndex(c.index);
        w.FilterApply();
        // The enabled byte is 1 for either hidden channel, so it can't tell them apart; the row
        // string below does.
        EXPECT_EQ(m.ctx.filter->Blob()[FF::Enabled], c.enabled);
        QString shown;
        for (qint64 r = 0; r < 3; ++r)
            shown += PARowPredicate(&m.ctx, r, 0) ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(shown, c.shown) << c.index;
    }
    // A new widget over the same filter has to load its combo from the stored blob, which checks
    // the way back from blob to form.
    I2SFilterWidget again(static_cast<cI2SFilter *>(m.ctx.filter));
    EXPECT_EQ(child<QComboBox>(&again, "m_cbFilterCh")->currentIndex(), 2);
}

TEST(I2SSetDlg, OkWritesTheSettingsAndTheFirmwareBlockFollows)
{
    Module m;
    cI2SSetDlg dlg(m.param());
    dlg.show();
    keepShot(&dlg, QStringLiteral("i2s-settings"));
    auto *mode = child<QComboBox>(&dlg, "m_CB_PCM");
    auto *speed = child<QComboBox>(&dlg, "m_CB_Speed");
    auto *clock = child<QComboBox>(&dlg, "m_CB_CLK");
    auto *bits = child<QComboBox>(&dlg, "m_CB_Bits");
    EXPECT_EQ(bits->currentText(), QStringLiteral("16"));
    EXPECT_EQ(speed->itemText(0), QStringLiteral("2 Mhz"));
    EXPECT_EQ(bits->count(), 32);
    // isVisible() is true only once the parent is shown too, so this check means something only
    // after dlg.show().
    EXPECT_FALSE(child<QComboBox>(&dlg, "m_CB_Shift")->isVisible());
    // Speed indexes 0, 1 and 2 give 20, 100 and 200 MHz sample rates. In byte20, bit 3 follows the
    // latch column: 0x0E and 0x0C where it is 1, 0x04 where it is 0.
    const struct {
        int mode, speed, latch, bits;
        quint64 rate;
        quint8 byte20;
        quint16 align;
    } cases[] = {{3, 2, 1, 24, 200000000, 0x0E, 0x0000}, {1, 1, 0, 16, 100000000, 0x04, 0xFFFF},
                 {2, 0, 0, 32, 20000000, 0x04, 0xFFFF}, {0, 0, 1, 8, 20000000, 0x0C, 0x0000}};
    for (const auto &c : cases) {
        mode->setCurrentIndex(c.mode);
        speed->setCurrentIndex(c.speed);
        clock->setCurrentIndex(c.latch);
        // The combo lists widths from 1 to 32, so the index is the width minus one: 24 bits is
        // index 23, and the firmware block stores the same 23.
        bits->setCurrentIndex(c.bits - 1);
        dlg.channelPanel()->setChannel(0, 4);
        dlg.channelPanel()->setChannel(1, 5);
        dlg.channelPanel()->setChannel(2, 9);
        dlg.SettingOK();
        const quint8 *b = m.ctx.param->Blob();
        EXPECT_EQ(PAGetLE<quint64>(b, PAParam::SampleRate), c.rate);
        // Channels 4, 5 and 9 give 0x10 + 0x20 + 0x200 = 0x0230.
        EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0x0230);
        EXPECT_EQ(m.param()->Field(P::Format), c.mode);
        quint8 *fw = nullptr;
        // The call allocates the block and hands it over, so each pass releases its own with
        // delete[].
        ASSERT_EQ(PABuildFwParam(&m.ctx, &fw), I2SFwParamSize);
        EXPECT_EQ(fw[20], c.byte20) << c.mode;
        EXPECT_EQ(PAGetLE<quint16>(fw, 21), c.align) << c.mode;
        EXPECT_EQ(fw[23], c.bits - 1);
        // The firmware block holds a one-bit mask for each channel, not its number: channel 4 is
        // 0x0010 at offset 0 and channel 9 is 0x0200 at offset 4.
        EXPECT_EQ(PAGetLE<quint16>(fw, 0), 0x0010);
        EXPECT_EQ(PAGetLE<quint16>(fw, 4), 0x0200);
        delete[] fw;
    }
    // The last case left 8 bits and channel 9 in the form, so index 15 and channel 2 show that the
    // defaults really replaced them.
    dlg.SettingDefault();
    EXPECT_EQ(bits->currentIndex(), 15);
    EXPECT_EQ(mode->currentIndex(), 0);
    EXPECT_EQ(dlg.channelPanel()->channel(2), 2);
    EXPECT_EQ(dlg.thresholdPanel()->threshold(), 1600);
}

TEST(I2SSetDlg, FitsTheProtocolDialogWithoutOverlaps)
{
    Module m;
    cI2SSetDlg dlg(m.param());
    EXPECT_EQ(panelOverlaps(&dlg).toStdString(), "");
}
