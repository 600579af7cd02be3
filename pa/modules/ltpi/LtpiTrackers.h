#pragma once
// What the LTPI decoder follows beside the frames: the UART receivers of the
// tunnelled UARTs, the link-training checker, the data-channel transactions,
// the NL GPIO vector and the link-health counters. Each is plain state of
// the decoder (the capture thread) and takes no lock.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

namespace pa::modules::ltpi {

// ---- UART byte reconstruction ---------------------------------------------------
struct LtpiUartConfig {
    int baud = 9600;
    int dataBits = 8;
    int parity = 0;   // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int stopBits = 1;
    bool idleHigh = true;
    LtpiUartConfig normalised() const;
    bool operator==(const LtpiUartConfig &o) const
    {
        return baud == o.baud && dataBits == o.dataBits && parity == o.parity && stopBits == o.stopBits &&
               idleHigh == o.idleHigh;
    }
    bool operator!=(const LtpiUartConfig &o) const { return !(*this == o); }
};

class LtpiUartLineDecoder {
public:
    enum Result { Nothing = 0, Character = 1, Idle = 2, Gap = 3 };
    // One sample of the line: a result, and for Character the value and error bits.
    int feed(bool level, quint64 t, quint32 *value, quint32 *errors)
    {
        // An idle line already reported idle stays so while it stays at its idle level.
        if (!m_receiving && m_idleRunActive && m_idleReported && m_idleQualified && t >= m_lastTime &&
            int(level) == idleLevel()) {
            m_lastTime = t;
            m_lastLevel = int(level);
            m_haveLast = true;
            return Nothing;
        }
        // So does a character before its next bit's centre, within a bit
        // time of the sample before.
        if (receivingSteady(t)) {
            m_lastTime = t;
            m_lastLevel = int(level);
            m_haveLast = true;
            return Nothing;
        }
        return feedLine(level, t, value, errors);
    }
    // Whether a sample at t at the level this line was last fed finds it
    // already reported idle at its idle level (feed would only take its time).
    bool idleSteady(quint64 t) const
    {
        return !m_receiving && m_idleRunActive && m_idleReported && m_idleQualified && t >= m_lastTime &&
               m_lastLevel == idleLevel();
    }
    // Whether a sample at t finds a character before its next bit's centre
    // and within a bit time of the sample before (feed would only take it).
    bool receivingSteady(quint64 t) const
    {
        return m_receiving && t >= m_lastTime && t - m_lastTime <= m_bitTime && t < m_nextCentre;
    }
    // Either of the two, for a sample at the level this line was last fed.
    bool steady(quint64 t) const { return idleSteady(t) || receivingSteady(t); }
    // The times steady() finds so from the last sample on: at most `step`
    // after it and before `end` (end 0: none; never a time steady() does
    // not find so).
    void steadyWindow(quint64 &step, quint64 &end) const
    {
        if (!m_receiving && m_idleRunActive && m_idleReported && m_idleQualified && m_lastLevel == idleLevel()) {
            step = end = ~0ull;
        } else if (m_receiving) {
            step = m_bitTime;
            end = m_nextCentre;
        } else {
            step = end = 0;
        }
    }
    // That sample taken, as feed takes it.
    void idleSample(quint64 t)
    {
        m_lastTime = t;
        m_haveLast = true;
    }
    bool setConfig(const LtpiUartConfig &c);
    bool clear();
    bool finish(quint32 *value, quint32 *errors);
    const LtpiUartConfig &config() const { return m_config; }
    bool receiving() const { return m_receiving; }

private:
    int feedLine(bool level, quint64 t, quint32 *value, quint32 *errors);
    void clearReceiver();
    quint64 bitTime() const { return m_bitTime; }
    int bitCount() const { return m_config.dataBits + (m_config.parity > 0 ? 1 : 0) + m_config.stopBits; }
    int idleLevel() const { return m_config.idleHigh ? 1 : 0; }

