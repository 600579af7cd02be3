#pragma once
// The LTPI protocol module (protocol id 0x0110060E): the decoder that
// assembles the 16-byte frames of both lanes from the instrument's symbol
// words, checks their CRC-8, measures the link speed and rebuilds the
// tunnelled I2C, UART and GPIO channels, the data-channel transactions, the
// NL GPIO vector and the link training; its two tables (Frame Report and
// Tunnel Report) with their statistics and filters; the settings with the
// firmware parameter block.

#include "pa/framework/PAFieldFilter.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/common/RowBytePool.h"
#include "pa/modules/ltpi/LtpiTexts.h"
#include "pa/modules/ltpi/LtpiTrackers.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

namespace pa::modules::ltpi {

constexpr qint32 LTPIProtocolId = 0x0110060E;
constexpr int LTPIParamBlobSize = 280;
constexpr int LTPIFwParamSize = 592;
constexpr int LTPIFilterBlobSize = 60;
constexpr quint64 LTPISampleRate = 10000000000ull;   // 10 GHz: 100 ps ticks
constexpr int LTPITriggerKind = 52;

void registerModule();

// The settings record's fields (blob offsets; the payload starts at 120).
namespace LTPIField {
enum : int {
    LayoutVersion = 120,
    ProbeChannel = 124,    // 4 x i32: Tx CLK, Tx DATA, Rx CLK, Rx DATA
    LatchMode = 140,       // 0 SDR, 1 DDR, 2 automatic
    Reserved24 = 144,
    Reserved28 = 148,
    UartBaud = 152,
    UartDataBits = 156,
    UartParity = 160,
    UartStopBits = 164,
    UartIdleHigh = 168,
    FrameRowMode = 172,    // bit 0 frame rows, bit 1 merge unchanged Default I/O frames
    TunnelMode = 176,      // 0 off, 1 transactions, 2 also per-event rows
    OemParsing = 180,
    OemAdvanced = 184,
    RawLineMode = 188,
    FwByte0 = 192,
    Word76 = 196,
    GlitchFilter = 200,
    ProbePolarity = 204,
    FwTuning = 208,        // 6 x i32
    TriggerEnabled = 232,
    TriggerPattern = 236,
    TriggerWord = 240,     // u16
    TriggerByte = 242,     // u8
    PatternHeader = 243,   // 4 bytes
    PatternValue = 247,    // 16 bytes
    PatternMask = 263,     // 16 bytes
};
}

// The firmware parameter block of kind 52 (also read by the demonstration
// instrument): see la/trigger/FwTrigBuffer.h for the packing.
namespace LTPIFw {
enum : int {
    ProbeChannels = 8,     // 4 bytes: the probe channels
    ProtocolBytes = 109,   // 16 bytes
    TriggerBytes = 125,    // 3 bytes
    Pattern = 128,         // 36 bytes
};
}

class cLTPIParam : public cModuleParam<LTPIParamBlobSize, LTPIFwParamSize> {
public:
    cLTPIParam();
    void SetDefaults() override;
    void Validate() override;
    bool WriteDeviceOption(void *buffer, int capacity) override;
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **names, char *display) override;
    bool ChartSetup(void *) override { return false; }
    // Builds the 592-byte block; answers its signed length (negative: no
    // trigger condition armed). `firstWord` is the first i32 of the caller's buffer.
    qint32 BuildFwParam(qint32 firstWord);
    const quint8 *FwBlock() const { return m_fw; }
    const quint8 *BuildFwBlock()
    {
        BuildFwParam(0);
        return m_fw;
    }
    int ProbeChannel(int k) const { return Field(LTPIField::ProbeChannel + 4 * k); }
    bool TriggerArmed() const;
};

// Cells of a frame row and of a tunnel row.
namespace LTPICell {
enum : int { Dir = 0, Frame = 1, Subtype = 2, Data = 3, Crc = 4, Info = 5 };
enum : int { Channel = 0, TunnelDir = 1, Event = 2, Decoded = 3, Raw = 4, Status = 5 };
}

