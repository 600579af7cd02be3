// The DP AUX widgets: the version selector's rules, the settings panel's
// form -> blob (channels, port, detail, version), and the filter panel's
// lists and options -> filter blob -> hidden rows, and back.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/dpaux/DPAUXModule.h"
#include "pa/modules/dpaux/ui/DP_AUXFilterWidget.h"
#include "pa/modules/dpaux/ui/DpVerDlg.h"
#include "pa/modules/dpaux/ui/cDP_AUXSetDlg.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include "pa/modules/common/WidgetTestHelpers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

using namespace pa::modules::dpaux;
namespace V = DpVersionField;
namespace FF = DPAUXFilterField;

namespace {

struct Module {
    Module() { SelectProtocol(&ctx, DPAUXProtocolId); }
    ~Module() { CloseModule(&ctx); }
    cDP_AUXParam *param() { return static_cast<cDP_AUXParam *>(ctx.param); }
    cDP_AUXFilter *filter() { return static_cast<cDP_AUXFilter *>(ctx.filter); }
    std::unique_ptr<cDP_AUXSetDlg> dialog()
    {
        return std::unique_ptr<cDP_AUXSetDlg>(static_cast<cDP_AUXSetDlg *>(PACreateSetDialog(32, &ctx)));
    }
    std::unique_ptr<DP_AUXFilterWidget> filterWidget()
    {
        return std::unique_ptr<DP_AUXFilterWidget>(static_cast<DP_AUXFilterWidget *>(PACreateFilterWidget(32, &ctx, 0)));
    }
    PAModuleCtx ctx;
};

QByteArray block(quint32 set, quint32 edp, quint32 dp, quint32 edpIndex, quint32 coding)
{
    QByteArray b(V::Size, '\0');
    auto *p = reinterpret_cast<quint8 *>(b.data());
    PASetLE<quint32>(p, V::ChoiceSet, set);
    PASetLE<quint32>(p, V::EdpSelected, edp);
    PASetLE<quint32>(p, V::DpIndex, dp);
    PASetLE<quint32>(p, V::EdpIndex, edpIndex);
    PASetLE<quint32>(p, V::CodingIndex, coding);
    b[100] = '\x5A';   // a reserved byte passes through
    return b;
}

// PELLUCAST_TEST_SHOTS=<folder> keeps a picture.
void keepShot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("PELLUCAST_TEST_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

TEST(DpVerDlg, StoredBlocksOpenAsTheRulesSay)
{
    struct Case {
        QByteArray block;
        bool dp;
        const char *dpText, *edpText, *coding;
        bool codingEnabled;
    } cases[] = {
        {block(0, 0, 0, 0, 0), true, "2.1", "1.5a", "8b/10b", true},
        {block(1, 0, 12, 0, 3), true, "2.1a", "1.2", "8b/10b", true},
        {block(1, 0, 8, 0, 1), true, "2.1", "1.2", "128b/132b", true},
        {block(1, 0, 6, 0, 1), true, "1.4a", "1.2", "8b/10b", false},
        {block(1, 1, 4, 4, 0), false, "1.3", "1.4b", "8b/10b", false},
        {block(1, 1, 7, 5, 1), false, "2.0", "1.5", "128b/132b", true},
    };
    for (const Case &c : cases) {
        DpVerDlg d(reinterpret_cast<const quint8 *>(c.block.constData()), false);
        EXPECT_EQ(child<QRadioButton>(&d, "rbDpVer")->isChecked(), c.dp);
        EXPECT_EQ(child<QComboBox>(&d, "cbDpVer")->currentText(), QLatin1String(c.dpText));
        EXPECT_EQ(child<QComboBox>(&d, "cbEdpVer")->currentText(), QLatin1String(c.edpText));
        EXPECT_EQ(child<QComboBox>(&d, "cbDpcd00108")->currentText(), QLatin1String(c.coding));
        EXPECT_EQ(child<QComboBox>(&d, "cbDpcd00108")->isEnabled(), c.codingEnabled) << c.dpText;
        EXPECT_EQ(child<QComboBox>(&d, "cbDpVer")->isEnabled(), c.dp);
        EXPECT_EQ(child<QComboBox>(&d, "cbEdpVer")->isEnabled(), !c.dp);
        const QByteArray saved = d.SaveChoice();
        EXPECT_EQ(saved[100], '\x5A');
        EXPECT_EQ(PAGetLE<quint32>(saved.constData(), V::ChoiceSet), 1u);
    }
}

TEST(DpVerDlg, ChoicesFollowTheVersionMap)
{
    const QByteArray b = block(0, 0, 0, 0, 0);
    DpVerDlg d(reinterpret_cast<const quint8 *>(b.constData()), false);
    auto *dp = child<QComboBox>(&d, "cbDpVer");
    auto *edp = child<QComboBox>(&d, "cbEdpVer");
    auto *coding = child<QComboBox>(&d, "cbDpcd00108");
    // Switching to eDP runs both radio buttons: eDP "1.2", DP "1.2".
    QTest::mouseClick(child<QRadioButton>(&d, "rbEdpVer"), Qt::LeftButton);
    EXPECT_EQ(edp->currentText(), QStringLiteral("1.2"));
    EXPECT_EQ(dp->currentText(), QStringLiteral("1.2"));
    EXPECT_FALSE(coding->isEnabled());
    edp->setCurrentIndex(4);   // 1.4b
    EXPECT_EQ(dp->currentText(), QStringLiteral("1.3"));
    EXPECT_FALSE(coding->isEnabled());
    EXPECT_EQ(coding->currentIndex(), 0);
    edp->setCurrentIndex(5);   // 1.5
    EXPECT_EQ(dp->currentText(), QStringLiteral("2.0"));
    EXPECT_TRUE(coding->isEnabled());
    const QByteArray saved = d.SaveChoice();
    EXPECT_EQ(PAGetLE<quint32>(saved.constData(), V::EdpSelected), 1u);
    EXPECT_EQ(PAGetLE<quint32>(saved.constData(), V::EdpIndex), 5u);
    // Back to DP: 1.4a turns the coding off.
    QTest::mouseClick(child<QRadioButton>(&d, "rbDpVer"), Qt::LeftButton);
    dp->setCurrentIndex(8);
    coding->setCurrentIndex(1);
    dp->setCurrentIndex(6);
    EXPECT_FALSE(coding->isEnabled());
    EXPECT_EQ(coding->currentIndex(), 0);
    // With the coding hidden it reads 8b/10b.
    const QByteArray c = block(1, 0, 8, 0, 1);
    DpVerDlg hidden(reinterpret_cast<const quint8 *>(c.constData()), true);
    EXPECT_TRUE(child<QComboBox>(&hidden, "cbDpcd00108")->isHidden());
    EXPECT_EQ(PAGetLE<quint32>(hidden.SaveChoice().constData(), V::CodingIndex), 0u);
}

TEST(DpAuxSetDlg, OkWritesChannelsDetailAndVersion)
{
    Module m;
    auto dlg = m.dialog();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->size(), QSize(800, 640));
    EXPECT_EQ(dlg->channelPanel()->channel(0), 0);
    EXPECT_EQ(dlg->channelPanel()->channel(1), 1);
    EXPECT_FALSE(child<QCheckBox>(dlg.get(), "ckDeatil")->isChecked());
    // DP 2.1 with 128b/132b, detail on, HPD row ticked, AUX on channel 4.
    child<QComboBox>(dlg.get(), "cbDpVer")->setCurrentIndex(8);
    child<QComboBox>(dlg.get(), "cbDpcd00108")->setCurrentIndex(1);
    QTest::mouseClick(child<QCheckBox>(dlg.get(), "ckDeatil"), Qt::LeftButton);
    dlg->channelPanel()->setChannel(0, 4);
    dlg->channelPanel()->setRowChecked(1, true);
    dlg->SettingOK();
    const quint8 *b = m.param()->Blob();
    EXPECT_EQ(PAGetLE<quint32>(b, DPAUXParamField::Version + V::DpIndex), 8u);
    EXPECT_EQ(PAGetLE<quint32>(b, DPAUXParamField::Version + V::CodingIndex), 1u);
    EXPECT_EQ(PAGetLE<quint32>(b, DPAUXParamField::Version + V::ChoiceSet), 1u);
    const DpcdVersionState s = m.param()->VersionMasks();
    EXPECT_EQ(s.dpVersionMask, 0x100u);
    EXPECT_EQ(s.edpVersionMask, 0u);
    EXPECT_EQ(s.codingMask, 2u);
    EXPECT_EQ(b[DPAUXParamField::ShowDetail], 1);
    EXPECT_EQ(b[DPAUXParamField::HpdEnable], 1);
    EXPECT_EQ(m.param()->Field(DPAUXParamField::AuxChannel), 4);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0x0012);
    EXPECT_EQ(m.param()->GetSampleRate(), 200000000u);
    EXPECT_EQ(m.param()->GetBitRate(), 1000000u);
    // Defaults: channels 0 and 1, detail ticked, HPD row not.
    dlg->SettingDefault();
    dlg->SettingOK();
    EXPECT_EQ(m.param()->Field(DPAUXParamField::AuxChannel), 0);
    EXPECT_EQ(b[DPAUXParamField::ShowDetail], 1);
    EXPECT_EQ(b[DPAUXParamField::HpdEnable], 0);
    // eDP 1.5 chosen in the form: the eDP index and its mask (DP 2.0 beside it).
    QTest::mouseClick(child<QRadioButton>(dlg.get(), "rbEdpVer"), Qt::LeftButton);
    child<QComboBox>(dlg.get(), "cbEdpVer")->setCurrentIndex(5);
    dlg->show();
    QTest::qWait(50);
    keepShot(dlg.get(), QStringLiteral("dpaux-settings-edp"));
    dlg->SettingOK();
    EXPECT_EQ(PAGetLE<quint32>(b, DPAUXParamField::Version + V::EdpSelected), 1u);
    EXPECT_EQ(PAGetLE<quint32>(b, DPAUXParamField::Version + V::EdpIndex), 5u);
    EXPECT_NE(m.param()->VersionMasks().edpVersionMask, 0u);
}

