// The I2C filter panel and settings panel: form -> filter blob -> visible
// rows, blob -> form, and form -> settings -> firmware parameter block.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/i2c/I2CModule.h"
#include "pa/modules/i2c/cI2CFilter.h"
#include "pa/modules/i2c/ui/I2CFilterWidget.h"
#include "pa/modules/i2c/ui/cI2CSetDlg.h"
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
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace pa::modules::i2c;
using namespace simpa;
namespace F = I2CFilterField;
namespace P = I2CParamField;

namespace {

// Rows: 0 legend, 1 write 50 [1A 2B 3C], 2 read 50* (no data), 3 write 234
// (10-bit) [1A], 4 write 51 [1A], 5 data lost.
struct Rows {
    Rows()
    {
        SelectProtocol(&ctx, I2CProtocolId);
        // The stores are attached by pointer before the first feed, so the decoded rows land in
        // this fixture's own store, where visible() counts them.
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        // The first byte of a packet is the address shifted left by one, with the read bit at the
        // bottom: 0xA0 is a write to 0x50, 0xA1 a read from 0x50 and 0xA2 a write to 0x51. F4 34
        // is a 10-bit address: bits 2 and 1 of F4 give binary 10, which above 0x34 makes 0x234.
        // The true on 0xA1 marks that byte as not acknowledged.
        const std::vector<quint32> words = {
            I2CStartWord(), I2CByteWord(0xA0), I2CByteWord(0x1A), I2CByteWord(0x2B), I2CByteWord(0x3C), I2CStopWord(),
            I2CStartWord(), I2CByteWord(0xA1, true), I2CStopWord(),
            I2CStartWord(), I2CByteWord(0xF4), I2CByteWord(0x34), I2CByteWord(0x1A), I2CStopWord(),
            I2CStartWord(), I2CByteWord(0xA2), I2CByteWord(0x1A), I2CStopWord(), EncodeTimeWord(1, true)};
        // The length is given in bytes, hence four for each 32-bit word.
        PAFeed(&ctx, words.data(), qint32(words.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
    // This body runs before the members are destroyed, so the module is closed while the store and
    // lock it was given still exist.
    ~Rows() { CloseModule(&ctx); }
    // Asks the row predicate about each row in turn. The Enabled byte is not touched here, so the
    // result depends on what the panel itself stored: a FilterApply that left the filter disabled
    // would show all six rows.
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

// One filling of the filter panel. The cases set it by position, so the order of the members
// matters: swapping two of the bools would still compile but make the cases tick other boxes.
struct Form {
    const char *addr = "";
    bool notAddr = false;
    const char *addr10 = "";
    bool notAddr10 = false;
    bool acked = false, nacked = false, read = false, write = false;
    const char *data = "";
    bool notData = false;
};

// Enters a form into a panel through its child widgets, found by their name strings. The text is
// typed as key events, so it passes through the line edits' own input handling and is added to
// what is already there; the callers therefore pass a freshly made panel with an empty filter
// behind it.
void fill(I2CFilterWidget &w, const Form &f)
{
    QTest::keyClicks(child<QLineEdit>(&w, "m_edAddrValue"), f.addr);
    child<QCheckBox>(&w, "m_CK_Not7BitAddr")->setChecked(f.notAddr);
    QTest::keyClicks(child<QLineEdit>(&w, "m_edAddrValueEx"), f.addr10);
    child<QCheckBox>(&w, "m_CK_Not10BitAddr")->setChecked(f.notAddr10);
    child<QCheckBox>(&w, "m_CK_ACKADDR")->setChecked(f.acked);
    child<QCheckBox>(&w, "m_CK_NACKADDR")->setChecked(f.nacked);
    child<QCheckBox>(&w, "m_CK_Read")->setChecked(f.read);
    child<QCheckBox>(&w, "m_CK_Write")->setChecked(f.write);
    QTest::keyClicks(child<QLineEdit>(&w, "m_edDataValue"), f.data);
    child<QCheckBox>(&w, "m_CK_NotData")->setChecked(f.notData);
}

} // namespace

TEST(I2CFilterWidget, FormToBlobToVisibleRows)
{
    struct Case {
        const char *name;
        Form form;
        std::vector<int> visible;
    };
    // Rows 0 and 5 have no direction, and the filter hides them unless both directions are hidden.
    // That is why "write only" leaves just the read in row 2, while "read and write" leaves
    // exactly 0 and 5. "Acked" also leaves row 2, the one packet whose address was NACKed. In the
    // junk pattern "zz" is not hex and 300 does not fit a byte, so 1A 2B remains and the result
    // equals that of the clean pattern.
    const std::vector<Case> cases = {
        {"nothing", {}, {0, 1, 2, 3, 4, 5}},
        {"address 50", {"50"}, {3, 4}},
        {"not address 50", {"50", true}, {1, 2, 3}},
        {"10-bit 234", {"", false, "234"}, {1, 2, 4}},
        {"pattern 1A 2B", {"", false, "", false, false, false, false, false, "1A 2B"}, {0, 2, 3, 4, 5}},
        {"not pattern 1A 2B", {"", false, "", false, false, false, false, false, "1A 2B", true}, {1}},
        {"pattern with junk", {"", false, "", false, false, false, false, false, "1A zz 300 2B"}, {0, 2, 3, 4, 5}},
        {"write only", {"", false, "", false, false, false, false, true}, {2}},
        {"read and write", {"", false, "", false, false, false, true, true}, {0, 5}},
        {"acked", {"", false, "", false, true}, {2}},
        {"nacked, both directions", {"", false, "", false, false, true, true, true}, {0, 5}},
    };
    for (const Case &c : cases) {
        Rows rows;
        // The cast is unchecked and relies on the I2C protocol having been selected in Rows. The
        // panel is declared after rows, so it is destroyed first, before the module that owns the
        // filter is closed.
        I2CFilterWidget w(static_cast<cI2CFilter *>(rows.ctx.filter));
        fill(w, c.form);
        w.FilterApply();
        EXPECT_EQ(rows.visible(), c.visible) << c.name;
        // Once applied, the form and the blob agree, so nothing counts as edited.
        EXPECT_FALSE(w.isEdited(0)) << c.name;
        // Clear makes every row visible again.
        w.FilterClear();
        EXPECT_EQ(rows.visible(), (std::vector<int>{0, 1, 2, 3, 4, 5})) << c.name;
        EXPECT_TRUE(child<QLineEdit>(&w, "m_edAddrValue")->text().isEmpty());
    }
}

TEST(I2CFilterWidget, BlobBytesOfAFullForm)
{
    Rows rows;
    I2CFilterWidget w(static_cast<cI2CFilter *>(rows.ctx.filter));
    // Lower case, a leading zero and extra spaces are deliberate: the blob must hold plain
    // numbers, and the text rebuilt from it below is in normal form. Only the 10-bit "not" box
    // stays off, so a mix-up with its 7-bit neighbour would show.
    fill(w, {"5a", true, "3ff", false, true, true, true, true, " 01  fe 7  ", true});
    EXPECT_TRUE(w.isEdited(0));
    w.FilterApply();
    // This pointer is kept to the end of the test and read again after the second FilterApply, so
    // the panel has to change the blob in place.
    const quint8 *b = rows.ctx.filter->Blob();
    // A size of 1 reads a single byte, any other size a little-endian 32-bit value. Reading a
    // one-byte flag as 32 bits would mix in the bytes after it.
    struct Field {
        int offset;
        int size;
        qint64 value;
    };
    // Offset 0 holds the blob's own length, 124. Each pattern byte takes a 32-bit slot, so 01 FE
    // 07 lies at Pattern, +4 and +8, the slot at +12 stays 0 and PatternLength is 3. A hidden
    // write is stored as 3 and a hidden read as 2, not as 1.
    const std::vector<Field> fields = {
        {0, 4, 124},          {F::Enabled, 1, 1},     {F::Address, 4, 0x5A},  {F::AddressNot, 4, 1},
        {F::AddressOn, 1, 1}, {F::Address10, 4, 0x3FF}, {F::Address10Not, 4, 0}, {F::Address10On, 1, 1},
        {F::HideWrite, 4, 3}, {F::HideRead, 4, 2},    {F::HideAcked, 4, 1},   {F::HideNacked, 4, 1},
        {F::Pattern, 4, 1},   {F::Pattern + 4, 4, 0xFE}, {F::Pattern + 8, 4, 7}, {F::Pattern + 12, 4, 0},
        {F::DataNot, 4, 1},   {F::DataOn, 1, 1},      {F::PatternLength, 4, 3},
    };
    for (const Field &f : fields) {
        const qint64 got = f.size == 1 ? b[f.offset] : PAGetLE<qint32>(b, f.offset);
        EXPECT_EQ(got, f.value) << "offset " << f.offset;
    }

    // The blob shown again in a fresh panel.
    I2CFilterWidget again(static_cast<cI2CFilter *>(rows.ctx.filter));
    EXPECT_EQ(child<QLineEdit>(&again, "m_edAddrValue")->text(), "5A");
    EXPECT_TRUE(child<QCheckBox>(&again, "m_CK_Not7BitAddr")->isChecked());
    EXPECT_EQ(child<QLineEdit>(&again, "m_edAddrValueEx")->text(), "3FF");
    // The text is rebuilt from the numbers, not remembered: upper case, single spaces and no
    // leading zeros, so " 01  fe 7  " comes back as "1 FE 7".
    EXPECT_EQ(child<QLineEdit>(&again, "m_edDataValue")->text(), "1 FE 7");
    EXPECT_TRUE(child<QCheckBox>(&again, "m_CK_NotData")->isChecked());
    for (const char *box : {"m_CK_ACKADDR", "m_CK_NACKADDR", "m_CK_Read", "m_CK_Write"})
        EXPECT_TRUE(child<QCheckBox>(&again, box)->isChecked()) << box;
    EXPECT_FALSE(again.isEdited(0));

    // Unchecking everything keeps the filter enabled until it is cleared.
    again.ResetChildWidgets(&again);
    again.FilterApply();
    EXPECT_EQ(b[F::Enabled], 1);
    EXPECT_EQ(b[F::AddressOn], 0);
    EXPECT_EQ(PAGetLE<qint32>(b, F::HideWrite), 0);
}

TEST(I2CFilterWidget, PatternTextParsing)
{
    // Tokens are hex and split at spaces or tabs. Those outside 0 to FF are dropped without ending
    // the parse: in the last case -1 is negative and 100 means 256, so 0x10 alone is kept, its
    // prefix accepted. Values after the eighth are ignored.
    const std::vector<std::pair<QString, std::vector<qint32>>> cases = {
        {"1A zz 300 2B", {0x1A, 0x2B}},
        {"", {}},
        {"  ff\t0 ", {0xFF, 0}},
        {"1 2 3 4 5 6 7 8 9 A", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"-1 100 0x10", {0x10}},
    };
    for (const auto &[text, want] : cases) {
        // Left uninitialised on purpose of the check below, which reads all eight slots: the
        // parser has to zero the ones it does not fill.
        qint32 pattern[8];
        const int n = I2CFilterWidget::QStr2QUI32Buf(text, pattern);
        ASSERT_EQ(n, int(want.size())) << text.toStdString();
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(pattern[i], i < n ? want[size_t(i)] : 0) << text.toStdString() << " " << i;
    }
    // 0x100 does not fit a byte and is written as 0, its low eight bits. A count of 12 is cut to
    // the eight slots, which gives seven spaces.
    const qint32 p[8] = {0x1A, 0x0B, 0x100, 0, 0, 0, 0, 0};
    EXPECT_EQ(I2CFilterWidget::QUI32Buf2QStr(p, 3), "1A B 0");
    EXPECT_EQ(I2CFilterWidget::QUI32Buf2QStr(p, 12).count(' '), 7);
}

TEST(I2CSetDlg, OpensOnTheDefaultsAndConfirmsFiveMegahertz)
{
    cI2CParam param;
    cI2CSetDlg dlg(&param);
    EXPECT_EQ(dlg.windowTitle(), "I2C Settings");
    EXPECT_TRUE(dlg.channelPanel()->isExtPortSelected());
    EXPECT_EQ(dlg.channelPanel()->channel(0), 0);
    EXPECT_EQ(dlg.channelPanel()->channel(1), 1);
    EXPECT_EQ(child<QComboBox>(&dlg, "cbSampleRate")->currentIndex(), 2);
    EXPECT_EQ(child<QComboBox>(&dlg, "cbSampleRate")->currentText(), "5MHz");
    EXPECT_EQ(child<QComboBox>(&dlg, "m_CB_AddrMode")->currentText(), "7-bit addressing");
    // The fresh parameter block says 50 MHz although the dialog already shows 5 MHz, and this
    // difference does not count as an edit. Only SettingOK writes the shown rate, with its period
    // of 1e9 / 5e6 = 200 ns.
    EXPECT_EQ(param.GetSampleRate(), 50000000u);
    EXPECT_FALSE(dlg.isEdited(0));
    dlg.SettingOK();
    EXPECT_EQ(param.GetSampleRate(), 5000000u);
    EXPECT_EQ(PAGetLE<qint32>(param.Blob(), P::SamplePeriod), 200);
    EXPECT_EQ(PAGetLE<quint16>(param.Blob(), PAParam::ChannelMask), 0xC000);
}

TEST(I2CSetDlg, SettingsToParameterBytes)
{
    struct Case {
        const char *name;
        bool port;
        int scl, sda, rate, mode, mv;
        quint16 mask;
        quint64 hz;
        qint32 period;
    };
    // On the LA channels the mask has one bit for each chosen line: 3 and 4 give 0x0008 + 0x0010 =
    // 0x0018. The period is 1e9 divided by the rate, so 20 MHz gives 50 ns.
    const std::vector<Case> cases = {
        {"LA channels 3 and 4", false, 3, 4, 0, 0, 1200, 0x0018, 1000000, 1000},
        {"port", true, 7, 9, 5, 1, 1800, 0xC000, 50000000, 20},
        {"LA 15 and 0, 20 MHz", false, 15, 0, 4, 1, 3300, 0x8001, 20000000, 50},
    };
    for (const Case &c : cases) {
        cI2CParam param;
        // Starts with every bit set, so the 0xBF expected later shows that confirming clears bit 6
        // (0x40) and keeps the other seven.
        param.Blob()[PAParam::OptionByte] = 0xFF;
        cI2CSetDlg dlg(&param);
        dlg.channelPanel()->selectExtPort(c.port);
        dlg.channelPanel()->setChannel(0, c.scl);
        dlg.channelPanel()->setChannel(1, c.sda);
        child<QComboBox>(&dlg, "cbSampleRate")->setCurrentIndex(c.rate);
        child<QComboBox>(&dlg, "m_CB_AddrMode")->setCurrentIndex(c.mode);
        dlg.thresholdPanel()->setThreshold(c.mv);
        EXPECT_TRUE(dlg.isEdited(0)) << c.name;
        dlg.SettingOK();
        const quint8 *b = param.Blob();
        EXPECT_EQ(b[PAParam::PortFlag], c.port ? 1 : 0) << c.name;
        EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), c.mask) << c.name;
        // The chosen rows are stored even for the port, where 7 and 9 have no effect on the mask.
        EXPECT_EQ(PAGetLE<qint32>(b, P::SclChannel), c.scl) << c.name;
        EXPECT_EQ(PAGetLE<qint32>(b, P::SdaChannel), c.sda) << c.name;
        EXPECT_EQ(param.GetSampleRate(), c.hz) << c.name;
        EXPECT_EQ(PAGetLE<qint32>(b, P::SamplePeriod), c.period) << c.name;
        EXPECT_EQ(PAGetLE<qint32>(b, P::RateChoice), c.rate) << c.name;
        EXPECT_EQ(PAGetLE<qint32>(b, P::AddressMode), c.mode) << c.name;
        // The panel has one threshold, and it goes to both the probe and the port field, whichever
        // input is selected.
        EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ProbeThreshold), c.mv) << c.name;
        EXPECT_EQ(PAGetLE<quint16>(b, PAParam::PortThreshold), c.mv) << c.name;
        EXPECT_EQ(b[PAParam::OptionByte], 0xBF) << c.name;
        EXPECT_EQ(PAGetLE<qint32>(b, P::FwOption), 5) << c.name;
        EXPECT_EQ(b[P::LayoutVersion], 32) << c.name;
        // The firmware block follows the stored settings.
        const quint8 *fw = param.BuildFwBlock();
        // The firmware block gets a separate one-bit mask for each line, taken from the lines
        // really used: channel 3 becomes 0x0008, while the port gives 0x4000 and 0x8000 in place
        // of the stored rows.
        const int fwScl = c.port ? 14 : c.scl, fwSda = c.port ? 15 : c.sda;
        EXPECT_EQ(PAGetLE<quint16>(fw, 0), quint16(1u << fwScl)) << c.name;
        EXPECT_EQ(PAGetLE<quint16>(fw, 2), quint16(1u << fwSda)) << c.name;
        EXPECT_EQ(fw[112], 0) << c.name;
        EXPECT_EQ(fw[116], 1u << 5) << c.name;
        // Reopening shows what was stored.
        cI2CSetDlg again(&param);
        EXPECT_EQ(again.channelPanel()->isExtPortSelected(), c.port) << c.name;
        if (!c.port) {
            EXPECT_EQ(again.channelPanel()->channel(0), c.scl) << c.name;
            EXPECT_EQ(again.channelPanel()->channel(1), c.sda) << c.name;
        }
        EXPECT_EQ(child<QComboBox>(&again, "cbSampleRate")->currentIndex(), c.rate) << c.name;
        EXPECT_EQ(again.thresholdPanel()->threshold(), c.mv) << c.name;
    }
}

