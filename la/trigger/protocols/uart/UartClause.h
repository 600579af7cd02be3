#pragma once
// The UART and Modbus trigger programs: up to four data-pattern events on the
// Tx or Rx line (eight are kept), two counters and two timers over a copy of
// the trigger record, with the serial-line settings of the protocol block
// (port or LA channels, bit rate and framing, idle level, simple frame
// conditions) and the 388-byte firmware buffer both families send. The two
// differ in a few record bytes, in the clock of the bit times (UART: the
// timing clock of the sample rate; Modbus: the sample rate) and in their
// data-bits and stop-bits codes. Works without editors.
//
// Record (absolute offsets; a stored format):
//   112 u8 port flag   113 bit n event n entered as ASCII text   114 u32 bit rate
//   118 + n u8 bypass count of event n   126 u8 Modbus frame mode   127 u8 Modbus one-stop-bit flag
//   328 u8 port flag of a default record   329 u32 Tx channel   333 u32 Rx channel
//   337 u8 simple conditions (bit 3 end, 5 start, 6 break/idle of frame)
//   338 u8 bit 2 stop-bit error (UART), bit 3 parity error, bit 7 idle low
//   339 u16 + 341 u8 (5 bits) bit time   342 u16 + 344 u8 (5 bits) half-bit time
//   345 data-bits code   346 parity code   347 stop-bits code   348 + 67 n the slot of event n
// Event slot: byte 0 bit 0 Rx; byte 1 bypass count (when enabled); byte 2
// bits 0-4 item count, bit 7 bypass on; 3..34 sixteen u16 values; 35..66 masks.
// Buffer: Tx and Rx masks (0x4000, 0x8000 on the port), the clause block at
// 20, record 337..347 at 109, the slots of events 0..3 at 120.

#include "la/trigger/ClauseTrig.h"
#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigFamily.h"
#include "la/trigger/TrigObj.h"
#include "la/trigger/TrigRecord.h"

#include <QList>
#include <QString>

namespace UartTrig {

namespace Rec {
constexpr int PortFlag = 112;
constexpr int AsciiBits = 113;
constexpr int BaudRate = 114;    // u32
constexpr int Bypass = 118;      // u8 x 8
constexpr int FrameMode = 126;   // Modbus
constexpr int OneStopBit = 127;  // Modbus
constexpr int EnabledBits = 231;
constexpr int DefaultPort = 328;
constexpr int Tx = 329;          // u32
constexpr int Rx = 333;          // u32
constexpr int Param0 = 337;
constexpr int Param1 = 338;
constexpr int BitTime = 339;     // u16 + 5 bits at 341
constexpr int HalfBit = 342;     // u16 + 5 bits at 344
constexpr int DataBits = 345;
constexpr int Parity = 346;
constexpr int StopBits = 347;
constexpr int Slots = 348;
constexpr int SlotSize = 67;
} // namespace Rec

// Bits of the two simple-condition bytes.
namespace Simple {
constexpr quint8 EndOfFrame = 0x08;     // byte 337
constexpr quint8 StartOfFrame = 0x20;   // byte 337
constexpr quint8 BreakIdle = 0x40;      // byte 337
constexpr quint8 StopBitError = 0x04;   // byte 338 (UART)
constexpr quint8 ParityError = 0x08;    // byte 338
constexpr quint8 IdleLow = 0x80;        // byte 338
} // namespace Simple

constexpr int kBufferLength = 388;
constexpr int kEvents = 8;
constexpr int kProgramEvents = 4;   // the events the program may place (and the buffer carries)
constexpr int kItems = 16;
constexpr quint32 kBitTimeMax = 0x1FFFFF;   // 21 bits

enum class Kind { Uart, Modbus };

// The bit and half-bit times in clock periods of a bit rate: x = clock / rate,
// bit = trunc(x + 0.5), half = trunc(x / 2 + 0.5). A rate of 0 gives 0 for both.
// fits: both lie in 21 bits.
struct BitTimes {
    quint64 bit = 0, half = 0;
    bool fits = true;
};
BitTimes BitTimesFor(quint64 clock, quint32 baudRate);
// The slowest bit rate whose bit time fits 21 bits at the clock (0: none).
quint32 SlowestFittingRate(quint64 clock);
// The clock a family's bit times count: UART the timing clock, Modbus the sample rate.
quint64 BitClockOf(Kind kind, quint64 sampleRate);
// Writes the bit times into the record (fields cut to their 21 bits).
void WriteBitTimes(TRIG_RECORD& rec, const BitTimes& t);

// The message naming the slowest rate that fits; empty when the rate fits.
QString BitRateProblem(Kind kind, quint64 sampleRate, quint32 baudRate);

} // namespace UartTrig

