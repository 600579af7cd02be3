/*
 * Turns trigger records into the packed byte buffers that the instrument takes. PackClauseTrigInfo
 * regroups the per-state control words of a program into the clause block, and packClauseFamily
 * adds a family's parameter and object bytes behind it at offsets from a static table.
 * buildClauseFwBuffer hands a record to the builder registered for its type, while
 * buildPaTriggerBuffer makes a complete buffer from loose parts and InitFreeRunTrigBuffer fills
 * the basic form. The table of builders is shared state behind a mutex; FwTrigBuffer owns the
 * finished array.
 */
#include "la/trigger/FwTrigBuffer.h"

#include "la/trigger/TrigFamily.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QtEndian>

#include <cstring>

namespace {

using namespace TrigProg;

quint16 readU16(const quint8* p) { return qFromLittleEndian<quint16>(p); }
void writeU16(quint8* p, quint16 v) { qToLittleEndian(v, p); }

// The six control-word bits that travel as bit vectors, in block order.
struct Vectors {
    quint8 andBits = 0, fire = 0, resetC1 = 0, resetC2 = 0, startT1 = 0, startT2 = 0;
    // Turns one word per state into one bit per state: if words 0 and 2 have the And bit, andBits
    // ends as 0x05.
    void collect(int i, quint16 word)
    {
        const quint8 bit = quint8(1u << i);
        if (word & TrigCtl::And) andBits |= bit;
        if (word & TrigCtl::FireTrigger) fire |= bit;
        if (word & TrigCtl::ResetCounter1) resetC1 |= bit;
        if (word & TrigCtl::ResetCounter2) resetC2 |= bit;
        if (word & TrigCtl::StartTimer1) startT1 |= bit;
        if (word & TrigCtl::StartTimer2) startT2 |= bit;
    }
};

quint8 nibblePair(quint8 low, quint8 high) { return quint8((low & 0x0F) | (high & 0x0F) << 4); }

// In each row the object slots start right behind the parameters, and the buffer length is 109 +
// parameters + slots. For CAN that is 333 + 11 = 344 and 109 + 11 + 8 * 27 = 336. A changed size
// has to be carried through all of these columns.
const ClauseFamilyLayout kFamilies[] = {
    {LaTrig10BaseT1S, "10BASE-T1S", 536, 333, 11, 344, 8, 52},
    {LaTrigBissC, "BiSS-C", 316, 336, 7, 343, 8, 25},
    {LaTrigCAN, "CAN", 336, 333, 11, 344, 8, 27},
    {LaTrigDALI, "DALI", 172, 333, 7, 340, 8, 7},
    {LaTrigDPAUX, "DP AUX", 456, 333, 11, 344, 8, 42},
    {LaTrigUSBPD, "USB PD", 292, 333, 7, 340, 8, 22},
    {LaTrigUSB11, "USB 1.1", 269, 337, 8, 345, 8, 19},
    {LaTrigHIDoverI2C, "HID over I2C", 279, 337, 26, 363, 8, 18},
    {LaTrigI2C, "I2C", 279, 337, 26, 363, 8, 18},
    {LaTrigI3C, "I3C", 279, 337, 26, 363, 8, 18},
    {LaTrigPMBus, "PMBus", 279, 337, 26, 363, 8, 18},
    {LaTrigSMBus, "SMBus", 279, 337, 26, 363, 8, 18},
    // The MCTP trigger types use the I3C trigger editor.
    {LaTrigMctpOverI3C, "MCTP over I3C", 279, 337, 26, 363, 8, 18},
    {LaTrigMctpOverSMBus, "MCTP over SMBus/I2C", 279, 337, 26, 363, 8, 18},
    {LaTrigLIN, "LIN", 269, 332, 8, 340, 8, 19},
    {LaTrigMDIO, "MDIO", 184, 336, 3, 339, 8, 9},
    {LaTrigModbus, "Modbus", 388, 337, 11, 348, 4, 67},
    {LaTrigUART, "UART", 388, 337, 11, 348, 4, 67},
    {LaTrigPROFIBUS, "PROFIBUS", 371, 333, 6, 339, 8, 32},
    {LaTrigSENT, "SENT", 260, 333, 7, 340, 8, 18},
    {LaTrigSPI, "SPI", 396, 344, 7, 351, 8, 35},
};

QMutex g_builderLock;
// The table is created on first use. The reference is to shared data, so callers hold
// g_builderLock while they use it.
QHash<qint32, ClauseFwBuilder>& builders()
{
    static QHash<qint32, ClauseFwBuilder> table;
    return table;
}

} // namespace