TEST(I2CSetDlg, ClockStretchingChecksThroughTheSubDialog)
{
    cI2CParam param;
    cI2CSetDlg dlg(&param);
    auto *check = child<QCheckBox>(&dlg, "ckClkStretching");
    auto *button = child<QPushButton>(&dlg, "bnClkStretching");
    EXPECT_FALSE(button->isEnabled());

    // Checking the box opens the sub-dialog; it is confirmed with the timeout
    // check on and 1000 ns typed.
    QTimer::singleShot(0, [] {
        auto *sub = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->windowTitle(), "Clock Stretching Settings");
        sub->findChild<QCheckBox *>("ckTrigClkStretching")->setChecked(true);
        sub->findChild<QCheckBox *>("ckTrigTimeout")->click();
        sub->findChild<QLineEdit *>("leTimeout")->setText("1000");
        sub->findChild<QPushButton *>("bnOK")->click();
    });
    // The click does not return until the modal sub-dialog closes, so the timer has to be queued
    // before it: it fires inside the dialog's own event loop. Queued afterwards, it would never
    // get to run.
    check->click();
    EXPECT_TRUE(button->isEnabled());
    const quint8 *b = param.Blob();
    // The three checks and the timeout are in the parameter block as soon as the sub-dialog is
    // confirmed, before SettingOK of the main dialog. StretchEnabled is looked at only after
    // SettingOK.
    EXPECT_EQ(b[P::StretchCheck], 1);
    EXPECT_EQ(b[P::TimeoutCheck], 1);
    EXPECT_EQ(b[P::ViolationCheck], 0);
    EXPECT_EQ(PAGetLE<qint32>(b, P::TimeoutNs), 1000);
    dlg.SettingOK();
    EXPECT_EQ(b[P::StretchEnabled], 1);
    // Stretching and timeout flags; 1000 ns at 5 MHz (200 ns) is 5 ticks.
    const quint8 *fw = param.BuildFwBlock();
    EXPECT_EQ(fw[112], 0xF0);
    EXPECT_EQ(fw[113], 5);

    // A cancelled sub-dialog changes nothing.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    button->click();
    EXPECT_EQ(PAGetLE<qint32>(b, P::TimeoutNs), 1000);

    // Unchecking clears the three checks at once.
    check->click();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(b[P::StretchCheck], 0);
    EXPECT_EQ(b[P::TimeoutCheck], 0);
    EXPECT_EQ(b[P::ViolationCheck], 0);
    // The firmware flags drop to 0 without another SettingOK.
    EXPECT_EQ(param.BuildFwBlock()[112], 0);

    // Defaults: port, rows 0 and 1, 5 MHz, 7-bit, 1600 mV.
    dlg.channelPanel()->selectExtPort(false);
    // The input and the SCL row are moved off their defaults first, so SettingDefault has
    // something to restore.
    dlg.channelPanel()->setChannel(0, 6);
    dlg.SettingDefault();
    EXPECT_TRUE(dlg.channelPanel()->isExtPortSelected());
    EXPECT_EQ(dlg.channelPanel()->channel(0), 0);
    EXPECT_EQ(child<QComboBox>(&dlg, "cbSampleRate")->currentIndex(), 2);
    EXPECT_EQ(dlg.thresholdPanel()->threshold(), 1600);
}

