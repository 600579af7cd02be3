/*
 * Turns the DP AUX trigger settings into record bytes and back, and prepares the record for the
 * firmware buffer. Typed text becomes value and mask bytes, which setPattern arranges into one
 * event's pattern and transfer copies to or from that event's slot. The clause moves the settings
 * shared by the events. Timing is kept as a half-bit rate, from which CountsFor derives sample
 * counts on saving and again on building, because the sample rate may differ by then.
 */
#include "la/trigger/protocols/dpaux/DpAuxClause.h"

#include "la/trigger/ClauseEditorModel.h"
#include "la/trigger/protocols/common/TrigKit.h"

#include <cstring>
#include <memory>

using namespace DpAuxTrig;

namespace DpAuxTrig {

// The index is the command number setPattern takes, and its branches rely on this order: 0 is any,
// 1 to 6 are I2C, 7 and 8 are native.
const char* const kRequestNames[9] = {"Any CMD",      "I2C Write",    "I2C Read",
                                      "Write_Status_Update_Request", "MOT I2C Write", "MOT I2C Read",
                                      "MOT Write_Status_Update_Request", "Native Write", "Native Read"};
const quint8 kRequestCodes[9] = {0x00, 0x00, 0x10, 0x20, 0x40, 0x50, 0x60, 0x80, 0x90};
const char* const kReplyNames[8] = {"AUX ACK", "AUX NACK", "AUX DEFER", "RESERVED", "I2C ACK", "I2C NACK", "I2C DEFER", "RESERVED"};
// Codes 0 and 4 are both 0x00; AUX ACK and I2C ACK differ only through fI2cReply, which setPattern
// sets from index 4 on.
const quint8 kReplyCodes[8] = {0x00, 0x10, 0x20, 0x30, 0x00, 0x40, 0x80, 0xC0};

namespace {

// The record stores the row index, so inserting or reordering rows changes what saved records
// mean. The third number of an eDP row is the bit of a DP row: 0x004 for eDP 1.2 is that of DP
// 1.2.
const DpcdVersionRow kVersions[18] = {
    {"All versions", 0, 0, 0},     {"DP 1.0", 0x001, 0, 0},       {"DP 1.1a", 0x002, 0, 0},
    {"DP 1.2", 0x004, 0, 0},       {"DP 1.2a", 0x008, 0, 0},      {"DP 1.3", 0x010, 0, 0},
    {"DP 1.4", 0x020, 0, 0},       {"DP 1.4a", 0x040, 0, 0},      {"DP 2.0", 0x080, 0, 0},
    {"DP 2.1", 0x100, 0, 0},       {"DP 2.1a", 0x200, 0, 0},      {"eDP 1.2", 0, 0x01, 0x004},
    {"eDP 1.3", 0, 0x02, 0x004},   {"eDP 1.4", 0, 0x04, 0x010},   {"eDP 1.4a", 0, 0x08, 0x010},
    {"eDP 1.4b", 0, 0x10, 0x010},  {"eDP 1.5", 0, 0x20, 0x080},   {"eDP 1.5a", 0, 0x40, 0x100},
};

} // namespace

int DpcdVersionCount() { return 18; }
QString DpcdVersionName(int i) { return i >= 0 && i < 18 ? QString::fromLatin1(kVersions[i].name) : QString(); }
const DpcdVersionRow* DpcdVersion(int i) { return i >= 0 && i < 18 ? &kVersions[i] : nullptr; }

// A bit has two halves and the text is in kHz, hence the factor 2000: "1000" gives 2000000. Text
// that is no number, or a rate below one half bit per second, gives 0; large rates stop at the
// 32-bit maximum.
quint32 HalfBitRateOfText(const QString& kHz)
{
    bool ok = false;
    const double rate = kHz.trimmed().toDouble(&ok) * 2000.0;
    // Written as a negated comparison so that NaN is rejected too.
    if (!ok || !(rate >= 1.0))
        return 0;
    if (rate >= 4294967295.0)
        return 0xFFFFFFFFu;
    return quint32(rate);
}

// Drops other characters instead of stopping at them, so "g1-xz" with n = 2 becomes "1X".
QString SanitizeHexText(const QString& text, int n)
{
    QString out;
    for (const QChar c : text) {
        if (out.size() >= n)
            break;
        const QChar u = c.toUpper();
        if ((u >= QLatin1Char('0') && u <= QLatin1Char('9')) || (u >= QLatin1Char('A') && u <= QLatin1Char('F')) ||
            u == QLatin1Char('X'))
            out += u;
    }
    return out;
}

namespace {

// A hex digit's value; "X" (and anything else) reads 0.
int nibbleOf(QChar c) { return QString(c).toInt(nullptr, 16); }

} // namespace

// The first character is the high nibble even when it stands alone: "5" gives 0x50, "X5" gives
// 0x05.
quint8 DataByteValue(const QString& box)
{
    if (box.isEmpty())
        return 0;
    int v = nibbleOf(box[0]) << 4;
    if (box.size() > 1)
        v |= nibbleOf(box[1]);
    return quint8(v);
}

// A set bit is compared, an open one is ignored: "X5" gives 0x0F. An empty box opens nothing, so
// with the value 0 it asks for 0x00.
quint8 DataByteMask(const QString& box)
{
    const bool highOpen = !box.isEmpty() && box[0].toUpper() == QLatin1Char('X');
    const bool lowOpen = box.size() > 1 && box[1].toUpper() == QLatin1Char('X');
    return quint8((highOpen ? 0 : 0xF0) | (lowOpen ? 0 : 0x0F));
}

// The reverse of DataByteValue and DataByteMask for whole open nibbles: value 0x05 with mask 0x0F
// gives "X5". A mask open in other bits shows both digits.
QString FormatDataByteText(quint8 value, quint8 mask)
{
    const auto digit = [](int v) { return QString::number(v & 0xF, 16).toUpper(); };
    if (mask == 0)
        return QStringLiteral("XX");
    if (mask == 0x0F)
        return QStringLiteral("X") + digit(value);
    if (mask == 0xF0)
        return digit(value >> 4) + QStringLiteral("X");
    return digit(value >> 4) + digit(value);
}

// At 100 MHz and 2000000 half bits per second the half bit is 50 samples and the quarter bit 25.
// The quarter is rounded from the exact quotient, not from the rounded half, to avoid adding two
// rounding errors.
SampleCounts CountsFor(quint64 sampleRate, quint32 halfBitRate)
{
    SampleCounts c;
    if (halfBitRate) {
        const double perHalf = double(sampleRate) / double(halfBitRate);
        const quint64 half = quint64(perHalf + 0.5);
        // Tested before the cut to 16 bits, since a count that wrapped round would look valid.
        c.fits = half <= 0xFFFF;
        c.halfBit = quint16(half & 0xFFFF);
        c.quarterBit = quint16(quint64(perHalf * 0.5 + 0.5) & 0xFFFF);
    }
    // The samples in 400 microseconds, counted in units of 256: at 100 MHz 40000 / 256 gives 156.
    // It does not depend on the data rate.
    c.noReply = quint16(qMin<quint64>(sampleRate * 400 / 1000000 / 256, 0xFFFF));
    return c;
}

} // namespace DpAuxTrig

