#include "la/trigger/protocols/dpaux/DpAuxClause.h"

#include "la/trigger/ClauseEditorModel.h"

#include <cstring>
#include <memory>

using namespace DpAuxTrig;

namespace DpAuxTrig {

const char* const kRequestNames[9] = {"Any CMD",      "I2C Write",    "I2C Read",
                                      "Write_Status_Update_Request", "MOT I2C Write", "MOT I2C Read",
                                      "MOT Write_Status_Update_Request", "Native Write", "Native Read"};
const quint8 kRequestCodes[9] = {0x00, 0x00, 0x10, 0x20, 0x40, 0x50, 0x60, 0x80, 0x90};
const char* const kReplyNames[8] = {"AUX ACK", "AUX NACK", "AUX DEFER", "RESERVED", "I2C ACK", "I2C NACK", "I2C DEFER", "RESERVED"};
const quint8 kReplyCodes[8] = {0x00, 0x10, 0x20, 0x30, 0x00, 0x40, 0x80, 0xC0};

namespace {

const DpcdVersionRow kVersions[18] = {
    {"All versions", 0, 0, 0},     {"DP 1.0", 0x001, 0, 0},       {"DP 1.1a", 0x002, 0, 0},
    {"DP 1.2", 0x004, 0, 0},       {"DP 1.2a", 0x008, 0, 0},      {"DP 1.3", 0x010, 0, 0},
    {"DP 1.4", 0x020, 0, 0},       {"DP 1.4a", 0x040, 0, 0},      {"DP 2.0", 0x080, 0, 0},
    {"DP 2.1", 0x100, 0, 0},       {"DP 2.1a", 0x200, 0, 0},      {"eDP 1.2", 0, 0x01, 0x004},
    {"eDP 1.3", 0, 0x02, 0x004},   {"eDP 1.4", 0, 0x04, 0x010},   {"eDP 1.4a", 0, 0x08, 0x010},
    {"eDP 1.4b", 0, 0x10, 0x010},  {"eDP 1.5", 0, 0x20, 0x080},   {"eDP 1.5a", 0, 0x40, 0x100},
};

// Value and mask of a data box: two hex digits, "X" (either case) for a
// don't-care nibble; an empty box compares nothing.
void dataBox(const QString& text, quint8& value, quint8& mask)
{
    value = mask = 0;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return;
    const QString two = t.right(2).rightJustified(2, QLatin1Char('0'));
    for (int k = 0; k < 2; ++k) {
        const QChar c = two[k];
        const int shift = k == 0 ? 4 : 0;
        bool ok = false;
        const int digit = QString(c).toInt(&ok, 16);
        if (ok) {
            value |= quint8(digit << shift);
            mask |= quint8(0xF << shift);
        }
    }
}

} // namespace

int DpcdVersionCount() { return 18; }
QString DpcdVersionName(int i) { return i >= 0 && i < 18 ? QString::fromLatin1(kVersions[i].name) : QString(); }
const DpcdVersionRow* DpcdVersion(int i) { return i >= 0 && i < 18 ? &kVersions[i] : nullptr; }

SampleCounts CountsFor(quint64 sampleRate, quint32 halfBitRate)
{
    SampleCounts c;
    if (halfBitRate) {
        const double perHalf = double(sampleRate) / double(halfBitRate);
        const quint64 half = quint64(perHalf + 0.5);
        c.fits = half <= 0xFFFF;
        c.halfBit = quint16(half & 0xFFFF);
        c.quarterBit = quint16(quint64(perHalf * 0.5 + 0.5) & 0xFFFF);
    }
    c.noReply = quint16(qMin<quint64>(sampleRate * 400 / 1000000 / 256, 0xFFFF));
    return c;
}

} // namespace DpAuxTrig

namespace {

void setBit(quint8& byte, int bit, bool on)
{
    if (on)
        byte |= quint8(1u << bit);
    else
        byte &= quint8(~(1u << bit));
}

} // namespace

