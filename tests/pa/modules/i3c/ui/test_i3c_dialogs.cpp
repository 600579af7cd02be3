// The I3C settings dialog (static address files, packet button text, what
// OK stores), the filter panel and its condition dialog, pressed through
// their own buttons.
//
// PELLUCAST_TEST_SHOTS=<folder> keeps screenshots of them.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/i3c/I3CModule.h"
#include "pa/modules/i3c/ui/I3CFilterWidget.h"
#include "pa/modules/i3c/ui/I3CSetDlg.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace pa::modules::i3c;
namespace P = I3CParamField;
namespace F = I3CFilterField;

namespace {

void keepShot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("PELLUCAST_TEST_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QString dataFile(const char *name) { return QDir(GetUserDataDir()).filePath(QString::fromLatin1(name)); }

QByteArray readData(const char *name)
{
    QFile f(dataFile(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeData(const char *name, const QByteArray &bytes)
{
    QFile f(dataFile(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QList<int> checked(const I3CSetDlg &dlg) { return dlg.CheckedStaticAddresses(); }

QCheckBox *box(const I3CSetDlg &dlg, int address)
{
    for (QCheckBox *b : dlg.StaticAddressBoxes())
        if (b->property("address").toInt() == address)
            return b;
    return nullptr;
}

class I3cDialogs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SelectProtocol(&ctx, I3CProtocolId), 1); }
    void TearDown() override { CloseModule(&ctx); }
    cI3CParam *param() { return static_cast<cI3CParam *>(ctx.param); }
    testenv::ScopedTestFolder folder;
    PAModuleCtx ctx;
};

TEST_F(I3cDialogs, StaticAddressListRoundTrip)
{
    QFile::remove(dataFile("I3C_CustomStaticAddr.bin"));
    {
        I3CSetDlg dlg(param());
        EXPECT_EQ(dlg.StaticAddressBoxes().size(), 112);
        EXPECT_EQ(dlg.StaticAddressBoxes().first()->text(), "08");
        EXPECT_EQ(dlg.StaticAddressBoxes().last()->text(), "77");
        EXPECT_TRUE(checked(dlg).isEmpty());
        box(dlg, 0x08)->setChecked(true);
        box(dlg, 0x30)->setChecked(true);
        box(dlg, 0x77)->setChecked(true);
        dlg.show();
        QTest::qWait(50);
        keepShot(&dlg, QStringLiteral("i3c-settings-dialog"));
        dlg.SettingOK();
    }
    EXPECT_EQ(readData("I3C_CustomStaticAddr.bin"), QByteArray::fromHex("083077"));
    EXPECT_EQ(readData("I3C_StatAddr.bin").size(), 32);
    {
        I3CSetDlg dlg(param());
        EXPECT_EQ(checked(dlg), (QList<int>{0x08, 0x30, 0x77}));
        // "Clear All", pressed; OK writes the file empty.
        QPushButton *clear = dlg.findChild<QPushButton *>(QStringLiteral("btnClearAllI2C"));
        ASSERT_TRUE(clear);
        clear->click();
        EXPECT_TRUE(checked(dlg).isEmpty());
        dlg.findChild<QPushButton *>(QStringLiteral("btnSelectAllI2C"))->click();
        EXPECT_EQ(checked(dlg).size(), 112);
        clear->click();
        dlg.SettingOK();
    }
    EXPECT_EQ(readData("I3C_CustomStaticAddr.bin"), QByteArray());
    writeData("I3C_CustomStaticAddr.bin", QByteArray::fromHex("85107A10"));
    I3CSetDlg dlg(param());
    EXPECT_EQ(checked(dlg), QList<int>{0x10});
}

TEST_F(I3cDialogs, PacketButtonTextAndWhatOkStores)
{
    const struct {
        int value, mask;
        const char *text;
    } cases[] = {{0xA5, 0xFF, "CMD:A5"}, {0xA0, 0xF0, "CMD:AX"}, {0x12, 0x00, "CMD:Any"}, {0x0A, 0x0F, "CMD:XA"},
                 {0x05, 0x0C, "CMD:XXXX01XXb"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        quint8 *b = param()->Blob();
        b[P::PacketObject + 2] = quint8(c.value);
        b[P::PacketObject + 5] = quint8(c.mask);
        I3CSetDlg dlg(param());
        EXPECT_EQ(dlg.packetButton()->text(), QString::fromLatin1(c.text));
    }
    param()->SetSampleRate(4000000);
    param()->SetField(P::RateChoice, 0);
    quint8 *b = param()->Blob();
    b[P::TriggerTe0 + 2] = 1;
    b[P::PacketTrigger] = 0;
    b[P::PacketObject + 5] = 0xFF;
    I3CSetDlg dlg(param());
    auto *form = dlg.findChild<QComboBox *>(QStringLiteral("cbStartup"));
    ASSERT_TRUE(form);
    EXPECT_FALSE(dlg.packetButton()->isEnabled());
    form->setCurrentIndex(2);
    dlg.findChild<QCheckBox *>(QStringLiteral("ckTE5"))->setChecked(true);
    dlg.findChild<QCheckBox *>(QStringLiteral("ckCRCErr"))->setChecked(true);
    dlg.SettingOK();
    EXPECT_EQ(param()->GetSampleRate(), 200000000u);
    EXPECT_EQ(param()->Field(P::RateChoice), 2);
    EXPECT_EQ(param()->Field(P::StartupMode), 2);
    EXPECT_EQ(b[P::TriggerTe0 + 2], 1);
    EXPECT_EQ(b[P::TriggerTe0 + 5], 1);
    EXPECT_EQ(b[P::TriggerCrc], 1);
    EXPECT_EQ(b[P::TriggerParity], 0);
    EXPECT_EQ(param()->Field(P::FwModeBit), 5);
    // Unchecking the packet box: "..." and the stored object kept.
    QCheckBox *packet = dlg.findChild<QCheckBox *>(QStringLiteral("ckI3Cpacket"));
    packet->setChecked(true);
    dlg.on_ckI3Cpacket_clicked(false);
    EXPECT_EQ(dlg.packetButton()->text(), "...");
    EXPECT_EQ(b[P::PacketObject + 5], 0xFF);
}

// Answers the next modal dialog: the condition dialog with the given items, OK or Cancel.
void answerCondition(int frame, int command, bool ok, bool *seen)
{
    QTimer::singleShot(0, [=] {
        auto *dlg = qobject_cast<I3CFilterSettingDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        *seen = true;
        EXPECT_EQ(dlg->windowTitle(), "Hide Items Settings");
        auto *frames = dlg->findChild<QComboBox *>(QStringLiteral("cbFrameFilter"));
        auto *commands = dlg->findChild<QComboBox *>(QStringLiteral("cbCmdFilter"));
        ASSERT_TRUE(frames && commands);
        EXPECT_EQ(frames->count(), 6);
        EXPECT_EQ(commands->count(), 257);
        frames->setCurrentIndex(frame);
        commands->setCurrentIndex(command);
        keepShot(dlg, QStringLiteral("i3c-filter-condition"));
        dlg->findChild<QPushButton *>(QString::fromLatin1(ok ? "bnOK" : "bnCancel"))->click();
    });
}

TEST_F(I3cDialogs, FilterPanelConditions)
{
    EXPECT_EQ(I3cCommandConditionText(8), "07h ENTDAA");
    EXPECT_EQ(I3cCommandConditionText(9), "08h DEFSLVS");
    EXPECT_EQ(I3cCommandConditionText(0x8E), "8Dh GETPID");
    EXPECT_EQ(I3cCommandConditionText(0x59), "58h MIPI Debug WG Reserved");
    EXPECT_EQ(I3cCommandConditionText(0xE1), "E0h Vendor Extension");

    auto *filter = static_cast<cI3CFilter *>(ctx.filter);
    I3CFilterWidget panel(filter);
    panel.show();
    struct {
        QPushButton *bnAddCondition, *bnDelete;
        QRadioButton *raShow, *raHide;
        QTableView *tbCondition;
    } controls{panel.findChild<QPushButton *>(QStringLiteral("bnAddCondition")),
               panel.findChild<QPushButton *>(QStringLiteral("bnDelete")),
               panel.findChild<QRadioButton *>(QStringLiteral("raShow")),
               panel.findChild<QRadioButton *>(QStringLiteral("raHide")),
               panel.findChild<QTableView *>(QStringLiteral("tbCondition"))};
    auto *ui = &controls;
    ASSERT_TRUE(ui->bnAddCondition && ui->bnDelete && ui->raShow && ui->raHide && ui->tbCondition);
    bool seen = false;
    answerCondition(2, 0, true, &seen);
    ui->bnAddCondition->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(panel.model()->rowCount(), 1);
    EXPECT_EQ(panel.model()->item(0, 0)->text(), "Typical_I3C_SDR_Message");
    EXPECT_EQ(panel.model()->item(0, 1)->text(), "---");
    EXPECT_TRUE(panel.isEdited());
    // Cancel changes nothing; "---" in both gives a condition without a row.
    seen = false;
    answerCondition(3, 9, false, &seen);
    ui->bnAddCondition->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(panel.model()->rowCount(), 1);
    answerCondition(0, 0, true, &seen);
    ui->bnAddCondition->click();
    EXPECT_EQ(panel.model()->rowCount(), 1);
    for (int i = 0; i < 6; ++i) {
        answerCondition(0, 9, true, &seen);
        ui->bnAddCondition->click();
    }
    EXPECT_EQ(panel.model()->rowCount(), 7);
    EXPECT_FALSE(ui->bnAddCondition->isEnabled());
    keepShot(&panel, QStringLiteral("i3c-filter-widget"));
    ui->raShow->click();
    panel.FilterApply();
    const quint8 *b = filter->Blob();
    EXPECT_EQ(b[F::Enabled], 1);
    EXPECT_EQ(b[F::Mode], 1);
    EXPECT_EQ(PAGetLE<qint32>(b, F::Count), 8);
    EXPECT_EQ(PAGetLE<qint32>(b, F::Frame), 2);
    EXPECT_EQ(PAGetLE<qint32>(b, F::Command + 4 * 7), 9);
    // Deleting the first table row removes the first condition; Add is enabled again.
    ui->tbCondition->setCurrentIndex(panel.model()->index(0, 0));
    ui->bnDelete->click();
    EXPECT_TRUE(ui->bnAddCondition->isEnabled());
    EXPECT_EQ(panel.model()->rowCount(), 6);
    panel.FilterApply();
    EXPECT_EQ(PAGetLE<qint32>(b, F::Count), 7);
    EXPECT_EQ(PAGetLE<qint32>(b, F::Frame), 0);
    EXPECT_EQ(PAGetLE<qint32>(b, F::Command), 0);
    EXPECT_EQ(PAGetLE<qint32>(b, F::Command + 4), 9);
    // Clear: the blob keeps its mode byte, the panel shows Hide.
    panel.FilterClear();
    EXPECT_EQ(b[F::Enabled], 0);
    EXPECT_EQ(PAGetLE<qint32>(b, F::Count), 0);
    EXPECT_EQ(b[F::Mode], 1);
    EXPECT_TRUE(ui->raHide->isChecked());
    EXPECT_EQ(panel.model()->rowCount(), 0);
}

} // namespace

namespace {

// The packet button opens the I3C trigger's single-event dialog; its OK
// stores the event into the settings and checks the packet box.
TEST_F(I3cDialogs, PacketButtonOpensTheSingleTriggerDialog)
{
    quint8 *b = param()->Blob();
    b[P::PacketObject + 5] = 0xFF;
    b[P::PacketObject + 2] = 0x77;
    I3CSetDlg dlg(param());
    dlg.show();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        seen = true;
        EXPECT_EQ(modal->windowTitle(), "MIPI I3C Trigger Settings");
        keepShot(modal, QStringLiteral("i3c-single-trigger"));
        modal->findChild<QPushButton *>(QStringLiteral("bnDefault"))->click();
        modal->findChild<QPushButton *>(QStringLiteral("bnOK"))->click();
    });
    dlg.packetButton()->setEnabled(true);
    dlg.packetButton()->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(b + P::PacketObject), I3CPacketObjectSize).toHex(),
              QByteArray("01") + QByteArray(34, '0'));
    EXPECT_EQ(b[P::PacketTriggerSet], 1);
    EXPECT_TRUE(dlg.findChild<QCheckBox *>(QStringLiteral("ckI3Cpacket"))->isChecked());
    EXPECT_EQ(dlg.packetButton()->text(), "CMD:Any");

    // Cancel keeps what was stored.
    b[P::PacketObject + 2] = 0xA5;
    b[P::PacketObject + 5] = 0xFF;
    QTimer::singleShot(0, [&] {
        QApplication::activeModalWidget()->findChild<QPushButton *>(QStringLiteral("bnCancel"))->click();
    });
    dlg.packetButton()->click();
    EXPECT_EQ(b[P::PacketObject + 2], 0xA5);
}

} // namespace
