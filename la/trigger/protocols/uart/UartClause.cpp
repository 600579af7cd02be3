/*
 * Turns UART and Modbus trigger settings into record bytes and back, and derives the bit times the
 * instrument counts from a clock and a bit rate. The clause moves line settings and each event
 * moves its own 67-byte slot, both in either direction chosen by a flag. The free functions work
 * directly on a record: they fill a default or converted one, refresh its bit times and pack the
 * firmware buffer. Bit times are derived data, so they are computed again from the stored bit rate
 * whenever a record is saved or packed.
 */
#include "la/trigger/protocols/uart/UartClause.h"

#include "la/trigger/TimingClock.h"
#include "la/trigger/protocols/common/TrigKit.h"

#include <QtEndian>

#include <cstring>
#include <memory>

using namespace UartTrig;

namespace {

// Splits a 21-bit count over three bytes: the low 16 bits as a u16, the next 5 in the byte after
// it. 0x12345 is stored as 0x2345 and 0x01. Higher bits are dropped, so callers that must not lose
// them check BitTimes::fits first.
void writeTime(TRIG_RECORD& rec, int at, quint64 v)
{
    trigWriteU16(rec, at, quint16(v & 0xFFFF));
    rec.bytes()[at + 2] = quint8((v >> 16) & 0x1F);
}

} // namespace

namespace UartTrig {

BitTimes BitTimesFor(quint64 clock, quint32 baudRate)
{
    BitTimes t;
    // Rate 0 avoids the division and returns zero times with fits still true, so a caller that
    // cannot accept rate 0 has to test for it separately.
    if (baudRate == 0)
        return t;
    // The half time is rounded from x itself, not from the rounded bit time. At 200 MHz and 9600
    // bit/s, x is 20833.33, giving bit 20833 and half 10417, where halving the bit time would give
    // 10416.
    const double x = double(clock) / double(baudRate);
    t.bit = trigCountOf(x + 0.5);
    t.half = trigCountOf(x * 0.5 + 0.5);
    t.fits = t.bit <= kBitTimeMax && t.half <= kBitTimeMax;
    return t;
}

// Slower rates mean longer bits, so the lowest rate that fits is the limit. At a 200 MHz clock it
// is 96 bit/s: 2083333 periods fit in 21 bits, while 95 bit/s would need 2105263.
quint32 SlowestFittingRate(quint64 clock)
{
    // Computed exactly, then checked against the (floating-point) bit times
    // the record gets, a step either way at most.
    quint32 r = slowestRateForBitTime(clock, kBitTimeMax);
    if (r == 0)
        return 0;
    // Steps down while the next slower rate still fits. The r > 1 test keeps rate 0 out, which
    // BitTimesFor reports as fitting.
    for (int k = 0; k < 2 && r > 1 && BitTimesFor(clock, r - 1).fits; ++k)
        --r;
    // Steps up when the exact result fails the floating-point check; the upper bound keeps r from
    // wrapping to 0.
    for (int k = 0; k < 2 && r < 0xFFFFFFFFu && !BitTimesFor(clock, r).fits; ++k)
        ++r;
    return r;
}

quint64 BitClockOf(Kind kind, quint64 sampleRate)
{
    return kind == Kind::Uart ? TimingClockOf(sampleRate) : sampleRate;
}

void WriteBitTimes(TRIG_RECORD& rec, const BitTimes& t)
{
    writeTime(rec, Rec::BitTime, t.bit);
    writeTime(rec, Rec::HalfBit, t.half);
}

QString BitRateProblem(Kind kind, quint64 sampleRate, quint32 baudRate)
{
    const quint64 clock = BitClockOf(kind, sampleRate);
    // An empty string means the rate fits, which includes rate 0. For Modbus at 200 MHz, 50 bit/s
    // would need 4000000 periods, so the message names 96 bit/s instead.
    if (BitTimesFor(clock, baudRate).fits)
        return QString();
    const quint32 slowest = SlowestFittingRate(clock);
    const QString fitting = slowest ? QStringLiteral("the slowest rate that fits is %1 bit/s").arg(slowest)
                                    : QStringLiteral("no bit rate fits");
    return QStringLiteral("%1 trigger: %2 bit/s is too slow for the sample rate (a bit lasts more than %3 clock "
                          "periods); %4")
        .arg(kind == Kind::Uart ? QStringLiteral("UART") : QStringLiteral("Modbus"))
        .arg(baudRate)
        .arg(kBitTimeMax)
        .arg(fitting);
}

} // namespace UartTrig

