/*
 * Moves I3C trigger events and their common settings between objects and a trigger record, and
 * builds the instrument buffer from such a record. An event fills an 18-byte slot plus some bytes
 * elsewhere in the record, while I3C_ClauseStruct handles the error flags, timing limits and port
 * flag. Both directions share one method, so a field added to one branch needs its twin in the
 * other. Some bits without a field are kept from the last load and written back. buildI3CFwBuffer
 * reads only the record, so settings must be saved before it runs.
 */
#include "la/trigger/protocols/i3c/I3CClause.h"

#include "la/trigger/protocols/common/TrigKit.h"
#include "la/trigger/protocols/i2c/I2CFamilyTrig.h"

#include <cstring>

namespace {
// Slot i starts at 363 + 18 * i, so the last of the eight, slot 7, takes bytes 489 to 506.
constexpr int kSlotBase = 363;
constexpr int kSlotSize = 18;
constexpr int kPortFlag = 328;
constexpr int kSimple = 344;
constexpr int kDdrErrors = 345;
constexpr int kSdrErrors = 346;
constexpr int kTimingLimits = 347;
} // namespace

// The offset, the fixed-offset flag and the kept bits of bytes 0 and 7 are left as they are.
void I3C_TrigObj::clearCompare()
{
    ucFrameKind = 0;
    ucAddrValue = ucCccValue = ucSpare3 = 0;
    ucAddrMask = ucCccMask = ucSpare6 = 0;
    std::memset(aucDataValue, 0, sizeof aucDataValue);
    std::memset(aucDataMask, 0, sizeof aucDataMask);
    ucTBits = ucTCareBits = 0;
    ucAckBits = ucAckCareBits = 0;
    ucDataTBits = ucDataTCareBits = 0;
    usCccIndex = 0;
    fEntdaaData = 0;
    ucSpare113 = 0;
}

// Drops address and CCC compares left from a frame kind chosen earlier: kind 1 keeps the address,
// kind 2 keeps both, the others neither. Set the kind before calling this.
void I3C_TrigObj::clearUnusedCompare()
{
    if (ucFrameKind != 1 && ucFrameKind != 2)
        ucAddrValue = ucAddrMask = 0;
    if (ucFrameKind != 2)
        ucCccValue = ucCccMask = 0;
    ucSpare3 = ucSpare6 = 0;
}

