// The 10BASE-T1S settings panel: blob -> form, form -> settings -> firmware
// parameter block.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/t1s/T1SModule.h"
#include "pa/modules/t1s/ui/cXBaseT1SSetDlg.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include "pa/modules/common/WidgetTestHelpers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

using namespace pa::modules::t1s;
namespace F = T1SParamField;

namespace {

struct Module {
    Module() { SelectProtocol(&ctx, XBaseT1SProtocolId); }
    ~Module() { CloseModule(&ctx); }
    cXBaseT1SParam *param() { return static_cast<cXBaseT1SParam *>(ctx.param); }
    std::unique_ptr<cXBaseT1SSetDlg> dialog()
    {
        return std::unique_ptr<cXBaseT1SSetDlg>(static_cast<cXBaseT1SSetDlg *>(PACreateSetDialog(32, &ctx)));
    }
    std::vector<quint8> block()
    {
        quint8 *raw = nullptr;
        const qint32 n = PABuildFwParam(&ctx, &raw);
        std::unique_ptr<quint8[]> owned(raw);
        lastLength = n;
        return raw ? std::vector<quint8>(raw, raw + 538) : std::vector<quint8>();
    }
    PAModuleCtx ctx;
    qint32 lastLength = 0;
};

} // namespace

TEST(T1SSetDlg, FormShowsTheStoredSettings)
{
    Module m;
    m.param()->SetSampleRate(100000000);
    m.param()->SetField(F::FirstPosition, 30000);
    m.param()->SetField(F::SecondPosition, 70000);
    m.param()->SetField(F::PreambleMax, 9);
    m.param()->SetField(F::PreambleMin, 4);
    m.param()->SetTriggerSelect(T1STrigBeacon | T1STrigFcsError | T1STrigEsdErr);
    auto dlg = m.dialog();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->windowTitle(), "10BASE-T1S Settings");
    EXPECT_EQ(dlg->size(), QSize(870, 640));
    EXPECT_EQ(child<QComboBox>(dlg.get(), "cbSampleRate")->currentIndex(), 1);
    EXPECT_EQ(child<QSpinBox>(dlg.get(), "sp1stPos")->value(), 30);
    EXPECT_EQ(child<QSpinBox>(dlg.get(), "sp2ndPos")->value(), 70);
    EXPECT_EQ(child<QSpinBox>(dlg.get(), "spPreambleMax")->value(), 9);
    EXPECT_EQ(child<QSpinBox>(dlg.get(), "spPreambleMin")->value(), 4);
    EXPECT_TRUE(child<QCheckBox>(dlg.get(), "ckBeacon")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(dlg.get(), "ckFCSErr")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(dlg.get(), "ckESDERR")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(dlg.get(), "ckSOF")->isChecked());
    EXPECT_FALSE(child<QGroupBox>(dlg.get(), "gbTriggerSettings")->isChecked());
    // This build has no single-event dialog: the event trigger cannot be defined.
    EXPECT_FALSE(child<QCheckBox>(dlg.get(), "gbAddrData")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(dlg.get(), "btnEventTrig")->isEnabled());
    EXPECT_EQ(dlg->channelPanel()->channel(0), 0);
}

TEST(T1SSetDlg, PreambleMaximumLowersTheMinimum)
{
    Module m;
    m.param()->SetField(F::PreambleMax, 8);
    m.param()->SetField(F::PreambleMin, 5);
    auto dlg = m.dialog();
    auto *max = child<QSpinBox>(dlg.get(), "spPreambleMax");
    auto *min = child<QSpinBox>(dlg.get(), "spPreambleMin");
    ASSERT_EQ(min->value(), 5);
    max->setValue(3);
    EXPECT_EQ(min->value(), 3);
    min->setValue(7);
    EXPECT_EQ(min->value(), 3);
}

