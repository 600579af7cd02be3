/*
 * Translates I2C trigger settings between the trigger record, the events' fields and the firmware
 * buffer. DefaultRecord writes a starting record, and BuildFwBuffer copies the clause block,
 * parameters and slots of a record into a new buffer. RefreshTimeoutCount fits the stored timeout
 * to a sample rate, so it has to run before the buffer is built. On the event side the Encode
 * functions turn bit strings into value and mask bytes and WriteSlot packs such bytes into a slot;
 * ReadSlot and the Decode functions go the other way. No state is kept between calls.
 */
#include "la/trigger/protocols/i2c/I2CFamilyTrig.h"

#include <algorithm>
#include <limits>
#include <cstring>

namespace I2CFamily {

LaTrigFamily PortFamily(qint32 trigType, const char* name, const char* titlePrefix, quint32 workMode,
                        ClauseFwBuilder build)
{
    LaTrigFamily f;
    f.trigType = trigType;
    f.name = name;
    f.titlePrefix = titlePrefix;
    f.workMode = workMode;
    f.bufferLength = kBufferLength;
    f.portMapping = 0;
    f.devicePortFlag = 0;
    // Channels and signal names pair up by index, so SCL stays first in both lists.
    f.portChannels = {14, 15};
    f.portSignalNames = QStringList{QStringLiteral("SCL"), QStringLiteral("SDA")};
    f.firstMappedChannel = 14;
    f.usesProtocolPort = UsesProtocolPort;
    f.buildBuffer = build;
    return f;
}

// The result is never 0, so callers can divide by it: rates above 200 MHz answer 4 before the
// division could truncate to 0. Below that the division truncates, e.g. 150 MHz gives 6.
qint64 SamplePeriodNs(qint64 rate)
{
    if (rate <= 0)
        return 5;
    if (rate > 200000000)
        return 4;
    return 1000000000 / rate;
}

int TimingDivisor(qint64 rate)
{
    // A negative rate turns into a huge unsigned value here, which EffectiveRate replaces by the
    // default. 50 MHz gives 4; 400 MHz gives 0.5, which truncates to 0 and is raised to 1.
    const qint64 r = EffectiveRate(quint64(rate));
    const int d = int(200000000.0 / double(r));
    return d < 1 ? 1 : d;
}

qint64 EffectiveRate(quint64 rate)
{
    return rate < 1 || rate > quint64(std::numeric_limits<qint64>::max()) ? qint64(kTrigDefaultSampleRate)
                                                                            : qint64(rate);
}

int NormalizedChannel(qint64 channel, int fallback)
{
    return channel >= 0 && channel <= 15 ? int(channel) : fallback;
}

int SclChannel(const TRIG_RECORD& rec)
{
    return NormalizedChannel(trigReadU32(rec, Rec::SclChannel), 0);
}

int SdaChannel(const TRIG_RECORD& rec)
{
    return NormalizedChannel(trigReadU32(rec, Rec::SdaChannel), 1);
}

bool UsesProtocolPort(const TRIG_RECORD& rec)
{
    return rec.bytes()[Rec::PortFlag] != 0;
}

void DefaultRecord(TRIG_RECORD& rec, bool protocolPort)
{
    // Read before the record is cleared and put back after it, so the rate survives the reset.
    const quint64 rate = rec.u64SampleRate;
    trigRecordClearToDefault(rec);
    rec.u64SampleRate = rate;
    rec.bytes()[Rec::Simple] |= Simple::Start;
    rec.bytes()[Rec::PortFlag] = protocolPort ? 1 : 0;
    trigWriteU32(rec, Rec::SclChannel, 0);
    trigWriteU32(rec, Rec::SdaChannel, 1);
}

void ConversionDefaultRecord(TRIG_RECORD& rec, const QList<int>& channels, bool protocolPort)
{
    // Has to come first, since it resets the record and writes channels 0 and 1.
    DefaultRecord(rec, protocolPort);
    rec.u64TimingRate = kTrigDefaultSampleRate;
    // A list with fewer than two entries is allowed: the missing ones become SCL 0 and SDA 1.
    trigWriteU32(rec, Rec::SclChannel, quint32(NormalizedChannel(channels.value(0, 0), 0)));
    trigWriteU32(rec, Rec::SdaChannel, quint32(NormalizedChannel(channels.value(1, 1), 1)));
}

bool RefreshTimeoutCount(TRIG_RECORD& rec, qint64 timeoutNs, quint64 sampleRate)
{
    const quint32 word = trigReadU32(rec, Rec::StretchWord);
    if (!(word & Stretch::Timeout))
        return false;
    const quint32 p = quint32(SamplePeriodNs(EffectiveRate(sampleRate)));
    // The limit divided by the shortest period, 67108860 / 4 = 16777215, is the largest 24-bit
    // count, so the shift below loses no bits.
    const quint32 ns = quint32(qBound<qint64>(0, timeoutNs, kTimeoutLimitNs));
    // Compares in ns: at 200 MHz p is 5, so a stored count of 200 already stands for 1000 ns and
    // nothing is written.
    if (ns == p * (word >> Stretch::CountShift))
        return false;
    // The low byte holds the flags and is carried over; only the count above it is replaced.
    trigWriteU32(rec, Rec::StretchWord, ((ns / p) << Stretch::CountShift) | (word & 0xFF));
    return true;
}

int PackI2CTrigInfo(const TRIG_RECORD& rec, quint8* out, int room)
{
    if (room < kClauseBlockSize)
        return 0;
    const int k = PackClauseTrigInfo(rec.programBytes(), out);
    // The lower bound 0 keeps a short room from turning into a huge size_t. Parameters are cut
    // first, and slots get only what remains after all 26 parameter bytes.
    const int params = qBound(0, room - k, Rec::ParamLength);
    std::memcpy(out + k, rec.bytes() + Rec::Params, size_t(params));
    const int slotBytes = qBound(0, room - k - Rec::ParamLength, kEvents * Rec::SlotSize);
    std::memcpy(out + k + Rec::ParamLength, rec.bytes() + Rec::Slots, size_t(slotBytes));
    return k + params + slotBytes;
}

quint8* BuildFwBuffer(const TRIG_RECORD& rec, bool protocolPort, QList<int>* used)
{
    auto* buf = new quint8[kBufferLength]();
    const QList<int> channels =
        writeFwTrigChannelHeader(buf, {SclChannel(rec), SdaChannel(rec)}, protocolPort);
    PackI2CTrigInfo(rec, buf + kFwTrigHeaderSize, kBufferLength - kFwTrigHeaderSize);
    if (used)
        *used = channels;
    return buf;
}

// ---- the event slot --------------------------------------------------------

int AddressWidth(int mode)
{
    return mode == Addr8Bit ? 8 : mode == Addr10Bit ? 10 : 7;
}

int AddressKind(int mode)
{
    return mode == Addr10Bit ? 2 : 1;
}

// Builds value v and mask m side by side, most significant bit first; an X leaves 0 in both. A
// null string counts as all X, any other must hold AddressWidth(mode) characters. 7-bit "1010000"
// with Read gives 0x50, then value 0xA1 and mask 0xFF.
SlotAddress EncodeAddress(int mode, const char* bits, int rwChoice)
{
    const int w = AddressWidth(mode);
    quint32 v = 0, m = 0;
    for (int i = 0; i < w; ++i) {
        const char c = bits ? bits[i] : 'X';
        v <<= 1;
        m <<= 1;
        if (c == '0' || c == '1') {
            v |= c == '1' ? 1 : 0;
            m |= 1;
        }
    }
    SlotAddress a;
    if (mode == Addr10Bit) {
        // The high byte goes first, unlike the low-byte-first loop below. "1000000001" gives 0xF4
        // and 0x01 with masks 0xFE and 0xFF; Read makes the first byte 0xF5 and its mask 0xFF.
        a.value[0] = quint8(0xF0 | ((v >> 8) & 3) << 1);
        a.value[1] = quint8(v);
        a.mask[0] = quint8(0xF8 | ((m >> 8) & 3) << 1);
        a.mask[1] = quint8(m);
        if (rwChoice != RwAny) {
            a.mask[0] |= 1;
            if (rwChoice == RwRead)
                a.value[0] |= 1;
        }
        return a;
    }
    // An 8-bit address has its R/W bit among the entered characters, so rwChoice is ignored for
    // it.
    if (mode != Addr8Bit) {
        v = v << 1 | (rwChoice == RwRead ? 1 : 0);
        m = m << 1 | (rwChoice != RwAny ? 1 : 0);
    }
    for (int i = 0; i < 3; ++i) {
        a.value[i] = quint8(v >> (8 * i));
        a.mask[i] = quint8(m >> (8 * i));
    }
    return a;
}

// bits needs room for the width plus a terminator, 11 characters at most. The mask decides first:
// a value bit under a clear mask bit shows as X.
void DecodeAddress(int mode, const SlotAddress& a, char* bits, int* rwChoice)
{
    quint32 v = quint32(a.value[0]) | quint32(a.value[1]) << 8 | quint32(a.value[2]) << 16;
    quint32 m = quint32(a.mask[0]) | quint32(a.mask[1]) << 8 | quint32(a.mask[2]) << 16;
    int rw = RwAny;
    if (mode != Addr8Bit)
        rw = !(a.mask[0] & 1) ? RwAny : (a.value[0] & 1) ? RwRead : RwWrite;
    if (mode == Addr10Bit) {
        // Rebuilds the ten bits from the bus layout, leaving out the fixed prefix and R/W.
        v = quint32((a.value[0] >> 1) & 3) << 8 | a.value[1];
        m = quint32((a.mask[0] >> 1) & 3) << 8 | a.mask[1];
    } else if (mode != Addr8Bit) {
        v >>= 1;
        m >>= 1;
    }
    const int w = AddressWidth(mode);
    for (int i = 0; i < w; ++i) {
        const quint32 bit = 1u << (w - 1 - i);
        bits[i] = !(m & bit) ? 'X' : (v & bit) ? '1' : '0';
    }
    bits[w] = 0;
    if (rwChoice)
        *rwChoice = mode == Addr8Bit ? RwAny : rw;
}

void EncodeByte(const char* bits, quint8* value, quint8* mask)
{
    quint8 v = 0, m = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = bits ? bits[i] : 'X';
        v = quint8(v << 1);
        m = quint8(m << 1);
        if (c == '0' || c == '1') {
            v |= c == '1' ? 1 : 0;
            m |= 1;
        }
    }
    *value = v;
    *mask = m;
}

