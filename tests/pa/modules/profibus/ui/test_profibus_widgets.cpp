// The PROFIBUS filter panel and settings panel: boxes -> filter blob ->
// visible rows, blob -> boxes, and form -> settings -> firmware block.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/profibus/ProfibusModule.h"
#include "pa/modules/profibus/ui/ProfiBusFilterWidget.h"
#include "pa/modules/profibus/ui/cProfiBusSetDlg.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/ProfibusTelegrams.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/common/WidgetTestHelpers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include <algorithm>

using namespace pa::modules::profibus;
namespace P = ProfiBusParamField;
namespace FF = ProfiBusFilterField;

namespace {

// Rows: 0..5 an SD1 telegram, 6..18 an SD2 telegram, 19 an SC.
struct Module : ModuleContext<cProfiBusParam> {
    // The constructor selects the PROFIBUS module and feeds it one capture, so a test that builds
    // a Module can query rows and settings straight away.
    Module() : ModuleContext(ProfiBusProtocolId)
    {
        std::vector<quint32> w;
        // The row numbers follow from the telegram lengths: 6 + 13 + 1 characters make 20 rows.
        // Changing a telegram here shifts the digit strings the filter tests compare against.
        for (const std::vector<int> &t : std::vector<std::vector<int>>{
                 {0x10, 0x03, 0x02, 0x49, 0x4E, 0x16},
                 {0x68, 0x07, 0x07, 0x68, 0x83, 0x82, 0x5D, 0x3C, 0x3E, 0xAA, 0xBB, 0x55, 0x16},
                 {0xE5}}) {
            w.push_back(simpa::EncodeTimeWord(50));
            // This word comes ahead of the telegram's characters and adds no row of its own;
            // otherwise the three telegrams would give 23 rows instead of 20.
            w.push_back(simpa::ProfibusEventWord(0, false, true, false, 0, 0));
            for (size_t k = 0; k < t.size(); ++k) {
                w.push_back(simpa::EncodeTimeWord(10));
                // The fourth argument marks the telegram's last character. For the single 0xE5 it
                // is already true at k = 0, so that character both starts and ends its telegram.
                w.push_back(simpa::ProfibusEventWord(t[k], true, false, k + 1 == t.size(), 0, 1));
            }
        }
        capture(w);
    }
    // One digit per stored row, in row order: 1 where the filter predicate keeps the row, 0 where
    // it hides it.
    QString shown()
    {
        QString s;
        for (qint64 r = 0; r < store.Count(); ++r)
            s += PARowPredicate(&ctx, r, 0) ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
};

// Indexed by condition number, the same index that picks the condition's text and its byte in the
// filter blob, so the order here must stay that of the Cond constants.
const char *const kBoxNames[ProfiBusConditionCount] = {"m_CK_SD1", "m_CK_Not_SD1", "m_CK_SD2", "m_CK_Not_SD2",
                                                       "m_CK_SD3", "m_CK_Not_SD3", "m_CK_SD4", "m_CK_Not_SD4",
                                                       "m_CK_SC",  "m_CK_Not_SC"};

} // namespace

TEST(ProfiBusFilterWidget, CheckedBoxesBecomeBlobBytesAndHideRows)
{
    struct Case {
        std::vector<int> boxes;
        QString shown;
    };
    // A checked box hides the rows that match it, and several boxes add up. SD2 alone hides rows 6
    // to 18. Adding Not SD1 also hides row 19, because the SC is not an SD1 telegram, which leaves
    // rows 0 to 5.
    const Case cases[] = {
        {{}, QString(20, QLatin1Char('1'))},
        {{CondSD2}, QStringLiteral("11111100000000000001")},
        {{CondSD2, CondNotSD1}, QStringLiteral("11111100000000000000")},
        {{CondNotSC}, QStringLiteral("00000000000000000001")},
    };
    for (const Case &c : cases) {
        // A new module for each case, so no condition bytes carry over from the case before.
        Module m;
        auto *w = static_cast<ProfiBusFilterWidget *>(PACreateFilterWidget(32, &m.ctx, 0));
        ASSERT_NE(w, nullptr);
        // The boxes carry the texts of the conditions.
        for (int k = 0; k < ProfiBusConditionCount; ++k)
            EXPECT_EQ(child<QCheckBox>(w, kBoxNames[k])->text(), QLatin1String(ProfiBusConditionTexts[k]));
        for (int k : c.boxes)
            QTest::mouseClick(child<QCheckBox>(w, kBoxNames[k]), Qt::LeftButton);
        // Clicking only marks the panel as edited; FilterApply writes the blob and resets the
        // mark.
        EXPECT_EQ(w->isEdited(), !c.boxes.empty());
        w->FilterApply();
        EXPECT_FALSE(w->isEdited());
        const quint8 *b = m.ctx.filter->Blob();
        for (int k = 0; k < ProfiBusConditionCount; ++k) {
            const bool on = std::find(c.boxes.begin(), c.boxes.end(), k) != c.boxes.end();
            EXPECT_EQ(b[FF::Conditions + k], on ? 1 : 0) << k;
        }
        // The enable byte is derived from the boxes: applying with none checked stores 0, and the
        // 20 rows stay visible.
        EXPECT_EQ(b[FF::Enabled], c.boxes.empty() ? 0 : 1);
        EXPECT_EQ(m.shown(), c.shown);
        // The panel works on the filter owned by m's context, so it goes before m leaves scope.
        delete w;
    }
}

TEST(ProfiBusFilterWidget, ShowsTheStoredBlobAndClears)
{
    Module m;
    // b points into the filter's own storage, so the checks after FilterClear read what the panel
    // wrote. The bytes are set before the panel is built because its constructor loads the boxes
    // from them.
    quint8 *b = m.ctx.filter->Blob();
    b[FF::Enabled] = 1;
    b[FF::Conditions + CondSD3] = 1;
    b[FF::Conditions + CondNotSC] = 1;
    ProfiBusFilterWidget w(static_cast<cProfiBusFilter *>(m.ctx.filter));
    for (int k = 0; k < ProfiBusConditionCount; ++k)
        EXPECT_EQ(w.conditionBox(k)->isChecked(), k == CondSD3 || k == CondNotSC) << k;
    // Clearing takes effect at once, without FilterApply: the blob is disabled and the hidden rows
    // come back.
    w.FilterClear();
    EXPECT_EQ(b[FF::Enabled], 0);
    for (int k = 0; k < ProfiBusConditionCount; ++k)
        EXPECT_FALSE(w.conditionBox(k)->isChecked());
    EXPECT_EQ(m.shown(), QString(20, QLatin1Char('1')));
}

TEST(ProfiBusSetDlg, OkWritesTheSettingsAndTheFirmwareBlockFollows)
{
    struct Case {
        bool offered, port;
        int channel, rate, polarity;
        quint8 portFlag;
        qint32 storedChannel;
        quint16 mask, fw0, fw2;
        quint64 sampleRate;
    };
    // On a plain channel fw0 is the channel's bit: 3 gives 1 << 3 = 0x0008, 7 gives 0x0080. With
    // the port in use, the channel set in the form gives way to 14, so fw0 is 1 << 14 = 0x4000,
    // fw2 is 1 << 15 = 0x8000 and the mask 0xC000 covers both lines. The sample rates leave at
    // least ten samples per bit: 500000 needs 5000000, 9600 gets 100000.
    const Case cases[] = {
        {false, false, 3, 9600, 0, 0, 3, 0x0FFF, 0x0008, 0, 100000},
        {true, true, 3, 1500000, 1, 1, 14, 0xC000, 0x4000, 0x8000, 20000000},
        {true, false, 7, 500000, 0, 0, 7, 0x0FFF, 0x0080, 0, 5000000},
        // The port chosen where the instrument does not offer it stays unused.
        {false, true, 2, 12000000, 0, 0, 2, 0x0FFF, 0x0004, 0, 200000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        Module m;
        // A stamp of 1 is what puts the port on offer; without it the dialog ignores the port
        // selection, as the last case shows.
        if (c.offered)
            PASetLE<qint32>(m.param()->Blob(), PAParam::StoreStamp, 1);
        // Bit 6 is set beforehand to show that OK clears it while bit 0 survives: 0x41 becomes
        // 0x01.
        m.param()->Blob()[PAParam::OptionByte] = 0x41;
        auto *dlg = static_cast<cProfiBusSetDlg *>(PACreateSetDialog(32, &m.ctx));
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->polarityBox()->count(), 2);
        EXPECT_EQ(dlg->polarityBox()->itemText(1), QStringLiteral("Start bit is High"));
        dlg->channelPanel()->selectExtPort(c.port);
        dlg->channelPanel()->setChannel(0, c.channel);
        dlg->channelPanel()->setDataRate(c.rate);
        dlg->polarityBox()->setCurrentIndex(c.polarity);
        dlg->thresholdPanel()->setThreshold(2500);
        dlg->SettingOK();
        const quint8 *b = m.param()->Blob();
        EXPECT_EQ(b[PAParam::PortFlag], c.portFlag);
        EXPECT_EQ(b[PAParam::OptionByte], 0x01);
        EXPECT_EQ(m.param()->Field(P::Channel), c.storedChannel);
        EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), c.mask);
        EXPECT_EQ(m.param()->GetBitRate(), quint32(c.rate));
        EXPECT_EQ(m.param()->GetSampleRate(), c.sampleRate);
        EXPECT_EQ(m.param()->Field(P::StartHigh), c.polarity);
        EXPECT_EQ(m.param()->Field(P::Interface), 6);
        EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ProbeThreshold), 2500);
        quint8 *fw = nullptr;
        // The block is built from the stored settings, hence after SettingOK. It is allocated for
        // the caller, who frees it with delete[].
        ASSERT_EQ(PABuildFwParam(&m.ctx, &fw), ProfiBusFwParamSize);
        EXPECT_EQ(PAGetLE<quint16>(fw, 0), c.fw0);
        EXPECT_EQ(PAGetLE<quint16>(fw, 2), c.fw2);
        // Polarity reaches the firmware as the top bit of this byte.
        EXPECT_EQ(fw[114], c.polarity ? 0x80 : 0x00);
        delete[] fw;
        delete dlg;
    }
}