// A data-pattern event on Tx or Rx: up to 16 items of the line's data width.
class UART_TrigObj : public cTrigObj
{
    Q_OBJECT
public:
    using cTrigObj::cTrigObj;

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    quint16 valueWords[UartTrig::kItems] = {};
    quint16 maskWords[UartTrig::kItems] = {};
    int dataCount = 1;
    int bypassCount = 0;
    bool bypassEnabled = false;
    bool rxDirection = false;
    bool hexEntry = true;
};

// The Modbus event: the UART event with the entry mode the frame mode sets.
class ModBus_TrigObj : public UART_TrigObj
{
    Q_OBJECT
public:
    using UART_TrigObj::UART_TrigObj;
    // Numbers (RTU) or ASCII text; passed on to an editor that shows it.
    void setEntryMode(bool numbers);
    bool entryNumbers() const { return m_numbers; }

signals:
    void entryModeChanged(bool numbers);

private:
    bool m_numbers = false;
};

class UART_ClauseStruct : public cClauseTrig_Virtual
{
public:
    explicit UART_ClauseStruct(const TRIG_RECORD* record, UartTrig::Kind kind = UartTrig::Kind::Uart);

    // Line 0 Tx, any other Rx.
    void setSignalChannel(int line, int channel) override;
    int signalChannel(int line) const override;
    bool transferProtocol(bool toRecord) override;

    UART_TrigObj* event(int i) const;
    UartTrig::Kind kind() const { return m_kind; }

    bool portFlag = false;
    bool idleLow = false;
    bool endOfFrame = false;
    bool startOfFrame = false;
    bool breakIdleFrame = false;
    bool parityError = false;
    bool stopBitError = false;   // UART
    int dataBitsCode = 4;
    int stopBitsCode = 0;
    int parityCode = 0;
    quint32 baudRate = 9600;
    int frameMode = 0;           // Modbus: 0 ASCII, 1 RTU
    bool oneStopBitFlag = false; // Modbus

private:
    UartTrig::Kind m_kind;
};

class ModBus_ClauseStruct : public UART_ClauseStruct
{
public:
    explicit ModBus_ClauseStruct(const TRIG_RECORD* record);
    ModBus_TrigObj* modbusEvent(int i) const;
};

namespace UartTrig {

// The family's default record (sample rate R read first, then all cleared):
// "Start of frame", Tx/Rx 14/15 on the port else 0/1, 9600 bit/s, timing
// rate 50 MHz, bit times from the family's clock of R; Modbus keeps R.
void SetDefaultRecord(Kind kind, TRIG_RECORD& rec, bool port);
// The line settings a converted protocol-analyzer capture carries.
struct LineSettings {
    bool idleLow = false;
    int dataBitsCode = 4;   // data bits - 4
    int parityCode = 0;
    int stopBitsCode = 0;
};
// The record of a converted capture: rates 200 MHz, the two channels, the rate,
// the idle level and, for UART, the capture's framing codes; Modbus writes
// data-bits code 3 (7 bits, as its dialog's default) and leaves the parity and
// stop-bits codes 0.
//
// Both families keep the data bits as data bits - 4 in byte 345 (Modbus "7"
// is 3, "8" 4, "9" 5), the code the instrument frames characters with. The
// Modbus stop-bits code is the stop-bit count (2 without parity, 1 with).
void SetConversionRecord(Kind kind, TRIG_RECORD& rec, int tx, int rx, quint32 baud, bool port,
                         const LineSettings& line);
// UART: the bit times again from the timing clock of the record's sample rate
// (rate 0 taken as 1); Modbus: nothing. False (record unchanged, message) when
// they do not fit.
bool RescaleToSampleRate(Kind kind, TRIG_RECORD& rec, QString* error = nullptr);
bool UsesProtocolPort(const TRIG_RECORD& rec);
// The 388-byte buffer of a record, with the bit times of its sample rate
// (a copy is rescaled); false with a message when they do not fit.
bool BuildFwBuffer(Kind kind, const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels,
                   QString* error = nullptr);

// What the capture controller learns of the UART or Modbus trigger: its type,
// name and work mode, the 388-byte buffer, the RS-485/422 port (port flag
// bit 0, mapping code 2) on channels 14 (Tx) and 15 (Rx) and the kind's
// buffer builder.
LaTrigFamily SerialFamily(Kind kind, quint32 workMode);

} // namespace UartTrig

// The buffers of the two kinds, as their families register them.
bool buildUartTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error);
bool buildModbusTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error);
