// The BiSS-C filter panel and settings panel: address texts -> filter blob
// -> visible rows, blob -> form, and form -> settings blob.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/bissc/BissCModule.h"
#include "pa/modules/bissc/ui/BissCFilterWidget.h"
#include "pa/modules/bissc/ui/cBissCSetDlg.h"
#include "sim/pa/BisscWordSource.h"
#include "sim/pa/BisscWords.h"
#include "sim/pa/I2CWords.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/common/WidgetTestHelpers.h"
#include "support/PageTestTools.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace pa::modules::bissc;
using namespace simpa;
namespace P = BissCParamField;
namespace FF = BissCFilterField;

namespace {

// Checks the BiSS-C filter and settings panels against the blobs they edit. One small capture
// gives six rows of known kinds. Each filter case fills the form, applies it and reads the result
// twice, as blob fields and as the string of rows still shown; a second panel on the same filter
// then has to restore the form from the blob. The settings test goes from the form over SettingOK
// to the parameter block and on to the firmware array.
BisscTransaction frame(BisscKind kind, uint8_t address)
{
    BisscTransaction t;
    t.kind = kind;
    t.address = address;
    t.idl = 0x3C;
    if (kind == BisscKind::Read || kind == BisscKind::Write)
        t.data = {0x55};
    t.ids = 8;
    t.ida = 8;
    return t;
}

// Rows: read 10, write 2A, read 07, not implemented 7E, broadcast, addressed.
struct Module : ModuleContext<cBissCParam, cBissCFilter> {
    Module() : ModuleContext(BissCProtocolId)
    {
        std::vector<quint32> w;
        for (const BisscTransaction &t :
             {frame(BisscKind::Read, 0x10), frame(BisscKind::Write, 0x2A), frame(BisscKind::Read, 0x07),
              frame(BisscKind::NotImplemented, 0x7E), frame(BisscKind::Broadcast, 0), frame(BisscKind::Addressed, 0)}) {
            // One idle cycle ahead of each frame separates it from the one before. It has no time
            // word, which is enough here because no test in this file reads row times.
            w.push_back(EncodeBisscEvent(0, 0));
            for (const auto &b : BisscFrameBits(t)) {
                w.push_back(EncodeTimeWord(10));
                w.push_back(EncodeBisscEvent(b.first, b.second));
            }
        }
        capture(w);
    }
    // One character per stored row, so a lost or extra row changes the length and fails the
    // comparison too.
    QString shown()
    {
        QString s;
        for (qint64 r = 0; r < store.Count(); ++r)
            s += PARowPredicate(&ctx, r, 0) ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
};

} // namespace

TEST(BissCFilterWidget, AddressTexts)
{
    Module m;
    BissCFilterWidget w(m.filter());
    // A single digit counts only when a space follows it, so a closing "7" is dropped while "7 "
    // gives 7. Three digits in a row give no value, text that is not hexadecimal gives 0, and the
    // list stops at eight values.
    struct Case {
        const char *text;
        std::vector<quint32> values;
    } cases[] = {
        {"10 2A 7", {0x10, 0x2A}},
        {"10 2A 07", {0x10, 0x2A, 0x07}},
        {"10 2a 7 ", {0x10, 0x2A, 0x07}},
        {"01 02 03 04 05 06 07 08 09 0A", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"123 45", {0x45}},
        {"zz 12", {0, 0x12}},
        {"   ", {}},
    };
    for (const Case &c : cases) {
        quint32 values[8] = {}, count = 99;
        w.UIUpdate2Param(QString::fromLatin1(c.text), values, &count, 0);
        EXPECT_EQ(std::vector<quint32>(values, values + count), c.values) << c.text;
    }
    quint32 list[3] = {0x10, 0x2A, 0x7}, n = 3;
    // Each value is written as two digits and a space. The closing space belongs to the format,
    // and the reopened form below expects it as well.
    EXPECT_EQ(w.ParamUpdate2UI(list, &n), "10 2A 07 ");
}

TEST(BissCFilterWidget, FormToBlobToVisibleRows)
{
    // The 7 has no space behind it, so the filter holds 10 and 2A. Row 2, the read of 07,
    // therefore stays visible in the first case and is hidden in the inverted one. A ticked box
    // hides its kind: in the third case the reads, rows 0 and 2, give 010111.
    struct Case {
        const char *address;
        bool invert, read, write, nonImpl, addressed, broadcast;
        const char *shown;
    } cases[] = {
        {"10 2A 7", false, false, false, false, false, false, "001111"},
        {"10 2A 7", true, false, false, false, false, false, "110011"},
        {"", false, true, false, false, false, false, "010111"},
        {"", false, false, true, true, false, false, "101011"},
        {"", false, false, false, false, true, true, "111100"},
    };
    for (const Case &c : cases) {
        Module m;
        BissCFilterWidget w(m.filter());
        child<QLineEdit>(&w, "m_edAddrValue")->setText(QString::fromLatin1(c.address));
        child<QCheckBox>(&w, "m_CK_NotAddr")->setChecked(c.invert);
        child<QCheckBox>(&w, "m_CK_RegRead")->setChecked(c.read);
        child<QCheckBox>(&w, "m_CK_RegWrite")->setChecked(c.write);
        child<QCheckBox>(&w, "m_CK_NonImplement")->setChecked(c.nonImpl);
        child<QCheckBox>(&w, "m_CK_Cmd_Addressed")->setChecked(c.addressed);
        child<QCheckBox>(&w, "m_CK_Cmd_Broadcast")->setChecked(c.broadcast);
        w.FilterApply();
        EXPECT_EQ(m.shown(), QLatin1String(c.shown)) << c.address << c.invert;
        const quint8 *b = m.filter()->Blob();
        EXPECT_EQ(b[FF::Enabled], 1);
        if (*c.address) {
            EXPECT_EQ(PAGetLE<qint32>(b, FF::AddressCount), 2);
            EXPECT_EQ(PAGetLE<qint32>(b, FF::Addresses), 0x10);
            EXPECT_EQ(PAGetLE<qint32>(b, FF::Addresses + 4), 0x2A);
        }
        // Reopened: the form shows the blob.
        BissCFilterWidget again(m.filter());
        // The text is rebuilt from the parsed addresses and not from what was typed, so the loose
        // 7 is gone.
        again.FilterUpdate2UI();
        EXPECT_EQ(child<QLineEdit>(&again, "m_edAddrValue")->text(), *c.address ? "10 2A " : "");
        EXPECT_EQ(child<QCheckBox>(&again, "m_CK_NotAddr")->isChecked(), c.invert && *c.address);
        EXPECT_EQ(child<QCheckBox>(&again, "m_CK_RegRead")->isChecked(), c.read);
        EXPECT_EQ(child<QCheckBox>(&again, "m_CK_Cmd_Broadcast")->isChecked(), c.broadcast);
    }
    // Every box cleared after a filter: still enabled, no condition, every row shown.
    Module m;
    BissCFilterWidget w(m.filter());
    child<QCheckBox>(&w, "m_CK_RegRead")->setChecked(true);
    w.FilterApply();
    child<QCheckBox>(&w, "m_CK_RegRead")->setChecked(false);
    w.FilterApply();
    // Applying an empty form still leaves the filter enabled; it hides nothing because no
    // condition is set. FilterClear is what takes Enabled back to 0.
    EXPECT_EQ(m.filter()->Blob()[FF::Enabled], 1);
    EXPECT_EQ(m.shown(), "111111");
    w.FilterClear();
    EXPECT_EQ(m.filter()->Blob()[FF::Enabled], 0);
    child<QLineEdit>(&w, "m_edAddrValue")->setText("10 2A 7");
    child<QCheckBox>(&w, "m_CK_Cmd_Addressed")->setChecked(true);
    w.resize(320, 240);
    keepShot(&w, QStringLiteral("bissc-filter-widget"));
}

TEST(BissCSetDlg, FormToSettings)
{
    Module m;
    quint8 *b = m.param()->Blob();
    // These start values differ from the ones expected after SettingOK, so the later checks show
    // that the dialog writes them. The option byte goes from 0x41 to 0x01: bit 0x40 is cleared and
    // the lowest bit stays.
    PASetLE<quint64>(b, PAParam::SampleRate, 1000000);
    PASetLE<quint16>(b, PAParam::ChannelMask, 3);
    b[PAParam::OptionByte] = 0x41;
    cBissCSetDlg dlg(m.param());
    EXPECT_EQ(child<QPlainTextEdit>(&dlg, "m_EtBitLength")->toPlainText(), "12");
    EXPECT_EQ(dlg.channelPanel()->channel(0), 0);
    EXPECT_EQ(dlg.channelPanel()->channel(1), 1);
    dlg.channelPanel()->setChannel(0, 5);
    dlg.channelPanel()->setChannel(1, 6);
    child<QPlainTextEdit>(&dlg, "m_EtBitLength")->setPlainText("24");
    dlg.resize(560, 360);
    keepShot(&dlg, QStringLiteral("bissc-settings"));
    dlg.SettingOK();
    EXPECT_EQ(m.param()->MaChannel(), 5);
    EXPECT_EQ(m.param()->SloChannel(), 6);
    EXPECT_EQ(m.param()->DataLength(), 24);
    EXPECT_EQ(PAGetLE<quint64>(b, PAParam::SampleRate), 50000000u);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0xFFFF);
    EXPECT_EQ(b[PAParam::OptionByte], 0x01);
    EXPECT_EQ(m.param()->Field(P::TimingShift), 6);
    quint8 *fw = nullptr;
    ASSERT_EQ(PABuildFwParam(&m.ctx, &fw), BissCFwParamSize);
    // The channels arrive as masks, 1 << 5 = 0x20 and 1 << 6 = 0x40.
    EXPECT_EQ(fw[0], 0x20);
    EXPECT_EQ(fw[2], 0x40);
    EXPECT_EQ(fw[113], 24);
    delete[] fw;

    EXPECT_EQ(dlg.invalidField(), QString());
    child<QPlainTextEdit>(&dlg, "m_EtBitLength")->setPlainText("twelve");
    // The protocol dialog refuses this at OK (the page test); read, it is 0.
    EXPECT_EQ(dlg.invalidField(), "Serial data length (bits): \"twelve\" is not a whole number from 0 to 255");
    // SettingOK does not refuse the text itself, so a caller that must not store 0 has to ask
    // invalidField first.
    dlg.SettingOK();
    EXPECT_EQ(m.param()->DataLength(), 0);
    dlg.SettingDefault();
    EXPECT_EQ(child<QPlainTextEdit>(&dlg, "m_EtBitLength")->toPlainText(), "12");
    EXPECT_EQ(dlg.thresholdPanel()->threshold(), 2500);
    EXPECT_EQ(dlg.channelPanel()->channel(1), 1);
}