// ---------------------------------------------------------------------------

bool UART_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    // Without a slot there is nothing to move, and the caller sees false.
    quint8* s = transferSlot(toRecord, record, Rec::Slots, Rec::SlotSize, Rec::EnabledBits);
    if (!s)
        return false;
    quint8* rec = record->bytes();
    const int n = number();
    if (toRecord) {
        s[0] = rxDirection ? 1 : 0;
        s[1] = bypassEnabled ? quint8(bypassCount & 0xFF) : 0;
        // The item count and the bypass switch share this byte: 16 items with bypass on give 0x90.
        s[2] = quint8((dataCount & 0x1F) | (bypassEnabled ? 0x80 : 0));
        for (int k = 0; k < kItems; ++k) {
            qToLittleEndian(valueWords[k], s + 3 + 2 * k);
            qToLittleEndian(maskWords[k], s + 35 + 2 * k);
        }
        if (!hexEntry)
            rec[Rec::AsciiBits] |= quint8(1u << n);
        // The count is kept here even when bypass is off, while slot byte 1 then holds 0. Loading
        // reads this byte, so a count of 20 survives switching the bypass off and saving.
        eventByte(record, Rec::Bypass) = quint8(bypassCount & 0xFF);
        return true;
    }
    // The switch comes from bit 7 of byte 2 and not from the count, because bypass may be on with
    // a count of 0.
    bypassEnabled = s[2] & 0x80;
    rxDirection = s[0] & 1;
    // Five bits can hold up to 31, more than the 16 items there are, so code that indexes by
    // dataCount has to clamp it.
    dataCount = s[2] & 0x1F;
    for (int k = 0; k < kItems; ++k) {
        valueWords[k] = qFromLittleEndian<quint16>(s + 3 + 2 * k);
        maskWords[k] = qFromLittleEndian<quint16>(s + 35 + 2 * k);
    }
    // A set bit n means ASCII entry, the inverse of hexEntry.
    hexEntry = !((rec[Rec::AsciiBits] >> n) & 1);
    bypassCount = eventByte(record, Rec::Bypass);
    return true;
}

void ModBus_TrigObj::setEntryMode(bool numbers)
{
    // The signal is sent on every call, even when the mode stays the same.
    m_numbers = numbers;
    emit entryModeChanged(numbers);
}

// ---------------------------------------------------------------------------
UART_ClauseStruct::UART_ClauseStruct(const TRIG_RECORD* record, Kind kind)
    : cClauseTrig_Virtual(record, 12, kProgramEvents, 12), m_kind(kind)
{
    // The object type chosen here is what makes the static casts in event() and modbusEvent()
    // valid; keep them in step.
    if (kind == Kind::Modbus)
        createObjects([](int state, int number) { return new ModBus_TrigObj(state, number); });
    else
        createObjects([](int state, int number) { return new UART_TrigObj(state, number); });
}

UART_TrigObj* UART_ClauseStruct::event(int i) const
{
    // Accepts all eight kept events, not just the four a program may place.
    return i >= 0 && i < kEvents ? static_cast<UART_TrigObj*>(object(i)) : nullptr;
}

void UART_ClauseStruct::setSignalChannel(int line, int channel)
{
    trigWriteU32(m_record, line == 0 ? Rec::Tx : Rec::Rx, quint32(channel));
}

int UART_ClauseStruct::signalChannel(int line) const
{
    return int(trigReadU32(m_record, line == 0 ? Rec::Tx : Rec::Rx));
}

