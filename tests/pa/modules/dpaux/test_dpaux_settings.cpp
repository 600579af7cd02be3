// The DP AUX settings (firmware parameter block, LA configuration blocks,
// version choice), the row filter on the demonstration capture and the
// detail text of a native read.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/dpaux/DPAUXModule.h"
#include "sim/pa/DpAuxWords.h"
#include "pa/modules/dpaux/DpAuxTestWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

// Checks the DP AUX module through its framework calls: parameters go into a blob, and the
// firmware block, the LA configuration blocks and the version masks are read back from it byte by
// byte. The filter tests decode the demonstration capture, write option bytes into the filter
// blob, have the counts updated and compare the rows still shown with those of an unfiltered
// module. The last tests convert a filter blob between address numberings and look at the detail
// text of single rows. Each test works on modules of its own, so settings do not carry over from
// one to another.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace pa::modules::dpaux;
using namespace simpa;
namespace FF = DPAUXFilterField;

namespace {

// A decoder with its parameter and filter objects, plus helpers that turn its output into values
// easy to compare. Options must be written before captureDemo() where they affect decoding; filter
// options can follow it, since shown() evaluates the filter anew at each call.
struct Module : ModuleContext<cDP_AUXParam, cDP_AUXFilter> {
    Module() : ModuleContext(DPAUXProtocolId) {}
    // Returns the firmware block as a byte array. PABuildFwParam hands over a buffer the caller
    // has to release with delete[], so the bytes are copied first.
    QByteArray fwBlock()
    {
        quint8 *out = nullptr;
        const qint32 n = PABuildFwParam(&ctx, &out);
        QByteArray b(reinterpret_cast<const char *>(out), n);
        delete[] out;
        return b;
    }
    void captureDemo()
    {
        // Detail and HPD rows are switched on before decoding, because the filter tests look for
        // description rows and IRQ_HPD rows in the result.
        param()->Blob()[DPAUXParamField::ShowDetail] = 1;
        param()->Blob()[DPAUXParamField::HpdEnable] = 1;
        capture(dpauxtest::ClockedWords(dpauxtest::TimedWords(DpAuxScript(0, 5)), param()->GetSampleRate(), false));
    }
    // The rows the filter shows, as "Command|Address|Description".
    QStringList shown()
    {
        // One byte for each stored row, zero at the start; a row counts as shown when the
        // predicate call leaves its byte nonzero.
        std::vector<quint8> keep(size_t(store.Count()), 0);
        PARowPredicates(&ctx, 0, store.Count(), 0, keep.data());
        QStringList out;
        for (qint64 r = 0; r < store.Count(); ++r)
            if (keep[size_t(r)])
                out << text(r);
        return out;
    }
    // Joins three cells with bars, and empty cells keep their place. A description row therefore
    // starts with two bars, as in "||00000h DPCD_REV", and the tests tell rows apart by that.
    QString text(qint64 r)
    {
        const PAReportRecord &row = *store.At(quint64(r));
        return row.cells[DPAUXCell::Command].toString() + QLatin1Char('|') + row.cells[DPAUXCell::Address].toString() +
               QLatin1Char('|') + row.cells[DPAUXCell::Description].toString();
    }
};

// The casts to quint8 keep a byte of 0x80 or more from being sign-extended where char is signed.
// Bytes 02 80 give 0x8002. Reading by bytes also allows odd offsets such as 109.
quint16 le16(const QByteArray &b, int at) { return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8); }
// Low half first: the bytes 00 00 02 13 give 0x13020000.
quint32 le32(const QByteArray &b, int at) { return quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16; }

} // namespace

