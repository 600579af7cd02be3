// The PMBus filter panel and settings panel: form -> filter blob -> visible
// rows and back, and form -> settings -> blocks.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/pmbus/PMBusModule.h"
#include "pa/modules/pmbus/ui/PMBusFilterWidget.h"
#include "pa/modules/pmbus/ui/cPMBusSetDlg.h"
#include "sim/pa/I2CWords.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace pa::modules::pmbus;
using namespace simpa;
namespace F = PMBusFilterField;
namespace P = PMBusParamField;

namespace {

// Drives the PMBus filter and settings panels through their real child widgets and checks what
// reaches the filter blob, the visible rows and the parameter object. Controls are looked up by
// object name, so renaming one in a form breaks the lookup here. Filter tests run on a small
// decoded capture, whose rows are read back through the module's row predicate after a form is
// applied. Settings tests need just a parameter object, which is declared before the dialog so
// that it outlives it.
template <class T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Rows: 0 READ_VOUT write to 0x58, 1 its read, 2 OPERATION write to 0x59.
struct Rows {
    // The store is attached before the words are fed, so the decoded rows have somewhere to go.
    // The stream has no time words, and its last START makes no row.
    Rows()
    {
        SelectProtocol(&ctx, PMBusProtocolId);
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        const std::vector<quint32> words = {
            I2CStartWord(), I2CByteWord(0xB0), I2CByteWord(0x8B), I2CStartWord(true), I2CByteWord(0xB1),
            I2CByteWord(0x00), I2CByteWord(0x0C), I2CStopWord(),
            I2CStartWord(), I2CByteWord(0xB2), I2CByteWord(0x01), I2CByteWord(0x80), I2CStopWord(), I2CStartWord()};
        PAFeed(&ctx, words.data(), qint32(words.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
    // Closes the module while the mutex and store attached to it are still alive.
    ~Rows() { CloseModule(&ctx); }
    // Returns the indexes of the rows the current filter lets through, in ascending order.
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

TEST(PMBusFilterWidget, FormToRowsAndBack)
{
    // A filter hides what it matches, so address 58 leaves row 2, and with Not it leaves rows 0
    // and 1. Command 8B hides row 0 but not its read, because row 1 carries no command of its own;
    // with Not, rows 1 and 2 are hidden.
    const struct {
        const char *addr;
        bool notAddr;
        const char *cmd;
        bool notCmd;
        std::vector<int> visible;
    } cases[] = {
        {"", false, "", false, {0, 1, 2}},
        {"58", false, "", false, {2}},
        {"58", true, "", false, {0, 1}},
        {"", false, "8b", false, {1, 2}},
        {"", false, "8B", true, {0}},
    };
    for (const auto &c : cases) {
        Rows rows;
        PMBusFilterWidget w(static_cast<cPMBusFilter *>(rows.ctx.filter));
        QTest::keyClicks(child<QLineEdit>(&w, "m_edAddrValue"), c.addr);
        child<QCheckBox>(&w, "m_CK_Not7BitAddr")->setChecked(c.notAddr);
        QTest::keyClicks(child<QLineEdit>(&w, "m_edCmdValue"), c.cmd);
        child<QCheckBox>(&w, "m_CK_NotCmdValue")->setChecked(c.notCmd);
        w.FilterApply();
        EXPECT_EQ(rows.visible(), c.visible) << c.addr << c.cmd;
        // A second panel on the same filter object starts from the blob, so it shows what was
        // really stored. The command typed as 8b comes back in upper case.
        PMBusFilterWidget again(static_cast<cPMBusFilter *>(rows.ctx.filter));
        EXPECT_EQ(child<QLineEdit>(&again, "m_edCmdValue")->text(), QString::fromLatin1(c.cmd).toUpper());
        // The Not box is expected back just for a case that also gave an address.
        EXPECT_EQ(child<QCheckBox>(&again, "m_CK_Not7BitAddr")->isChecked(), c.notAddr && *c.addr);
        // Clearing takes effect by itself; no further FilterApply is needed for the rows to
        // return.
        w.FilterClear();
        EXPECT_EQ(rows.visible(), (std::vector<int>{0, 1, 2}));
    }
    Rows rows;
    PMBusFilterWidget w(static_cast<cPMBusFilter *>(rows.ctx.filter));
    // Checking the Write box hides both writes, rows 0 and 2, and leaves the read. The blob stores
    // 3 for this option, not 1.
    child<QCheckBox>(&w, "m_CK_Write")->setChecked(true);
    w.FilterApply();
    EXPECT_EQ(rows.visible(), std::vector<int>({1}));
    EXPECT_EQ(PAGetLE<qint32>(rows.ctx.filter->Blob(), F::HideWrite), 3);
}

TEST(PMBusSetDlg, DefaultsAndChannels)
{
    cPMBusParam param;
    cPMBusSetDlg dlg(&param);
    EXPECT_TRUE(dlg.channelPanel()->isExtPortSelected());
    EXPECT_EQ(child<QCheckBox>(&dlg, "m_CK_PEC")->text(), QStringLiteral("PMBus PEC"));
    EXPECT_FALSE(child<QAbstractButton>(&dlg, "bnClkStretching")->isEnabled());
    // The external port is the default, and it has to be deselected before the channel numbers
    // count.
    dlg.channelPanel()->selectExtPort(false);
    dlg.channelPanel()->setChannel(0, 3);
    dlg.channelPanel()->setChannel(1, 4);
    child<QCheckBox>(&dlg, "m_CK_PEC")->setChecked(true);
    dlg.SettingOK();
    EXPECT_EQ(param.Field(P::SclChannel), 3);
    EXPECT_EQ(param.Field(P::SdaChannel), 4);
    // SCL on 3 and SDA on 4 give 0x0008 | 0x0010.
    EXPECT_EQ(PAGetLE<quint16>(param.Blob(), PAParam::ChannelMask), 0x0018);
    EXPECT_EQ(param.Field(P::Pec), 1);
    quint8 la[PADecodeSettingSize];
    param.BuildLaConfig(la);
    EXPECT_EQ(PAGetLE<quint16>(la, 130), 3);
    EXPECT_EQ(PAGetLE<quint16>(la, 134), 3);
    dlg.SettingDefault();
    // The defaults are stored by a second OK. The port is selected again, so the mask returns to
    // bits 14 and 15.
    dlg.SettingOK();
    EXPECT_EQ(PAGetLE<quint16>(param.Blob(), PAParam::ChannelMask), 0xC000);
    EXPECT_EQ(param.Field(P::Pec), 0);
}

TEST(PMBusSetDlg, ClockStretchingShowsAndStoresThePMBusValues)
{
    cPMBusParam param;
    // The pointer stays valid through the test, so the checks at the end read what the dialogs
    // wrote into the same blob.
    quint8 *b = param.Blob();
    // Set before the dialog is built, since the button is disabled by default and a click on a
    // disabled button does nothing.
    b[P::StretchEnabled] = 1;
    b[P::StretchCheck] = 1;
    b[P::TimeoutCheck] = 1;
    param.SetField(P::TimeoutNs, 2000);
    cPMBusSetDlg dlg(&param);
    auto *button = child<QAbstractButton>(&dlg, "bnClkStretching");
    QString shown;
    bool stretchingShown = false;
    // Queued before the click because the click opens a modal dialog and does not return until it
    // closes. The timer fires inside the dialog's own event loop and works its controls from
    // there.
    QTimer::singleShot(0, [&] {
        auto *sub = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Inside the lambda this returns from the lambda alone, not from the test.
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->windowTitle(), "Clock Stretching Settings");
        stretchingShown = sub->findChild<QCheckBox *>("ckTrigClkStretching")->isChecked();
        shown = sub->findChild<QLineEdit *>("leTimeout")->text();
        sub->findChild<QCheckBox *>("ckViolation")->setChecked(true);
        sub->findChild<QLineEdit *>("leTimeout")->setText("3000");
        // Closes the sub-dialog with its values accepted, which lets the click below return.
        sub->findChild<QPushButton *>("bnOK")->click();
    });
    button->click();
    // The flag starts as false, so this also fails if the timer never got as far as reading the
    // box.
    EXPECT_TRUE(stretchingShown) << "the PMBus clause's values reach the sub-dialog";
    EXPECT_EQ(shown, QStringLiteral("2000"));
    // The two checks already set survive, the violation check is added and the new time-out is
    // stored. SettingOK of the outer dialog is not called, so the sub-dialog's OK is enough to
    // write them.
    EXPECT_EQ(b[P::StretchCheck], 1);
    EXPECT_EQ(b[P::TimeoutCheck], 1);
    EXPECT_EQ(b[P::ViolationCheck], 1);
    EXPECT_EQ(param.Field(P::TimeoutNs), 3000);
}