TEST(DpAuxSetDlg, ProtocolPortStoresChannel15)
{
    Module m;
    quint8 *b = m.param()->Blob();
    PASetLE<quint32>(b, PAParam::StoreStamp, 0x40);   // the instrument offers the port
    b[PAParam::PortFlag] = 1;
    auto dlg = m.dialog();
    dlg->channelPanel()->setChannel(1, 2);
    dlg->SettingOK();
    EXPECT_EQ(b[PAParam::PortFlag], 1);
    EXPECT_EQ(m.param()->Field(DPAUXParamField::AuxChannel), 15);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0x8004);
    quint8 *fw = nullptr;
    ASSERT_EQ(PABuildFwParam(&m.ctx, &fw), DPAUXFwParamSize);
    EXPECT_EQ(PAGetLE<quint16>(fw, 0), 0x8000);
    EXPECT_EQ(PAGetLE<quint16>(fw, 2), 0x0004);
    delete[] fw;
}

// The page stamps the blob with its instrument's model code; the port is kept
// only where bit 6 says the instrument has it (the demonstration PL-3016,
// 231, has it; PL-2016 and PL-2032, 131 and 132, do not).
TEST(DpAuxSetDlg, ThePortNeedsAnInstrumentWithIt)
{
    struct Case {
        quint32 stamp;
        bool port;
    } cases[] = {{131, false}, {132, false}, {231, true}, {0, false}};
    for (const Case &c : cases) {
        Module m;
        quint8 *b = m.param()->Blob();
        PASetLE<quint32>(b, PAParam::StoreStamp, c.stamp);
        auto dlg = m.dialog();
        dlg->channelPanel()->selectExtPort(true);
        dlg->SettingOK();
        EXPECT_EQ(b[PAParam::PortFlag], c.port ? 1 : 0) << c.stamp;
        EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask) & 0x8000, c.port ? 0x8000 : 0) << c.stamp;
    }
}