DP_AUX_TrigObj::DP_AUX_TrigObj(int state, int number)
    : cTrigObj(state, number)
{
}

void DP_AUX_TrigObj::setPattern(const Pattern& p)
{
    quint8 dv[kPatternBytes], dm[kPatternBytes];
    for (int n = 0; n < kPatternBytes; ++n) {
        dv[n] = DataByteValue(p.data[n]);
        dm[n] = DataByteMask(p.data[n]);
    }
    // Replies have 8 codes and requests 9, so the limit depends on the direction and keeps the
    // table lookups in range.
    const int cmd = qBound(0, p.command, p.reply ? 7 : 8);
    const int s = qBound(0, p.dataSize, p.raw ? kPatternBytes : 16);
    // The high byte holds the data size; the low byte holds the command class, the direction and,
    // for raw patterns, 0x80.
    usEventFlags = quint16(s << 8);
    usEventFlags |= quint16(cmd == 0 ? 0x08 : cmd >= 7 ? 0x04 : 0x02);
    usEventFlags |= quint16(p.reply ? 0x20 : 0x40);
    if (p.raw) {
        usEventFlags |= 0x80;
        iByteCount = s;
        // Raw bytes are compared whole, and the boxes are the frame from its first byte, with no
        // command byte put in front.
        for (int n = 0; n < s; ++n) {
            bool ok = false;
            const int v = p.data[n].trimmed().toInt(&ok, 16);
            aucValue[n] = ok ? quint8(v) : 0;
            aucMask[n] = 0xFF;
        }
        fReply = p.reply;
        fI2cReply = false;
        setConfigured(true);
        return;
    }
    fReply = p.reply;
    fI2cReply = p.reply && cmd >= 4;
    // Closes masks left open by an earlier pattern; the branches below then open only what this
    // one leaves free.
    for (quint8& m : aucMask)
        m = 0xFF;
    // The first byte (command or reply code), then the data boxes from `at`.
    auto data = [&](int at, int boxes) {
        for (int n = 0; n < boxes; ++n) {
            aucValue[at + n] = dv[n];
            aucMask[at + n] = dm[n];
        }
    };
    if (p.reply) {
        iByteCount = s + 1;
        aucValue[0] = kReplyCodes[cmd];
        // Only the high nibble of a reply's first byte carries the code, so the low one is not
        // compared.
        aucMask[0] = 0xF0;
        data(1, 16);
    } else if (cmd == 0) {
        // With any command there is nothing to compare: no bytes count and the masks are open.
        iByteCount = 0;
        for (int n = 0; n < 17; ++n)
            aucValue[n] = aucMask[n] = 0;
    } else if (cmd <= 6) {
        iByteCount = s + 1;
        aucValue[0] = kRequestCodes[cmd];
        data(1, 16);
    } else {
        // A native request has a four-byte header: command with address bits 19 to 16, two more
        // address bytes, and the length less one. Native Read of 0x12345 with length 4 gives 0x91,
        // 0x23, 0x45, 0x03 and a count of 8.
        const int l = qBound(0, p.length, 16);
        iByteCount = l + 4;
        // An address outside 20 bits, such as -1, means any address: the command nibble is still
        // compared, the address bits are opened.
        const bool any = p.address < 0 || p.address > 0xFFFFF;
        const int a = any ? 0 : p.address;
        aucValue[0] = quint8(kRequestCodes[cmd] + ((a >> 16) & 0xF));
        aucValue[1] = quint8(a >> 8);
        aucValue[2] = quint8(a & 0xFF);
        aucValue[3] = quint8(l > 0 ? l - 1 : 0);
        if (any) {
            aucMask[0] = 0xF0;
            aucMask[1] = aucMask[2] = 0x00;
        }
        // Length 0 cannot be coded as length less one, so it leaves the length byte open.
        if (l == 0)
            aucMask[3] = 0x00;
        data(4, 16);
    }
    setConfigured(true);
}