TEST(T1SSetDlg, OkWritesTheBlockOfTheForm)
{
    struct Case {
        const char *name;
        int rateIndex;
        std::vector<const char *> boxes;
        quint8 bytes[8];
        qint32 length;
    };
    const Case cases[] = {
        {"200 MHz, nothing checked", 0, {}, {0, 0, 0, 0x61, 4, 12, 20, 13}, -538},
        {"100 MHz, start of frame and FCS error", 1, {"ckSOF", "ckFCSErr"}, {0x10, 0, 0x01, 0x61, 2, 6, 10, 7}, 538},
        {"ESDERR has a bit of its own", 0, {"ckESDERR", "ckESDOK"}, {0, 0x11, 0, 0x61, 4, 12, 20, 13}, 538},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Module m;
        auto dlg = m.dialog();
        child<QGroupBox>(dlg.get(), "gbTriggerSettings")->setChecked(true);
        child<QComboBox>(dlg.get(), "cbSampleRate")->setCurrentIndex(c.rateIndex);
        for (const char *box : c.boxes)
            QTest::mouseClick(child<QCheckBox>(dlg.get(), box), Qt::LeftButton);
        dlg->SettingOK();
        const std::vector<quint8> b = m.block();
        ASSERT_EQ(b.size(), 538u);
        EXPECT_EQ(m.lastLength, c.length);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(b[size_t(109 + i)], c.bytes[i]) << i;
    }
}

TEST(T1SSetDlg, ThePortGivesChannelFifteenWhateverTheRowShows)
{
    Module m;
    // The device offers the 10BASE-T1S port (header word bit 6).
    PASetLE<quint32>(m.param()->Blob(), PAParam::StoreStamp, 0x40);
    auto dlg = m.dialog();
    dlg->channelPanel()->setChannel(0, 5);
    dlg->channelPanel()->selectExtPort(true);
    dlg->SettingOK();
    EXPECT_EQ(m.param()->Field(F::Channel), 15);
    EXPECT_EQ(PAGetLE<quint16>(m.param()->Blob(), PAParam::ChannelMask), 0xC000);
    EXPECT_EQ(m.block()[0], 0x00);
    EXPECT_EQ(m.block()[1], 0x80);

    // Without the port offered the row's channel is used.
    Module n;
    auto d2 = n.dialog();
    d2->channelPanel()->setChannel(0, 5);
    d2->channelPanel()->selectExtPort(true);
    d2->SettingOK();
    EXPECT_EQ(n.param()->Field(F::Channel), 5);
    EXPECT_EQ(PAGetLE<quint16>(n.param()->Blob(), PAParam::ChannelMask), 1u << 5);
}

TEST(T1SSetDlg, DefaultsTouchOnlyTheirControls)
{
    Module m;
    m.param()->SetSampleRate(100000000);
    m.param()->SetTriggerSelect(T1STrigSsd);
    m.param()->SetField(F::PreambleMax, 9);
    auto dlg = m.dialog();
    dlg->SettingDefault();
    EXPECT_EQ(child<QComboBox>(dlg.get(), "cbSampleRate")->currentIndex(), 0);
    EXPECT_EQ(child<QSpinBox>(dlg.get(), "sp1stPos")->value(), 20);
    EXPECT_EQ(child<QSpinBox>(dlg.get(), "sp2ndPos")->value(), 60);
    EXPECT_TRUE(child<QCheckBox>(dlg.get(), "ckSSD")->isChecked());
    EXPECT_EQ(child<QSpinBox>(dlg.get(), "spPreambleMax")->value(), 9);
    EXPECT_EQ(dlg->thresholdPanel()->threshold(), 1600);
    // Nothing is stored before OK.
    EXPECT_EQ(m.param()->GetSampleRate(), 100000000u);
}

TEST(T1SSetDlg, OpenedTwiceWithoutOkShowsTheStoredValuesBothTimes)
{
    Module m;
    {
        auto dlg = m.dialog();
        child<QSpinBox>(dlg.get(), "sp1stPos")->setValue(35);
        QTest::mouseClick(child<QCheckBox>(dlg.get(), "ckBeacon"), Qt::LeftButton);
    }
    auto dlg = m.dialog();
    EXPECT_EQ(child<QSpinBox>(dlg.get(), "sp1stPos")->value(), 20);
    EXPECT_FALSE(child<QCheckBox>(dlg.get(), "ckBeacon")->isChecked());
}