DP_AUX_TrigObj::DP_AUX_TrigObj(int state, int number)
    : cTrigObj(state, number)
{
}

void DP_AUX_TrigObj::setPattern(const Pattern& p)
{
    quint8 dv[kPatternBytes], dm[kPatternBytes];
    for (int n = 0; n < kPatternBytes; ++n)
        dataBox(p.data[n], dv[n], dm[n]);
    const int cmd = qBound(0, p.command, p.reply ? 7 : 8);
    const int s = qBound(0, p.dataSize, p.raw ? kPatternBytes : 16);
    usEventFlags = quint16(s << 8);
    if (p.raw) {
        usEventFlags |= 0x80;
        iByteCount = s;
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
    usEventFlags |= quint16(cmd == 0 ? 0x08 : cmd >= 7 ? 0x04 : 0x02);
    usEventFlags |= quint16(p.reply ? 0x20 : 0x40);
    fReply = p.reply;
    fI2cReply = p.reply && cmd >= 4;
    if (p.reply) {
        iByteCount = s + 1;
        aucValue[0] = kReplyCodes[cmd];
        aucMask[0] = 0xF0;
        for (int n = 0; n < 16; ++n) {
            aucValue[1 + n] = dv[n];
            aucMask[1 + n] = dm[n];
        }
        for (int n = 17; n < 20; ++n)
            aucMask[n] = 0xFF;
    } else if (cmd == 0) {
        iByteCount = 0;
        for (int n = 0; n < 17; ++n)
            aucValue[n] = aucMask[n] = 0;
        for (int n = 17; n < 20; ++n)
            aucMask[n] = 0xFF;
    } else if (cmd <= 6) {
        iByteCount = s + 1;
        aucValue[0] = kRequestCodes[cmd];
        aucMask[0] = 0xFF;
        for (int n = 0; n < 16; ++n) {
            aucValue[1 + n] = dv[n];
            aucMask[1 + n] = dm[n];
        }
        for (int n = 17; n < 20; ++n)
            aucMask[n] = 0xFF;
    } else {
        const int l = qBound(0, p.length, 16);
        iByteCount = l + 4;
        const bool any = p.address < 0 || p.address > 0xFFFFF;
        const int a = any ? 0 : p.address;
        aucValue[0] = quint8(kRequestCodes[cmd] + ((a >> 16) & 0xF));
        aucValue[1] = quint8(a >> 8);
        aucValue[2] = quint8(a & 0xFF);
        aucValue[3] = quint8(l > 0 ? l - 1 : 0);
        aucMask[0] = any ? 0xF0 : 0xFF;
        aucMask[1] = aucMask[2] = any ? 0x00 : 0xFF;
        aucMask[3] = l == 0 ? 0x00 : 0xFF;
        for (int n = 0; n < 16; ++n) {
            aucValue[4 + n] = dv[n];
            aucMask[4 + n] = dm[n];
        }
    }
    setConfigured(true);
}

bool DP_AUX_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    const int i = number();
    if (!record || i < 0 || i >= kEvents)
        return false;
    quint8* rec = record->bytes();
    quint8* s = rec + Rec::Slots + Rec::SlotSize * i;
    if (toRecord) {
        if (editor())
            editor()->applyToObject();
        s[0] = quint8((s[0] & 0xFE) | (fI2cReply ? 1 : 0));
        s[1] = quint8((qBound(0, iByteCount, kPatternBytes) & 0x1F) | (fReply ? 0x20 : 0) | (fSlotFlag6 ? 0x40 : 0) |
                      (fSlotFlag7 ? 0x80 : 0));
        std::memcpy(s + 2, aucValue, kPatternBytes);
        std::memcpy(s + 22, aucMask, kPatternBytes);
        trigWriteU16(*record, Rec::EventFlags + 2 * i, usEventFlags);
        setBit(rec[Rec::EnabledBits], i, isConfigured());
        return true;
    }
    m_keptByte0 = s[0] & 0xFE;
    fI2cReply = s[0] & 1;
    iByteCount = qMin(int(s[1] & 0x1F), kPatternBytes);
    fReply = s[1] & 0x20;
    fSlotFlag6 = s[1] & 0x40;
    fSlotFlag7 = s[1] & 0x80;
    std::memcpy(aucValue, s + 2, kPatternBytes);
    std::memcpy(aucMask, s + 22, kPatternBytes);
    usEventFlags = quint16(trigReadU16(*record, Rec::EventFlags + 2 * i) & 0xFFC0);
    setConfigured((rec[Rec::EnabledBits] >> i) & 1);
    return true;
}