bool DP_AUX_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    quint8* s = transferSlot(toRecord, record, Rec::Slots, Rec::SlotSize, Rec::EnabledBits);
    if (!s)
        return false;
    const int i = number();
    if (toRecord) {
        s[0] = quint8((s[0] & 0xFE) | (fI2cReply ? 1 : 0));
        // The count takes five bits and the flags the top three: a reply of 17 bytes gives 0x31.
        // Flags 6 and 7 are carried through from loading.
        s[1] = quint8((qBound(0, iByteCount, kPatternBytes) & 0x1F) | (fReply ? 0x20 : 0) | (fSlotFlag6 ? 0x40 : 0) |
                      (fSlotFlag7 ? 0x80 : 0));
        std::memcpy(s + 2, aucValue, kPatternBytes);
        std::memcpy(s + 22, aucMask, kPatternBytes);
        trigWriteU16(*record, Rec::EventFlags + 2 * i, usEventFlags);
        return true;
    }
    m_keptByte0 = s[0] & 0xFE;
    fI2cReply = s[0] & 1;
    // Five bits can hold up to 31, so a loaded count is limited to the size of the arrays.
    iByteCount = qMin(int(s[1] & 0x1F), kPatternBytes);
    fReply = s[1] & 0x20;
    fSlotFlag6 = s[1] & 0x40;
    fSlotFlag7 = s[1] & 0x80;
    std::memcpy(aucValue, s + 2, kPatternBytes);
    std::memcpy(aucMask, s + 22, kPatternBytes);
    usEventFlags = quint16(trigReadU16(*record, Rec::EventFlags + 2 * i) & 0xFFC0);
    return true;
}

// ---------------------------------------------------------------------------
DP_AUX_ClauseStruct::DP_AUX_ClauseStruct(const TRIG_RECORD* record)
    : KitClause(record, {Rec::Channel})
{
}

void DP_AUX_ClauseStruct::setAddressListVersion(int v)
{
    // An index outside the version table, as a record byte may hold, falls back to row 0, "All
    // versions".
    iAddrListVersion = (v < 0 || v >= 18) ? 0 : v;
}