void DecodeByte(quint8 value, quint8 mask, char* bits)
{
    for (int i = 0; i < 8; ++i) {
        const quint8 bit = quint8(0x80 >> i);
        bits[i] = !(mask & bit) ? 'X' : (value & bit) ? '1' : '0';
    }
    bits[8] = 0;
}

// Byte 0 is put together with OR, so keptByte0 must come without the kind and fixed-offset bits,
// or old ones would stay set.
void WriteSlot(quint8* s, const SlotFields& f, quint8 keptByte0, quint8 own, quint8 keptByte7, bool countAcks)
{
    s[0] = quint8(keptByte0 | own | (f.kind & 3));
    s[7] = quint8((keptByte7 & 0x88) | ((f.headCare & 7) << 4) | (f.headNack & 7));
    s[17] = quint8((f.dataCare & 0xF) << 4 | (f.dataNack & 0xF));
    std::memcpy(s + 1, f.headValue, 3);
    std::memcpy(s + 4, f.headMask, 3);
    std::memcpy(s + 9, f.dataValue, 4);
    std::memcpy(s + 13, f.dataMask, 4);
    const int n = ComparedDataBytes(f.dataMask, countAcks ? f.dataCare : 0);
    // Alignment works on the slot's copy, so the event's own arrays stay left-aligned. Byte 17
    // must be filled by now because its nibbles move too. Two compared bytes with masks FF FF 00
    // 00 end up as 00 00 FF FF.
    AlignData(s + 9, s + 13, n, countAcks ? s + 17 : nullptr);
    if (f.fixedOffset)
        s[0] |= 0x80;
    // The sum wraps at 8 bits: count 2 with offset 255 stores 1, and the 8-bit subtraction in
    // ReadSlot gives 2 again.
    s[8] = quint8(n + f.offset);
}