// The output is cleared before the program is read, so the two areas must not overlap. The
// clearing also supplies the zero bytes 41..44 and 87..88, which no later step writes.
int PackClauseTrigInfo(const quint8* program, quint8* out)
{
    const quint8* P = program;
    std::memset(out, 0, kClauseBlockSize);
    std::memcpy(out, P, 3);

    // Branch A of the condition states.
    Vectors a;
    for (int i = 0; i < 8; ++i) {
        const quint16 word = readU16(P + wordA(i));
        out[3 + 2 * i] = P[maskA(i)];
        out[4 + 2 * i] = quint8(word & 0x0F);
        a.collect(i, word);
    }
    out[19] = a.andBits;

    // Next-state nibbles: start, states 0..7 (word A), counter states 8 and 9.
    quint8 next[10];
    for (int i = 0; i < 8; ++i)
        next[i] = quint8((readU16(P + wordA(i)) & TrigCtl::NextMask) >> TrigCtl::NextShift);
    next[8] = P[cntNextElse(0)] & 0x0F;
    next[9] = P[cntNextElse(1)] & 0x0F;
    // The nibbles already hold state + 1 in the record and are moved unchanged. Start state 0 and
    // next state 1 for state 0 are stored as 1 and 2, giving 0x21.
    out[20] = nibblePair(P[StartByte], next[0]);
    out[21] = nibblePair(next[1], next[2]);
    out[22] = nibblePair(next[3], next[4]);
    out[23] = nibblePair(next[5], next[6]);
    out[24] = nibblePair(next[7], next[8]);
    // Ten next states and the start state make eleven nibbles, so the last high nibble is filled
    // with 0.
    out[25] = nibblePair(next[9], 0);

    // Else-state nibbles.
    quint8 els[10];
    for (int i = 0; i < 8; ++i)
        els[i] = P[elseByte(i)] & 0x0F;
    els[8] = P[cntNextElse(0)] >> 4;
    els[9] = P[cntNextElse(1)] >> 4;
    for (int b = 0; b < 5; ++b)
        out[26 + b] = nibblePair(els[2 * b], els[2 * b + 1]);

    // Action vectors of word A with the counter-state flag pairs.
    auto cntPair = [P](quint8 flag) {
        // Bit 0 stands for counter state 8 and bit 1 for counter state 9, so a flag set in state 9
        // alone gives 2.
        return quint8(((P[cntFlags(0)] & flag) ? 1 : 0) | ((P[cntFlags(1)] & flag) ? 2 : 0));
    };
    out[31] = a.fire;
    out[32] = cntPair(TrigCntFlag::FireTrigger);
    out[33] = a.resetC1;
    out[34] = cntPair(TrigCntFlag::ResetCounter1);
    out[35] = a.resetC2;
    out[36] = cntPair(TrigCntFlag::ResetCounter2);
    out[37] = a.startT1;
    out[38] = cntPair(TrigCntFlag::Aux1);
    out[39] = a.startT2;
    out[40] = cntPair(TrigCntFlag::Aux2);

    // Counters (15 bits) and timers (48 bits).
    for (int k = 0; k < 2; ++k) {
        // The upper bits are cut off, not clamped: a stored 0x8005 is sent as 5.
        writeU16(out + 45 + 2 * k, quint16(qFromLittleEndian<quint32>(P + counter(k)) & 0x7FFF));
        const quint64 t = qFromLittleEndian<quint64>(P + timer(k));
        for (int b = 0; b < 6; ++b)
            out[49 + 6 * k + b] = quint8(t >> (8 * b));
    }

    // Branch B.
    Vectors bv;
    quint8 nextB[8];
    // Counter states have no branch B, and it has no else nibbles either, so this part holds eight
    // entries per field and no counter pairs.
    for (int i = 0; i < 8; ++i) {
        const quint16 word = readU16(P + wordB(i));
        out[61 + 2 * i] = P[maskB(i)];
        out[62 + 2 * i] = quint8(word & 0x0F);
        nextB[i] = quint8((word & TrigCtl::NextMask) >> TrigCtl::NextShift);
        bv.collect(i, word);
    }
    out[77] = bv.andBits;
    for (int b = 0; b < 4; ++b)
        out[78 + b] = nibblePair(nextB[2 * b], nextB[2 * b + 1]);
    out[82] = bv.fire;
    out[83] = bv.resetC1;
    out[84] = bv.resetC2;
    out[85] = bv.startT1;
    out[86] = bv.startT2;
    return kClauseBlockSize;
}