TEST(DpAuxSettings, FirmwareBlockByChannelsAndRates)
{
    // The expected half and quarter are a quarter and an eighth of rate / bitRate, rounded to the
    // nearest whole number. 200,000,000 / 1,000,000 is 200, giving 50 and 25; at half that rate
    // 12.5 becomes 13; at 1,620,000 the quotient is about 123.46, giving 31 and 15. A rate of 0
    // must give 0 for both, yet units stays at 1. The aux mask is bit 0, or bit 15 with the port
    // flag set.
    struct Case {
        bool port;
        quint64 rate;
        quint32 bitRate;
        quint16 aux, hpd, half, quarter;
        quint32 units;
    } cases[] = {
        {false, 200000000, 1000000, 0x0001, 0x0002, 50, 25, 312},
        {true, 200000000, 1000000, 0x8000, 0x0002, 50, 25, 312},
        {false, 100000000, 1000000, 0x0001, 0x0002, 25, 13, 156},
        {false, 200000000, 1620000, 0x0001, 0x0002, 31, 15, 312},
        {false, 0, 1000000, 0x0001, 0x0002, 0, 0, 1},
    };
    for (const Case &c : cases) {
        Module m;
        m.param()->Blob()[PAParam::PortFlag] = c.port ? 1 : 0;
        PASetLE<quint64>(m.param()->Blob(), PAParam::SampleRate, c.rate);
        m.param()->SetBitRate(c.bitRate);
        const QByteArray fw = m.fwBlock();
        ASSERT_EQ(fw.size(), DPAUXFwParamSize);
        EXPECT_EQ(le16(fw, 0), c.aux) << c.rate;
        EXPECT_EQ(le16(fw, 2), c.hpd) << c.rate;
        EXPECT_EQ(le16(fw, 109), c.half) << c.rate << " " << c.bitRate;
        EXPECT_EQ(le16(fw, 111), c.quarter) << c.rate << " " << c.bitRate;
        EXPECT_EQ(le32(fw, 113), c.units) << c.rate;
    }
}

TEST(DpAuxSettings, DefaultsAndStoredBlobs)
{
    Module m;
    // Points into the module's own blob, so the checks further down see what PASetParam and
    // UpdateChannelMask changed without fetching it again.
    const quint8 *b = m.param()->Blob();
    EXPECT_EQ(PAGetLE<qint32>(b, PAParam::Length), DPAUXParamBlobSize);
    EXPECT_EQ(PAGetLE<qint32>(b, PAParam::ProtocolId), DPAUXProtocolId);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ProbeThreshold), 1600);
    EXPECT_EQ(PAGetLE<quint32>(b, PAParam::BitRate), 1000000u);
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0xFFFF);
    EXPECT_EQ(PAGetLE<qint32>(b, DPAUXParamField::Constant6), 6);
    EXPECT_EQ(PAGetLE<qint32>(b, DPAUXParamField::HpdChannel), 1);
    EXPECT_EQ(b[PAParam::TraceFlag], 1);
    // A stored blob with channels out of range is brought back.
    QByteArray stored(reinterpret_cast<const char *>(b), DPAUXParamBlobSize);
    // Neither 40 nor -3 is a channel. Each field goes back to its own default, 0 for AUX and 1 for
    // HPD, rather than to the nearest valid channel.
    PASetLE<qint32>(stored.data(), DPAUXParamField::AuxChannel, 40);
    PASetLE<qint32>(stored.data(), DPAUXParamField::HpdChannel, -3);
    ASSERT_TRUE(PASetParam(&m.ctx, stored.constData(), stored.size()));
    EXPECT_EQ(m.param()->Field(DPAUXParamField::AuxChannel), 0);
    EXPECT_EQ(m.param()->HpdChannel(), 1);
    // A longer blob is refused and changes nothing.
    QByteArray longer = stored + QByteArray(8, '\0');
    // The leading length is raised to match the longer array, so the refusal is due to the extra
    // bytes and not to a length that disagrees with the size passed.
    PASetLE<qint32>(longer.data(), 0, longer.size());
    EXPECT_FALSE(PASetParam(&m.ctx, longer.constData(), longer.size()));
    // The dialog's channel mask: HPD and AUX, or HPD and the port.
    m.param()->SetField(DPAUXParamField::AuxChannel, 3);
    m.param()->UpdateChannelMask();
    // Bit 3 for AUX and bit 1 for HPD: 0x0008 | 0x0002.
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0x000A);
    m.param()->Blob()[PAParam::PortFlag] = 1;
    m.param()->UpdateChannelMask();
    EXPECT_EQ(PAGetLE<quint16>(b, PAParam::ChannelMask), 0x8002);
    // With the port flag set, the update also moves the AUX channel itself from 3 to 15, which is
    // where bit 15 of the mask 0x8002 comes from.
    EXPECT_EQ(m.param()->Field(DPAUXParamField::AuxChannel), 15);
}