    LtpiUartConfig m_config;
    quint64 m_bitTime = 1000000000000ull / 9600;   // of m_config
    // while receiving: the centre of the next bit to sample
    quint64 m_nextCentre = 0;
    bool m_receiving = false, m_haveLast = false;
    int m_lastLevel = 1;
    quint64 m_lastTime = 0;
    bool m_idleQualified = false, m_needFullIdle = false, m_idleRunActive = false, m_idleReported = false;
    quint64 m_idleRunStart = 0, m_startTime = 0, m_nextStartAllowed = ~0ull;
    int m_bitIndex = 0, m_ones = 0;
    quint32 m_shift = 0;
};
bool ltpiUartSamplesEnough(quint64 intervalPs, int baud);

// ---- link training ---------------------------------------------------------------
struct LtpiChannelCapabilities {
    bool valid = false;
    quint8 capabilitiesType = 0;
    bool gpioChannels = false, i2cChannels = false, uartChannels = false, dataChannels = false, oemChannel = false;
    quint32 nlGpioCount = 0;
    quint8 i2cEnableMask = 0;
    bool echoSupport = false;
    quint8 i2cSpeedMask = 0;
    bool uart0Enable = false, uart1Enable = false, flowControl = false;
    quint32 baudCode = 0;
    int baudRate = 0;
    quint16 oemCapabilities = 0;
    static LtpiChannelCapabilities parse(const quint8 *frame16);
};

struct LtpiLinkParameters {
    bool configureSeen = false;
    int versionMajor = -1, versionMinor = -1;
    int speedMhz = 0;
    bool ddr = false;
    int platformTx = -1, platformRx = -1;
    LtpiChannelCapabilities configure, accept;
    bool acceptDiffers = false;
};

struct LtpiTrainingAttempt {
    quint64 startTime = 0, endTime = 0;
    int outcome = 2;
    quint32 issues = 0;
    int attempts = 1;
    struct PerKind {
        quint32 txCount = 0, rxCount = 0;
        quint64 firstTime = 0, lastTime = 0;
    } perKind[5];
    LtpiLinkParameters link;
};

class LtpiTrainingChecker {
public:
    void reset();
    bool onFrame(int lane, int kind, const quint8 *frame16, quint64 t)
    {
        // An operational frame while no training is open only tells that
        // the link went operational.
        if (kind == 5 && !m_open && frame16 && unsigned(lane) <= 1u) {
            m_operationalSeen = true;
            return false;
        }
        return onAnyFrame(lane, kind, frame16, t);
    }
    void endOfCapture();
    bool takeFinished(LtpiTrainingAttempt &out);
    bool hasFinished() const { return !m_finished.empty(); }
    QString fallBackText() const;
    const LtpiLinkParameters &live() const { return m_live; }

private:
    bool onAnyFrame(int lane, int kind, const quint8 *frame16, quint64 t);
    struct Lane {
        int lastKind = -1;
        int readvertiseCount = 0;
        int kindCount[5] = {0, 0, 0, 0, 0};
        quint64 firstAdvertiseTime = 0;
        bool advertiseSeen = false;
        int version = -1, speedCapabilities = -1, speedSelect = -1;
    };
    void begin(quint64 t);
    void record(int lane, int kind, const quint8 *f, quint64 t);
    void readvertise(int lane);
    void finish(int outcome, quint64 t);
    void evaluate();
    void queueCurrent();