bool I3C_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    quint8* s = transferSlot(toRecord, record, kSlotBase, kSlotSize, 231);
    if (!s)
        return false;
    const int n = number();
    if (toRecord) {
        // Bits 2 to 4 of byte 0 and bits 3 and 7 of byte 7 have no field here; they come from the
        // last load.
        s[0] = quint8((m_keptByte0 & 0x1C) | (ucFrameKind & 3) | (fFixedOffset ? 0x80 : 0));
        s[7] = quint8((m_keptByte7 & 0x88) | ((ucAckCareBits & 7) << 4) | (ucAckBits & 7));
        s[17] = quint8(((ucTCareBits & 0xF) << 4) | (ucTBits & 0xF));
        s[1] = ucAddrValue;
        s[2] = ucCccValue;
        s[3] = ucSpare3;
        s[4] = ucAddrMask;
        s[5] = ucCccMask;
        s[6] = ucSpare6;
        std::memcpy(s + 9, aucDataValue, 4);
        std::memcpy(s + 13, aucDataMask, 4);
        int used = 0;
        // The last byte with a mask bit sets the count, so gaps are included: masks FF 00 FF 00
        // give 3.
        for (int k = 3; k >= 0; --k) {
            if (s[13 + k]) {
                used = k + 1;
                break;
            }
        }
        // The slot holds a short pattern right-aligned: masks FF FF 00 00 become 00 00 FF FF, and
        // the values move with them. Counts 0 and 4 need no shift.
        if (used >= 1 && used <= 3) {
            quint8 v[4] = {}, m[4] = {};
            std::memcpy(v + 4 - used, s + 9, size_t(used));
            std::memcpy(m + 4 - used, s + 13, size_t(used));
            std::memcpy(s + 9, v, 4);
            std::memcpy(s + 13, m, 4);
        }
        // The sum wraps: count 2 with offset 255 is stored as 1, and loading gets (1 - 255) & 0xFF
        // = 2 back. That works only with the same offset stored beside it.
        s[8] = quint8(used + ucOffset);
        eventByte(record, 113) = ucSpare113;
        eventByte(record, 121) = ucOffset;
        trigWriteU16(*record, 129 + 2 * n, usCccIndex);
        eventByte(record, 145) = fEntdaaData;
        eventByte(record, 153) = ucDataTBits;
        eventByte(record, 161) = ucDataTCareBits;
    } else {
        // Clears bits 5 and 6 in the slot itself; a save writes them as 0 too.
        s[0] &= quint8(~0x60);
        m_keptByte0 = s[0] & 0x1C;
        m_keptByte7 = s[7] & 0x88;
        ucFrameKind = s[0] & 3;
        ucAckCareBits = (s[7] >> 4) & 7;
        ucAckBits = s[7] & 7;
        ucTCareBits = (s[17] >> 4) & 0xF;
        ucTBits = s[17] & 0xF;
        ucAddrValue = s[1];
        ucCccValue = s[2];
        ucSpare3 = s[3];
        ucAddrMask = s[4];
        ucCccMask = s[5];
        ucSpare6 = s[6];
        std::memcpy(aucDataValue, s + 9, 4);
        std::memcpy(aucDataMask, s + 13, 4);
        fFixedOffset = (s[0] & 0x80) ? 1 : 0;
        ucSpare113 = eventByte(record, 113);
        ucOffset = eventByte(record, 121);
        usCccIndex = trigReadU16(*record, 129 + 2 * n);
        fEntdaaData = eventByte(record, 145);
        ucDataTBits = eventByte(record, 153);
        ucDataTCareBits = eventByte(record, 161);
        // Byte 8 holds the count plus the offset modulo 256.
        const int used = (int(s[8]) - int(ucOffset)) & 0xFF;
        // Undoes the shift of the save, so the object's arrays start at index 0 again.
        if (used >= 1 && used <= 3) {
            quint8 v[4] = {}, m[4] = {};
            std::memcpy(v, aucDataValue + 4 - used, size_t(used));
            std::memcpy(m, aucDataMask + 4 - used, size_t(used));
            std::memcpy(aucDataValue, v, 4);
            std::memcpy(aucDataMask, m, 4);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
I3C_ClauseStruct::I3C_ClauseStruct(const TRIG_RECORD* record)
    : KitEvents(record)
{
    // Taken at construction, so that a save before the first load has bytes to put back.
    std::memcpy(m_loaded, m_record.bytes() + kTrigProtocolOffset, sizeof m_loaded);
}

bool I3C_ClauseStruct::transferProtocol(bool toRecord)
{
    return transferProgramAndFamily(toRecord, [this](bool save) {
        quint8* rec = m_record.bytes();
        // Above 200 MHz (and without a rate) the record keeps the 5-ns units
        // themselves, as the instrument counts them there: limits survive a save
        // and a reopen at every rate.
        const qint64 d = I2CFamily::TimingDivisor(qint64(m_record.u64SampleRate));
        if (save) {
            // These bytes have no field and go back as they were loaded.
            for (int o = 337; o < 344; ++o)
                rec[o] = m_loaded[o - kTrigProtocolOffset];
            rec[kSimple] = simpleByte(m_loaded[kSimple - kTrigProtocolOffset]);
            // The low two bits come from the loaded byte; afTeError[0] to [5] fill bits 7 down to
            // 2.
            rec[kSdrErrors] = quint8((rec[kSdrErrors] & ~0x03) | (m_loaded[kSdrErrors - kTrigProtocolOffset] & 0x03));
            quint8& sdr = rec[kSdrErrors];
            for (int k = 0; k < 6; ++k)
                TrigKit::setBit(sdr, 7 - k, afTeError[k]);
            quint8& ddr = rec[kDdrErrors];
            ddr &= 0x3F;
            TrigKit::setBit(ddr, 3, fCrcError);
            TrigKit::setBit(ddr, 2, fParityError);
            TrigKit::setBit(ddr, 1, fPreambleError);
            TrigKit::setBit(ddr, 0, fReadDdrNackError);
            // The flag is written to bits 0 and 4 but loaded from bit 0 alone, because the slot
            // loop below can set bit 4 without it.
            TrigKit::setBit(ddr, 4, fReadDdrNackError);
            TrigKit::setBit(ddr, 5, fTimingViolation);
            // The division drops a remainder, so only multiples of d come back unchanged.
            for (int k = 0; k < kI3CTimingLimits; ++k)
                trigWriteU16(m_record, kTimingLimits + 2 * k, quint16(usTimingLimit[k] / d));
            // Looks at the slots in the record, not at the event objects; one frame of kind 2 with
            // CCC value 0x20, 0x21 or 0x22 is enough.
            for (int i = 0; i < 8; ++i) {
                const quint8* s = rec + kSlotBase + kSlotSize * i;
                if ((s[0] & 3) == 2 && (s[2] == 0x20 || s[2] == 0x21 || s[2] == 0x22)) {
                    ddr |= 0x10;
                    break;
                }
            }
            rec[kPortFlag] = fProtocolPort;
        } else {
            // Renewed on each load, so a later save keeps the bits of this record and not of the
            // one before.
            std::memcpy(m_loaded, rec + kTrigProtocolOffset, sizeof m_loaded);
            readSimpleByte(rec[kSimple]);
            for (int k = 0; k < 6; ++k)
                afTeError[k] = (rec[kSdrErrors] >> (7 - k)) & 1;
            const quint8 ddr = rec[kDdrErrors];
            fCrcError = (ddr >> 3) & 1;
            fParityError = (ddr >> 2) & 1;
            fPreambleError = (ddr >> 1) & 1;
            fReadDdrNackError = ddr & 1;
            fTimingViolation = (ddr >> 5) & 1;
            for (int k = 0; k < kI3CTimingLimits; ++k)
                usTimingLimit[k] = quint16(trigReadU16(m_record, kTimingLimits + 2 * k) * d);
            fProtocolPort = rec[kPortFlag];
        }
    });
}

// Fails without a layout for the family or without out. The buffer is built locally and moved at
// the end, so a failure leaves out and usedChannels untouched; usedChannels may be null.
bool buildI3CFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels)
{
    const ClauseFamilyLayout* layout = clauseFamilyLayout(LaTrigI3C);
    if (!layout || !out)
        return false;
    FwTrigBuffer buf(layout->bufferLength);
    const bool port = rec.bytes()[kPortFlag] != 0;
    const QList<int> used =
        writeFwTrigChannelHeader(buf.data(), {I2CFamily::SclChannel(rec), I2CFamily::SdaChannel(rec)}, port);
    packClauseFamily(rec, *layout, buf.data());
    if (usedChannels)
        *usedChannels = used;
    *out = std::move(buf);
    return true;
}