// ---------------------------------------------------------------------------
DP_AUX_ClauseStruct::DP_AUX_ClauseStruct(const TRIG_RECORD* record)
    : cClauseTrig_Virtual(record, 12, 8, 12)
{
    createObjects([](int state, int number) { return new DP_AUX_TrigObj(state, number); });
}

DP_AUX_TrigObj* DP_AUX_ClauseStruct::event(int i) const
{
    return i >= 0 && i < kEvents ? static_cast<DP_AUX_TrigObj*>(object(i)) : nullptr;
}

void DP_AUX_ClauseStruct::setSignalChannel(int k, int channel)
{
    if (k == 0)
        trigWriteU32(m_record, Rec::Channel, quint32(channel));
}

int DP_AUX_ClauseStruct::signalChannel(int k) const
{
    return k == 0 ? int(trigReadU32(m_record, Rec::Channel)) : -1;
}

void DP_AUX_ClauseStruct::setAddressListVersion(int v)
{
    iAddrListVersion = (v < 0 || v >= 18) ? 0 : v;
}

bool DP_AUX_ClauseStruct::transferProtocol(bool toRecord)
{
    return transferProgramAndFamily(toRecord, [this](bool save) {
        quint8* rec = m_record.bytes();
        if (save) {
            rec[Rec::Simple] = quint8((rec[Rec::Simple] & 0x06) | (ucSimpleTrig & ~0x06));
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
    const quint64 sr = rec.u64SampleRate;
    std::memset(rec.bytes(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(rec, 0, 0x006504F0u);
    const double m = double(sr) / 1000000.0;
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
    auto copy = std::make_unique<TRIG_RECORD>(rec);
    // The counts follow the capture's sample rate, not the rate of the last
    // save; a record never saved counts for the default 1000 kHz data rate.
    const quint32 halfBitRate = trigReadU32(*copy, Rec::HalfBitRate);
    const SampleCounts c = CountsFor(copy->u64SampleRate, halfBitRate ? halfBitRate : 2000000u);
    if (!c.fits) {
        if (error)
            *error = QStringLiteral("DP AUX trigger: the data rate is too low for the sample rate "
                                    "(%1 samples per half bit, at most 65535)")
                         .arg(double(copy->u64SampleRate) / double(halfBitRate ? halfBitRate : 2000000u), 0, 'f', 0);
        return false;
    }
    trigWriteU16(*copy, Rec::HalfBit, c.halfBit);
    trigWriteU16(*copy, Rec::QuarterBit, c.quarterBit);
    trigWriteU16(*copy, Rec::NoReply, c.noReply);
    FwTrigBuffer buffer(kBufferLength);
    quint8* b = buffer.data();
    const bool port = DpAuxUsesProtocolPort(*copy);
    const int channel = int(trigReadU32(*copy, Rec::Channel));
    // On the port the mask is 0x8000; otherwise 1 << channel (none for a channel from 16 on).
    writeFwTrigChannelHeader(b, {channel}, port);
    const ClauseFamilyLayout* layout = clauseFamilyLayout(LaTrigDPAUX);
    if (!layout)
        return false;
    packClauseFamily(*copy, *layout, b);
    if (usedChannels)
        *usedChannels = port ? QList<int>{15} : QList<int>{channel};
    *out = std::move(buffer);
    return true;
}