// The compact frame row: the field word below, then frame bytes 4.. (and the
// repeat count of a merged row when the word's count field cannot hold it).
constexpr quint64 FrLane = 1ull << 0;
constexpr int FrTypeShift = 1;        // 3 bits
constexpr quint64 FrCrcBad = 1ull << 4;
constexpr int FrSpeedShift = 5;       // 4 bits: speed code 0..9
constexpr quint64 FrDdr = 1ull << 9;
constexpr quint64 FrCodeError = 1ull << 10;
constexpr quint64 FrIncomplete = 1ull << 11;
constexpr int FrCountShift = 12;      // 4 bits: bytes of an incomplete frame
constexpr quint64 FrReason = 1ull << 16;   // an incomplete frame: opposite lane advanced
constexpr quint64 FrSymbolError = 1ull << 17;
constexpr quint64 FrDisparityError = 1ull << 18;
constexpr quint64 FrRepeated = 1ull << 19;  // a merged row: its repeat count in the word or after the bytes
constexpr int FrRepeatShift = 20;     // 12 bits: a merged row's repeat count (0: it follows the bytes)
constexpr int FrBytesShift = 32;      // frame bytes 0..3, byte 0 lowest
const PACompactLayout *LtpiFrameRowLayout();

// The compact tunnel row: the Channel, Direction and Event codes in bits
// 0..15, 16..31 and 32..47 of the field word, bit 48 a null Decoded text,
// bit 49 a null Status text, bit 50 a Raw cell; then the Status text's
// length (u16), the Decoded and the Status texts (Latin-1) and the payload
// of the Raw cell. With a pool, the row refers to the pool's copy of the
// Status and the Decoded text's lengths (u16 each), the texts and the
// payload (bits 51..63 all ones) instead of holding them.
const PACompactLayout *LtpiTunnelRowLayout();
// The compact form of a tunnel row's cells into `rec` (false, and nothing
// written, when a code or a text does not fit it); the texts and the
// payload kept in the pool when it takes them.
bool LtpiSetTunnelRow(PACells &cells, int channelCode, int direction, qint64 event, const QString &decoded,
                      const QString &status, const QByteArray &payload, common::RowBytePoolCache *pool = nullptr);
// The error bits of a frame row's word (1 CRC, 2 symbol, 4 disparity, 8 incomplete).
int ltpiFrameErrorBits(quint64 word);
// The Information text of a frame row's information cell.
QString ltpiInfoText(const QByteArray &bytes);