// The fields are references and pointers into the caller's storage, so reading fills the event
// directly. The data is copied out before it is moved back to the left, which leaves the slot's
// data bytes as they were.
void ReadSlot(quint8* s, quint8 offset, SlotFields* f, quint8* byte0, quint8* byte7)
{
    s[0] &= quint8(~0x60);
    *byte0 = s[0];
    *byte7 = s[7] & 0x88;
    f->kind = s[0] & 3;
    f->fixedOffset = (s[0] & 0x80) != 0;
    f->headCare = (s[7] >> 4) & 7;
    f->headNack = s[7] & 7;
    f->dataCare = s[17] >> 4;
    f->dataNack = s[17] & 15;
    std::memcpy(f->headValue, s + 1, 3);
    std::memcpy(f->headMask, s + 4, 3);
    std::memcpy(f->dataValue, s + 9, 4);
    std::memcpy(f->dataMask, s + 13, 4);
    f->offset = offset;
    // Byte 8 holds the compared byte count plus the offset in 8 bits (as WriteSlot writes it).
    UnalignData(f->dataValue, f->dataMask, quint8(s[8] - offset));
}

// Open bytes before the last compared one count too: masks 00 00 FF 00 give 3.
int ComparedDataBytes(const quint8 mask[4], quint8 ackCareBits)
{
    int n = 0;
    for (int k = 3; k >= 0; --k) {
        if (mask[k]) {
            n = k + 1;
            break;
        }
    }
    const quint8 nibble = ackCareBits & 0xF;
    // The lowest set bit belongs to the last byte concerned: 0100 has low = 2 and gives at least 2
    // bytes. The loop needs a set bit to end, hence the test for zero.
    if (nibble) {
        int low = 0;
        while (!((nibble >> low) & 1))
            ++low;
        n = qMax(n, 4 - low);
    }
    return n;
}

