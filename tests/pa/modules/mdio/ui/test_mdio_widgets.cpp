// The MDIO filter panel and settings panel: form -> filter blob -> visible
// rows, blob -> form, and form -> settings -> firmware parameter block.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/mdio/MDIOModule.h"
#include "pa/modules/mdio/ui/MDIOFilterWidget.h"
#include "pa/modules/mdio/ui/cMDIOSetDlg.h"
#include "sim/pa/MdioWords.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/common/WidgetTestHelpers.h"
#include "support/PageTestTools.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

using namespace pa::modules::mdio;
using namespace simpa;
namespace P = MDIOParamField;
namespace FF = MDIOFilterField;

namespace {

struct Module : ModuleContext<cMDIOParam, cMDIOFilter> {
    Module() : ModuleContext(MDIOProtocolId) {}
};

} // namespace

TEST(MDIOFilterWidget, ConditionsFromTheFormAndBack)
{
    Module m;
    std::vector<quint32> words;
    for (const auto &f : {MdioFrameBytes(1, 2, 0x1F, 2, 0x0141), MdioFrameBytes(1, 1, 1, 4, 0x01E1),
                          MdioFrameBytes(0, 0, 2, 1, 0x0007)}) {
        words.push_back(MdioStartWord());
        for (int i = 0; i < 4; ++i)
            words.push_back(MdioByteWord(f[size_t(i)], i == 3));
    }
    PAFeed(&m.ctx, words.data(), qint32(words.size() * 4), 3);
    PAFeed(&m.ctx, nullptr, 0, 0);
    ASSERT_EQ(m.store.Count(), 3);

    MDIOFilterWidget w(m.filter());
    w.show();
    keepShot(&w, QStringLiteral("mdio-filter"));
    auto *phy = child<QLineEdit>(&w, "m_edPHYAddr");
    auto *notPhy = child<QCheckBox>(&w, "m_CK_NotPHYAddr");
    auto *data = child<QLineEdit>(&w, "m_edDataValue");
    auto *write = child<QCheckBox>(&w, "m_CK_Write");
    phy->setText(QStringLiteral("1f"));
    w.FilterApply();
    const quint8 *b = m.filter()->Blob();
    EXPECT_EQ(PAGetLE<qint32>(b, FF::PhyValue), 31);
    EXPECT_EQ(b[FF::PhyOn], 1);
    EXPECT_EQ(b[FF::Enabled], 1);
    EXPECT_FALSE(w.isEdited(0));
    EXPECT_EQ(PARowPredicate(&m.ctx, 0, 0), 0);
    EXPECT_NE(PARowPredicate(&m.ctx, 1, 0), 0);

    notPhy->setChecked(true);
    data->setText(QStringLiteral("zz"));
    write->setChecked(true);
    w.FilterApply();
    EXPECT_EQ(PAGetLE<qint32>(b, FF::DataValue), 0) << "a text that is not hexadecimal stores 0";
    EXPECT_EQ(b[FF::DataOn], 1);
    EXPECT_EQ(PAGetLE<qint32>(b, FF::HideWrite), 1);

    // Reopened, the panel shows the stored conditions.
    MDIOFilterWidget again(m.filter());
    EXPECT_EQ(child<QLineEdit>(&again, "m_edPHYAddr")->text(), QStringLiteral("1f"));
    EXPECT_TRUE(child<QCheckBox>(&again, "m_CK_NotPHYAddr")->isChecked());
    EXPECT_EQ(child<QLineEdit>(&again, "m_edDataValue")->text(), QStringLiteral("0"));
    EXPECT_TRUE(child<QCheckBox>(&again, "m_CK_Write")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&again, "m_CK_Read")->isChecked());
    EXPECT_EQ(child<QLineEdit>(&again, "m_edREGAddr")->text(), QString());

    // Clearing the edits turns the conditions off but keeps the filter enabled.
    phy->clear();
    data->clear();
    write->setChecked(false);
    w.FilterApply();
    EXPECT_EQ(b[FF::PhyOn], 0);
    EXPECT_EQ(b[FF::Enabled], 1);
    for (qint64 r = 0; r < 3; ++r)
        EXPECT_NE(PARowPredicate(&m.ctx, r, 0), 0) << r;
}

TEST(MDIOSetDlg, OpeningOkAndDefaults)
{
    Module m;
    quint8 *b = m.ctx.param->Blob();
    PASetLE<quint64>(b, PAParam::SampleRate, 123456789);
    m.param()->SetField(P::PreambleBits, 7);
    b[P::BypassTa] = 0;
    cMDIOSetDlg dlg(m.param());
    dlg.show();
    keepShot(&dlg, QStringLiteral("mdio-settings"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("MDIO Settings"));
    auto *rate = child<QComboBox>(&dlg, "m_cbSampleRate");
    EXPECT_EQ(rate->currentIndex(), 0) << "a rate the list does not hold shows 50 MHz";
    EXPECT_EQ(child<QSpinBox>(&dlg, "spPreambleBits")->value(), 7);
    EXPECT_FALSE(child<QCheckBox>(&dlg, "m_ckBypassTAErr")->isChecked());
    dlg.channelPanel()->setChannel(0, 2);
    dlg.channelPanel()->setChannel(1, 3);
    child<QCheckBox>(&dlg, "m_ckBypassTAErr")->setChecked(true);
    dlg.SettingOK();
    EXPECT_EQ(PAGetLE<quint64>(b, PAParam::SampleRate), 50000000u);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0x000C);
    EXPECT_EQ(b[PAParam::ModuleByte], MDIOTextLayoutMark);
    quint8 *fw = nullptr;
    ASSERT_EQ(PABuildFwParam(&m.ctx, &fw), MDIOFwParamSize);
    EXPECT_EQ(PAGetLE<quint16>(fw, 0), 0x0004);
    EXPECT_EQ(PAGetLE<quint16>(fw, 2), 0x0008);
    EXPECT_EQ(fw[109], 0x50);
    EXPECT_EQ(fw[110], 6);
    delete[] fw;

    rate->setCurrentIndex(1);
    child<QSpinBox>(&dlg, "spPreambleBits")->setValue(3);
    dlg.SettingDefault();
    EXPECT_EQ(child<QSpinBox>(&dlg, "spPreambleBits")->value(), 32);
    EXPECT_EQ(dlg.channelPanel()->channel(0), 0);
    EXPECT_EQ(dlg.channelPanel()->channel(1), 1);
    EXPECT_EQ(rate->currentIndex(), 1) << "the rate keeps its choice";
    EXPECT_EQ(dlg.thresholdPanel()->threshold(), 1600);
    EXPECT_EQ(m.param()->Field(P::MdcChannel), 2) << "defaults change the form only";
}

TEST(MDIOSetDlg, FitsTheProtocolDialogWithoutOverlaps)
{
    Module m;
    cMDIOSetDlg dlg(m.param());
    EXPECT_EQ(panelOverlaps(&dlg).toStdString(), "");
}