// ---- statistics --------------------------------------------------------------------------
class cLTPIStat : public cProtocolStat {
public:
    explicit cLTPIStat(PAModuleCtx *ctx) : cProtocolStat(ctx) {}
    ~cLTPIStat() override;
    void ResetTree() override;
    void addFrame(int lane, int type, qint64 key, qint32 row, int errorBits);
    // A frame row's counting step (addFrame's arguments) kept to be counted
    // later with the others of its block; `key` is CodeSubtypeUnavailable or
    // a subtype code of bytes 0 and 1.
    struct FrameNote {
        qint32 row;
        quint32 step;   // the key in bits 0-23, the lane in 24, the type in 25-27, the error bits in 28-31
    };
    static FrameNote frameNote(int lane, int type, qint64 key, qint32 row, int errorBits)
    {
        return FrameNote{row, (quint32(key) & 0xFFFFFFu) | quint32(lane & 1) << 24 | quint32(type & 7) << 25 |
                                  quint32(errorBits & 15) << 28};
    }
    // The notes counted in order, as addFrame counts them one by one, under
    // one hold of the mutex; `inRuns`: each item's rows gathered and put in
    // its list in runs (the same lists and counts).
    void countFrames(const FrameNote *notes, size_t n, bool inRuns = true);
    void addTunnelEvent(int channel, qint64 event, qint32 row, bool isError);
    void fillLinkHealth(const std::vector<LtpiLinkStatRow> &rows, int table);
    void SetRowCount(qint64 n) { m_value = qint32(qMin<qint64>(n, 0x7FFFFFFF)); }
    // The working tree (tests; under the mutex).
    PTC_STAT_LIST Tree();

private:
    static void hit(PTC_STAT &n, qint32 row, bool error);
    void countFrame(quint32 step, qint32 row);
    // The items a step counts (at most 9: the Error item and a kind and a
    // subtype item for each error bit; else the lane's, the comma's and the
    // subtype's), made where missing; their number.
    int frameItems(quint32 step, int *items);
    // The items of the steps counted lately, by step: valid while the tree
    // had no item inserted nor was emptied since (`stamp`).
    struct ItemRun;
    struct FrameItems {
        quint32 step = 0, stamp = 0;
        int count = 0;
        int items[9];
        // the items' runs, while runStamp is the runs' stamp
        quint32 runStamp = 0;
        ItemRun *runs[9];
    };
    static constexpr int kFrameItemSlots = 64;
    // The slot of a step, its items found (made where missing) when they
    // are not the slot's.
    FrameItems &frameSlot(quint32 step, bool &found)
    {
        FrameItems &slot = m_frameItems[(step ^ (step >> 8) ^ (step >> 19)) % kFrameItemSlots];
        found = slot.stamp == m_itemStamp && slot.step == step;
        return slot;
    }
    ItemRun &runOf(int item);
    // An item's hits and rows since the runs were last put in the tree (an
    // item of the Error item's counts every hit as an error, the others none).
    struct ItemRun {
        static constexpr int Rows = 256;
        int item = 0, n = 0;
        bool error = false;
        qint64 hits = 0;
        qint32 rows[Rows];
    };
    void putRunRows(ItemRun &r);
    // Every run into its item (no item made or moved since the runs began).
    void putRuns();
    std::vector<std::unique_ptr<ItemRun>> m_runs;
    int m_runCount = 0;
    quint32 m_runStamp = 1;   // a new number each time the runs are put
    std::vector<int> m_runOf;   // per item of the tree: its run + 1 (0: none)
    FrameItems m_frameItems[kFrameItemSlots];
    quint32 m_itemStamp = 1;
    quint32 m_itemGeneration = 0;
    int m_itemTreeSize = -1;
};

// ---- filter -----------------------------------------------------------------------------
namespace LTPIFilterField {
enum : int { Length = 0, Enabled = 4, Table = 40, Active = 44, Mode = 45, TypeMask = 48, Direction = 52, ChannelMask = 56 };
}

class cLTPIFilter : public cFieldFilterBase {
public:
    enum Field { FieldDir = 0, FieldType = 1, FieldChannel = 2 };
    explicit cLTPIFilter(PAModuleCtx *ctx, int table = 0);
    bool LoadFilter(const void *stored, int available) override;
    bool ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &scratch) const override;
    void Compile(PAFieldFilter &out) const override;
    PARowStore *FilterStore() const override;
    int Table() const { return m_table; }
    quint8 *Data() { return m_data; }

private:
    void setDefaults();
    int m_table;
    quint8 m_data[LTPIFilterBlobSize];
};

// ---- the decoder ---------------------------------------------------------------------------
// The instrument's LTPI words: a word with bit 31 set is one symbol of each
// lane received together, lane 1 in bits 31 (present), 30 (symbol error), 29
// (disparity error), 24 (K) and 23-16 (byte), lane 0 in bits 15, 14, 13, 8
// and 7-0, bit 28 the trigger flag. Lane 1's error bits take the places the
// other modules' words keep for the time word's marks, so this stream's time
// words have bits 31-30 = 01 (bit 29 lost data, bits 28-0 ticks of 100 ps);
// words 00 are skipped.
class cPALTPI_FWData : public cPAFWData {
public:
    cPALTPI_FWData(PAModuleCtx *ctx, int columnCount);
    ~cPALTPI_FWData() override;

    bool OnEvent() override;
    void EmitRow() override {}