bool UART_ClauseStruct::transferProtocol(bool toRecord)
{
    // One lambda serves both directions, so a field added to the save half needs its counterpart
    // in the load half.
    return transferProgramAndFamily(toRecord, [this](bool save) {
        quint8* rec = m_record.bytes();
        const bool uart = m_kind == Kind::Uart;
        if (save) {
            TrigKit::setBits(rec[Rec::Param1], Simple::IdleLow, idleLow);
            TrigKit::setBits(rec[Rec::Param0], Simple::EndOfFrame, endOfFrame);
            TrigKit::setBits(rec[Rec::Param0], Simple::StartOfFrame, startOfFrame);
            TrigKit::setBits(rec[Rec::Param0], Simple::BreakIdle, breakIdleFrame);
            TrigKit::setBits(rec[Rec::Param1], Simple::ParityError, parityError);
            if (uart)
                TrigKit::setBits(rec[Rec::Param1], Simple::StopBitError, stopBitError);
            // The masks keep the data-bits code in 0..15 and the other two codes in 0..7.
            rec[Rec::DataBits] = quint8(dataBitsCode & 0x0F);
            rec[Rec::StopBits] = quint8(stopBitsCode & 7);
            rec[Rec::Parity] = quint8(parityCode & 7);
            // Bit times that do not fit are refused before a save (the dialog
            // and the buffer build); here they are written as far as they go.
            WriteBitTimes(m_record, BitTimesFor(BitClockOf(m_kind, m_record.u64SampleRate), baudRate));
            rec[Rec::PortFlag] = portFlag ? 1 : 0;
            trigWriteU32(m_record, Rec::BaudRate, baudRate);
            // Only Modbus writes and reads these two bytes; for UART the members keep their
            // values.
            if (!uart) {
                rec[Rec::FrameMode] = quint8(frameMode & 0xFF);
                rec[Rec::OneStopBit] = oneStopBitFlag ? 1 : 0;
            }
            return;
        }
        idleLow = rec[Rec::Param1] & Simple::IdleLow;
        endOfFrame = rec[Rec::Param0] & Simple::EndOfFrame;
        startOfFrame = rec[Rec::Param0] & Simple::StartOfFrame;
        breakIdleFrame = rec[Rec::Param0] & Simple::BreakIdle;
        parityError = rec[Rec::Param1] & Simple::ParityError;
        if (uart)
            stopBitError = rec[Rec::Param1] & Simple::StopBitError;
        dataBitsCode = rec[Rec::DataBits];
        stopBitsCode = rec[Rec::StopBits];
        parityCode = rec[Rec::Parity];
        portFlag = rec[Rec::PortFlag] != 0;
        // The stored bit times are not loaded: the rate is the source, and the next save derives
        // them again.
        baudRate = trigReadU32(m_record, Rec::BaudRate);
        if (!uart) {
            frameMode = rec[Rec::FrameMode];
            oneStopBitFlag = rec[Rec::OneStopBit] != 0;
        }
    });
}

ModBus_ClauseStruct::ModBus_ClauseStruct(const TRIG_RECORD* record)
    : UART_ClauseStruct(record, Kind::Modbus)
{
}

ModBus_TrigObj* ModBus_ClauseStruct::modbusEvent(int i) const
{
    // The cast holds because this class always constructs its base with Kind::Modbus.
    return i >= 0 && i < kEvents ? static_cast<ModBus_TrigObj*>(object(i)) : nullptr;
}

