// The CAN filter panel and settings panel: form -> filter blob -> visible
// rows, blob -> form, and form -> settings -> firmware parameter block.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/can/CANModule.h"
#include "pa/modules/can/ui/CANFilterWidget.h"
#include "pa/modules/can/ui/cCANSetDlg.h"
#include "sim/pa/CANWordSource.h"
#include "sim/pa/CANWords.h"
#include "widgets/cChannelWidget.h"
#include "widgets/cThresWidget.h"

#include "pa/modules/common/WidgetTestHelpers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

using namespace pa::modules::can;
using namespace simpa;
namespace P = CANParamField;
namespace FF = CANFilterField;

namespace {

// Builds a frame whose CRC is computed from its own fields, so id, extended, data and dlc must be
// filled in before the CRC line. With damaged set, the lowest CRC bit is flipped, which guarantees
// a mismatch while the rest of the frame stays intact.
CANFrame frame(uint32_t id, std::vector<uint8_t> data, bool extended = false, bool damaged = false)
{
    CANFrame f;
    f.id = id;
    f.extended = extended;
    f.data = std::move(data);
    f.dlc = uint8_t(f.data.size());
    f.crc = CANCrcBits(CANFrameBits(f, true), 0x4599, 15, 0) ^ (damaged ? 1u : 0u);
    return f;
}

// Rows: 0x0FF len 2, 0x150 len 1 (damaged CRC), 0x7FF len 8, ext 0x12345 len 0
struct Module {
    // The protocol has to be selected first because that gives the context the decoder used two
    // lines later. The sinks and stores are attached before feeding so that the decoded rows land
    // in the store.
    Module()
    {
        SelectProtocol(&ctx, CANProtocolId);
        PASetSinks(&ctx, &store, nullptr, 0, nullptr);
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        std::vector<quint32> w;
        for (const CANFrame &f : {frame(0xFF, {1, 2}), frame(0x150, {9}, false, true),
                                  frame(0x7FF, {1, 2, 3, 4, 5, 6, 7, 8}), frame(0x12345, {}, true)})
            for (const CANByteEvent &e : CANFrameEvents(f))
                w.push_back(CANByteWord(e.byte, e.start, e.end, e.code));
        // The length is passed in bytes, four per 32-bit word.
        PAFeed(&ctx, w.data(), qint32(w.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
    // Runs before the members are destroyed, so the store and the lock attached to the decoder
    // still exist while the module closes.
    ~Module() { CloseModule(&ctx); }
    cCANParam *param() { return static_cast<cCANParam *>(ctx.param); }
    // Returns one character per stored row, in row order: 1 if the row passes the current filter,
    // 0 if it is hidden. With the four rows above, "0100" means that only 0x150 remains visible.
    QString shown()
    {
        QString s;
        for (qint64 r = 0; r < store.Count(); ++r)
            s += PARowPredicate(&ctx, r, 0) ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    PAModuleCtx ctx;
    QMutex lock;
    PARowStore store;
};

} // namespace

TEST(CANFilterWidget, FormToBlobToVisibleRows)
{
    // A row that meets a criterion is hidden, not kept. From 7ff with an empty upper bound selects
    // 0x7FF and 0x12345, leaving "1100". Criteria add up: extended plus error hides 0x12345 and
    // the damaged 0x150, leaving "1010". Not inverts the selection: length from 2 with not hides
    // the rows of length 1 and 0, again "1010".
    struct Case {
        const char *from1, *to1;
        bool not1;
        const char *from2, *to2;
        bool base, extended, error;
        const char *lenFrom, *lenTo;
        bool lenNot;
        quint8 enabled;
        const char *shown;
    } cases[] = {
        {"", "", false, "", "", false, false, false, "", "", false, 0, "1111"},
        {"7ff", "", false, "", "", false, false, false, "", "", false, 1, "1100"},
        {"200", "100", true, "", "", false, false, false, "", "", false, 1, "0100"},
        {"", "ff", false, "12345", "12345", false, false, false, "", "", false, 1, "0110"},
        {"", "", false, "", "", true, false, false, "", "", false, 1, "0001"},
        {"", "", false, "", "", false, true, true, "", "", false, 1, "1010"},
        {"", "", false, "", "", false, false, false, "", "8", false, 1, "0000"},
        {"", "", false, "", "", false, false, false, "2", "", true, 1, "1010"},
    };
    for (const Case &c : cases) {
        // A new module for each case keeps the filter blob of one case from affecting the next.
        Module m;
        ASSERT_EQ(m.store.Count(), 4);
        CANFilterWidget w(static_cast<cCANFilter *>(m.ctx.filter));
        QTest::keyClicks(child<QLineEdit>(&w, "m_edIDFrom1"), QLatin1String(c.from1));
        QTest::keyClicks(child<QLineEdit>(&w, "m_edIDTo1"), QLatin1String(c.to1));
        child<QCheckBox>(&w, "m_cbIDNot1")->setChecked(c.not1);
        QTest::keyClicks(child<QLineEdit>(&w, "m_edIDFrom2"), QLatin1String(c.from2));
        QTest::keyClicks(child<QLineEdit>(&w, "m_edIDTo2"), QLatin1String(c.to2));
        child<QCheckBox>(&w, "m_cbStandardFrame")->setChecked(c.base);
        child<QCheckBox>(&w, "m_cbExtendFrame")->setChecked(c.extended);
        child<QCheckBox>(&w, "m_cbError")->setChecked(c.error);
        QTest::keyClicks(child<QLineEdit>(&w, "m_cbLenFrom"), QLatin1String(c.lenFrom));
        QTest::keyClicks(child<QLineEdit>(&w, "m_cbLenTo"), QLatin1String(c.lenTo));
        child<QCheckBox>(&w, "m_cbLenNot")->setChecked(c.lenNot);
        w.FilterApply();
        // Enabled stays 0 only for the untouched form; one filled criterion is enough to make it
        // 1.
        EXPECT_EQ(m.ctx.filter->Blob()[FF::Enabled], c.enabled) << c.shown;
        EXPECT_EQ(m.shown(), QLatin1String(c.shown)) << c.from1 << "/" << c.to1;
        // Applying also clears the edited state that the typing and ticking above may have set.
        EXPECT_FALSE(w.isEdited(0));
    }
    // The stored bounds of the edge cases.
    Module m;
    CANFilterWidget w(static_cast<cCANFilter *>(m.ctx.filter));
    QTest::keyClicks(child<QLineEdit>(&w, "m_edIDFrom1"), QStringLiteral("7ff"));
    QTest::keyClicks(child<QLineEdit>(&w, "m_edIDFrom2"), QStringLiteral("200"));
    QTest::keyClicks(child<QLineEdit>(&w, "m_edIDTo2"), QStringLiteral("100"));
    QTest::keyClicks(child<QLineEdit>(&w, "m_cbLenTo"), QStringLiteral("8"));
    w.FilterApply();
    const quint8 *b = m.ctx.filter->Blob();
    EXPECT_EQ(PAGetLE<qint32>(b, FF::Range1Low), 0x7FF);
    // An empty upper bound is stored as the largest 29-bit identifier, so the range also covers
    // extended frames.
    EXPECT_EQ(PAGetLE<qint32>(b, FF::Range1High), 0x1FFFFFFF);
    // The bounds were typed in reverse, 200 to 100, and are stored in ascending order.
    EXPECT_EQ(PAGetLE<qint32>(b, FF::Range2Low), 0x100);
    EXPECT_EQ(PAGetLE<qint32>(b, FF::Range2High), 0x200);
    EXPECT_EQ(PAGetLE<qint32>(b, FF::LengthLow), 0);
    EXPECT_EQ(PAGetLE<qint32>(b, FF::LengthHigh), 8);
    // Back into a fresh form; clear shows every row again.
    CANFilterWidget again(static_cast<cCANFilter *>(m.ctx.filter));
    again.FilterUpdate2UI();
    // Identifiers come back in upper-case hex, padded on the left with a space to four characters.
    EXPECT_EQ(child<QLineEdit>(&again, "m_edIDFrom1")->text(), QStringLiteral(" 7FF"));
    // This field was typed as 100; it now reads 200 because the form is filled from the ordered
    // bounds in the blob.
    EXPECT_EQ(child<QLineEdit>(&again, "m_edIDTo2")->text(), QStringLiteral(" 200"));
    EXPECT_EQ(child<QLineEdit>(&again, "m_cbLenTo")->text(), QStringLiteral("8"));
    // Clearing takes effect without a FilterApply call. Just before it the length range 0 to 8
    // covers all four rows, so the change from hidden to visible is real.
    again.FilterClear();
    EXPECT_EQ(m.shown(), QStringLiteral("1111"));
}

TEST(CANSetDlg, OpeningOkAndDefaults)
{
    // The expected sample rate is 16 times the faster of the two stored rates, raised to the next
    // supported step. The data phase counts even with FD off: in the first case 500 kbps gives 8
    // MHz, although the bit rate alone would need only 4 MHz. Bit rates are in bit/s, data phase
    // values in kbit/s.
    struct Case {
        int bitRate;
        bool fd;
        const char *dataPhase;
        quint32 storedBitRate;
        qint32 storedKbps;
        quint64 sampleRate;
    } cases[] = {
        {250000, false, "500", 250000, 500, 10000000},     // 8 MHz raised to 10 MHz
        {2000000, true, "1000", 2000000, 2000, 50000000},  // data phase raised to the bit rate; 32 MHz -> 50 MHz
        {500, false, "10000", 1000, 10000, 200000000},     // bit rate clamped; 160 MHz -> 200 MHz
    };
    for (const Case &c : cases) {
        PAModuleCtx ctx;
        ASSERT_EQ(SelectProtocol(&ctx, CANProtocolId), 1);
        auto *param = static_cast<cCANParam *>(ctx.param);
        // An out-of-range sample point becomes 80, not the nearest limit, which would be 70 for
        // 65.
        param->SetSamplePoint(65);
        param->SetPortFlag(false);
        param->SetField(P::Channel, 5);
        {
            // The dialog works on the parameter object owned by the context, so this inner scope
            // destroys it before CloseModule runs.
            cCANSetDlg dlg(param);
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("CAN Settings"));
            EXPECT_EQ(child<QSlider>(&dlg, "m_sdSamplePoint")->value(), 80);   // 65 lies outside 70..80
            EXPECT_EQ(child<QLabel>(&dlg, "m_txtSamplePoint")->text(), QStringLiteral("Sample Point [80%]"));
            EXPECT_EQ(child<QComboBox>(&dlg, "m_cbDataPhase")->count(), 20);
            EXPECT_EQ(child<QComboBox>(&dlg, "m_cbDataPhase")->currentText(), QStringLiteral("1000"));
            EXPECT_EQ(dlg.channelPanel()->channel(0), 5);
            dlg.channelPanel()->setDataRate(c.bitRate);
            child<QGroupBox>(&dlg, "m_cbCANFD")->setChecked(c.fd);
            child<QComboBox>(&dlg, "m_cbDataPhase")->setCurrentText(QLatin1String(c.dataPhase));
            child<QRadioButton>(&dlg, "m_rbNon_ISO_CRC")->setChecked(true);
            dlg.SettingOK();
            EXPECT_EQ(param->GetBitRate(), c.storedBitRate);
            EXPECT_EQ(param->FdRate(), c.storedKbps);
            EXPECT_EQ(param->GetSampleRate(), c.sampleRate) << c.bitRate;
            EXPECT_EQ(param->FdEnabled(), c.fd);
            EXPECT_FALSE(param->IsoCrc());
            EXPECT_EQ(param->SamplePoint(), 80);
            EXPECT_EQ(param->Field(P::TimingShift), 5);
            // The mask has one bit per channel: channel 5 gives 1 << 5 = 0x20.
            EXPECT_EQ(PAGetLE<quint16>(param->Blob(), PAParam::ChannelMask), 0x20);
            quint8 *fw = nullptr;
            // The builder allocates the block and hands it to the caller, which releases it with
            // delete[]. The fatal assertion stops the test before a missing or short block is
            // read.
            ASSERT_EQ(PABuildFwParam(&ctx, &fw), CANFwParamSize);
            EXPECT_EQ(PAGetLE<quint16>(fw, 0), 0x20);
            EXPECT_EQ(fw[119], 0);
            delete[] fw;
            // Defaults are checked after the form was moved away from them, so the ISO choice, for
            // example, has to be switched back.
            dlg.SettingDefault();
            EXPECT_FALSE(child<QGroupBox>(&dlg, "m_cbCANFD")->isChecked());
            EXPECT_TRUE(child<QRadioButton>(&dlg, "m_rbISO_CRC")->isChecked());
            EXPECT_EQ(child<QComboBox>(&dlg, "m_cbDataPhase")->currentText(), QStringLiteral("1000"));
            const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
            // Images are written only when the variable names a directory, and only for the single
            // FD case, so nothing is overwritten by a later case. They are taken after
            // SettingDefault and therefore show the default settings.
            if (!dir.isEmpty() && c.fd) {
                dlg.resize(dlg.sizeHint());
                dlg.grab().save(dir + QStringLiteral("/can_settings.png"));
                CANFilterWidget filter(static_cast<cCANFilter *>(ctx.filter));
                filter.grab().save(dir + QStringLiteral("/can_filter.png"));
            }
        }
        CloseModule(&ctx);
    }
}