    void BeginDecode(int bytes, bool trace);
    void FinishDecode();
    bool CaptureStarted() const { return m_started; }
    // The walk of a block: the pairs of symbols without an error or the
    // trigger flag put in their frames in the walk itself, every other
    // event word through OnEvent.
    void WalkBlock();
    // The walk of a block with every event word through OnEvent (raw line
    // mode; the reference the block walk is held to).
    void WalkWordByWord();

    // The CRC variant of the capture so far; the detail page reads it on the
    // GUI thread while the capture thread decides it.
    bool UseReflected() const { return m_useReflected.load(std::memory_order_relaxed); }
    PARowStore *SecondStore() const { return m_sinkSecond ? m_sinkSecond : m_storeSecond; }
    const LtpiLinkCounters &Counters() const { return m_counters; }
    const LtpiTrainingChecker &Training() const { return m_training; }
    // The frame-row pending queue and merger list (bounded; tests and benchmarks).
    size_t PendingFrameRows() const { return size_t(m_ringSize); }
    size_t PendingMergedRows() const { return m_merged.size(); }
    size_t PendingTunnelRows() const { return m_pendingTunnel.size(); }
    // The tunnel rows come in time order but where a row waited 0.1 s (or the
    // queue filled up) while an earlier transaction, burst or vector stayed
    // open: that row goes, and what was open follows with its earlier time,
    // never before this floor (all ones while no row went so).
    quint64 ForcedReleaseFloor() const { return m_forcedFloor; }

    // The event word fields.
    qint32 m_present1 = 0, m_symErr1 = 0, m_dispErr1 = 0, m_k1 = 0, m_byte1 = 0;
    qint32 m_present0 = 0, m_symErr0 = 0, m_dispErr0 = 0, m_k0 = 0, m_byte0 = 0;

private:
    struct Lane {
        quint8 frame[16];
        int count = 0;
        quint64 startTime = 0, byte15Time = 0, lastTime = 0;
        bool anyError = false, symbolError = false, disparityError = false;
        quint64 symbolPeriod = 0;
        // A frame span the symbol period takes as it is (0: none known).
        quint64 steadySpan = 0;
        // The longest gap before a byte (64 symbol periods of this lane, else
        // of the other, at least 1 us; all ones while neither has a period).
        quint64 gapLimit = ~0ull;
        int oppositeFrames = 0;
        bool triggerPending = false;
    };
    // A frame row waiting for its turn.
    struct FrameRow {
        qint64 time = 0;
        quint64 word = 0;
        quint8 bytes[16];
        int lane = 0;
        quint32 step = 0;   // the row's counting step (cLTPIStat::frameNote)
        quint8 flags = 15;
        bool trigger = false, candidate = false;
        quint32 repeat = 1;
    };
    struct TunnelRow {
        qint64 time = 0;
        int channel = 0, direction = 0;
        qint64 event = 0;
        QString decoded, status;
        QByteArray payload;
        bool isError = false, counted = true;
    };
    struct I2cChannel {
        int code[2] = {0, 0};
        quint32 state = 0xF0000000u;
        quint32 shiftBits = 0, bitCount = 0;
        bool bitLatched = false, readTransfer = false, open = false;
        int address = -1, readWrite = -1;
        bool nack = false, nackAtEnd = false;
        int firstNackIndex = -1;
        int ackEvents = 0, ackRowsEmitted = 0, dataCount = 0;
        quint64 startTime = 0, lastEventTime = 0;
        quint64 dataTimes[256];
        quint8 data[256];
    };
    struct UartTunnel {
        LtpiUartLineDecoder line;
        int lastFlow = -1;
        int noClockFrames = 0;
        bool warned = false;
        QByteArray burst;
        quint64 burstStart = 0;
        quint32 burstErrors = 0;
        int burstFirstCounter = 0, burstLastCounter = 0;
    };
    struct GpioBaseline {
        bool llSeen = false;
        quint16 llLast = 0;
        bool nlSeen[256];
        quint16 nlLast[256];
    };

