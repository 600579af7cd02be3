// The SPI filter panel and settings panel: form -> filter blob -> visible
// rows, blob -> form, and form -> settings -> firmware parameter block.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/spi/SPIModule.h"
#include "pa/modules/spi/ui/SPIFilterWidget.h"
#include "pa/modules/spi/ui/cSPISetDlg.h"
#include "sim/pa/SPIWords.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/common/WidgetTestHelpers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

using namespace pa::modules::spi;
using namespace simpa;
namespace P = SPIParamField;
namespace FF = SPIFilterField;

namespace {

// Rows: 0 SDI {41 42}, 1 SDO {7F 00}, 2 SDI {10}, 3 SDO {FF}
struct Module : ModuleContext<cSPIParam> {
    Module() : ModuleContext(SPIProtocolId)
    {
        const std::vector<quint32> w = {SPIFrameStartWord(), SPIDataWord(0x41, 0x7F), SPIDataWord(0x42, 0x00),
                                        SPIFrameEndWord(),   SPIFrameStartWord(),      SPIDataWord(0x10, 0xFF),
                                        SPIFrameEndWord()};
        capture(w);
    }
    QString shown()
    {
        QString s;
        for (qint64 r = 0; r < store.Count(); ++r)
            s += PARowPredicate(&ctx, r, 0) ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
};

} // namespace

TEST(SPIFilterWidget, ValueTextsParse)
{
    struct Case {
        const char *text;
        QVector<qint32> values;
    } cases[] = {
        {"41,42 7F", {0x41, 0x42, 0x7F}}, {"4G1", {0x4, 0x1}}, {"   ", {}}, {"", {}}, {"abcde", {0xABCDE}}, {"x1y", {1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SPIFilterWidget::ParseValues(QLatin1String(c.text)), c.values) << c.text;
    QString many;
    for (int i = 0; i < 130; ++i)
        many += QStringLiteral("%1 ").arg(i, 0, 16);
    const QVector<qint32> kept = SPIFilterWidget::ParseValues(many);
    ASSERT_EQ(kept.size(), 128);
    EXPECT_EQ(kept.last(), 127);
}

TEST(SPIFilterWidget, FormToBlobToVisibleRows)
{
    struct Case {
        const char *sdi, *sdo;
        bool notSdi, notSdo;
        int channel;
        quint8 enabled;
        const char *shown;
    } cases[] = {
        {"", "", false, false, 0, 0, "1111"},
        {"41", "", false, false, 0, 1, "0111"},
        {"41", "", true, false, 0, 1, "1101"},
        {"", "ff 7f", false, false, 0, 1, "1010"},
        {"", "", false, false, 2, 1, "1010"},
        {"", "", true, false, 0, 0, "1111"},   // "Not" alone enables nothing
    };
    for (const Case &c : cases) {
        Module m;
        SPIFilterWidget w(static_cast<cSPIFilter *>(m.ctx.filter));
        QTest::keyClicks(child<QLineEdit>(&w, "m_leSDI"), QLatin1String(c.sdi));
        QTest::keyClicks(child<QLineEdit>(&w, "m_leSDO"), QLatin1String(c.sdo));
        child<QCheckBox>(&w, "m_ckNotSDI")->setChecked(c.notSdi);
        child<QCheckBox>(&w, "m_ckNotSDO")->setChecked(c.notSdo);
        child<QComboBox>(&w, "m_cbCh")->setCurrentIndex(c.channel);
        w.FilterApply();
        EXPECT_FALSE(w.isEdited(0));
        EXPECT_EQ(m.ctx.filter->Blob()[FF::Enabled], c.enabled) << c.sdi << "/" << c.sdo;
        EXPECT_EQ(m.shown(), QLatin1String(c.shown)) << c.sdi << "/" << c.sdo;
        // Clear, then apply the cleared form: disabled with empty lists.
        w.FilterClear();
        w.FilterApply();
        EXPECT_EQ(m.ctx.filter->Blob()[FF::Enabled], 0);
        EXPECT_EQ(PAGetLE<qint32>(m.ctx.filter->Blob(), FF::SdiCount), 0);
        EXPECT_EQ(m.shown(), QStringLiteral("1111"));
    }
}

TEST(SPIFilterWidget, BlobBackIntoTheForm)
{
    Module m;
    SPIFilterWidget w(static_cast<cSPIFilter *>(m.ctx.filter));
    QTest::keyClicks(child<QLineEdit>(&w, "m_leSDO"), QStringLiteral("7f, 00"));
    child<QCheckBox>(&w, "m_ckNotSDO")->setChecked(true);
    w.FilterApply();
    const quint8 *b = m.ctx.filter->Blob();
    EXPECT_EQ(PAGetLE<qint32>(b, FF::SdoCount), 2);
    EXPECT_EQ(PAGetLE<qint32>(b, FF::SdoValues + 4), 0);
    EXPECT_EQ(b[FF::SdoPresent], 1);
    EXPECT_EQ(b[FF::SdiPresent], 0);
    child<QLineEdit>(&w, "m_leSDI")->setText(QStringLiteral("junk"));
    w.FilterUpdate2UI();
    EXPECT_EQ(child<QLineEdit>(&w, "m_leSDO")->text(), QStringLiteral("7f, 00"));
    EXPECT_TRUE(child<QCheckBox>(&w, "m_ckNotSDO")->isChecked());
    EXPECT_TRUE(child<QLineEdit>(&w, "m_leSDI")->text().isEmpty());
    EXPECT_FALSE(child<QCheckBox>(&w, "m_ckNotSDI")->isChecked());
}

TEST(SPISetDlg, OpeningOkAndDefaults)
{
    Module m;
    m.param()->SetField(P::SdiChannel, 7);
    m.param()->SetField(P::BitOrder, 1);
    m.param()->SetField(P::WordWrap, 1);
    cSPISetDlg dlg(m.param());
    EXPECT_EQ(dlg.channelPanel()->channel(2), 7);
    EXPECT_EQ(child<QComboBox>(&dlg, "m_CB_MSB")->currentText(), QStringLiteral("LSB"));
    EXPECT_EQ(child<QComboBox>(&dlg, "m_CB_Speed")->currentText(), QStringLiteral(" 50 MHz"));
    EXPECT_EQ(child<QComboBox>(&dlg, "m_CB_RpFmt")->currentText(), QStringLiteral("All block data"));
    EXPECT_TRUE(child<QSlider>(&dlg, "m_SL_Idle")->isHidden());
    EXPECT_EQ(cSPISetDlg::GetIdleValue(50), 10);
    EXPECT_EQ(cSPISetDlg::GetIdleUnit(50), 1);
    EXPECT_EQ(cSPISetDlg::GetIdleValue(20000), 4);
    EXPECT_EQ(cSPISetDlg::GetIdleUnit(20000), 0);
    // OK on the opened settings: idle time 0, the indexed sample rate.
    dlg.SettingOK();
    EXPECT_EQ(m.param()->Field(P::IdleTime), 0);
    EXPECT_EQ(m.param()->GetSampleRate(), 50000000u);
    EXPECT_EQ(PAGetLE<quint16>(m.param()->Blob(), PAParam::ChannelMask), quint16(1 | 2 | 0x80 | 8));

    child<QComboBox>(&dlg, "m_CB_CLK")->setCurrentText(QStringLiteral("Falling"));
    child<QComboBox>(&dlg, "m_CB_CS")->setCurrentText(QStringLiteral("Active High"));
    child<QComboBox>(&dlg, "m_CB_Bits")->setCurrentText(QStringLiteral("6"));
    child<QComboBox>(&dlg, "m_CB_Speed")->setCurrentText(QStringLiteral("200 MHz"));
    dlg.SettingOK();
    quint8 *fw = nullptr;
    ASSERT_EQ(PABuildFwParam(&m.ctx, &fw), SPIFwParamSize);
    EXPECT_EQ(PAGetLE<quint16>(fw, 4), 0x80);   // SDI on channel 7
    EXPECT_EQ(fw[109], 0xC0);                   // active high, falling edge, no idle time
    EXPECT_EQ(fw[114], 6);
    EXPECT_EQ(fw[135], 8);
    delete[] fw;
    EXPECT_EQ(m.param()->GetSampleRate(), 200000000u);

    dlg.SettingDefault();
    EXPECT_EQ(dlg.channelPanel()->channel(2), 2);
    EXPECT_EQ(child<QComboBox>(&dlg, "m_CB_MSB")->currentText(), QStringLiteral("MSB"));
    EXPECT_EQ(child<QComboBox>(&dlg, "m_CB_Bits")->currentText(), QStringLiteral("8"));
    EXPECT_EQ(child<QComboBox>(&dlg, "m_CB_Speed")->currentText(), QStringLiteral(" 50 MHz"));
    EXPECT_EQ(m.param()->Field(P::DataBits), 6);   // the settings change only with OK
    const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        dlg.resize(dlg.sizeHint());
        dlg.grab().save(dir + QStringLiteral("/spi_settings.png"));
        SPIFilterWidget filter(static_cast<cSPIFilter *>(m.ctx.filter));
        filter.grab().save(dir + QStringLiteral("/spi_filter.png"));
    }
}