    bool m_acceptCheck = true;
    bool m_open = false, m_operationalSeen = false;
    std::deque<LtpiTrainingAttempt> m_finished;
    LtpiTrainingAttempt m_current;
    LtpiLinkParameters m_live;
    Lane m_lanes[2];
    quint8 m_storedConfigure[16] = {};
    bool m_configureStored = false;
    bool m_fellBackFromAccept = false;
    int m_fallBackLane = 0, m_fallBackKind = 0;
};
QString ltpiTrainingIssueText(quint32 issues, int outcome);
QString ltpiTrainingSummaryText(const LtpiTrainingAttempt &a);

// ---- data channel -------------------------------------------------------------------
struct LtpiDataRecord {
    int kind = 0;   // 0 transaction, 1 orphan completion, 2 CRC Error command, 3 Data-frame burst
    int lane = 0;
    quint64 time = 0;
    bool isWrite = false;
    quint8 command = 0, tag = 0;
    quint32 address = 0;
    quint8 byteEnables = 0;
    quint32 data = 0;
    bool hasData = false, latencyValid = false;
    int status = -1;
    quint64 latency = 0;
    int frames = 0, retries = 0;
    quint32 issues = 0;
    int runLength = 0, limit = 0;
    bool isError() const { return (issues & 0x1FF) != 0; }
};
enum : quint32 { DataIssueLinkLost = 0x100, DataIssueCaptureEnd = 0x200 };

class LtpiDataChannel {
public:
    LtpiDataChannel() { reset(); }
    void reset();
    void onFrame(int lane, bool isDataFrame, bool valid, const quint8 *f, quint64 t, std::vector<LtpiDataRecord> &out)
    {
        // Another kind of frame while no request waits ends the lane's run
        // of Data frames.
        if (m_pending == 0 && !isDataFrame && f && unsigned(lane) <= 1u) {
            if (t > m_latest)
                m_latest = t;
            m_run[lane] = 0;
            m_burstReported[lane] = false;
            return;
        }
        onAnyFrame(lane, isDataFrame, valid, f, t, out);
    }
    void flushAll(quint32 issue, std::vector<LtpiDataRecord> &out);
    bool earliestPending(quint64 *t) const;

private:
    void onAnyFrame(int lane, bool isDataFrame, bool valid, const quint8 *f, quint64 t, std::vector<LtpiDataRecord> &out);
    struct Slot {
        bool active = false;
        int lane = 0;
        quint8 command = 0, byteEnables = 0;
        quint32 address = 0, data = 0;
        quint64 requestTime = 0;
        int frames = 0, retries = 0;
        quint32 issues = 0;
    };
    LtpiDataRecord fromSlot(int tag, quint32 issue, quint64 reference);
    Slot m_slots[256];
    int m_pending = 0;
    quint64 m_latest = 0;
    int m_run[2] = {0, 0};
    bool m_burstReported[2] = {false, false};
};
QString ltpiDataDecodedText(const LtpiDataRecord &r);
QString ltpiDataStatusText(const LtpiDataRecord &r);

// ---- NL GPIO vector -------------------------------------------------------------------
struct LtpiNlRecord {
    int kind = 0;   // 0 initial, 1 change, 2 frame-counter gap, 3 incomplete
    int lane = 0;
    quint64 time = 0;
    int width = 0, sliceCount = 0, seenCount = 0;
    int frameCounter = 0, previousFc = 0, skipped = 0;
    int reason = 0;
    quint32 flags = 0;
    QByteArray oldBits, newBits;
    bool isError() const { return flags != 0; }
};

class LtpiNlGpioTracker {
public:
    LtpiNlGpioTracker() { reset(); }
    void reset();
    void onDefaultIo(int lane, int width, quint8 fc, quint8 b5, quint8 b6, quint64 t, std::vector<LtpiNlRecord> &out);
    void finishAll(int reason, std::vector<LtpiNlRecord> &out);
    bool earliestPending(quint64 *t) const;
    // A Default I/O frame that changes nothing but the lane's last frame
    // counter and time (its slice as it was, following the one before,
    // the vector as reported): taken as onDefaultIo takes it, without a
    // record; false, and nothing changed, for any other.
    bool steadyDefaultIo(int lane, int width, quint8 fc, quint8 b5, quint8 b6, quint64 t)
    {
        if (unsigned(lane) > 1u)
            return false;
        Lane &l = m_lanes[lane];
        if (width != l.width || !l.complete || !l.haveLastFc)
            return false;
        const int S = sliceCount(l);
        const int s = S == 1 ? 0 : S == 2 ? (fc & 1) : fc % S;
        quint16 v = quint16(b5 | (b6 << 8));
        if (s == S - 1 && width % 16)
            v &= quint16((1u << (width - 16 * (S - 1))) - 1);
        if (S > 1 && fc != quint8(l.lastFc + 1) && !(fc == 0 && l.lastFc == S - 1))
            return false;
        if (l.missing[s] || v != l.slices[s])
            return false;
        if (!l.asReported) {
            for (int i = 0; i < S; ++i)
                if (l.slices[i] != l.reference[i])
                    return false;
            l.asReported = true;
        }
        l.lastFc = fc;
        l.lastSlice = s;
        l.lastFcValue = fc;
        l.lastTime = t;
        return true;
    }
    // N of the link parameters (0: NL GPIO tracking off).
    static int widthOf(const LtpiLinkParameters &p)
    {
        const LtpiChannelCapabilities *c = p.accept.valid ? &p.accept : p.configure.valid ? &p.configure : nullptr;
        if (!c || !c->gpioChannels || c->nlGpioCount < 1 || c->nlGpioCount > 1023)
            return 0;
        return int(c->nlGpioCount);
    }

private:
    struct Lane {
        int width = 0;
        bool haveLastFc = false;
        quint8 lastFc = 0;
        int lastSlice = 0;
        bool complete = false;
        int seenCount = 0;
        bool seen[64], missing[64];
        quint16 slices[64], reference[64];
        quint32 flags = 0;
        int lastFcValue = 0;
        quint64 lastTime = 0;
        // the slices found the same as the reference by steadyDefaultIo, none
        // changed since (only onDefaultIo changes them)
        bool asReported = false;
        void clear();
    };
    int sliceCount(const Lane &l) const { return (l.width + 15) / 16; }
    QByteArray bits(const Lane &l, const quint16 *values) const;
    void reportChange(int lane, quint64 t, int fc, int reason, std::vector<LtpiNlRecord> &out);
    void finishLane(int lane, int reason, std::vector<LtpiNlRecord> &out);
    Lane m_lanes[2];
};
QString ltpiNlDecodedText(const LtpiNlRecord &r);
QString ltpiNlStatusText(const LtpiNlRecord &r);

// ---- link counters -----------------------------------------------------------------------
struct LtpiLinkStatRow {
    int id;
    QString name;
    quint32 value;
    bool isError;
    int tree;
};

struct LtpiLinkCounters {
    struct Lane {
        quint32 frames = 0, crcErrors = 0, byteErrors = 0, badBursts = 0, longestBadBurst = 0, badRun = 0;
    } lanes[2];
    quint32 linkLostFallBack = 0, linkLostBursts = 0;
    quint32 trainings = 0, trainingsNotOperational = 0, extraAttempts = 0;
    quint32 uartBytes = 0, uartParityErrors = 0, uartFramingErrors = 0;
    quint32 uartDroppedPartial = 0, uartDroppedGap = 0;

    void clear() { *this = LtpiLinkCounters(); }
    void countFrame(int lane, bool crcOk, bool symbolError)
    {
        if (crcOk && !symbolError && unsigned(lane) <= 1u) {
            Lane &l = lanes[lane];
            if (l.frames != 0xFFFFFFFFu)
                ++l.frames;
            l.badRun = 0;
            return;
        }
        countBadFrame(lane, crcOk, symbolError);
    }
    void countBadFrame(int lane, bool crcOk, bool symbolError);
    void countTraining(const LtpiTrainingAttempt &a);
    void countUartByte(quint32 errors);
    void countUartDropped(int why);
    static void add(quint32 &counter, quint32 n = 1);
};
std::vector<LtpiLinkStatRow> ltpiLinkStatistics(const LtpiLinkCounters &c);

} // namespace pa::modules::ltpi