void AlignData(quint8 value[4], quint8 mask[4], int n, quint8* ackByte)
{
    // With 0 bytes there is nothing to move, and 4 bytes already fill the field.
    if (n < 1 || n > 3)
        return;
    quint8 v[4] = {}, m[4] = {};
    std::memcpy(v + 4 - n, value, size_t(n));
    std::memcpy(m + 4 - n, mask, size_t(n));
    std::memcpy(value, v, 4);
    std::memcpy(mask, m, 4);
    if (ackByte) {
        // Each nibble is shifted on its own so that compare bits cannot slide into the NACK bits:
        // for n = 2, 0xC8 becomes 0x32.
        const int s = 4 - n;
        *ackByte = quint8((((*ackByte >> 4) & 0xF) >> s) << 4 | ((*ackByte & 0xF) >> s));
    }
}

void UnalignData(quint8 value[4], quint8 mask[4], int n)
{
    // The count comes from a stored slot and may be out of range; such data stays where it is.
    if (n < 1 || n > 3)
        return;
    quint8 v[4] = {}, m[4] = {};
    std::memcpy(v, value + 4 - n, size_t(n));
    std::memcpy(m, mask + 4 - n, size_t(n));
    std::memcpy(value, v, 4);
    std::memcpy(mask, m, 4);
}

} // namespace I2CFamily