    // The walker's word and the event fields of event word w.
    void eventWord(quint32 w);
    void endOfBlock();
    void countFrameNotes();
    // A byte of lane L without an error inside its frame (the frame's second
    // to fifteenth, within the gap limit) put in place as assemble would;
    // false for any other byte (and for a byte at a time before the last
    // one's, or after a last one at time 0, which assemble judges).
    static bool takeInside(Lane &l, quint8 byte, quint64 t)
    {
        const unsigned c = unsigned(l.count);
        if (c - 1u >= 14u || t - l.lastTime > l.gapLimit)
            return false;
        l.frame[c] = byte;
        l.count = int(c + 1);
        l.lastTime = t;
        return true;
    }
    // A comma without an error on lane L between frames starting the next
    // one as assemble would; false for any other symbol.
    static bool takeComma(Lane &l, quint8 byte, quint64 t)
    {
        if (l.count != 0 || (byte != 0xBC && byte != 0xDC && byte != 0xFC))
            return false;
        l.frame[0] = byte;
        l.symbolError = l.disparityError = l.anyError = false;
        l.startTime = l.lastTime = t;
        l.count = 1;
        l.oppositeFrames = 0;
        return true;
    }
    void refreshGapLimits();
    void rawLineWord(quint32 w);
    void assemble(int lane, quint8 byte, bool comma, bool symbolError, bool disparityError, quint64 t);
    // The frame of lane L with its sixteenth byte in place at t: done as
    // assemble does it.
    void completeFrame(int lane, quint64 t);
    void dispatchFrame(int lane);
    // The frame row of a clean Default I/O frame of the steady span, its
    // CRC right (true: the row added and the frame counted), else false
    // and nothing done.
    bool steadyDefaultIoRow(int lane);
    // What a frame of the type (`good`: its CRC right, no symbol error)
    // starting at t does in the tunnels, the training and the data channel.
    void frameTunnels(int lane, int type, bool good, const quint8 *f, quint64 t);
    void emitIncompleteFrame(int lane, int reason, quint64 t);
    bool crcVerdict(const quint8 *frame)
    {
        if (m_crcLocked)
            return ltpiFrameCrc(frame, m_useReflected.load(std::memory_order_relaxed)) == frame[15];
        return crcVerdictUnlocked(frame);
    }
    bool crcVerdictUnlocked(const quint8 *frame);
    // frame rows
    // The place of the next frame row (its candidate flag and repeat count
    // set; the caller fills the rest), then its turn among the pending ones.
    FrameRow &newFrameRow()
    {
        FrameRow &row = m_frameRing[(m_ringHead + m_ringSize) % kFrameRing];
        row.candidate = false;
        row.repeat = 1;
        return row;
    }
    void addFrameRow();
    void releaseFrameRows(bool final);
    void emitFrameRow(FrameRow &row);
    void mergerAdd(FrameRow &&row);
    void mergerRelease(bool final);
    void emitMergedRow(FrameRow &row);
    void toTable(FrameRow &row);
    // tunnel rows
    void addTunnelRow(int channel, int direction, qint64 event, const QString &decoded, const QString &status,
                      quint64 time, bool isError, const QByteArray &payload, bool notCounted);
    void releaseTunnelRows(quint64 t);
    void flushTunnelRows();
    quint64 earliestPendingTunnelTime(quint64 t) const;
    void emitTunnelRow(TunnelRow &row);
    // tunnels
    void onDefaultIo(int lane, const quint8 *f, quint64 t);
    void i2cStep(int k, quint64 t);
    void i2cApply(int k, quint32 event, quint64 t);
    void closeI2cTransaction(int k, int reason);
    void emitI2cAckRow(int k, int position, int ack);
    QString i2cAddressText(const I2cChannel &c) const;
    QByteArray i2cPayload(const I2cChannel &c, int termination) const;
    void gpioStep(int lane, const quint8 *f, quint64 t, bool slices);
    const LtpiUartConfig &uartConfig()
    {
        const LtpiLinkParameters &p = m_training.live();
        const int configured = p.configureSeen && p.configure.baudRate > 0 ? p.configure.baudRate : 0;
        if (configured != m_uartConfigBaud || !m_uartConfigValid)
            makeUartConfig(configured);
        return m_uartConfig;
    }
    void makeUartConfig(int configured);
    void uartStep(int lane, const quint8 *f, quint64 t);
    // The short path of uartStep for a frame that changes neither line
    // (taken, true) else false, and nothing changed.
    bool uartSteady(int lane, const quint8 *f, quint64 t);
    void uartByte(int u, int lane, quint32 v, quint32 e, int fc, quint64 t);
    void flushUartBurst(int u, int lane);
    void flushUartBurstsInOrder();
    void finishUart();
    void resetUart();
    void emitTrainingRows();
    void emitDataChannelRows();
    void emitNlGpioRows();
    void resetTunnels();
    void clearI2cChannels();
    UartTunnel &uart(int u, int lane) { return m_uarts[u * 2 + lane]; }