bool DP_AUX_ClauseStruct::transferProtocol(bool toRecord)
{
    return transferProgramAndFamily(toRecord, [this](bool save) {
        quint8* rec = m_record.bytes();
        if (save) {
            // Bits 0x06 are left as the record has them; loading likewise keeps the member's own
            // two bits.
            rec[Rec::Simple] = quint8((rec[Rec::Simple] & 0x06) | (ucSimpleTrig & ~0x06));
            // An oversized count is not refused here; buildDpAuxTrigFwBuffer recomputes the counts
            // and reports it.
            const SampleCounts c = CountsFor(m_record.u64SampleRate, uiHalfBitRate);
            usHalfBit = c.halfBit;
            usQuarterBit = c.quarterBit;
            usNoReply = c.noReply;
            trigWriteU16(m_record, Rec::HalfBit, usHalfBit);
            trigWriteU16(m_record, Rec::QuarterBit, usQuarterBit);
            trigWriteU16(m_record, Rec::NoReply, usNoReply);
            rec[Rec::PortFlag] = fProtocolPort ? 1 : 0;
            trigWriteU32(m_record, Rec::HalfBitRate, uiHalfBitRate);
            rec[Rec::Version] = quint8(iAddrListVersion);
            m_record.u32Flags |= kTrigFlagValid;
            fRecordValid = true;
            return;
        }
        usHalfBit = trigReadU16(m_record, Rec::HalfBit);
        usQuarterBit = trigReadU16(m_record, Rec::QuarterBit);
        usNoReply = trigReadU16(m_record, Rec::NoReply);
        ucSimpleTrig = quint8((ucSimpleTrig & 0x06) | (rec[Rec::Simple] & ~0x06));
        fProtocolPort = rec[Rec::PortFlag] ? 1 : 0;
        uiHalfBitRate = trigReadU32(m_record, Rec::HalfBitRate);
        setAddressListVersion(rec[Rec::Version]);
        fRecordValid = m_record.u32Flags & kTrigFlagValid;
    });
}

void DpAuxSetDefaultRecord(TRIG_RECORD& rec, bool port, int channel)
{
    // Read before the memset, which clears the whole record including the sample rate.
    const quint64 sr = rec.u64SampleRate;
    std::memset(rec.bytes(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(rec, 0, 0x006504F0u);
    const double m = double(sr) / 1000000.0;
    // Counts for 1000 kHz, the rate buildDpAuxTrigFwBuffer assumes while HalfBitRate is still 0,
    // as it is here.
    trigWriteU16(rec, Rec::HalfBit, quint16(quint64(m * 0.5 + 0.5) & 0xFFFF));
    trigWriteU16(rec, Rec::QuarterBit, quint16(quint64(m * 0.25 + 0.5) & 0xFFFF));
    trigWriteU16(rec, Rec::NoReply, quint16(qMin<quint64>(sr * 400 / 1000000 / 256, 0xFFFF)));
    rec.bytes()[Rec::Simple] |= Simple::SourceStart;
    rec.bytes()[Rec::PortFlag] = port ? 1 : 0;
    trigWriteU32(rec, Rec::Channel, quint32(channel & 0xFFFF));
}

bool DpAuxUsesProtocolPort(const TRIG_RECORD& rec) { return rec.bytes()[Rec::PortFlag] != 0; }

bool buildDpAuxTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels)
{
    return buildDpAuxTrigFwBuffer(rec, out, usedChannels, nullptr);
}

bool buildDpAuxTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error)
{
    if (!out)
        return false;
    // The counts are rewritten in a copy, so the caller's record stays as it was.
    auto copy = std::make_unique<TRIG_RECORD>(rec);
    // The counts follow the capture's sample rate, not the rate of the last
    // save; a record never saved counts for the default 1000 kHz data rate.
    const quint32 halfBitRate = trigReadU32(*copy, Rec::HalfBitRate);
    const SampleCounts c = CountsFor(copy->u64SampleRate, halfBitRate ? halfBitRate : 2000000u);
    // For example, 500 MHz at 2000 half bits per second needs 250000 samples, which 16 bits cannot
    // hold.
    if (!c.fits)
        return TrigKit::refuse(error, QStringLiteral("DP AUX trigger: the data rate is too low for the sample rate "
                                                     "(%1 samples per half bit, at most 65535)")
                                          .arg(double(copy->u64SampleRate) / double(halfBitRate ? halfBitRate : 2000000u),
                                               0, 'f', 0));
    trigWriteU16(*copy, Rec::HalfBit, c.halfBit);
    trigWriteU16(*copy, Rec::QuarterBit, c.quarterBit);
    trigWriteU16(*copy, Rec::NoReply, c.noReply);
    // On the port the mask is 0x8000; otherwise 1 << channel (a channel from
    // 16 on, which no mask names, is refused).
    const bool port = DpAuxUsesProtocolPort(*copy);
    // Held in 64 bits so that channelProblem sees the full unsigned number, which could turn
    // negative as an int. On the protocol port the channel is not checked.
    const qint64 channel = trigReadU32(*copy, Rec::Channel);
    return TrigKit::packFamilyBuffer(*copy, LaTrigDPAUX, {int(channel)}, port, out, usedChannels, error,
                                     port ? QString() : TrigKit::channelProblem("DP AUX", {channel}));
}
