#pragma once
// The I2C trigger program: eight I2C events (address with R/W and ACK, up to
// four data bytes with their ACK/NACK, a fixed or any offset, equal or
// not-equal comparisons), two counters and two timers over a copy of the
// trigger record, with the I2C options of the protocol block (port and
// channels, simple triggers, clock stretching, timing limits). Works without
// editors (silent rebuilds, default programs).

#include "la/trigger/protocols/i2c/I2CFamilyClause.h"

// Per-event bytes of the I2C trigger (record offsets + event index).
namespace I2CTrigRec {
constexpr int ClkStretchEnable = I2CFamilyRec::ClkStretchEnable;
constexpr int TimeoutNs = I2CFamilyRec::TimeoutNs;
constexpr int AddrMode = 118;
constexpr int Offset = 126;
constexpr int NackBits = 134;
constexpr int AckCareBits = 142;
} // namespace I2CTrigRec

class I2C_TrigObj : public I2CAddressTrigObj
{
    Q_OBJECT
public:
    using I2CAddressTrigObj::I2CAddressTrigObj;

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    quint8 fAddrEqu = 1;            // 0: the address must differ
    quint8 fDataEqu = 1;            // 0: the data must differ
};

class I2C_ClauseStruct : public KitEvents<I2C_TrigObj, I2CFamilyClause>
{
public:
    using KitEvents::KitEvents;

    bool transferProtocol(bool toRecord) override;
    int stretchKind() const override { return StretchI2C; }

    quint8 fTimingViolation = 0;
    // tSU;STA, tHD;STA, tSU;DAT, tHD;DAT, tSU;STO, tBUF, tLOW, tHIGH in 5-ns units.
    quint16 usTimingLimit[I2CFamily::kTimingLimits] = {};

private:
    // The protocol block as it was read: the bytes the I2C trigger does not
    // write go back unchanged on every save.
    quint8 m_loaded[kTrigProtocolSize] = {};
};

// Indexes of the timing limits.
namespace I2CTiming {
enum : int { SuSta = 0, HdSta = 1, SuDat = 2, HdDat = 3, SuSto = 4, Buf = 5, Low = 6, High = 7 };
}

// The I2C trigger's firmware buffer of a record (the timeout count refreshed
// for the record's rate first) with its used channels; for the capture
// controller's silent builds. A record without an I2C program of its own gets
// the default program first (state 1 waits for event 0, which matches any
// transfer).
bool buildI2CTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels);