    cLTPIParam *param() const;
    cLTPIStat *stat(int table) const
    {
        return Context() ? static_cast<cLTPIStat *>(table ? Context()->stat2 : Context()->stat) : nullptr;
    }
    int setting(int offset) const;

    bool m_started = false;
    const PACompactLayout *m_frameLayout = LtpiFrameRowLayout();
    // The short paths of a frame that changes nothing in a tunnel (an
    // unchanged Default I/O frame's UART lines and NL vector) and the
    // frame statistics counted item by item in runs; off while a block is
    // walked word by word, the reference they are held to.
    bool m_shortPaths = true;
    // settings of the capture
    int m_frameRowMode = 1, m_tunnelMode = 1, m_latchMode = 2, m_rawLineMode = 0;
    bool m_triggerEnabled = false, m_triggerPattern = false;
    int m_probe[4] = {32, 33, 34, 35};
    LtpiUartConfig m_uartSettings;
    // uartConfig() for the baud rate the link configured (0: none)
    LtpiUartConfig m_uartConfig;
    int m_uartConfigBaud = 0;
    bool m_uartConfigValid = false;
    // per lane: whether the Default I/O frames sample a UART of the baud rate often enough
    quint64 m_uartInterval[2] = {0, 0};
    int m_uartIntervalBaud[2] = {0, 0};
    bool m_uartSamplesEnough[2] = {false, false};
    // per lane: the UART byte of the last Default I/O frame stepped (-1: none since the lines were reset)
    int m_uartLastByte[2] = {-1, -1};
    // per lane: the frames uartSteady takes as the last one (its byte, sampling
    // and baud rate) at most `step` after the last and before `end`
    // (0: none; given up whenever the lane's lines change otherwise)
    struct UartWindow {
        int byte = -1, baud = 0;
        quint64 interval = 0, from = 0, step = 0, end = 0;
    } m_uartWindow[2];
    // the nearest speed of the last frame's span
    quint64 m_speedSpan = 0;
    bool m_speedDdr = false;
    int m_speedIndex = -1;
    // assembly
    Lane m_lanes[2];
    int m_plainMatches = 0, m_reflectedMatches = 0;
    std::atomic<bool> m_useReflected{false};
    bool m_crcLocked = false;
    int m_ddrSeen = -1;
    int m_triggerLane = -1;
    quint8 m_patternHeader3 = 0;   // byte 3 of the pattern header: bit 5 the pattern is on lane 0
    quint64 m_rawSamples = 0;
    // rows
    // the frame rows pending in time order: m_ringSize of them from m_ringHead
    static constexpr unsigned kFrameRing = 32;   // above the most that wait (30, and the one added)
    FrameRow m_frameRing[kFrameRing];
    int m_ringHead = 0, m_ringSize = 0;
    std::deque<FrameRow> m_merged;
    std::vector<cLTPIStat::FrameNote> m_frameNotes;   // frame rows not counted yet
    qint64 m_openGroup[2] = {-1, -1};
    bool m_mergeSeen[2][256];
    quint16 m_mergeNl[2][256];
    qint64 m_basePosition = 0, m_nextPosition = 0;
    std::deque<TunnelRow> m_pendingTunnel;
    quint64 m_forcedFloor = ~0ull;   // ForcedReleaseFloor
    common::RowBytePoolCache m_pool;   // the tunnel rows' texts and payloads
    // tunnels
    I2cChannel m_i2c[6];
    // per lane: the I2C code bytes (8-10 of its Default I/O frame, in bits
    // 0-23) the channels last stepped with
    quint32 m_i2cCodes[2] = {0, 0};
    bool m_i2cStepped = false;
    UartTunnel m_uarts[4];
    GpioBaseline m_gpio[2];
    quint64 m_lastDioTime[2] = {0, 0}, m_dioInterval[2] = {0, 0};
    int m_lastFrameCounter[2] = {-1, -1};
    LtpiTrainingChecker m_training;
    LtpiDataChannel m_data;
    std::vector<LtpiDataRecord> m_dataRecords;
    LtpiNlGpioTracker m_nl;
    std::vector<LtpiNlRecord> m_nlRecords;
    LtpiLinkCounters m_counters;
};