TEST(ProfiBusSetDlg, OpensOnTheStoredSettingsAndDefaultsChangeTheFormOnly)
{
    Module m;
    PASetLE<qint32>(m.param()->Blob(), PAParam::StoreStamp, 1);
    m.param()->Blob()[PAParam::PortFlag] = 1;
    m.param()->SetBitRate(187500);
    m.param()->SetField(P::StartHigh, 1);
    // The form is filled from the settings during construction, so they have to be stored before
    // this line.
    cProfiBusSetDlg dlg(m.param());
    EXPECT_TRUE(dlg.channelPanel()->isExtPortSelected());
    EXPECT_EQ(dlg.channelPanel()->dataRate(), 187500);
    EXPECT_EQ(dlg.polarityBox()->currentIndex(), 1);
    dlg.SettingDefault();
    EXPECT_FALSE(dlg.channelPanel()->isExtPortSelected());
    EXPECT_EQ(dlg.channelPanel()->channel(0), 0);
    EXPECT_EQ(dlg.channelPanel()->dataRate(), 9600);
    EXPECT_EQ(dlg.polarityBox()->currentIndex(), 0);
    EXPECT_EQ(dlg.thresholdPanel()->threshold(), 1600);
    // Nothing is written before OK.
    EXPECT_EQ(m.param()->GetBitRate(), 187500u);
    dlg.SettingOK();
    EXPECT_EQ(m.param()->GetBitRate(), 9600u);
    // The port is still on offer here; the flag drops because the defaults deselected it and OK
    // stored that.
    EXPECT_EQ(m.param()->PortFlag(), false);
}

TEST(ProfiBusSetDlg, FitsTheProtocolDialogWithoutOverlaps)
{
    // With and without the RS-485 port on offer.
    for (qint32 stamp : {0, 1}) {
        Module m;
        PASetLE<qint32>(m.param()->Blob(), PAParam::StoreStamp, stamp);
        cProfiBusSetDlg dlg(m.param());
        // An empty result means no overlaps; comparing as std::string lets a failure print the
        // returned text.
        EXPECT_EQ(panelOverlaps(&dlg).toStdString(), "") << "stamp " << stamp;
    }
}