TEST(DpAuxSettings, LaConfigurationBlocks)
{
    Module m;
    // The names go through an array of pointers, while the display names share one flat array with
    // 32 bytes for each entry; the second one therefore starts at display + 32.
    char names[4][32] = {};
    char *np[4] = {names[0], names[1], names[2], names[3]};
    char display[4 * 32] = {};
    // Filled with 0x55 so that a field expected to be 0, such as the channel at offset 134, passes
    // only if it was really written.
    QByteArray buf(2 * DPAUXLaBlockSize, '\x55');
    // A new module has HPD disabled, so one block is made although the buffer has room for two.
    EXPECT_EQ(PALaConfigBlocks(&m.ctx, buf.data(), buf.size(), np, display), 1);
    EXPECT_EQ(quint8(buf[0]), 1);
    EXPECT_EQ(le32(buf, 1), 0x13020000u);
    EXPECT_EQ(le32(buf, 5), 0x00543210u);
    EXPECT_EQ(le32(buf, 9), 0x02664000u);
    EXPECT_EQ(le16(buf, 134), 0);
    EXPECT_EQ(le16(buf, 390), 1);
    EXPECT_STREQ(names[0], "DP_AuxCh");
    EXPECT_STREQ(display, "Aux");

    // HPD enabled: two blocks in 784 bytes, none in 392.
    m.param()->Blob()[DPAUXParamField::HpdEnable] = 1;
    m.param()->Blob()[PAParam::PortFlag] = 1;
    // With room for one block where two are needed, the call reports 0 instead of delivering the
    // first alone. The name arrays may be null here.
    EXPECT_EQ(PALaConfigBlocks(&m.ctx, buf.data(), DPAUXLaBlockSize, nullptr, nullptr), 0);
    EXPECT_EQ(PALaConfigBlocks(&m.ctx, buf.data(), buf.size(), np, display), 2);
    EXPECT_EQ(le32(buf, DPAUXLaBlockSize + 1), 0x13021000u);
    // The port's AUX line arrives in the trace (and a converted capture) on
    // channel 12, the last of its 13 lines, while the firmware block and the
    // trigger name the port's channel 15; HPD on its channel.
    EXPECT_EQ(le16(buf, 134), 12);
    EXPECT_EQ(le16(buf, DPAUXLaBlockSize + 134), 1);
    // Both blocks carry the same name; the display name is what tells AUX and HPD apart.
    EXPECT_STREQ(names[1], "DP_AuxCh");
    EXPECT_STREQ(display + 32, "HPD");
}

// The version choice selects the register names of the decoding.
TEST(DpAuxSettings, VersionChoiceMasks)
{
    // Masks have one bit for each index. The eDP mask stays 0 unless EdpSelected is set, and an
    // eDP index past the last one is held at it: 9 gives bit 6. Coding index 0 gives mask 1 and
    // index 1 gives mask 2.
    struct Case {
        quint32 dp, edpSelected, edp, coding;
        quint32 dpMask, edpMask, codingMask;
    } cases[] = {
        {8, 0, 0, 1, 1u << 8, 0, 2},      // DP 2.1 with 128b/132b
        {6, 0, 0, 0, 1u << 6, 0, 1},      // DP 1.4
        {12, 0, 0, 5, 1u << 9, 0, 1},     // above the last: the last; coding 2 or more as 8b/10b
        {6, 1, 5, 0, 1u << 6, 1u << 5, 1},
        {6, 1, 9, 0, 1u << 6, 1u << 6, 1},
    };
    for (const Case &c : cases) {
        Module m;
        quint8 *v = m.param()->VersionBlock();
        PASetLE<quint32>(v, DpVersionField::ChoiceSet, 1);
        PASetLE<quint32>(v, DpVersionField::DpIndex, c.dp);
        PASetLE<quint32>(v, DpVersionField::EdpSelected, c.edpSelected);
        PASetLE<quint32>(v, DpVersionField::EdpIndex, c.edp);
        PASetLE<quint32>(v, DpVersionField::CodingIndex, c.coding);
        const DpcdVersionState s = m.param()->VersionMasks();
        EXPECT_EQ(s.dpVersionMask, c.dpMask) << c.dp;
        EXPECT_EQ(s.edpVersionMask, c.edpMask) << c.edp;
        EXPECT_EQ(s.codingMask, c.codingMask) << c.coding;
    }
}

