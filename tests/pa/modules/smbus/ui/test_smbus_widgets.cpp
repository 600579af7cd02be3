// The SMBus filter panel and settings panel: form -> filter blob -> visible
// rows, blob -> form, and form -> settings -> blocks, with the
// clock-stretching sub-dialog answered through its buttons.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/smbus/SMBusModule.h"
#include "pa/modules/smbus/ui/SMBusFilterWidget.h"
#include "pa/modules/smbus/ui/cSMBusSetDlg.h"
#include "sim/pa/I2CWords.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include "pa/modules/common/WidgetTestHelpers.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace pa::modules::smbus;
using namespace simpa;
namespace F = SMBusFilterField;
namespace P = SMBusParamField;

namespace {

// Rows: 0 Voltage (09) command, 1 its read, 2 "0D" write to 0x20, 3 "10" write to 0x20.
struct Rows {
    Rows()
    {
        // The protocol is selected first because that gives the context the decoder used on the
        // next line.
        SelectProtocol(&ctx, SMBusProtocolId);
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        // Address bytes carry the read/write bit lowest: 0x16 and 0x17 are device 0x0B written and
        // read, and 0x40 is 0x20 written. The repeated start splits the first transaction into two
        // rows, so three transactions make four rows.
        const std::vector<quint32> words = {
            I2CStartWord(), I2CByteWord(0x16), I2CByteWord(0x09), I2CStartWord(true), I2CByteWord(0x17),
            I2CByteWord(0x10), I2CByteWord(0x2E), I2CStopWord(),
            I2CStartWord(), I2CByteWord(0x40), I2CByteWord(0x0D), I2CByteWord(0x01), I2CStopWord(),
            I2CStartWord(), I2CByteWord(0x40), I2CByteWord(0x10), I2CByteWord(0x01), I2CStopWord()};
        // The length is given in bytes, four to a word.
        PAFeed(&ctx, words.data(), qint32(words.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
    // The decoder was given pointers to the lock and the store. Closing the module in the
    // destructor body does it while both still exist, since members are destroyed only afterwards.
    ~Rows() { CloseModule(&ctx); }
    // Asks the row predicate afresh on each call, so the result follows the filter as it stands,
    // with row numbers in ascending order.
    std::vector<int> visible()
    {
        std::vector<int> rows;
        for (int r = 0; r < store.Count(); ++r)
            if (PARowPredicate(&ctx, r, 0))
                rows.push_back(r);
        return rows;
    }
    PAModuleCtx ctx;
    QMutex lock;
    PARowStore store;
};

} // namespace

TEST(SMBusFilterWidget, FormToBlobToVisibleRowsAndBack)
{
    struct Case {
        const char *name;
        const char *addr;
        bool notAddr;
        const char *cmds;
        bool notCmds;
        std::vector<int> visible;
    };
    // A match hides rows, and the "not" box turns this round to hide everything else. Address 0b
    // therefore leaves rows 2 and 3, and its negation 0 and 1. Row 1 is a read without a command
    // byte of its own, yet it goes with command 09 in row 0. The address is matched in either
    // letter case.
    const std::vector<Case> cases = {
        {"nothing", "", false, "", false, {0, 1, 2, 3}},
        {"address 0b", "0b", false, "", false, {2, 3}},
        {"not address 0B", "0B", true, "", false, {0, 1}},
        {"commands 09 0D", "", false, "09 0D", false, {3}},
        {"not commands 09 0D", "", false, "09 0D", true, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        // Fresh rows and a fresh form for each case: typed keys add to what a field already holds,
        // and a filter left over would change the next result.
        Rows rows;
        SMBusFilterWidget w(static_cast<cSMBusFilter *>(rows.ctx.filter));
        // Key clicks pass through the field's input checks as a user's typing does, which setText
        // would bypass.
        QTest::keyClicks(child<QLineEdit>(&w, "m_edAddrValue"), c.addr);
        child<QCheckBox>(&w, "m_CK_Not7BitAddr")->setChecked(c.notAddr);
        QTest::keyClicks(child<QLineEdit>(&w, "m_edCmdValue"), c.cmds);
        child<QCheckBox>(&w, "m_CK_NotCmdValue")->setChecked(c.notCmds);
        w.FilterApply();
        EXPECT_EQ(rows.visible(), c.visible) << c.name;
        EXPECT_FALSE(w.isEdited(0)) << c.name;
        // Clearing takes effect on the rows at once, without another apply.
        w.FilterClear();
        EXPECT_EQ(rows.visible(), (std::vector<int>{0, 1, 2, 3})) << c.name;
    }

    // Every box, and the command list read as hexadecimal bytes.
    Rows rows;
    SMBusFilterWidget w(static_cast<cSMBusFilter *>(rows.ctx.filter));
    // Four groups are typed but three commands are stored, 1A, 0 and 2B, so malformed input
    // neither stops the parse nor loses the valid commands around it.
    QTest::keyClicks(child<QLineEdit>(&w, "m_edCmdValue"), "1A zz 300 2B");
    for (const char *box : {"m_CK_NotSPD", "m_CK_VAILDPEC", "m_CK_INVAILDPEC", "m_CK_ACKADDR", "m_CK_NACKADDR",
                            "m_CK_Read", "m_CK_Write"})
        child<QCheckBox>(&w, box)->setChecked(true);
    w.FilterApply();
    const quint8 *b = rows.ctx.filter->Blob();
    EXPECT_EQ(PAGetLE<qint32>(b, F::CommandCount), 3);
    // The commands are stored as 32-bit little-endian values, so each entry lies 4 bytes after the
    // one before.
    EXPECT_EQ(PAGetLE<qint32>(b, F::Commands), 0x1A);
    EXPECT_EQ(PAGetLE<qint32>(b, F::Commands + 4), 0x00);
    EXPECT_EQ(PAGetLE<qint32>(b, F::Commands + 8), 0x2B);
    // These two boxes store 3 and 2 when checked, not the 1 of the byte flags below, so they can't
    // be tested as plain flags.
    EXPECT_EQ(PAGetLE<qint32>(b, F::HideWrite), 3);
    EXPECT_EQ(PAGetLE<qint32>(b, F::HideRead), 2);
    for (int off : {int(F::NotSpd), int(F::HideValidPec), int(F::HideInvalidPec), int(F::HideAckedAddress),
                    int(F::HideNackedAddress), int(F::CommandOn), int(F::Enabled)})
        EXPECT_EQ(b[off], 1) << off;
    // The address field was left empty, so its part of the filter stays off although the filter as
    // a whole is enabled.
    EXPECT_EQ(b[F::AddressOn], 0);
    // A second form built on the same filter must fill itself from the blob, which tests the way
    // back. The zero comes back as one digit.
    SMBusFilterWidget again(static_cast<cSMBusFilter *>(rows.ctx.filter));
    EXPECT_EQ(child<QLineEdit>(&again, "m_edCmdValue")->text(), QStringLiteral("1A 0 2B"));
    for (const char *box : {"m_CK_NotSPD", "m_CK_VAILDPEC", "m_CK_INVAILDPEC", "m_CK_ACKADDR", "m_CK_NACKADDR",
                            "m_CK_Read", "m_CK_Write"})
        EXPECT_TRUE(child<QCheckBox>(&again, box)->isChecked()) << box;
    EXPECT_FALSE(child<QCheckBox>(&again, "m_CK_NotCmdValue")->isChecked());
}

TEST(SMBusSetDlg, DefaultsChannelsAndPec)
{
    cSMBusParam param;
    {
        // The inner scope destroys this dialog before the settings are read, so the values checked
        // below must have reached the param object.
        cSMBusSetDlg dlg(&param);
        EXPECT_TRUE(dlg.channelPanel()->isExtPortSelected());
        EXPECT_EQ(child<QComboBox>(&dlg, "m_CB_AddrMode")->count(), 2);
        EXPECT_EQ(child<QComboBox>(&dlg, "m_CB_AddrMode")->itemText(1),
                  QStringLiteral("8-bit addressing (Include R/W in Address)"));
        EXPECT_FALSE(child<QCheckBox>(&dlg, "m_CK_PEC")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(&dlg, "ckClkStretching")->isChecked());
        EXPECT_FALSE(child<QAbstractButton>(&dlg, "bnClkStretching")->isEnabled());
        EXPECT_EQ(dlg.thresholdPanel()->threshold(), 1600);
        // The LA port with channels 3 and 4, PEC on, 8-bit.
        dlg.channelPanel()->selectExtPort(false);
        // Index 0 is the SCL channel and index 1 SDA, as the fields read back below show.
        dlg.channelPanel()->setChannel(0, 3);
        dlg.channelPanel()->setChannel(1, 4);
        child<QCheckBox>(&dlg, "m_CK_PEC")->setChecked(true);
        child<QComboBox>(&dlg, "m_CB_AddrMode")->setCurrentIndex(1);
        param.SetSampleRate(10000000);
        dlg.SettingOK();
    }
    // The pointer refers to the param's own block and is used again after the second SettingOK,
    // where it shows the new values.
    const quint8 *b = param.Blob();
    EXPECT_EQ(b[PAParam::PortFlag], 0);
    EXPECT_EQ(param.Field(P::SclChannel), 3);
    EXPECT_EQ(param.Field(P::SdaChannel), 4);
    // One bit per channel: 1 << 3 | 1 << 4 = 0x18. The default channels 14 and 15 later give
    // 0xC000 in the same way.
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0x0018);
    EXPECT_EQ(param.Field(P::Pec), 1);
    EXPECT_EQ(param.Field(P::AddressMode), 1);
    // The 10 MHz set before SettingOK does not stay; the rate ends at 50 MHz.
    EXPECT_EQ(param.GetSampleRate(), 50000000u);
    EXPECT_EQ(param.Field(P::FwOption), 5);
    quint8 la[PADecodeSettingSize];
    param.BuildLaConfig(la);
    EXPECT_EQ(PAGetLE<quint16>(la, 130), 0x1004);
    // Reopened, then the defaults.
    cSMBusSetDlg again(&param);
    EXPECT_FALSE(again.channelPanel()->isExtPortSelected());
    EXPECT_EQ(again.channelPanel()->channel(0), 3);
    EXPECT_TRUE(child<QCheckBox>(&again, "m_CK_PEC")->isChecked());
    // Resets the form, and the SettingOK after it carries the defaults into the param object.
    again.SettingDefault();
    again.SettingOK();
    EXPECT_EQ(b[PAParam::PortFlag], 1);
    EXPECT_EQ(param.Field(P::SclChannel), 14);
    EXPECT_EQ(param.Field(P::SdaChannel), 15);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0xC000);
    EXPECT_EQ(param.Field(P::Pec), 0);
    EXPECT_EQ(param.Field(P::AddressMode), 0);
}

TEST(SMBusSetDlg, ClockStretchingThroughTheSubDialog)
{
    cSMBusParam param;
    cSMBusSetDlg dlg(&param);
    auto *check = child<QCheckBox>(&dlg, "ckClkStretching");
    auto *button = child<QAbstractButton>(&dlg, "bnClkStretching");
    // Queued before the click because the sub-dialog is modal: the click does not return until it
    // closes, and the timer fires inside its event loop. Without it the test would hang.
    QTimer::singleShot(0, [] {
        auto *sub = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // A failed assertion here leaves only the lambda, and the test body carries on.
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->windowTitle(), "Clock Stretching Settings");
        sub->findChild<QCheckBox *>("ckTrigClkStretching")->setChecked(true);
        sub->findChild<QCheckBox *>("ckViolation")->setChecked(true);
        // click() also emits clicked(), which setChecked() does not.
        sub->findChild<QCheckBox *>("ckTrigTimeout")->click();
        sub->findChild<QLineEdit *>("leTimeout")->setText("1000");
        sub->findChild<QPushButton *>("bnOK")->click();
    });
    check->click();
    EXPECT_TRUE(button->isEnabled());
    // The sub-dialog's OK has already written these fields to the param object, before SettingOK
    // of the main dialog is called.
    const quint8 *b = param.Blob();
    EXPECT_EQ(b[P::StretchCheck], 1);
    EXPECT_EQ(b[P::TimeoutCheck], 1);
    EXPECT_EQ(b[P::ViolationCheck], 1);
    EXPECT_EQ(param.Field(P::TimeoutNs), 1000);
    dlg.SettingOK();
    EXPECT_EQ(b[P::StretchEnabled], 1);
    const quint8 *fw = param.BuildFwBlock();
    EXPECT_EQ(fw[112], 0xF8);
    EXPECT_EQ(fw[113], 50);
    // Cancelled: nothing changes; unchecked: the three checks go, the timeout stays.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    // The button opens the sub-dialog again, and the timer queued above closes it without OK.
    button->click();
    EXPECT_EQ(b[P::ViolationCheck], 1);
    // No timer is queued for this click, since unchecking must not open the sub-dialog.
    check->click();
    EXPECT_EQ(b[P::StretchCheck], 0);
    EXPECT_EQ(b[P::TimeoutCheck], 0);
    EXPECT_EQ(b[P::ViolationCheck], 0);
    EXPECT_EQ(param.Field(P::TimeoutNs), 1000);
}

TEST(SMBusSetDlg, SeenWholeInTheProtocolDialog)
{
    // The threshold panel among them, on the port and on the LA channels.
    for (const quint8 port : {1, 0}) {
        cSMBusParam param;
        // The port is set before the dialog is built, because the form takes its starting state
        // from the param object.
        param.Blob()[PAParam::PortFlag] = port;
        cSMBusSetDlg dlg(&param);
        // The helper returns a text, and an empty one means it found no part outside; comparing
        // the text itself puts any finding into the failure message.
        EXPECT_EQ(partsOutsideProtocolDialog(&dlg).toStdString(), "") << "port " << int(port);
    }
}