TEST(DpAuxFilterWidget, ListsAndApply)
{
    Module m;
    auto w = m.filterWidget();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->size(), QSize(362, 678));
    EXPECT_EQ(w->requestList()->count(), 8);
    EXPECT_EQ(w->replyList()->item(5)->text(), QStringLiteral("I2C DEFER"));
    const DpcdDatabase &db = DpcdDatabase::instance();
    QListWidget *addresses = w->addressList();
    ASSERT_EQ(addresses->count(), db.filterCount());
    EXPECT_EQ(addresses->item(0)->text(), QStringLiteral("00000h DPCD_REV"));
    int at80 = -1;
    for (int i = 0; i < addresses->count(); ++i) {
        const int a = addresses->item(i)->text().left(5).toInt(nullptr, 16);
        EXPECT_FALSE(a >= 0x81 && a <= 0x8F) << i;
        if (a == 0x80)
            at80 = i;
    }
    ASSERT_GE(at80, 0);
    EXPECT_GT(addresses->item(at80 + 1)->text().left(5).toInt(nullptr, 16), 0x8F);

    // Nothing ticked: disabled, the bitmap carries its marker.
    w->FilterApply();
    const quint8 *b = m.filter()->Blob();
    EXPECT_EQ(PAGetLE<qint32>(b, FF::Enabled), 0);
    EXPECT_TRUE(b[FF::Bitmap] & 0x80);
    // Only the AUX_PHY_WAKE option: enabled with no counts.
    QTest::mouseClick(child<QCheckBox>(w.get(), "cbHideWake"), Qt::LeftButton);
    w->FilterApply();
    EXPECT_EQ(PAGetLE<qint32>(b, FF::Enabled), 1);
    EXPECT_EQ(PAGetLE<qint32>(b, FF::RequestCount) + PAGetLE<qint32>(b, FF::ReplyCount) + PAGetLE<qint32>(b, FF::AddressCount), 0);
    EXPECT_EQ(b[FF::HideWake], 1);

    // Select All on the replies, one request, one address; the blob and back.
    QTest::mouseClick(child<QPushButton>(w.get(), "pbSelAllSink"), Qt::LeftButton);
    w->requestList()->item(7)->setCheckState(Qt::Checked);
    addresses->item(at80)->setCheckState(Qt::Checked);
    EXPECT_TRUE(w->isEdited());
    w->FilterApply();
    EXPECT_FALSE(w->isEdited());
    EXPECT_EQ(PAGetLE<qint32>(b, FF::ReplyCount), 6);
    EXPECT_EQ(PAGetLE<qint32>(b, FF::RequestCount), 1);
    EXPECT_EQ(PAGetLE<qint32>(b, FF::AddressCount), 1);
    EXPECT_EQ(b[FF::Requests + 7], 1);
    EXPECT_TRUE((b[FF::Bitmap + at80 % 1024] >> (at80 / 1024)) & 1);
    EXPECT_TRUE(DpAuxFilterAddressMatch(b, QStringLiteral("00080h")));
    EXPECT_FALSE(DpAuxFilterAddressMatch(b, QStringLiteral("00084h")));

    auto again = m.filterWidget();
    again->FilterUpdate2UI();
    EXPECT_EQ(again->replyList()->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(again->requestList()->item(7)->checkState(), Qt::Checked);
    EXPECT_EQ(again->requestList()->item(6)->checkState(), Qt::Unchecked);
    EXPECT_EQ(again->addressList()->item(at80)->checkState(), Qt::Checked);
    EXPECT_TRUE(child<QCheckBox>(again.get(), "cbHideWake")->isChecked());

    // Delete All and Clear.
    QTest::mouseClick(child<QPushButton>(again.get(), "pbDelAllSink"), Qt::LeftButton);
    EXPECT_EQ(again->replyList()->item(2)->checkState(), Qt::Unchecked);
    again->FilterClear();
    EXPECT_EQ(PAGetLE<qint32>(b, FF::Enabled), 0);
    EXPECT_EQ(b[FF::Requests + 7], 0);
    EXPECT_EQ(b[FF::HideWake], 0);
    EXPECT_EQ(again->addressList()->item(at80)->checkState(), Qt::Unchecked);
}
