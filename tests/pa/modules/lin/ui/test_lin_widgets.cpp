// The LIN filter panel and settings panel: typed identifiers, protected
// identifiers and data bytes -> filter blob -> visible rows, blob -> form,
// and form -> settings -> firmware parameter block.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/lin/LINModule.h"
#include "pa/modules/lin/ui/LINFilterWidget.h"
#include "pa/modules/lin/ui/cLINSetDlg.h"
#include "sim/pa/I2CWords.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/common/WidgetTestHelpers.h"
#include "support/PageTestTools.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

using namespace pa::modules::lin;
namespace P = LINParamField;
namespace FF = LINFilterField;

namespace {

// Every word built here has bit 31 set, and the character sits in the low 8 bits. The mask keeps a
// larger int from spilling into the flag bits.
quint32 ev(quint32 flags, int c = 0) { return 0x80000000u | flags | quint32(c & 0xFF); }

// Relies on the base class for the context, the row store and the feeding of words. Selecting the
// LIN protocol here is what makes the casts to cLINFilter in the tests valid.
struct Module : ModuleContext<cLINParam> {
    Module() : ModuleContext(LINProtocolId) {}
    // LIN 2.x frames: break, sync, the characters, the frame end with the checksum again.
    void frames(std::initializer_list<std::initializer_list<int>> list)
    {
        // Each inner list is one frame after its sync: the protected identifier, the data, then
        // the checksum. {0xBA, 0x41, 0x10} becomes seven words: time, break, sync 0x55, the three
        // characters, and an end word with 0x10 again.
        std::vector<quint32> w;
        for (const auto &chars : list) {
            w.push_back(simpa::EncodeTimeWord(100));
            w.push_back(ev(1u << 9));
            w.push_back(ev(1u << 10, 0x55));
            int last = 0;
            for (int c : chars) {
                w.push_back(ev(1u << 10, c));
                last = c;
            }
            // The end word repeats the last character and adds bit 8, so the last entry of a list
            // always serves as the checksum. An empty list would end with 0.
            w.push_back(ev((1u << 10) | (1u << 8), last));
        }
        capture(w);
    }
    // One digit per stored row, in row order: 1 where the current filter lets the row through, 0
    // where it hides it. The predicate is asked anew on each call, so the string follows the
    // latest filter blob.
    QString shown()
    {
        QString s;
        for (qint64 r = 0; r < store.Count(); ++r)
            s += PARowPredicate(&ctx, r, 0) ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
};

} // namespace

TEST(LINFilterWidget, TypedValuesBecomeConditions)
{
    Module m;
    // 3A (BA) 41; 3A (7A) 42 (a wrong parity the firmware leaves to the note); 10 (50) 3A; 21 (61) 41.
    m.frames({{0xBA, 0x41, 0x10}, {0x7A, 0x42, 0x11}, {0x50, 0x3A, 0x12}, {0x61, 0x41, 0x13}});
    ASSERT_EQ(m.store.Count(), 4);
    LINFilterWidget w(static_cast<cLINFilter *>(m.ctx.filter));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Form"));
    auto *id = child<QLineEdit>(&w, "m_edIDValue");
    auto *pid = child<QLineEdit>(&w, "m_edPIDValue");
    auto *data = child<QLineEdit>(&w, "m_edDataValue");
    // One set of typed texts, the four enable flags expected in the blob, and the expected result
    // of shown().
    struct Case {
        const char *id, *pid, *data;
        quint8 enabled, idOn, pidOn, dataOn;
        const char *shown;
    };
    // A matching row is hidden, not kept. The identifier is the low six bits of the protected one:
    // 0xBA and 0x7A both give 3A, so "3a" yields 0011, while the protected "ba" hits row 0 alone.
    // Row 2 carries 3A as data and stays. Conditions add up: identifier 10 hides row 2 and data 42
    // hides row 1, giving 1001. A text without two leading hex digits ("3", "4", "g1") sets no
    // condition, and characters after the second are ignored.
    const Case cases[] = {
        {"3a", "", "", 1, 1, 0, 0, "0011"},   {"3", "", "", 0, 0, 0, 0, "1111"},
        {"", "ba", "", 1, 0, 1, 0, "0111"},   {"", "", "41", 1, 0, 0, 1, "0110"},
        {"3Axyz", "", "4", 1, 1, 0, 0, "0011"}, {"g1", "7A", "", 1, 0, 1, 0, "1011"},
        {"10", "", "42", 1, 1, 0, 1, "1001"}, {"", "", "", 0, 0, 0, 0, "1111"},
    };
    // One panel and one filter serve all cases, so every pass writes all three fields, empty ones
    // included. Otherwise a condition of the case before would remain; the last case checks that
    // all of them switch off again.
    for (const Case &c : cases) {
        id->setText(QLatin1String(c.id));
        pid->setText(QLatin1String(c.pid));
        data->setText(QLatin1String(c.data));
        w.FilterApply();
        // Read only after FilterApply, which carries the typed texts into the blob.
        const quint8 *b = m.ctx.filter->Blob();
        EXPECT_EQ(b[FF::Enabled], c.enabled) << c.id << "|" << c.pid << "|" << c.data;
        EXPECT_EQ(b[FF::IdOn], c.idOn) << c.id;
        EXPECT_EQ(b[FF::PidOn], c.pidOn) << c.pid;
        EXPECT_EQ(b[FF::DataOn], c.dataOn) << c.data;
        EXPECT_FALSE(w.isEdited(0));
        EXPECT_EQ(m.shown(), QLatin1String(c.shown)) << c.id << "|" << c.pid << "|" << c.data;
    }
    // The typed texts come back in the panel; Clear empties it and shows every row.
    id->setText(QStringLiteral("3a"));
    w.FilterApply();
    EXPECT_EQ(PAGetLE<qint32>(m.ctx.filter->Blob(), FF::IdValue), 0x3A);
    // A second panel on the same filter has only the filter to read from. The lower-case "3a"
    // shows that the typed text itself was kept, since a text formatted from the number comes out
    // in upper case, as 4F does below.
    LINFilterWidget again(static_cast<cLINFilter *>(m.ctx.filter));
    EXPECT_EQ(child<QLineEdit>(&again, "m_edIDValue")->text(), QStringLiteral("3a"));
    EXPECT_TRUE(child<QLineEdit>(&again, "m_edPIDValue")->text().isEmpty());
    again.show();
    QApplication::processEvents();
    keepShot(&again, QStringLiteral("lin-filter"));
    again.FilterClear();
    EXPECT_TRUE(child<QLineEdit>(&again, "m_edIDValue")->text().isEmpty());
    EXPECT_EQ(m.ctx.filter->Blob()[FF::Enabled], 0);
    EXPECT_EQ(m.shown(), QStringLiteral("1111"));
    // A blob from a file (no typed texts) shows its values.
    quint8 blob[LINFilterBlobSize] = {};
    // The blob begins with its own size as a 32-bit little-endian number.
    PASetLE<qint32>(blob, 0, LINFilterBlobSize);
    blob[FF::Enabled] = 1;
    blob[FF::DataOn] = 1;
    PASetLE<qint32>(blob, FF::DataValue, 0x4F);
    ASSERT_TRUE(PASetFilter(&m.ctx, blob, sizeof(blob), 0));
    // With no typed text kept, the panel has to format the stored number: 0x4F becomes "4F".
    static_cast<cLINFilter *>(m.ctx.filter)->dataText.clear();
    LINFilterWidget loaded(static_cast<cLINFilter *>(m.ctx.filter));
    EXPECT_EQ(child<QLineEdit>(&loaded, "m_edDataValue")->text(), QStringLiteral("4F"));
}

TEST(LINSettingDialog, FormToSettingsAndFirmwareBlock)
{
    Module m;
    cLINSetDlg dlg(m.param());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("LIN Settings"));
    auto *pol = child<QComboBox>(&dlg, "m_cb_Polarity");
    auto *cks = child<QComboBox>(&dlg, "m_cb_Chksum");
    auto *ver = child<QComboBox>(&dlg, "m_cb_Ver");
    ASSERT_EQ(ver->count(), 3);
    EXPECT_EQ(ver->itemText(2), QStringLiteral("LIN 1.3"));
    EXPECT_EQ(cks->itemText(1), QStringLiteral("Enhanced"));
    EXPECT_EQ(pol->itemText(1), QStringLiteral("Idle Low"));
    cChannelWidget *panel = dlg.channelPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->dataRate(), 9600);
    EXPECT_EQ(dlg.thresholdPanel()->threshold(), 1600);
    dlg.show();
    QApplication::processEvents();
    keepShot(&dlg, QStringLiteral("lin-settings"));

    // One state of the form, and the value that byte 110 of the firmware block must take for it.
    struct Case {
        int channel, rate, version, checksum, polarity;
        quint8 byte110;
    };
    const Case cases[] = {{3, 19200, 0, 1, 0, 0x7E}, {15, 9600, 2, 0, 1, 0x9E}, {0, 300, 1, 0, 0, 0x3E}};
    // The same dialog is reused, so each case sets all five inputs and leaves nothing over from
    // the one before.
    for (const Case &c : cases) {
        panel->setChannel(0, c.channel);
        panel->setDataRate(c.rate);
        ver->setCurrentIndex(c.version);
        cks->setCurrentIndex(c.checksum);
        pol->setCurrentIndex(c.polarity);
        // OK moves the form into the parameter object; the checks below read that object, not the
        // widgets.
        dlg.SettingOK();
        const quint8 *b = m.param()->Blob();
        EXPECT_EQ(m.param()->Field(P::Channel), c.channel);
        // The mask has one bit per channel: channel 3 gives 0x0008, and channel 15 gives 0x8000,
        // the highest that fits 16 bits.
        EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), quint16(1u << c.channel));
        EXPECT_EQ(m.param()->Field(P::Baud), c.rate);
        EXPECT_EQ(m.param()->GetBitRate(), quint32(c.rate));
        // The sample rate is not entered in the form; it must follow from the baud rate by the
        // parameter class's own rule.
        EXPECT_EQ(m.param()->GetSampleRate(), cProtocolParam::SampleRateForBaudRate(quint32(c.rate)));
        EXPECT_EQ(m.param()->Field(P::Version), c.version);
        EXPECT_EQ(m.param()->Field(P::Checksum), c.checksum);
        EXPECT_EQ(m.param()->Field(P::Polarity), c.polarity);
        EXPECT_EQ(m.param()->Field(P::Interface), 5);
        EXPECT_EQ(b[PAParam::PortFlag], 0);
        quint8 *block = nullptr;
        // The call allocates the block and hands it over through the pointer, so the test frees it
        // with delete[] once the bytes are checked.
        ASSERT_EQ(PABuildFwParam(&m.ctx, &block), LINFwParamSize);
        EXPECT_EQ(block[110], c.byte110) << c.rate;
        EXPECT_EQ(PAGetLE<quint16>(block, 0), quint16(1u << c.channel));
        delete[] block;
    }
    // Default puts the panel back; OK stores it.
    dlg.SettingDefault();
    // The last case left 300 baud and version 1, so the rate and version checks pass only if
    // Default really resets them.
    EXPECT_EQ(panel->channel(0), 0);
    EXPECT_EQ(panel->dataRate(), 9600);
    EXPECT_EQ(ver->currentIndex(), 0);
    EXPECT_EQ(dlg.thresholdPanel()->threshold(), 1600);
    dlg.SettingOK();
    EXPECT_EQ(m.param()->Field(P::Baud), 9600);
    EXPECT_EQ(m.param()->Field(P::Version), 0);
    // A stored setting opens as it was saved.
    m.param()->SetField(P::Version, 2);
    m.param()->SetField(P::Baud, 19200);
    m.param()->SetField(P::Channel, 6);
    // The fields were set directly on the parameter object, past the open dialog. A new dialog is
    // built because the form must take its values from that object when it opens.
    cLINSetDlg reopened(m.param());
    EXPECT_EQ(child<QComboBox>(&reopened, "m_cb_Ver")->currentIndex(), 2);
    EXPECT_EQ(reopened.channelPanel()->dataRate(), 19200);
    EXPECT_EQ(reopened.channelPanel()->channel(0), 6);
}