TEST(I2CSetDlg, SeenWholeInTheProtocolDialog)
{
    // The threshold panel among them, on the port and on the LA channels.
    for (const quint8 port : {1, 0}) {
        cI2CParam param;
        // The flag is set before the dialog is made, because the dialog takes its input selection
        // from the parameter block when it opens.
        param.Blob()[PAParam::PortFlag] = port;
        cI2CSetDlg dlg(&param);
        EXPECT_EQ(partsOutsideProtocolDialog(&dlg).toStdString(), "") << "port " << int(port);
    }
}

TEST(I2CWidgets, TheRegistryMakesThePanelsForAPage)
{
    PAModuleCtx ctx;
    ASSERT_GE(SelectProtocol(&ctx, I2CProtocolId), 0);
    std::unique_ptr<QWidget> set(PACreateSetDialog(3, &ctx));
    // The checked cast proves the panel's type before the unchecked casts to it below.
    ASSERT_TRUE(dynamic_cast<cI2CSetDlg *>(set.get()));
    EXPECT_EQ(static_cast<cI2CSetDlg *>(set.get())->channelPanel()->device(), 3);
    std::unique_ptr<QWidget> filter(PACreateFilterWidget(3, &ctx, 0));
    ASSERT_TRUE(dynamic_cast<I2CFilterWidget *>(filter.get()));
    EXPECT_EQ(static_cast<I2CFilterWidget *>(filter.get())->filter(), ctx.filter);
    // Both panels go before the module is closed, since the filter panel points at ctx.filter.
    // Left to the end of the scope, they would outlive CloseModule.
    set.reset();
    filter.reset();
    CloseModule(&ctx);
}