// The result points into the static table: it stays valid for the whole run and is not the
// caller's to free.
const ClauseFamilyLayout* clauseFamilyLayout(qint32 trigType)
{
    for (const ClauseFamilyLayout& f : kFamilies)
        if (f.trigType == trigType)
            return &f;
    return nullptr;
}

QList<int> writeFwTrigChannelHeader(quint8* buf, const QList<int>& signalChannels, bool onProtocolPort)
{
    QList<int> used;
    if (onProtocolPort) {
        // On the port the channel numbers in the list are ignored and its length alone decides. An
        // empty list is treated like one signal, and more than two like two.
        if (signalChannels.size() >= 2) {
            writeU16(buf, 0x4000);
            writeU16(buf + 2, 0x8000);
            used << 14 << 15;
        } else {
            writeU16(buf, 0x8000);
            used << 15;
        }
        return used;
    }
    for (int j = 0; j < signalChannels.size() && j < kFwTrigSignalMasks; ++j) {
        const int ch = signalChannels.at(j);
        // A signal without a usable channel keeps its place with a zero mask, so later signals do
        // not move up: channels 3, -1, 5 give masks 0x0008, 0, 0x0020 and the used list 3, 5.
        if (ch < 0 || ch > 15)
            continue;
        writeU16(buf + 2 * j, quint16(1u << ch));
        used << ch;
    }
    return used;
}

// Nothing is checked against the size of buf, so it must be allocated from the same layout row.
// The result leaves out the 20 header bytes: for CAN 316, not 336.
int packClauseFamily(const TRIG_RECORD& rec, const ClauseFamilyLayout& layout, quint8* buf)
{
    const quint8* r = rec.bytes();
    PackClauseTrigInfo(rec.programBytes(), buf + kFwTrigHeaderSize);
    std::memcpy(buf + kFwTrigFamilyOffset, r + layout.paramOffset, size_t(layout.paramLength));
    const int objectBytes = layout.objectCount * layout.objectSize;
    std::memcpy(buf + kFwTrigFamilyOffset + layout.paramLength, r + layout.objectOffset, size_t(objectBytes));
    return kClauseBlockSize + layout.paramLength + objectBytes;
}

FwTrigBuffer::FwTrigBuffer(qint64 length)
{
    if (length > 0) {
        // The empty parentheses zero the array; without them its bytes would be indeterminate.
        m_data.reset(new quint8[size_t(length)]());
        m_length = length;
    }
}

FwTrigBuffer FwTrigBuffer::adopt(quint8* array, qint64 length)
{
    FwTrigBuffer b;
    b.m_data.reset(array);
    // A null array gets length 0 whatever was passed, and a negative length counts as 0, so size()
    // cannot be negative.
    b.m_length = array ? qMax<qint64>(length, 0) : 0;
    return b;
}

quint8* FwTrigBuffer::release()
{
    m_length = 0;
    return m_data.release();
}

bool ClauseFwBuilder::operator()(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels,
                                 QString* error) const
{
    // The form with a reason takes precedence. The silent form leaves error untouched, and an
    // empty builder returns false instead of calling a null function.
    if (m_fn)
        return m_fn(rec, out, usedChannels, error);
    return m_silent && m_silent(rec, out, usedChannels);
}

// A second builder for the same type replaces the first, and an empty one removes the entry, so
// the table holds no empty builders.
void registerClauseFwBuilder(qint32 trigType, ClauseFwBuilder builder)
{
    QMutexLocker lock(&g_builderLock);
    if (builder)
        builders().insert(trigType, builder);
    else
        builders().remove(trigType);
}

bool buildClauseFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error)
{
    const qint32 type = rec.i32TrigType;
    const ClauseFamilyLayout* family = clauseFamilyLayout(type);
    const LaTrigFamily* registered = laTrigFamily(type);
    // I2S is a protocol trigger without a program; its editor builds a buffer of its own.
    const QLatin1String name = registered && registered->name ? QLatin1String(registered->name)
                               : family                       ? QLatin1String(family->name)
                               : type == LaTrigI2S            ? QLatin1String("I2S")
                                                              : QLatin1String();
    if (name.isEmpty()) {
        if (error)
            *error = QStringLiteral("Trigger type %1 has no protocol trigger program.").arg(type);
        return false;
    }
    ClauseFwBuilder builder = nullptr;
    {
        // The builder is copied out and called after the lock is released. QMutex is not recursive
        // by default, so a builder that registers another one would otherwise block itself.
        QMutexLocker lock(&g_builderLock);
        builder = builders().value(type, nullptr);
    }
    if (!builder) {
        if (error)
            *error = QStringLiteral("The %1 trigger is not available in this version.").arg(name);
        return false;
    }
    FwTrigBuffer buf;
    QList<int> used;
    QString reason;
    // An empty buffer counts as a failure even when the builder reports success. Results go into
    // locals first, so a refusal leaves the caller's out and usedChannels unchanged.
    if (!builder(rec, &buf, &used, &reason) || buf.isEmpty()) {
        if (error)
            *error = reason.isEmpty() ? QStringLiteral("The %1 trigger could not be built.").arg(name) : reason;
        return false;
    }
    if (out)
        *out = std::move(buf);
    if (usedChannels)
        *usedChannels = used;
    return true;
}