// Filter settings, each on the demonstration capture.
TEST(DpAuxFilter, SelectionsHideTheirRows)
{
    // The unfiltered rows are the reference for every case below; the same script and seed are
    // decoded each time, so differences come from the filter alone.
    Module all;
    all.captureDemo();
    const QStringList every = all.shown();
    ASSERT_GT(every.size(), 500);
    // Looks only at the command column, so a description that mentions the same words is not
    // counted.
    auto count = [](const QStringList &rows, const char *command) {
        int n = 0;
        for (const QString &r : rows)
            n += r.section(QLatin1Char('|'), 0, 0).contains(QLatin1String(command));
        return n;
    };

    // Each case pairs a function that sets option bytes with one that judges the rows left, given
    // the unfiltered rows as well. The lambdas capture nothing, which is what lets them be stored
    // as plain function pointers.
    struct Case {
        const char *name;
        void (*set)(quint8 *blob);
        bool (*check)(const QStringList &shown, const QStringList &every);
    } cases[] = {
        {"Native Read", [](quint8 *b) { b[FF::Requests + 7] = 1; },
         [](const QStringList &s, const QStringList &e) {
             // The reads go; the replies stay with the description rows that follow them.
             return s.filter(QStringLiteral("Native Read")).isEmpty() && !s.filter(QStringLiteral("AUX ACK")).isEmpty() &&
                    s.contains(QStringLiteral("||00000h DPCD_REV")) && e.contains(QStringLiteral("||00000h DPCD_REV")) &&
                    !s.filter(QStringLiteral("Native Write")).isEmpty();
         }},
        {"Native Write and the rows it describes", [](quint8 *b) { b[FF::Requests + 6] = 1; },
         [](const QStringList &s, const QStringList &e) {
             // A write's description rows follow the request: they go with it.
             return s.filter(QStringLiteral("Native Write")).isEmpty() && !s.filter(QStringLiteral("Native Read")).isEmpty() &&
                    !e.filter(QStringLiteral("00108h MAIN_LINK_CHANNEL_CODING_SET")).isEmpty() &&
                    s.filter(QStringLiteral("00108h MAIN_LINK_CHANNEL_CODING_SET")).size() <
                        e.filter(QStringLiteral("00108h MAIN_LINK_CHANNEL_CODING_SET")).size();
         }},
        {"I2C Write takes MOT I2C Write", [](quint8 *b) { b[FF::Requests + 0] = 1; },
         [](const QStringList &s, const QStringList &) {
             // The text "I2C Write" is also part of "MOT I2C Write", so the empty result covers
             // both commands, while the MOT reads have to survive.
             return s.filter(QStringLiteral("I2C Write")).isEmpty() && !s.filter(QStringLiteral("MOT I2C Read")).isEmpty();
         }},
        {"AUX DEFER and I2C NACK", [](quint8 *b) { b[FF::Replies + 2] = 1; b[FF::Replies + 4] = 1; },
         [](const QStringList &s, const QStringList &e) {
             // The unfiltered rows must contain AUX DEFER, or its absence would prove nothing. I2C
             // DEFER has to stay, which shows that the AUX and I2C replies are selected
             // separately.
             return s.filter(QStringLiteral("AUX DEFER")).isEmpty() && s.filter(QStringLiteral("I2C NACK")).isEmpty() &&
                    !e.filter(QStringLiteral("AUX DEFER")).isEmpty() && !s.filter(QStringLiteral("I2C DEFER")).isEmpty();
         }},
        {"hide detail", [](quint8 *b) { b[FF::HideDetail] = 1; },
         [](const QStringList &s, const QStringList &) {
             // A leading bar means an empty command cell, the mark of a detail row; none may be
             // left, but the HPD and wake rows have commands and remain.
             for (const QString &r : s)
                 if (r.startsWith(QLatin1Char('|')))
                     return false;
             return !s.filter(QStringLiteral("IRQ_HPD")).isEmpty() && !s.filter(QStringLiteral("AUX_PHY_WAKE")).isEmpty();
         }},
        {"hide wake", [](quint8 *b) { b[FF::HideWake] = 1; },
         [](const QStringList &s, const QStringList &) {
             // The full texts are needed here: "AUX_PHY_WAKE" alone would match the signal and its
             // acknowledgement alike.
             return s.filter(QStringLiteral("AUX_PHY_WAKE Signal")).isEmpty() && !s.filter(QStringLiteral("AUX_PHY_WAKE_ACK")).isEmpty();
         }},
        {"hide wake ack", [](quint8 *b) { b[FF::HideWakeAck] = 1; },
         [](const QStringList &s, const QStringList &) {
             return !s.filter(QStringLiteral("AUX_PHY_WAKE Signal")).isEmpty() && s.filter(QStringLiteral("AUX_PHY_WAKE_ACK")).isEmpty();
         }},
    };
    for (const Case &c : cases) {
        // A new module for each case keeps the options of earlier cases from adding up.
        Module m;
        m.captureDemo();
        c.set(m.filter()->Blob());
        // The option bytes were written straight into the blob, so the values derived from them,
        // among them the Enabled field, have to be brought up to date before the rows are
        // filtered.
        m.filter()->UpdateCounts();
        const QStringList s = m.shown();
        EXPECT_LT(s.size(), every.size()) << c.name;
        EXPECT_TRUE(c.check(s, every)) << c.name;
    }
    EXPECT_GT(count(every, "Native Read"), 10);

    // An address: its requests, replies and description rows go.
    Module a;
    a.captureDemo();
    const DpcdDatabase &db = DpcdDatabase::instance();
    const int j = db.filterIndexOf(0x00108);
    ASSERT_GE(j, 0);
    // The bitmap holds index j in byte j % 1024 at bit j / 1024, so neighbouring indexes lie in
    // neighbouring bytes. Index 1030, for example, is bit 1 of byte 6.
    a.filter()->Blob()[FF::Bitmap + j % 1024] |= quint8(1u << (j / 1024));
    a.filter()->UpdateCounts();
    const QStringList s = a.shown();
    // With bars on both sides the text matches the address column only; a description such as
    // "||00108h MAIN_LINK_CHANNEL_CODING_SET" has a space after the address.
    EXPECT_TRUE(s.filter(QStringLiteral("|00108h|")).isEmpty());
    EXPECT_FALSE(every.filter(QStringLiteral("|00108h|")).isEmpty());
    // Hidden: each request at 00108h with its reply and the description rows up to the next request.
    int removed = 0;
    // Carries the verdict of the last request over the rows that follow it. A request at 00108h
    // with a reply and two description rows adds 4, and the next request decides afresh.
    bool in = false;
    for (const QString &r : every) {
        const QString command = r.section(QLatin1Char('|'), 0, 0), address = r.section(QLatin1Char('|'), 1, 1);
        // The commands are matched by "I2C R" and "I2C W" anywhere in the text, because a MOT
        // prefix may come first; replies such as "I2C NACK" match neither and stay with their
        // request.
        const bool request = command.startsWith(QLatin1String("Native")) || command.contains(QLatin1String("I2C R")) ||
                             command.contains(QLatin1String("I2C W")) || command.startsWith(QLatin1String("Unknown"));
        if (request)
            in = address == QStringLiteral("00108h");
        removed += in ? 1 : 0;
    }
    EXPECT_GE(removed, 6);
    // The exact count shows that no unrelated row disappeared, which the text searches above could
    // not tell.
    EXPECT_EQ(every.size() - s.size(), removed);

    // No selection, no option: not enabled, every row shown.
    Module none;
    none.captureDemo();
    none.filter()->UpdateCounts();
    // With nothing selected, the update itself must leave the filter disabled.
    EXPECT_EQ(PAGetLE<qint32>(none.filter()->Blob(), FF::Enabled), 0);
    EXPECT_EQ(none.shown().size(), every.size());
}