// ---- detail pages ------------------------------------------------------------------------
bool ltpiDetailHtml(cPALTPI_FWData *decoder, PARowStore *store, const QByteArray &raw, qint64 row, QString &out,
                    const cLTPIParam *param = nullptr);
QString ltpiFrameHtml(const quint8 *frame16, int lane, const QByteArray &info, bool reflected, const cLTPIParam *param);
QString ltpiTransactionHtml(const quint8 *payload, int n, const PAReportRecord &row);
QByteArray ltpiUartBurstPayload(const QByteArray &bytes, quint32 errors, int first, int last, const LtpiUartConfig &c);
QByteArray ltpiUartSamplePayload(int mode, int value, quint32 errors, int frame, const LtpiUartConfig &c);
QByteArray ltpiNlVectorPayload(const LtpiNlRecord &r);

// ---- the vendor field overlay ------------------------------------------------------------------
struct LtpiVendorField {
    int scope = 0, opcode = -1;
    int firstByte = 0, lastByte = 0, littleEndian = 0;
    int msb = -1, lsb = -1;
    QString name;
    int format = 0;
    double factor = 1.0, offset = 0.0;
    QString unit;
    std::vector<std::pair<int, QString>> enums;
    quint32 extract(const quint8 *frame16) const;
    QString formatValue(quint32 raw) const;
    QString decodeText(quint32 raw) const;
    QString byteText() const;
    QString bitsText() const;
    bool advanced() const { return lastByte != firstByte || littleEndian || format == 5 || format == 6; }
};
QString ltpiVendorFilePath();
QString ltpiVendorDefaultText();
// One line of the file; false for a line that is no definition (or is rejected).
bool ltpiParseVendorLine(const QString &line, LtpiVendorField &out);
// The process's table: reloaded from the file (written with the default
// text when missing); the number of definitions.
int ltpiReloadVendorTable();
std::vector<LtpiVendorField> ltpiVendorTable();
// The vendor rows of a frame (HTML table rows), by the overlay's settings.
QString ltpiVendorRows(const quint8 *frame16, bool advanced);

// ---- the module's description -----------------------------------------------------------------
struct LTPITraits {
    static constexpr qint32 Id = LTPIProtocolId;
    using Decoder = cPALTPI_FWData;
    using Param = cLTPIParam;
    using Stat = cLTPIStat;
    using Filter = cLTPIFilter;
    static const PAColumnDesc *Columns();
    static const PAColumnDesc *Columns2();
    static constexpr int ResultColumns[] = {6, 0, 1, 2, 3, 5, 6};
    static constexpr int ResultColumns2[] = {6, 0, 1, 2, 3, 4, 6};
    static constexpr int FwParamSize = LTPIFwParamSize;
    static constexpr const char *StatusTexts[] = {""};
    static void Customize(ProtocolModuleOps &ops);
};

} // namespace pa::modules::ltpi