// ---------------------------------------------------------------------------
namespace UartTrig {

void SetDefaultRecord(Kind kind, TRIG_RECORD& rec, bool port)
{
    // Read before the memset, which clears the rate along with the rest of the record.
    const quint64 rate = rec.u64SampleRate;
    std::memset(rec.bytes(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(rec, 0, 0x006504F0u);
    // A UART record keeps sample rate 0 here, though its bit times below still come from the rate
    // read above.
    if (kind == Kind::Modbus)
        rec.u64SampleRate = rate;
    quint8* r = rec.bytes();
    r[Rec::Param0] |= Simple::StartOfFrame;
    trigWriteU32(rec, Rec::Tx, port ? 14 : 0);
    trigWriteU32(rec, Rec::Rx, port ? 15 : 1);
    // Two separate flags take the port choice; UsesProtocolPort() looks only at PortFlag.
    r[Rec::DefaultPort] = port ? 1 : 0;
    r[Rec::PortFlag] = port ? 1 : 0;
    trigWriteU32(rec, Rec::BaudRate, 9600);
    rec.u64TimingRate = 50000000;
    WriteBitTimes(rec, BitTimesFor(BitClockOf(kind, rate), 9600));
}

void SetConversionRecord(Kind kind, TRIG_RECORD& rec, int tx, int rx, quint32 baud, bool port,
                         const LineSettings& line)
{
    std::memset(rec.bytes(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(rec, 0, 0x006504F0u);
    rec.u64SampleRate = 200000000;
    rec.u64TimingRate = 200000000;
    quint8* r = rec.bytes();
    r[Rec::PortFlag] = port ? 1 : 0;
    trigWriteU32(rec, Rec::BaudRate, baud);
    r[Rec::Param0] |= Simple::StartOfFrame;
    // Channels are cut to 16 bits, so -1 is stored as 65535.
    trigWriteU32(rec, Rec::Tx, quint32(tx & 0xFFFF));
    trigWriteU32(rec, Rec::Rx, quint32(rx & 0xFFFF));
    TrigKit::setBits(r[Rec::Param1], Simple::IdleLow, line.idleLow);
    if (kind == Kind::Uart) {
        r[Rec::DataBits] = quint8(line.dataBitsCode & 0x0F);
        r[Rec::Parity] = quint8(line.parityCode & 7);
        r[Rec::StopBits] = quint8(line.stopBitsCode & 7);
    } else {
        r[Rec::DataBits] = 3;
    }
    // Uses the same 200 MHz written as the sample rate above. The fit is not tested here;
    // BuildFwBuffer() tests it before anything is packed.
    WriteBitTimes(rec, BitTimesFor(BitClockOf(kind, 200000000), baud));
}

bool RescaleToSampleRate(Kind kind, TRIG_RECORD& rec, QString* error)
{
    if (kind != Kind::Uart)
        return true;
    quint32 baud = trigReadU32(rec, Rec::BaudRate);
    // The 1 is used for the calculation only; the rate field in the record stays 0.
    if (baud == 0)
        baud = 1;
    const BitTimes t = BitTimesFor(BitClockOf(kind, rec.u64SampleRate), baud);
    // Tested before the write, so a refused record keeps its old bit times.
    if (!t.fits) {
        if (error)
            *error = BitRateProblem(kind, rec.u64SampleRate, baud);
        return false;
    }
    WriteBitTimes(rec, t);
    return true;
}

bool UsesProtocolPort(const TRIG_RECORD& rec) { return rec.bytes()[Rec::PortFlag] != 0; }

bool BuildFwBuffer(Kind kind, const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error)
{
    if (!out)
        return false;
    // The caller's record is const, so the fresh bit times go into a copy, and that copy is what
    // gets packed.
    auto copy = std::make_unique<TRIG_RECORD>(rec);
    const quint32 baud = trigReadU32(*copy, Rec::BaudRate);
    // Needs its own test because BitTimesFor() reports rate 0 as fitting.
    if (baud == 0)
        return TrigKit::refuse(error,
                               QStringLiteral("%1 trigger: the bit rate is 0").arg(kind == Kind::Uart ? "UART" : "Modbus"));
    const BitTimes t = BitTimesFor(BitClockOf(kind, copy->u64SampleRate), baud);
    if (!t.fits)
        return TrigKit::refuse(error, BitRateProblem(kind, copy->u64SampleRate, baud));
    // Replaces whatever times were stored, so a record whose sample rate changed since its last
    // save is still packed with matching ones.
    WriteBitTimes(*copy, t);
    return TrigKit::packFamilyBuffer(*copy, kind == Kind::Uart ? LaTrigUART : LaTrigModbus,
                                     {int(trigReadU32(*copy, Rec::Tx)), int(trigReadU32(*copy, Rec::Rx))},
                                     UsesProtocolPort(*copy), out, usedChannels);
}

} // namespace UartTrig

// Binds the kind, giving a function of the form LaTrigFamily::buildBuffer takes; SerialFamily()
// picks between this one and the Modbus one.
bool buildUartTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error)
{
    return UartTrig::BuildFwBuffer(Kind::Uart, rec, out, usedChannels, error);
}

bool buildModbusTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error)
{
    return UartTrig::BuildFwBuffer(Kind::Modbus, rec, out, usedChannels, error);
}

LaTrigFamily UartTrig::SerialFamily(Kind kind, quint32 workMode)
{
    LaTrigFamily f;
    f.trigType = kind == Kind::Uart ? LaTrigUART : LaTrigModbus;
    f.name = kind == Kind::Uart ? "UART" : "Modbus";
    f.workMode = workMode;
    f.bufferLength = kBufferLength;
    f.portMapping = 2;
    f.devicePortFlag = 0x1;
    // The order matches the signal names below, and the numbers match the port channels
    // SetDefaultRecord() writes. Change them together.
    f.portChannels = {14, 15};
    f.portSignalNames = QStringList{QStringLiteral("Tx"), QStringLiteral("Rx")};
    f.firstMappedChannel = 14;
    f.usesProtocolPort = UsesProtocolPort;
    f.buildBuffer = kind == Kind::Uart ? buildUartTrigFwBuffer : buildModbusTrigFwBuffer;
    return f;
}