// A blob of the earlier numbering (bit 7 of the bitmap's first byte clear)
// converts once, by address; addresses the list lacks are dropped.
TEST(DpAuxFilter, EarlierNumberingConvertsOnce)
{
    quint8 blob[DPAUXFilterBlobSize] = {};
    PASetLE<qint32>(blob, 0, DPAUXFilterBlobSize);
    PASetLE<qint32>(blob, FF::Enabled, 1);
    // Earlier indexes of 00000h, 00108h and 00202h.
    const int wanted[] = {0x00000, 0x00108, 0x00202};
    for (int a : wanted) {
        int i = 0;
        // The earlier list ends with a negative address. An address it lacks stops the loop there,
        // and the assertion after it then fails instead of the search running on.
        while (DpcdLegacyAddress(i) >= 0 && DpcdLegacyAddress(i) != a)
            ++i;
        ASSERT_EQ(DpcdLegacyAddress(i), a);
        blob[FF::Bitmap + i % 1024] |= quint8(1u << (i / 1024));
    }
    // Marks the blob as using the earlier numbering whatever the selections above have set; with
    // this bit on, the conversion would leave the blob alone.
    blob[FF::Bitmap] &= 0x7F;
    ASSERT_TRUE(DpAuxFilterMigrateAddresses(blob));
    EXPECT_TRUE(blob[FF::Bitmap] & 0x80);
    const DpcdDatabase &db = DpcdDatabase::instance();
    int selected = 0;
    // Goes through the whole current list, so a selection that landed on a wrong index is counted
    // too and makes the comparison with present fail.
    for (int j = 0; j < db.filterCount(); ++j)
        selected += (blob[FF::Bitmap + j % 1024] >> (j / 1024)) & 1;
    int present = 0;
    for (int a : wanted)
        if (db.filterIndexOf(a) >= 0) {
            // Only addresses the current list knows can survive the conversion, so the expected
            // count is found here rather than fixed at three.
            ++present;
            EXPECT_TRUE(DpAuxFilterAddressMatch(blob, QStringLiteral("%1h").arg(a, 5, 16, QLatin1Char('0')).toUpper()))
                << a;
        }
    EXPECT_EQ(selected, present);
    EXPECT_EQ(PAGetLE<qint32>(blob, FF::AddressCount), present);
    // Once converted it stays as it is.
    QByteArray before(reinterpret_cast<const char *>(blob), DPAUXFilterBlobSize);
    // The bit set by the first conversion makes the second call return false. Converting again
    // would read current indexes as earlier ones and select other addresses.
    EXPECT_FALSE(DpAuxFilterMigrateAddresses(blob));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(blob), DPAUXFilterBlobSize), before);

    // Loading a blob converts it; a blob of another length is refused.
    Module m;
    blob[FF::Bitmap] &= 0x7F;
    EXPECT_TRUE(PASetFilter(&m.ctx, before.constData(), before.size(), 0));
    EXPECT_FALSE(PASetFilter(&m.ctx, before.constData(), 100, 0));
}