// Lengths reserve room for eight object slots where the type has any; slots beyond objectCount
// stay zero. A null out returns 0 before anything is allocated.
int buildPaTriggerBuffer(quint8** out, int paTrigType, const QList<int>& channels,
                         const quint8* params, const quint8* objects, int objectCount,
                         const quint8* givenProgram)
{
    int length = 0, channelEntries = 0, paramLength = 0, objectSize = 0;
    bool spread = false;   // channel c in signal mask c / 16
    switch (paTrigType) {
    case LaTrigCAN:
        length = 336; channelEntries = 20; paramLength = 11; objectSize = 27;
        break;
    case LaTrigI2C:
    case LaTrigSMBus:
    case LaTrigPMBus:
        length = 279; channelEntries = 2; paramLength = 26; objectSize = 18;
        break;
    case LaTrig10BaseT1S:
        length = 536; channelEntries = 1; paramLength = 11; objectSize = 52;
        break;
    case LaTrigLTPI:
        length = kLtpiFwTrigSize; channelEntries = 4; paramLength = 55; objectSize = 0; spread = true;
        break;
    default:
        if (out)
            *out = nullptr;
        return 0;
    }
    if (!out)
        return 0;

    quint8* buf = new quint8[size_t(length)]();
    quint16 mask = 0;
    for (int i = 0; i < channelEntries && i < channels.size(); ++i) {
        const int c = channels.at(i);
        if (spread && c >= 0 && c < 16 * kFwTrigSignalMasks)
            buf[2 * (c / 16) + (c % 16) / 8] |= quint8(1u << (c % 8));
        else if (c >= 0 && c <= 15)
            mask |= quint16(1u << c);
    }
    // In spread mode the masks are already in the buffer, and writing the unused zero mask would
    // wipe channels 0..15.
    if (!spread)
        writeU16(buf, mask);

    // Limiting the count to eight keeps the mask within one byte and the copy within the reserved
    // slots: three objects give 0x07, eight give 0xFF.
    const int n = qBound(0, objectCount, 8);
    quint8 program[kTrigProgramSize] = {};
    if (n >= 1) {
        program[StartByte] = 1;                              // start state 0
        program[maskA(0)] = quint8((1u << n) - 1);           // any of the first n objects
        writeU16(program + wordA(0), TrigCtl::FireTrigger);  // OR, fires, no next state
        program[elseByte(0)] = 1;                            // else: state 0 waits
    }
    // A given program replaces the default as a whole, even when there are no objects, and must
    // supply the full program area.
    if (givenProgram)
        std::memcpy(program, givenProgram, sizeof(program));
    PackClauseTrigInfo(program, buf + kFwTrigHeaderSize);
    if (params)
        std::memcpy(buf + kFwTrigFamilyOffset, params, size_t(paramLength));
    // Just n slots are read, so the source array needs no padding up to eight.
    if (objects && n > 0 && objectSize > 0)
        std::memcpy(buf + kFwTrigFamilyOffset + paramLength, objects, size_t(n) * size_t(objectSize));
    *out = buf;
    return length;
}

// The caller provides at least kFwTrigBasicSize bytes. Clearing them first matters because the
// later steps leave gaps, such as bytes 116 and 117, that have to be zero.
void InitFreeRunTrigBuffer(quint8* form)
{
    std::memset(form, 0, kFwTrigBasicSize);
    // The mode word at 4: cleared in its top three bits, bit 63 set.
    const quint64 w = quint64(1) << 63;
    // In little-endian order bit 63 ends up as 0x80 in byte 11, and bytes 4..10 stay zero.
    qToLittleEndian(w, form + 4);
    // Sixteen words fill bytes 20..51, each with the bit of its own index: word 10 at byte 40 is
    // 0x0400. The block of 0xFF bytes follows directly at 52.
    for (int i = 0; i < 16; ++i)
        qToLittleEndian(quint16(1u << i), form + 20 + 2 * i);
    std::memset(form + 52, 0xFF, 64);
    qToLittleEndian(quint16(1), form + 118);
    qToLittleEndian(quint16(0xFFFF), form + 122);
}