// The detail text of a native read: the raw bytes and the DPCD description.
TEST(DpAuxDetail, NativeReadReplyDescribesTheRegisters)
{
    Module m;
    quint8 *v = m.param()->VersionBlock();
    // Index 6 is DP 1.4 in the version cases above; it is set before the capture is decoded.
    PASetLE<quint32>(v, DpVersionField::DpIndex, 6);
    m.captureDemo();
    qint64 reply = -1;
    // The loop ends at the first row whose Sync cell reads "Reply", as the condition on reply
    // stops it.
    for (qint64 r = 0; r < m.store.Count() && reply < 0; ++r)
        if (m.store.At(quint64(r))->cells[DPAUXCell::Sync].toString() == QStringLiteral("Reply"))
            reply = r;
    // At least 1, because the reply needs its request in a row before it.
    ASSERT_GE(reply, 1);
    const QByteArray raw = m.store.At(quint64(reply))->cells[DPAUXCell::Raw].toByteArray();
    // More than six bytes are required because the detail call gets the raw data without its first
    // six; otherwise it would be handed nothing to describe.
    ASSERT_GT(raw.size(), 6);
    EXPECT_EQ(quint8(raw[0]), 3);
    const QString html = DpAuxDetailText(&m.ctx, &m.store, reply, raw.mid(6));
    EXPECT_TRUE(html.contains(QLatin1String("[Raw Data]")));
    EXPECT_TRUE(html.contains(QLatin1String("DPCD_REV"))) << html.left(400).toStdString();
    EXPECT_TRUE(html.contains(QLatin1String("MAX_LINK_RATE")));
    // A description row below the reply gives the same text.
    EXPECT_EQ(DpAuxDetailText(&m.ctx, &m.store, reply + 3, raw.mid(6)), html);
    // The request of an I2C read is not described as DPCD.
    qint64 i2c = -1;
    for (qint64 r = 0; r < m.store.Count() && i2c < 0; ++r)
        if (m.store.At(quint64(r))->cells[DPAUXCell::Command].toString().startsWith(QLatin1String("MOT I2C Read")))
            i2c = r;
    // Without this check a capture lacking such a request would pass row -1 to the store below.
    ASSERT_GE(i2c, 0);
    const QByteArray i2cRaw = m.store.At(quint64(i2c))->cells[DPAUXCell::Raw].toByteArray();
    EXPECT_FALSE(DpAuxDetailText(&m.ctx, &m.store, i2c, i2cRaw.mid(6)).contains(QLatin1String("DPCD_REV")));
}
