// The LTPI decoder: frame assembly per lane, the CRC and speed of each frame,
// the frame rows with their time-ordered queue and the merging of unchanged
// Default I/O frames, and the tunnel rows of the tunnelled channels, the
// link training, the data channel and the NL GPIO vector.

#include "pa/modules/ltpi/LTPIModule.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <limits>

namespace pa::modules::ltpi {

namespace {

// Rows held back for reordering. addFrameRow pushes the oldest out once a 31st is counted, so a
// row that arrives behind more than 30 later-timed ones can no longer take its place.
constexpr size_t kPendingFrameRows = 30;
// Above this many waiting rows mergerRelease closes a merge group that stands at the front, so one
// long-lasting group cannot hold back the other lane's rows without bound.
constexpr size_t kMergerRows = 4096;
// Above this many waiting tunnel rows releaseTunnelRows lets the oldest go even if something still
// open could yield an earlier one.
constexpr size_t kTunnelRows = 4096;
constexpr size_t kFrameNotes = 4096;   // frame rows counted at once
// Times here are in picoseconds: 10^11 of them are 0.1 s. A tunnel row this much older than the
// current frame no longer waits for open transactions.
constexpr quint64 kTunnelAge = 100000000000ull;   // 0.1 s
// Lower bound of the gap limit. With 64 symbol periods as the limit, this floor rules while a
// symbol is shorter than 15625 ps, as 64 * 15625 = 1000000.
constexpr quint64 kMinByteGap = 1000000;           // 1 us

QString hex2(int v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }
QString hex4(int v) { return QStringLiteral("%1").arg(v & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper(); }

// A frame begins only with one of these three control symbols; the same byte values sent as data
// (k = 0) are ordinary frame bytes and must not restart a frame.
bool isComma(int k, int byte) { return k && (byte == 0xBC || byte == 0xDC || byte == 0xFC); }

} // namespace

// The merge tables are plain arrays, so they are cleared by hand. mergerAdd clears a lane's seen
// flags again each time it opens a group there.
cPALTPI_FWData::cPALTPI_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx)
{
    SetColumnCount(columnCount);
    std::memset(m_mergeSeen, 0, sizeof(m_mergeSeen));
    std::memset(m_mergeNl, 0, sizeof(m_mergeNl));
    resetTunnels();
}

cPALTPI_FWData::~cPALTPI_FWData() = default;

// Null without a context or its parameters; setting() then reads every field as 0, which switches
// off the frame rows, the tunnels and the trigger.
cLTPIParam *cPALTPI_FWData::param() const
{
    return (Context() && Context()->param) ? static_cast<cLTPIParam *>(Context()->param) : nullptr;
}


int cPALTPI_FWData::setting(int offset) const
{
    const cLTPIParam *p = param();
    return p ? p->Field(offset) : 0;
}

// ---- capture ------------------------------------------------------------------------------

void cPALTPI_FWData::BeginDecode(int bytes, bool trace)
{
    static quint32 scratch[2];
    scratch[0] = scratch[1] = 0;
    SetRawSource(trace ? scratch : nullptr, trace ? 32 : 0, trace ? this : nullptr);
    BeginCapture(bytes, trace);
    // FinishDecode does its work only while this is set and clears it at its end, so a second
    // finish of the same capture adds no rows.
    m_started = true;
    // the settings of this capture
    m_frameRowMode = setting(LTPIField::FrameRowMode);
    // 0 decodes no tunnels. 2 adds a row per acknowledge, UART byte and GPIO change beside the
    // summary rows, and several row times below depend on it.
    m_tunnelMode = setting(LTPIField::TunnelMode);
    m_latchMode = setting(LTPIField::LatchMode);
    m_rawLineMode = setting(LTPIField::RawLineMode);
    m_triggerEnabled = setting(LTPIField::TriggerEnabled) != 0;
    m_triggerPattern = setting(LTPIField::TriggerPattern) != 0;
    // OnEvent needs only bit 5 of this byte, to tell which lane the trigger pattern belongs to.
    m_patternHeader3 = param() ? param()->Blob()[LTPIField::PatternHeader + 3] : 0;
    for (int k = 0; k < 4; ++k)
        m_probe[k] = setting(LTPIField::ProbeChannel + 4 * k);
    m_uartSettings.baud = setting(LTPIField::UartBaud);
    m_uartSettings.dataBits = setting(LTPIField::UartDataBits);
    m_uartSettings.parity = setting(LTPIField::UartParity);
    m_uartSettings.stopBits = setting(LTPIField::UartStopBits);
    m_uartSettings.idleHigh = setting(LTPIField::UartIdleHigh) != 0;
    // The UART configuration in use is derived from m_uartSettings by makeUartConfig; after the
    // settings are read anew the derived one has to be made again.
    m_uartConfigValid = false;
    if (cLTPIStat *s = stat(0))
        s->SetRowCount(RowCount());
    if (cLTPIStat *s = stat(1))
        s->SetRowCount(RowCount2());
    for (Lane &l : m_lanes)
        l = Lane();
    // Must follow the lanes' reset, since the limits come from the symbol periods. With no period
    // known they are the largest value, so no pause ends a frame until a good frame has been
    // measured.
    refreshGapLimits();
    // -1 means that no frame has told the data rate yet; until one does, dispatchFrame goes by the
    // latch mode setting.
    m_ddrSeen = -1;
    // The CRC variant is voted on afresh in each capture, see crcVerdictUnlocked.
    m_plainMatches = m_reflectedMatches = 0;
    m_useReflected.store(false, std::memory_order_relaxed);
    m_crcLocked = false;
    m_ringHead = m_ringSize = 0;
    m_pendingTunnel.clear();
    m_forcedFloor = ~0ull;
    m_merged.clear();
    m_frameNotes.clear();
    m_openGroup[0] = m_openGroup[1] = -1;
    // The merger numbers its rows: m_basePosition is the number of m_merged's front row and
    // m_nextPosition that of the next row added, so their difference is the queue's length. Group
    // positions stay valid while rows leave at the front.
    m_basePosition = m_nextPosition = 0;
    resetTunnels();
    m_training.reset();
    m_rawSamples = 0;
    m_triggerLane = -1;
}

// Splits a symbol pair: lane 1 in the upper half, lane 0 in the lower. 0x81FC8012 gives lane 1 the
// control symbol 0xFC (bit 24 set) and lane 0 the data byte 0x12, present by bit 15. Callers pass
// only words with bit 31 set, hence the constant m_present1.
void cPALTPI_FWData::eventWord(quint32 w)
{
    m_word = w;
    m_eventFlags[1] = quint8((w >> 28) & 1);
    TakeEventFlagAsTrigger();   // the layout leaves bit 28 to the trigger
    m_present1 = 1;
    m_symErr1 = (w >> 30) & 1;
    m_dispErr1 = (w >> 29) & 1;
    m_k1 = (w >> 24) & 1;
    m_byte1 = (w >> 16) & 0xFF;
    m_present0 = (w >> 15) & 1;
    m_symErr0 = (w >> 14) & 1;
    m_dispErr0 = (w >> 13) & 1;
    m_k0 = (w >> 8) & 1;
    m_byte0 = w & 0xFF;
}

// The plain walk: each symbol pair goes through eventWord and OnEvent. It turns m_shortPaths off,
// which also disables the shortcuts for steady frames, GPIO vectors and UART lines, so the results
// come from the full steps alone.
void cPALTPI_FWData::WalkWordByWord()
{
    const quint32 *words = m_words;
    const qint64 n = m_wordCount;
    m_shortPaths = false;
    BeginStaging();
    for (qint64 i = m_pos; i < n; ++i) {
        const quint32 w = words[i];
        // Every word with bit 31 (lane 1's present bit) is a symbol pair,
        // bit 30 its lane-1 symbol error: the time words of this stream are
        // the words 01 in bits 31-30 (bit 29 lost data, bits 28-0 ticks).
        if (!(w & 0x80000000u)) {
            if (w & 0x40000000u) {
                // The position moves past the word before the handler runs, here and for the
                // symbol pairs below.
                m_pos = i + 1;
                if (!(w & 0x20000000u))
                    AdvanceTime(w);
                else
                    OnTimeWord(w);
            }
            continue;
        }
        m_pos = i + 1;
        eventWord(w);
        OnEvent();
    }
    endOfBlock();
}

// Sends out what a block gathers in batches: staged rows, frame notes and trace samples. Rows in
// the frame ring, the merger and the tunnel queue stay over to the next block, as later frames may
// still sort before them or join them.
void cPALTPI_FWData::endOfBlock()
{
    m_pos = m_wordCount;
    FlushRows();
    countFrameNotes();
    FlushTrace();
}

// The fast walk. It keeps the time, byte counts and last byte times in locals and puts the usual
// symbols straight into the frames; anything else goes to assemble, completeFrame or OnEvent. A
// change to the assembly rules has to be made both here and in assemble.
void cPALTPI_FWData::WalkBlock()
{
    // In raw line mode the words carry probe samples and not symbols, so nothing may be put into
    // frames; the plain walk hands them to OnEvent.
    if (m_rawLineMode == 1) {
        WalkWordByWord();
        return;
    }
    m_shortPaths = true;
    const quint32 *words = m_words;
    const qint64 n = m_wordCount;
    BeginStaging();
    // A time word of no lost data adds its ticks without the overflow
    // checks while they cannot overflow (a tick below 2^30, a running time
    // below 2^62: a word adds less than 2^59). The running time is kept
    // here, and the walker's time and last step are brought up to date
    // before any call that may read them.
    const quint64 tick = m_tick;
    // With a tick of 2^30 or more the bound becomes the smallest number, so the test against it
    // fails and the time words go through AdvanceTime.
    const qint64 plainBelow = tick < (quint64(1) << 30) ? qint64(1) << 62 : std::numeric_limits<qint64>::min();
    // and so do the time words of a run of pairs (below: 14 at most) from a
    // time below this one
    const qint64 runBelow = tick < (quint64(1) << 30) ? plainBelow - 15 * qint64(quint64(0x1FFFFFFFu) * tick)
                                                      : std::numeric_limits<qint64>::min();
    qint64 now = m_runningTime;
    qint64 delta = 0;
    bool stepped = false;   // a time word added `delta` since the walker's time was last set
    // The lanes' byte counts and last byte times are kept here while the
    // walk puts bytes in their frames (a byte stored in a frame could be
    // any of them to the compiler), with the gap limits: put back before
    // any call and read again after it.
    Lane &l1 = m_lanes[1], &l0 = m_lanes[0];
    unsigned c1 = 0, c0 = 0;
    quint64 last1 = 0, last0 = 0, gap1 = 0, gap0 = 0;
    // Needed after any call that may touch the lanes: a completed frame resets its own count, may
    // drop the other lane's partial frame and may change both gap limits.
    const auto load = [&] {
        c1 = unsigned(l1.count);
        c0 = unsigned(l0.count);
        last1 = l1.lastTime;
        last0 = l0.lastTime;
        gap1 = l1.gapLimit;
        gap0 = l0.gapLimit;
    };
    // Needed before any call that reads members. The last step and the lost-data mark are written
    // only if a time word was taken here; otherwise the values set by the walker's own handlers
    // stand.
    const auto sync = [&] {
        l1.count = int(c1);
        l0.count = int(c0);
        l1.lastTime = last1;
        l0.lastTime = last0;
        m_runningTime = now;
        if (stepped) {
            m_lastDelta = delta;
            m_dataLost = 0;
            stepped = false;
        }
    };
    load();
    // A byte of a lane inside its frame (its second to fifteenth, within
    // the gap limit), or a comma between frames, put in place as assemble
    // would; false for any other symbol.
    const auto take = [](Lane &l, unsigned &c, quint64 &last, quint64 gap, bool k, quint8 byte, quint64 t) {
        if (!k) {
            // One unsigned comparison accepts counts 1 to 14: a count of 0 wraps to the largest
            // value and 15 gives 14, and both are refused. Count 0 has no frame to add to, and at
            // 15 the byte would complete it.
            if (c - 1u >= 14u || t - last > gap)
                return false;
            l.frame[c++] = byte;
            last = t;
            return true;
        }
        // A comma inside a partial frame is refused here, because assemble first checks for a gap
        // that would turn the partial frame into a row of its own.
        if (c != 0 || (byte != 0xBC && byte != 0xDC && byte != 0xFC))
            return false;
        // The same start values as in assemble's comma branch; the error flags are false since
        // only words without error bits get here.
        l.frame[0] = byte;
        l.symbolError = l.disparityError = l.anyError = false;
        l.startTime = last = t;
        c = 1;
        l.oppositeFrames = 0;
        return true;
    };
    // The last byte of a frame (its sixteenth, within the gap limit) put in
    // place as assemble would, the frame to be completed; false for any
    // other symbol.
    const auto last = [](Lane &l, unsigned c, quint64 lastTime, quint64 gap, bool k, quint8 byte, quint64 t) {
        // Control symbols are refused even as a sixteenth byte and go to assemble, which decides
        // whether they start a new frame. The times and the count are left to completeFrame.
        if (k || c != 15 || t - lastTime > gap)
            return false;
        l.frame[15] = byte;
        return true;
    };
    // An event word has bit 31 set, so 0 is free to mean that OnEvent handled the latest one and
    // nothing has to be restored after the loop.
    quint32 lastTaken = 0;   // the last event word taken here, not through OnEvent
    // Mostly a pair of data symbols without an error or the trigger flag,
    // both inside their frames: neither completes one, so their order does
    // not matter.
    const auto takeInsidePair = [&](quint32 w) {
        const quint64 t = quint64(now);
        // The mask takes bits 31 to 28, 24, 15 to 13 and 8. Only both present bits may be set, so
        // a trigger flag, a symbol or disparity error, or a control symbol on either lane fails
        // this single test.
        if ((w & 0xF100E100u) != 0x80008000u || c1 - 1u >= 14u || c0 - 1u >= 14u || t - last1 > gap1 ||
            t - last0 > gap0)
            return false;
        l1.frame[c1++] = quint8(w >> 16);
        l0.frame[c0++] = quint8(w);
        last1 = last0 = t;
        lastTaken = w;
        return true;
    };
    for (qint64 i = m_pos; i < n; ++i) {
        const quint32 w = words[i];
        // Bits 31 to 29 equal to 010: a time word with no data lost.
        if ((w >> 29) == 2u && now < plainBelow) {
            delta = qint64(quint64(w & 0x1FFFFFFFu) * tick);
            now += delta;
            stepped = true;
            // and mostly such a pair follows
            if (i + 1 < n && takeInsidePair(words[i + 1])) {
                ++i;
                // Then both lanes' last bytes came now: while the pairs of
                // time word and data symbols go on, each pair inside both
                // frames is taken within the gap limit if its time word's
                // ticks are, and the two frames fill side by side.
                const qint64 room = 15 - qint64(std::max(c1, c0));
                // The run stops before the fuller frame gets its last byte. With counts 2 and 5
                // the room is 10 pairs, which brings the second to 15; the sixteenth byte needs
                // completeFrame. Halving the words left keeps the two-word read inside the block,
                // and near the time bound no run is made.
                const qint64 from = i, end = now < runBelow ? i + 2 * std::min(room, (n - 1 - i) / 2) : i;
                // The smaller limit suits both lanes, as each received its last byte at the same
                // moment.
                const quint64 gap = std::min(gap1, gap0);
                quint8 *q1 = l1.frame + c1, *q0 = l0.frame + c0;
                while (i < end) {
                    // the time word (010 in bits 31-29) and the pair as one
                    quint64 v;
                    // Reads two words at once on a little-endian host: the time word lands in the
                    // low half and the symbol pair in the high half, so lane 1's byte is at bit 48
                    // and lane 0's at bit 32.
                    std::memcpy(&v, words + i + 1, sizeof(v));
                    if ((v & 0xF100E100E0000000ull) != 0x8000800040000000ull)
                        break;
                    const quint64 d = quint64(quint32(v) & 0x1FFFFFFFu) * tick;
                    // A pause over the limit leaves i before its time word, so the outer loop
                    // takes both words again and assemble can end the partial frames.
                    if (d > gap)
                        break;
                    now += qint64(d);
                    *q1++ = quint8(v >> 48);
                    *q0++ = quint8(v >> 32);
                    i += 2;
                }
                if (i != from) {
                    // Two words went by for each pair, so half the distance is the number of bytes
                    // each lane gained.
                    const unsigned taken = unsigned(i - from) / 2;
                    c1 += taken;
                    c0 += taken;
                    last1 = last0 = quint64(now);
                    lastTaken = words[i];
                    // The last step is that of the final time word of the run, which stands just
                    // before the last pair taken.
                    delta = qint64(quint64(words[i - 1] & 0x1FFFFFFFu) * tick);
                }
            }
            continue;
        }
        if (takeInsidePair(w))
            continue;
        if (!(w & 0x80000000u)) {
            if (!(w & 0x40000000u))
                continue;   // a filler
            // Time words with lost data, or with a sum that could overflow, are left to the
            // walker's own handlers; they work on m_runningTime, so it is handed over first and
            // read back after.
            sync();
            m_pos = i + 1;
            if (!(w & 0x20000000u))
                AdvanceTime(w);
            else
                OnTimeWord(w);
            now = m_runningTime;
            load();
            continue;
        }
        // A pair without a symbol or disparity error on either lane and
        // without the trigger flag: OnEvent would only put its symbols in
        // their frames, which the walk does for a byte inside a frame or a
        // comma between frames.
        if (!(w & 0x70006000u)) {
            lastTaken = w;
            const quint64 t = quint64(now);
            const quint8 byte1 = quint8(w >> 16), byte0 = quint8(w);
            const bool k1 = (w & 0x01000000u) != 0;
            // Lane 1 goes before lane 0, as in OnEvent. When one word completes a frame on both
            // lanes, the order decides which is counted first and which row comes first at equal
            // times.
            if (!take(l1, c1, last1, gap1, k1, byte1, t)) {
                sync();
                // sync has just written the count 15 back; completeFrame then sets it to 16 and
                // resets it, and load picks up the new state.
                if (last(l1, c1, last1, gap1, k1, byte1, t))
                    completeFrame(1, t);
                else
                    assemble(1, byte1, isComma(k1, byte1), false, false, t);
                load();
            }
            // lane 0: present, or a comma (K), as OnEvent takes its symbol
            const bool k0 = (w & 0x0100u) != 0;
            if (((w & 0x8000u) || isComma(k0, byte0)) && !take(l0, c0, last0, gap0, k0, byte0, t)) {
                sync();
                if (last(l0, c0, last0, gap0, k0, byte0, t))
                    completeFrame(0, t);
                else
                    assemble(0, byte0, isComma(k0, byte0), false, false, t);
                load();
            }
            continue;
        }
        // OnEvent leaves the word and its fields in place by itself, so an older word must not be
        // restored over them at the end of the block.
        lastTaken = 0;
        sync();
        m_pos = i + 1;
        eventWord(w);
        OnEvent();
        now = m_runningTime;
        load();
    }
    sync();
    if (lastTaken) {
        // The walker's word and fields as OnEvent would have left them.
        eventWord(lastTaken);
    }
    endOfBlock();
}

// Takes one symbol pair from the fields that eventWord filled: first the trigger marks, then lane
// 1, then lane 0. The marks come first because this very word may complete the marked frame.
bool cPALTPI_FWData::OnEvent()
{
    const quint64 t = quint64(RunningTime());
    if (m_rawLineMode == 1) {
        rawLineWord(m_word);
        return true;
    }
    if (!m_triggerEnabled) {
        m_lanes[0].triggerPending = m_lanes[1].triggerPending = false;
    } else if (TriggerFlag()) {
        // The instrument flags the word that completes the frame its trigger
        // matched: that lane's next completed frame is the trigger frame.
        if (m_triggerPattern) {
            // With a pattern trigger the lane follows from the pattern itself, so the word's own
            // symbols are not consulted.
            const int lane = (m_patternHeader3 & 0x20) ? 0 : 1;
            m_lanes[lane].triggerPending = true;
            m_triggerLane = lane;
        } else {
            const bool u = m_present1 || m_k1 || m_symErr1 || m_dispErr1;
            const bool w = m_present0 || m_k0 || m_symErr0 || m_dispErr0;
            // A word with symbols on one lane alone settles the trigger lane, and it stays settled
            // for later flags. While it is unsettled, each lane with a symbol in the flagged word
            // is marked.
            if (u != w)
                m_triggerLane = u ? 1 : 0;
            if (m_triggerLane == 0) {
                m_lanes[0].triggerPending = true;
            } else if (m_triggerLane == 1) {
                m_lanes[1].triggerPending = true;
            } else {
                if (u)
                    m_lanes[1].triggerPending = true;
                if (w)
                    m_lanes[0].triggerPending = true;
            }
        }
    }
    const bool comma1 = isComma(m_k1, m_byte1);
    assemble(1, quint8(m_byte1), comma1, m_symErr1, m_dispErr1, t);
    const bool comma0 = isComma(m_k0, m_byte0);
    // Lane 1 is present in every event word, but lane 0 may be empty; an empty half must not reach
    // assemble, where its zero byte would be stored as frame data.
    if (m_present0 || comma0 || m_symErr0 || m_dispErr0)
        assemble(0, quint8(m_byte0), comma0, m_symErr0, m_dispErr0, t);
    return true;
}

void cPALTPI_FWData::rawLineWord(quint32 w)
{
    // Eight samples of the four probe lines, most significant nibble first,
    // spread over the word's tick so that the waveform keeps rising times.
    const qint64 t0 = RunningTime();
    // A tick length of 0 would give all eight samples the same time, so 100 is used in its place.
    const quint64 tick = TickLength() ? TickLength() : 100;
    const bool store = Tracing() && m_traceStore;
    for (int i = 0; i < 8; ++i) {
        const int nibble = (w >> (28 - 4 * i)) & 0xF;
        quint32 sample = 0;
        // Bit k of the nibble goes to the channel chosen for probe k. The nibble 0101 with the
        // probes on channels 3, 2, 1 and 0 sets channels 3 and 1, a sample of 0x000A.
        for (int k = 0; k < 4; ++k)
            if ((nibble >> k) & 1)
                sample |= 1u << (m_probe[k] & 15);
        if (store) {
            const qint64 t = t0 + qint64(tick * quint64(i) / 8);
            // The trace needs rising times. A tick of 4 spreads the samples over 0, 0, 1, 1, 2, 2,
            // 3, 3, and the second of each equal pair is left out.
            if (m_traceCount > 0 && t <= m_traceTimes[m_traceCount - 1])
                continue;
            // Makes room before the write, since the index would otherwise run past the batch
            // arrays.
            if (m_traceCount == kTraceBatch)
                FlushTrace();
            m_traceTimes[m_traceCount] = t;
            m_traceLevels[m_traceCount] = quint16(sample);
            ++m_traceCount;
        }
        ++m_rawSamples;
    }
}

// Sets how long a lane may pause inside a frame: 64 symbol periods, 1 us at least. A lane without
// a period borrows the other's. At 400000 ps a symbol the limit is 25600000 ps, or 25.6 us. Call
// it after a symbolPeriod changes, as the fast walk trusts gapLimit.
void cPALTPI_FWData::refreshGapLimits()
{
    for (int L = 0; L < 2; ++L) {
        const quint64 p = m_lanes[L].symbolPeriod ? m_lanes[L].symbolPeriod : m_lanes[1 - L].symbolPeriod;
        m_lanes[L].gapLimit = p ? std::max<quint64>(64 * p, kMinByteGap) : ~0ull;
    }
}

// Puts one symbol in its lane's frame: a long pause ends the partial frame, a comma starts a new
// one at byte 0, other symbols fill bytes 1 to 15, and the last hands the frame to completeFrame.
void cPALTPI_FWData::assemble(int L, quint8 byte, bool comma, bool symbolError, bool disparityError, quint64 t)
{
    Lane &l = m_lanes[L];
    Lane &o = m_lanes[1 - L];
    // After a pause over the limit the partial frame becomes an incomplete row and the count is 0,
    // so a data symbol that follows is dropped until the next comma.
    if (l.count > 0 && l.lastTime != 0 && t > l.lastTime) {
        const quint64 p = l.symbolPeriod ? l.symbolPeriod : o.symbolPeriod;
        if (p) {
            const quint64 limit = std::max<quint64>(64 * p, kMinByteGap);
            if (t - l.lastTime > limit)
                emitIncompleteFrame(L, 0, t);
        }
    }
    // A comma restarts the frame at any count; bytes gathered since the previous comma are
    // overwritten without a row.
    if (comma) {
        l.frame[0] = byte;
        l.symbolError = symbolError;
        l.disparityError = disparityError;
        l.anyError = symbolError || disparityError;
        l.startTime = l.lastTime = t;
        l.count = 1;
        l.oppositeFrames = 0;
        return;
    }
    // No comma has been seen, so the byte's place in a frame is unknown.
    if (l.count == 0)
        return;
    l.frame[l.count] = byte;
    l.symbolError |= symbolError;
    l.disparityError |= disparityError;
    l.anyError = l.symbolError || l.disparityError;
    if (l.count == 15) {
        completeFrame(L, t);
        return;
    }
    l.lastTime = t;
    ++l.count;
}

// Finishes a sixteen-byte frame and watches the other lane: if that one holds a partial frame
// while three frames complete here, its sender has stopped, and the partial frame is given out
// with reason 1.
void cPALTPI_FWData::completeFrame(int L, quint64 t)
{
    Lane &l = m_lanes[L];
    Lane &o = m_lanes[1 - L];
    l.lastTime = l.byte15Time = t;
    l.count = 16;
    bool flushOther = false;
    if (o.count >= 1 && ++o.oppositeFrames >= 3)
        flushOther = o.oppositeFrames == 3;
    // The count must still be 16 and the start time in place while the frame is worked on, because
    // earliestPendingTunnelTime looks at both lanes; only then is the lane made empty.
    dispatchFrame(L);
    l.count = 0;
    l.lastTime = 0;
    l.oppositeFrames = 0;
    if (flushOther)
        emitIncompleteFrame(1 - L, 1, t);
}

// Finds which of two CRC variants the link uses by counting the matches of both. The one with more
// wins and a tie goes to the plain one: after 3 plain and 5 reflected matches a frame is judged by
// the reflected CRC. At 256 matches of either the choice is locked.
bool cPALTPI_FWData::crcVerdictUnlocked(const quint8 *f)
{
    const bool plain = ltpiFrameCrc(f, false) == f[15];
    const bool reflected = ltpiFrameCrc(f, true) == f[15];
    if (plain)
        ++m_plainMatches;
    if (reflected)
        ++m_reflectedMatches;
    const bool useReflected = m_reflectedMatches > m_plainMatches;
    m_useReflected.store(useReflected, std::memory_order_relaxed);
    if (m_plainMatches >= 256 || m_reflectedMatches >= 256)
        m_crcLocked = true;
    return useReflected ? reflected : plain;
}

// Gives out the bytes gathered so far as a row of type 7 and empties the lane. Reason 0 is a pause
// over the gap limit, 1 the other lane running on alone. With frame rows switched off only the
// lane is emptied.
void cPALTPI_FWData::emitIncompleteFrame(int L, int reason, quint64 t)
{
    Q_UNUSED(t);
    Lane &l = m_lanes[L];
    if (l.count == 0)
        return;
    const bool trigger = m_triggerEnabled && l.triggerPending;
    if (m_frameRowMode != 0) {
        FrameRow &row = newFrameRow();
        const int n = l.count;
        row.time = qint64(l.startTime);
        row.lane = L;
        // The row's slot in the ring is used again and again, so the bytes beyond the count have
        // to be cleared of an older frame's content.
        std::memset(row.bytes, 0, sizeof(row.bytes));
        std::memcpy(row.bytes, l.frame, size_t(n));
        // The key is made of subtype, comma and the value 7: a frame begun with 0xFC 0x00 gives
        // 0xFC07. With only the comma received there is no subtype byte, so a special code stands
        // in.
        const qint64 key =
            n < 2 ? qint64(CodeSubtypeUnavailable) : (qint64(l.frame[1]) << 16) | (qint64(l.frame[0]) << 8) | 7;
        row.step = cLTPIStat::frameNote(L, 7, key, 0, 8).step;
        row.flags = trigger ? 0x80 : 0;
        row.trigger = trigger;
        row.word = (L ? FrLane : 0) | (quint64(7) << FrTypeShift) | FrIncomplete | (quint64(n) << FrCountShift) |
                   (reason ? FrReason : 0);
        for (int i = 0; i < 4 && i < n; ++i)
            row.word |= quint64(l.frame[i]) << (FrBytesShift + 8 * i);
        addFrameRow();
    }
    // The trigger mark is used up by the incomplete frame, so the lane's next frame does not get
    // it as well.
    if (m_triggerEnabled && l.triggerPending)
        l.triggerPending = false;
    l.count = 0;
    l.byte15Time = 0;
    l.lastTime = 0;
    l.oppositeFrames = 0;
}

// Checks, row and counters must give what dispatchFrame gives for the same frame; it only spares
// the type, speed and period steps whose results are known to be unchanged. A false return leaves
// nothing altered, so the full path can start over.
Q_ALWAYS_INLINE bool cPALTPI_FWData::steadyDefaultIoRow(int L)
{
    // Most frames of a link: a Default I/O frame without a symbol error,
    // not the trigger frame, of the span the symbol period and the speed
    // were last taken at (neither changes), once the CRC variant is known.
    Lane &l = m_lanes[L];
    const quint8 *f = l.frame;
    // The span from the first to the sixteenth symbol. A lane's steadySpan is 0 while its period
    // still moves, and as the span has to be above 0 it cannot match then.
    const quint64 D = l.byte15Time - l.startTime;
    const bool ddr = m_ddrSeen >= 0 ? m_ddrSeen == 1 : m_latchMode == 1;
    if (f[0] != 0xFC || f[1] != 0x00 || l.anyError || !m_crcLocked || (m_triggerEnabled && l.triggerPending) ||
        l.byte15Time <= l.startTime || D != l.steadySpan || D != m_speedSpan || ddr != m_speedDdr ||
        ltpiFrameCrc(f, m_useReflected.load(std::memory_order_relaxed)) != f[15])
        return false;
    m_counters.countFrame(L, true, false);
    if (m_frameRowMode != 0) {
        FrameRow &row = newFrameRow();
        row.time = qint64(l.startTime);
        row.lane = L;
        row.step = cLTPIStat::frameNote(L, 5, 0xFC07, 0, 0).step;
        std::memcpy(row.bytes, f, 16);
        row.flags = 4;
        row.trigger = false;
        row.candidate = (m_frameRowMode & 2) != 0;
        row.word = (L ? FrLane : 0) | (quint64(5) << FrTypeShift) | (quint64(m_speedIndex + 1) << FrSpeedShift) |
                   (ddr ? FrDdr : 0) | quint64(0xFCu | f[2] << 16 | quint32(f[3]) << 24) << FrBytesShift;
        addFrameRow();
    }
    return true;
}

// Works out one complete frame: CRC, type, data rate, speed and symbol period, then the frame row,
// then the tunnels. The period is updated before the tunnels run, and the trigger mark is cleared
// once the row has it.
void cPALTPI_FWData::dispatchFrame(int L)
{
    Lane &l = m_lanes[L];
    const quint8 *f = l.frame;
    if (m_shortPaths && steadyDefaultIoRow(L)) {
        if (m_tunnelMode != 0)
            frameTunnels(L, 5, true, f, l.startTime);
        return;
    }
    const bool trigger = m_triggerEnabled && l.triggerPending;
    const bool crcOk = crcVerdict(f);
    m_counters.countFrame(L, crcOk, l.anyError);
    const int type = ltpiFrameType(f[0], f[1]);
    // Bit 7 of byte 4 in this frame kind tells double data rate. It is kept for the frames after
    // it and takes precedence over the latch mode setting.
    if (f[0] == 0xBC && f[1] == 0x01)
        m_ddrSeen = (f[4] >> 7) & 1;
    const bool ddr = m_ddrSeen >= 0 ? m_ddrSeen == 1 : m_latchMode == 1;
    quint64 D = 0;
    // Stored in the row as index + 1, so that 0 stands for an unknown speed.
    int speedIndex = -1;
    if (l.byte15Time > l.startTime) {
        D = l.byte15Time - l.startTime;
        // The frames of a link mostly take the same time: the nearest speed
        // of the last span is kept.
        if (D != m_speedSpan || ddr != m_speedDdr) {
            // From the first to the last symbol there are 15 symbols of 10 bits, 150 bits in D
            // picoseconds. A span of 6000000 ps gives 25 MHz at one bit per clock, and 12.5 MHz at
            // double data rate, where a clock carries two.
            const double mhz = (ddr ? 75.0 : 150.0) * 1000000.0 / double(D);
            m_speedIndex = ltpiNearestSpeedIndex(mhz);
            m_speedSpan = D;
            m_speedDdr = ddr;
        }
        speedIndex = m_speedIndex;
    }
    if (crcOk && !l.anyError && D > 0) {
        // Sixteen symbols have fifteen intervals between their arrival times.
        const quint64 p = D / 15;
        const quint64 before = l.symbolPeriod;
        if (p > 0) {
            // The first good frame sets the period; later ones count for a quarter if they lie
            // between half and double of it. From 1000, a frame at 1200 gives (1200 + 3000) / 4 =
            // 1050, while one at 2500 is ignored.
            if (l.symbolPeriod == 0)
                l.symbolPeriod = p;
            else if (2 * p >= l.symbolPeriod && p <= 2 * l.symbolPeriod)
                l.symbolPeriod = (p + 3 * l.symbolPeriod) / 4;
            if (l.symbolPeriod != before)
                refreshGapLimits();
        }
        // The period changes with this span again only after it changed now.
        l.steadySpan = l.symbolPeriod == before ? D : 0;
    }
    if (m_frameRowMode != 0) {
        FrameRow &row = newFrameRow();
        row.time = qint64(l.startTime);
        row.lane = L;
        const int errorBits = (crcOk ? 0 : 1) | (l.symbolError ? 2 : 0) | (l.disparityError ? 4 : 0);
        row.step = cLTPIStat::frameNote(L, type, (qint64(f[1]) << 16) | (qint64(f[0]) << 8) | 7, 0, errorBits).step;
        std::memcpy(row.bytes, f, 16);
        const bool clean = crcOk && !l.anyError;
        // A frame without errors is coloured by its comma and a faulty one gets 0; the top bit
        // marks the trigger frame on its own.
        row.flags = quint8(clean ? (f[0] == 0xBC ? 2 : f[0] == 0xDC ? 3 : 4) : 0) | (trigger ? 0x80 : 0);
        row.trigger = trigger;
        // Only error-free Default I/O frames may be merged, and the trigger frame is kept out so
        // that its mark points at a row of its own.
        row.candidate = (m_frameRowMode & 2) && type == 5 && clean && !trigger;
        row.word = (L ? FrLane : 0) | (quint64(type) << FrTypeShift) | (crcOk ? 0 : FrCrcBad) |
                   (quint64(speedIndex + 1) << FrSpeedShift) | (ddr ? FrDdr : 0) | (l.anyError ? FrCodeError : 0) |
                   (l.symbolError ? FrSymbolError : 0) | (l.disparityError ? FrDisparityError : 0);
        // The unsigned cast matters: as a plain int, a fourth byte of 0x80 or more would reach the
        // sign bit and spread over the upper half when widened to 64 bits.
        row.word |= quint64(f[0] | f[1] << 8 | f[2] << 16 | quint32(f[3]) << 24) << FrBytesShift;
        addFrameRow();
    }
    if (trigger)
        l.triggerPending = false;
    if (m_tunnelMode != 0)
        frameTunnels(L, type, crcOk && !l.anyError, f, l.startTime);
}

// Feeds a frame to the trackers. Only good frames reach the training, I2C, GPIO and UART steps,
// while the data channel is told about bad ones too. Rows are queued by time and released at the
// end, once the trackers have said what is still open.
Q_ALWAYS_INLINE void cPALTPI_FWData::frameTunnels(int L, int type, bool good, const quint8 *f, quint64 t)
{
    if (good) {
        // True means that the link was lost. What is open is closed with that reason before the
        // states are cleared, since clearing first would lose the unfinished transactions and
        // bursts.
        if (m_training.onFrame(L, type, f, t)) {
            m_data.flushAll(DataIssueLinkLost, m_dataRecords);
            emitDataChannelRows();
            m_nl.finishAll(1, m_nlRecords);
            emitNlGpioRows();
            resetUart();
            for (int k = 0; k < 6; ++k)
                if (m_i2c[k].open)
                    closeI2cTransaction(k, 4);
            // Also forgets the GPIO baselines, so the first frame after the loss gives new
            // baselines and not changes against old values.
            clearI2cChannels();
            LtpiLinkCounters::add(m_counters.linkLostFallBack);
            addTunnelRow(ChannelLink, CodeBus, CodeEventFirst + EvLinkLost, m_training.fallBackText(), QString(), t,
                         true, QByteArray(), false);
        }
        if (m_training.hasFinished())
            emitTrainingRows();
        // Runs after a link loss too, so the same frame already starts the new baselines.
        if (type == 5)
            onDefaultIo(L, f, t);
    }
    m_data.onFrame(L, type == 6, good, f, t, m_dataRecords);
    if (!m_dataRecords.empty())
        emitDataChannelRows();
    if (!m_pendingTunnel.empty())
        releaseTunnelRows(t);
}

// Ends the capture in a fixed order: each tracker closes what is open and queues its rows, then
// the tunnel queue and the frame ring with the merger are emptied, then the last notes are
// counted. The link statistics come last because the closing steps still change the counters.
void cPALTPI_FWData::FinishDecode()
{
    if (!m_started)
        return;
    for (int k = 0; k < 6; ++k)
        if (m_i2c[k].open)
            closeI2cTransaction(k, 2);
    finishUart();
    // An attempt still running is ended here so that the next call can give it out as a row.
    m_training.endOfCapture();
    emitTrainingRows();
    m_data.flushAll(DataIssueCaptureEnd, m_dataRecords);
    emitDataChannelRows();
    m_nl.finishAll(2, m_nlRecords);
    emitNlGpioRows();
    flushTunnelRows();
    releaseFrameRows(true);
    countFrameNotes();
    const std::vector<LtpiLinkStatRow> health = ltpiLinkStatistics(m_counters);
    if (cLTPIStat *s = stat(0)) {
        s->SetRowCount(RowCount());
        s->fillLinkHealth(health, 0);
        s->UpdateStat();
    }
    if (cLTPIStat *s = stat(1)) {
        s->fillLinkHealth(health, 1);
        s->UpdateStat();
    }
    m_started = false;
}

// ---- frame rows ------------------------------------------------------------------------------

void cPALTPI_FWData::addFrameRow()
{
    // The new row already stands in the slot after the last one but is not yet counted in
    // m_ringSize, so the ring needs a slot more than the rows that wait.
    static_assert(kPendingFrameRows < size_t(kFrameRing), "room for the rows that wait and the one added");
    // After the rows of its time and before the later ones (the rows come
    // nearly in time order: the place is found from the back).
    for (int k = m_ringSize; k > 0; --k) {
        FrameRow &a = m_frameRing[unsigned(m_ringHead + k - 1) % kFrameRing];
        FrameRow &b = m_frameRing[unsigned(m_ringHead + k) % kFrameRing];
        // Equal times keep their order of arrival. A row of time 30 added after 10, 20 and 40
        // moves back by one swap.
        if (b.time >= a.time)
            break;
        std::swap(a, b);
    }
    // The row that waited longest goes when too many wait (the rows of the
    // table and its count change only then).
    if (++m_ringSize > int(kPendingFrameRows)) {
        // The head moves on before the row is given out; its slot keeps its content until a later
        // frame takes it.
        FrameRow &row = m_frameRing[m_ringHead];
        m_ringHead = int(unsigned(m_ringHead + 1) % kFrameRing);
        --m_ringSize;
        emitFrameRow(row);
        if (cLTPIStat *s = stat(0))
            s->SetRowCount(RowCount());
    }
}

void cPALTPI_FWData::releaseFrameRows(bool final)
{
    if (m_ringSize == 0 && (!final || m_merged.empty()))
        return;
    if (!final) {
        while (m_ringSize > int(kPendingFrameRows)) {
            emitFrameRow(m_frameRing[m_ringHead]);
            m_ringHead = int(unsigned(m_ringHead + 1) % kFrameRing);
            --m_ringSize;
        }
    } else {
        while (m_ringSize > 0) {
            emitFrameRow(m_frameRing[m_ringHead]);
            m_ringHead = int(unsigned(m_ringHead + 1) % kFrameRing);
            --m_ringSize;
        }
        // Only after the ring is empty, as the rows just taken from it may still join an open
        // merge group.
        mergerRelease(true);
    }
    if (cLTPIStat *s = stat(0))
        s->SetRowCount(RowCount());
}

// Bit 1 of the row mode sends the rows through the merger; without it they go to the table at
// once.
Q_ALWAYS_INLINE void cPALTPI_FWData::emitFrameRow(FrameRow &row)
{
    if (m_frameRowMode & 2)
        mergerAdd(std::move(row));
    else
        toTable(row);
}

// Joins a lane's repeated Default I/O frames into one row with a count. Byte 2 is a frame counter
// and bytes 5 and 6 depend on it, so they are compared per counter value. After counter 1 with
// 0x0011, counter 2 with 0x0022 joins, but counter 1 with 0x0012 starts a new row.
void cPALTPI_FWData::mergerAdd(FrameRow &&row)
{
    const int L = row.lane;
    const int c = row.bytes[2];
    const quint16 v = quint16(row.bytes[5] | (row.bytes[6] << 8));
    if (row.candidate && m_openGroup[L] != -1) {
        FrameRow &g = m_merged[size_t(m_openGroup[L] - m_basePosition)];
        // Left out are the counter, the two bytes that go with it, and the CRC, which changes with
        // them.
        static const int compared[] = {3, 4, 7, 8, 9, 10, 11, 12, 13, 14};
        bool same = true;
        for (int i : compared)
            same = same && row.bytes[i] == g.bytes[i];
        if (same && (!m_mergeSeen[L][c] || m_mergeNl[L][c] == v)) {
            m_mergeSeen[L][c] = true;
            m_mergeNl[L][c] = v;
            // Stops at the largest value and does not wrap to 0.
            if (g.repeat < 0xFFFFFFFFu)
                ++g.repeat;
            mergerRelease(false);
            return;
        }
    }
    // A row that does not join ends its lane's group, so frames on either side of a change are not
    // counted together.
    m_openGroup[L] = -1;
    row.repeat = 1;
    if (row.candidate) {
        m_openGroup[L] = m_nextPosition;
        std::memset(m_mergeSeen[L], 0, sizeof(m_mergeSeen[L]));
        m_mergeSeen[L][c] = true;
        m_mergeNl[L][c] = v;
    }
    m_merged.push_back(std::move(row));
    ++m_nextPosition;
    mergerRelease(false);
}

// Gives out rows from the front up to the first open group. With the front at 10 and a group open
// at 12, rows 10 and 11 leave; 12 and all behind it wait, because its count may still grow and the
// table must keep its order.
void cPALTPI_FWData::mergerRelease(bool final)
{
    if (final) {
        m_openGroup[0] = m_openGroup[1] = -1;
    } else if (m_merged.size() > kMergerRows) {
        for (qint64 &g : m_openGroup)
            if (g == m_basePosition)
                g = -1;
    }
    while (!m_merged.empty() && m_basePosition != m_openGroup[0] && m_basePosition != m_openGroup[1]) {
        emitMergedRow(m_merged.front());
        m_merged.pop_front();
        ++m_basePosition;
    }
}

void cPALTPI_FWData::emitMergedRow(FrameRow &row)
{
    if (row.repeat > 1)
        row.word |= FrRepeated;
    toTable(row);
}

void cPALTPI_FWData::toTable(FrameRow &row)
{
    // The number this row will have, taken before it is staged; the trigger mark and the
    // statistics note both refer to it.
    const qint64 i = RowCount();
    if (row.trigger)
        AppendMark(qint32(i));
    const bool incomplete = row.word & FrIncomplete;
    const int n = incomplete ? int((row.word >> FrCountShift) & 15) : 16;
    // The first four bytes travel inside the 64-bit word and only the rest is stored after it: 12
    // bytes for a whole frame, none for a partial one of up to four.
    const int tail = std::max(0, n - 4);
    // A repeat count of 12 bits goes in the word, a larger one after the bytes.
    const bool repeated = row.word & FrRepeated, countInWord = repeated && row.repeat <= 0xFFF;
    const quint64 word = countInWord ? row.word | quint64(row.repeat) << FrRepeatShift : row.word;
    const bool countAfter = repeated && !countInWord;
    // A count of 300 fits in the word, and a whole frame takes 12 bytes; a count of 5000 does not,
    // and the size grows to 16.
    const quint32 size = quint32(tail + (countAfter ? 4 : 0));
    quint8 *bytes = StageCompactRow(m_frameLayout, word, size, row.time, row.flags);
    PAReportRecord *rec = nullptr;
    // If staging gives no room, the same compact content goes into an ordinary record, which
    // EndRow must then close.
    if (!bytes) {
        rec = &BeginRow();
        rec->time = row.time;
        rec->flags = row.flags;
        bytes = rec->cells.SetCompact(m_frameLayout, word, size);
    }
    if (tail == 12)
        std::memcpy(bytes, row.bytes + 4, 12);   // a whole frame's (the most rows)
    else
        std::memcpy(bytes, row.bytes + 4, size_t(tail));
    if (countAfter)
        PASetLE<quint32>(bytes, tail, row.repeat);
    if (rec)
        EndRow(*rec);
    if (stat(0)) {
        // Notes are gathered and counted in batches, as the statistics are touched less often that
        // way; the row number is kept because the count happens later.
        m_frameNotes.push_back(cLTPIStat::FrameNote{qint32(i), row.step});
        if (m_frameNotes.size() >= kFrameNotes)
            countFrameNotes();
    }
}

void cPALTPI_FWData::countFrameNotes()
{
    if (m_frameNotes.empty())
        return;
    if (cLTPIStat *s = stat(0))
        s->countFrames(m_frameNotes.data(), m_frameNotes.size(), m_shortPaths);
    // Dropped even without a statistics object, so the list does not grow.
    m_frameNotes.clear();
}

// ---- tunnel rows ------------------------------------------------------------------------------

void cPALTPI_FWData::addTunnelRow(int channel, int direction, qint64 event, const QString &decoded,
                                  const QString &status, quint64 time, bool isError, const QByteArray &payload,
                                  bool notCounted)
{
    // Without a second table no row is made, while the counters of the callers go on.
    if (!SecondStore())
        return;
    TunnelRow row;
    row.time = qint64(time);
    row.channel = channel;
    row.direction = direction;
    row.event = event;
    row.decoded = decoded;
    row.status = status;
    row.payload = payload;
    row.isError = isError;
    // Detail rows are shown but left out of the event statistics; the summary row of the same
    // event is the one counted.
    row.counted = !notCounted;
    // Rows often carry a time in the past, such as the start of a transaction. They are put in
    // order here, and those of equal time stay in the order they were added.
    auto at = std::upper_bound(m_pendingTunnel.begin(), m_pendingTunnel.end(), row.time,
                               [](qint64 t, const TunnelRow &r) { return t < r.time; });
    m_pendingTunnel.insert(at, std::move(row));
}

// The earliest time a row still to come can have. It asks each source of late rows: partial
// frames, open I2C transactions, UART bursts and characters, the data channel and the NL vector. A
// new source of backdated rows has to be added here, or its rows will come out of order.
quint64 cPALTPI_FWData::earliestPendingTunnelTime(quint64 t) const
{
    quint64 w = t;
    // A frame still collecting on a lane began earlier than the other lane's
    // frame that completes now: its tunnel rows, at its start, are to come.
    for (const Lane &l : m_lanes)
        if (l.count > 0)
            w = std::min(w, l.startTime);
    for (const I2cChannel &c : m_i2c) {
        if (!c.open)
            continue;
        quint64 e = c.startTime;
        // Once the address row is out, the next row is that of the first byte without one. With 1
        // row out and 2 bytes received it is dataTimes[0]; with all out, the closing rows follow
        // at the last event's time. Without detail rows the only row carries the start time.
        if (m_tunnelMode == 2 && c.ackRowsEmitted > 0) {
            const int k = c.ackRowsEmitted;
            e = k > c.dataCount ? c.lastEventTime : c.dataTimes[k - 1];
        }
        w = std::min(w, e);
    }
    for (int i = 0; i < 4; ++i) {
        const UartTunnel &u = m_uarts[i];
        if (!u.burst.isEmpty())
            w = std::min(w, u.burstStart);
        // A character in progress will be reported at a coming frame of this lane, so not before
        // the last one seen. The index is tunnel * 2 + lane, hence the remainder.
        if (u.line.receiving())
            w = std::min(w, m_lastDioTime[i % 2]);
    }
    quint64 e = 0;
    if (m_data.earliestPending(&e))
        w = std::min(w, e);
    if (m_nl.earliestPending(&e))
        w = std::min(w, e);
    return w;
}

void cPALTPI_FWData::releaseTunnelRows(quint64 t)
{
    if (m_pendingTunnel.empty())
        return;
    const quint64 w = earliestPendingTunnelTime(t);
    while (!m_pendingTunnel.empty()) {
        const quint64 h = quint64(m_pendingTunnel.front().time);
        // With w = 500, rows at 400 and 500 leave and one at 600 waits, unless the queue is over
        // its limit or the row is over 0.1 s older than t.
        if (h <= w || m_pendingTunnel.size() > kTunnelRows || (h < t && t - h > kTunnelAge)) {
            // Past what is still open (a row 0.1 s old, or the queue full): the
            // rows of what is open may come after this one, though not before w.
            if (h > w)
                m_forcedFloor = std::min(m_forcedFloor, w);
            emitTunnelRow(m_pendingTunnel.front());
            m_pendingTunnel.pop_front();
        } else {
            break;
        }
    }
}

void cPALTPI_FWData::flushTunnelRows()
{
    while (!m_pendingTunnel.empty()) {
        emitTunnelRow(m_pendingTunnel.front());
        m_pendingTunnel.pop_front();
    }
}

void cPALTPI_FWData::emitTunnelRow(TunnelRow &row)
{
    if (!SecondStore())
        return;
    PAReportRecord rec;
    rec.time = row.time;
    // The first match wins: an error outranks a warning, a warning outranks the mark for detail
    // rows, and other rows take their channel's colour.
    if (row.isError)
        rec.flags = 0;
    else if (row.status.startsWith(QLatin1String("WARN")))
        rec.flags = 6;
    else if (!row.counted)
        rec.flags = 15;
    else
        rec.flags = quint8(ltpiChannelColour(row.channel));
    // The row's codes and texts kept as they are; cell values only for a row
    // whose texts or codes the compact form does not hold.
    if (!LtpiSetTunnelRow(rec.cells, CodeChannelFirst + row.channel, row.direction, row.event, row.decoded,
                          row.status, row.payload, &m_pool)) {
        rec.cells[LTPICell::Channel] = CodeChannelFirst + row.channel;
        rec.cells[LTPICell::TunnelDir] = row.direction;
        rec.cells[LTPICell::Event] = row.event;
        rec.cells[LTPICell::Decoded] = row.decoded;
        if (!row.payload.isEmpty())
            rec.cells[LTPICell::Raw] = QByteArray(1, char(3)) + row.payload;
        rec.cells[LTPICell::Status] = row.status;
    }
    AddRow2(rec);
    if (cLTPIStat *s = stat(1)) {
        const qint64 n = RowCount2();
        s->SetRowCount(n);
        // The row has just been added, so it is the last one, at n - 1.
        if (row.counted)
            s->addTunnelEvent(row.channel, row.event, qint32(n - 1), row.isError);
    }
}

// ---- the tunnels -------------------------------------------------------------------------------

void cPALTPI_FWData::resetTunnels()
{
    // Unlike resetUart, this drops unfinished UART bursts without rows and also clears the
    // counters, so it fits the start of a capture and not a link loss.
    clearI2cChannels();
    for (int L = 0; L < 2; ++L) {
        m_lastDioTime[L] = m_dioInterval[L] = 0;
        // -1 for counters, bytes and flow states means not seen yet, since 0 is a valid value for
        // each of them.
        m_lastFrameCounter[L] = -1;
        m_uartLastByte[L] = -1;
        m_uartWindow[L].end = 0;
    }
    for (UartTunnel &u : m_uarts) {
        u.line.clear();
        u.lastFlow = -1;
        u.noClockFrames = 0;
        u.warned = false;
        u.burst.clear();
        u.burstStart = 0;
        u.burstErrors = 0;
        u.burstFirstCounter = u.burstLastCounter = 0;
    }
    m_data.reset();
    m_dataRecords.clear();
    m_nl.reset();
    m_nlRecords.clear();
    m_counters.clear();
}

void cPALTPI_FWData::clearI2cChannels()
{
    m_i2cCodes[0] = m_i2cCodes[1] = 0;
    // Makes the next Default I/O frame step all six channels even if its codes equal the cleared
    // ones.
    m_i2cStepped = false;
    for (I2cChannel &c : m_i2c) {
        c.code[0] = c.code[1] = 0;
        // The idle state. The top four bits of a state are its kind, as i2cApply reads it.
        c.state = 0xF0000000u;
        c.shiftBits = c.bitCount = 0;
        c.bitLatched = c.readTransfer = c.open = false;
        c.address = c.readWrite = -1;
        c.nack = c.nackAtEnd = false;
        c.firstNackIndex = -1;
        // The byte arrays are left as they are; dataCount alone tells how much of them is valid.
        c.ackEvents = c.ackRowsEmitted = c.dataCount = 0;
        c.startTime = c.lastEventTime = 0;
    }
    for (GpioBaseline &g : m_gpio) {
        g.llSeen = false;
        g.llLast = 0;
        std::memset(g.nlSeen, 0, sizeof(g.nlSeen));
        std::memset(g.nlLast, 0, sizeof(g.nlLast));
    }
}

// Hands one good Default I/O frame to the I2C channels, the GPIO values and the UART lines. The
// time since the lane's previous such frame is kept as the sampling interval that decides whether
// UART bits can be recovered.
void cPALTPI_FWData::onDefaultIo(int L, const quint8 *f, quint64 t)
{
    if (m_lastDioTime[L] != 0 && m_lastDioTime[L] < t)
        m_dioInterval[L] = t - m_lastDioTime[L];
    m_lastDioTime[L] = t;
    m_lastFrameCounter[L] = f[2];
    // A channel's step with the codes of its step before it changes
    // nothing: the six steps are taken when a code of either lane changed.
    const quint32 codes = quint32(f[8] | f[9] << 8 | f[10] << 16);
    if (!m_i2cStepped || codes != m_i2cCodes[L]) {
        m_i2cCodes[L] = codes;
        m_i2cStepped = true;
        for (int k = 0; k < 6; ++k) {
            // Three bytes hold six codes of four bits: channel 0 is the low half of byte 8,
            // channel 1 its high half, channel 5 the high half of byte 10.
            const quint8 b = f[8 + k / 2];
            m_i2c[k].code[L] = (k % 2) ? (b >> 4) : (b & 0x0F);
            i2cStep(k, t);
        }
    }
    // Above 0 the NL bits belong to a wider vector which m_nl assembles over several frames; at 0
    // they are compared per frame counter in gpioStep.
    const int N = LtpiNlGpioTracker::widthOf(m_training.live());
    GpioBaseline &g = m_gpio[L];
    const int fc = f[2];
    const quint16 LL = quint16(f[3] | (f[4] << 8)), NL = quint16(f[5] | (f[6] << 8));
    // The same test as at the top of gpioStep, made here to spare the call; the two have to stay
    // alike.
    if (g.llSeen && LL == g.llLast && (N > 0 || (g.nlSeen[fc] && NL == g.nlLast[fc]))) {
        // Nothing changed: no row (as gpioStep finds).
        g.nlLast[fc] = NL;
        g.nlSeen[fc] = true;
    } else {
        gpioStep(L, f, t, N > 0);
    }
    // The short check comes first and, when it succeeds, has taken the frame, so the full step
    // must not run as well.
    if (N > 0 && !(m_shortPaths && m_nl.steadyDefaultIo(L, N, f[2], f[5], f[6], t))) {
        m_nl.onDefaultIo(L, N, f[2], f[5], f[6], t, m_nlRecords);
        if (!m_nlRecords.empty())
            emitNlGpioRows();
    }
    if (!(m_shortPaths && uartSteady(L, f, t)))
        uartStep(L, f, t);
}

// Takes a frame in which neither UART line of the lane has anything to decode. False leaves both
// lines untouched, so uartStep can take the same frame in full.
Q_ALWAYS_INLINE bool cPALTPI_FWData::uartSteady(int L, const quint8 *f, quint64 t)
{
    // A frame of the UART byte the lane's last one had, its sampling and
    // settings as they were, each line idle or between the centres of a
    // character's bits: each line only takes its time.
    const LtpiUartConfig &C = uartConfig();
    UartTunnel &a = uart(0, L), &b = uart(1, L);
    UartWindow &w = m_uartWindow[L];
    if (f[7] == w.byte && m_dioInterval[L] == w.interval && C.baud == w.baud && t >= w.from && t - w.from <= w.step &&
        t < w.end) {
        // Within the window of the frame before: as the checks below find.
        a.line.idleSample(t);
        b.line.idleSample(t);
        w.from = t;
        return true;
    }
    if (f[7] != m_uartLastByte[L] || m_dioInterval[L] != m_uartInterval[L] || C.baud != m_uartIntervalBaud[L] ||
        !m_uartSamplesEnough[L])
        return false;
    // Both lines are asked before either is advanced; otherwise a refusal by the second would
    // leave the first with this sample taken twice.
    if (!a.line.steady(t) || !b.line.steady(t))
        return false;
    for (UartTunnel *ut : {&a, &b}) {
        ut->noClockFrames = 0;
        ut->warned = false;
        ut->line.idleSample(t);
    }
    // The next frames' window: that of both lines.
    quint64 stepA = 0, endA = 0, stepB = 0, endB = 0;
    a.line.steadyWindow(stepA, endA);
    b.line.steadyWindow(stepB, endB);
    w.byte = f[7];
    w.interval = m_dioInterval[L];
    w.baud = C.baud;
    w.from = t;
    // The shorter step and the earlier end hold for both lines at once.
    w.step = std::min(stepA, stepB);
    w.end = std::min(endA, endB);
    return true;
}

// Turns the code pair of the two lanes into bus events. A 5 on one side with a 6 or 7 on the other
// is a bit of 0 or 1. The bits are counted by state: 7 for the address, 1 for the direction, 1 for
// the acknowledge, 8 for a data byte, then acknowledge and data in turn.
void cPALTPI_FWData::i2cStep(int k, quint64 t)
{
    I2cChannel &c = m_i2c[k];
    const int c0 = c.code[0], c1 = c.code[1];
    const quint32 S = c.state >> 28;
    int bit = -1;
    if (c0 == 5 && (c1 == 6 || c1 == 7))
        bit = c1 - 6;
    else if (c1 == 5 && (c0 == 6 || c0 == 7))
        bit = c0 - 6;
    if (bit >= 0) {
        // A bit stays on the link over many frames; it is taken once, and another pair of codes
        // has to come between it and the next.
        if (c.bitLatched)
            return;
        c.bitLatched = true;
        // Most significant bit first: 1, 0, 1, 0, 0, 0, 0 gives the address 0x50.
        c.shiftBits = c.shiftBits * 2 + quint32(bit);
        c.bitCount += 1;
        if (c.bitCount == 7 && S == 0xE) {
            i2cApply(k, 0xD0000000u | (c.shiftBits & 0x7F), t);
        } else if (c.bitCount == 1 && S == 0xD) {
            c.readTransfer = bit == 1;
            i2cApply(k, 0xC0000000u | quint32(bit), t);
        } else if (c.bitCount == 1 && (S == 0xC || S == 0xA || S == 0x9)) {
            i2cApply(k, 0xB0000000u | quint32(bit), t);
        } else if (c.bitCount == 8 && S == 0xB) {
            // Read and write data have different kinds, because a NACK after a read byte is the
            // normal end of a read.
            i2cApply(k, (c.readTransfer ? 0xA0000000u : 0x90000000u) | (c.shiftBits & 0xFF), t);
        }
        return;
    }
    c.bitLatched = false;
    quint32 event = 0;
    // Codes 1 and 2 are a START, 3 and 4 a STOP, and two zeros idle. Other pairs are steps in
    // between and only release the bit latch.
    if (c0 == 1 && c1 == 2)
        event = 0xE0000000u;
    else if (c0 == 3 && c1 == 4)
        event = 0x80000000u;
    else if (c0 == 0 && c1 == 0)
        event = 0xF0000000u;
    else
        return;
    // The same pair comes in frame after frame; only the first makes an event. A repeated START
    // still passes, because address or acknowledge states have come in between.
    if ((event >> 28) == S)
        return;
    i2cApply(k, event, t);
}

// Applies one event, its kind in the top four bits and its value below. The state check for a NACK
// needs the previous state, so c.state is replaced only at the end, with the bit counter cleared
// for the next field.
void cPALTPI_FWData::i2cApply(int k, quint32 event, quint64 t)
{
    I2cChannel &c = m_i2c[k];
    const quint32 kind = event >> 28;
    const int value = int(event & 0x0FFFFFFF);
    const quint32 S = c.state >> 28;
    c.lastEventTime = t;
    switch (kind) {
    case 0xE:
        // A START while a transaction with an address is open is a repeated START and closes the
        // earlier one first, before its fields are cleared.
        if (c.open && (c.dataCount > 0 || c.address >= 0))
            closeI2cTransaction(k, 1);
        c.open = true;
        c.address = -1;
        c.readWrite = -1;
        c.nack = c.nackAtEnd = false;
        c.firstNackIndex = -1;
        c.ackEvents = c.ackRowsEmitted = c.dataCount = 0;
        c.startTime = t;
        break;
    case 0xD: c.address = value; break;
    case 0xC: c.readWrite = value; break;
    case 0xB: {
        // Acknowledge 0 belongs to the address and acknowledge n to data byte n - 1;
        // closeI2cTransaction turns the index back into a byte position.
        const int h = c.ackEvents++;
        if (value == 1) {
            if (S == 0xA)
                c.nackAtEnd = true;
            else {
                c.nack = true;
                if (c.firstNackIndex == -1)
                    c.firstNackIndex = h;
            }
        }
        if (m_tunnelMode == 2) {
            // One position for the address and one for each byte. Those passed over without an
            // acknowledge get -1, and only the latest gets the value just received.
            const int positions = c.address >= 0 ? 1 + c.dataCount : 0;
            for (int p = c.ackRowsEmitted; p < positions; ++p)
                emitI2cAckRow(k, p, p == positions - 1 ? value : -1);
            c.ackRowsEmitted = std::max(c.ackRowsEmitted, positions);
        }
        break;
    }
    case 0xA:
    case 0x9:
        // At most 256 bytes are kept; further ones still take part in the acknowledge sequence but
        // are not stored.
        if (c.dataCount <= 255) {
            c.dataTimes[c.dataCount] = t;
            c.data[c.dataCount] = quint8(value);
            ++c.dataCount;
        }
        break;
    case 0x8:
        closeI2cTransaction(k, 0);
        c.open = false;
        break;
    default: break;
    }
    c.state = event;
    c.shiftBits = c.bitCount = 0;
}

QString cPALTPI_FWData::i2cAddressText(const I2cChannel &c) const
{
    const QString letter = c.readWrite == 1 ? QStringLiteral("R") : c.readWrite == 0 ? QStringLiteral("W") : QStringLiteral("?");
    return QStringLiteral("S | 0x%1 %2").arg(hex2(c.address), letter).toUpper();
}

// Byte layout: two marker bytes, address, direction (2 if unknown), NACK bits, acknowledge count,
// first NACK index, termination, a 16-bit length with the low byte first, then the data. An index
// of 255 means no NACK, so real ones stop at 254.
QByteArray cPALTPI_FWData::i2cPayload(const I2cChannel &c, int termination) const
{
    QByteArray p;
    p.append(char(1)).append(char(1));
    p.append(char(c.address & 0x7F));
    p.append(char(c.readWrite == 1 ? 1 : c.readWrite == 0 ? 0 : 2));
    p.append(char((c.nack ? 1 : 0) | (c.nackAtEnd ? 2 : 0)));
    p.append(char(qMin(c.ackEvents, 255)));
    p.append(char(c.firstNackIndex < 0 ? 255 : qMin(c.firstNackIndex, 254)));
    p.append(char(termination));
    p.append(char(c.dataCount & 0xFF)).append(char((c.dataCount >> 8) & 0xFF));
    p.append(reinterpret_cast<const char *>(c.data), c.dataCount);
    return p;
}

// Writes the rows of a transaction. It does not clear the channel: the caller starts anew, marks
// it closed or resets it. One that never got its address gives no row.
void cPALTPI_FWData::closeI2cTransaction(int k, int reason)
{
    I2cChannel &c = m_i2c[k];
    if (!c.open || c.address < 0)
        return;
    int event = EvAddress, direction = CodeBus;
    if (c.readWrite == 1)
        event = EvRead, direction = CodeTtoC;
    else if (c.readWrite == 0)
        event = EvWrite, direction = CodeCtoT;
    QString decoded = i2cAddressText(c);
    if (c.dataCount > 0) {
        QStringList bytes;
        // Shows the first 16 bytes and the number of the rest: 20 bytes end in "... +4". The
        // payload holds all that were stored.
        for (int i = 0; i < c.dataCount && i < 16; ++i)
            bytes << hex2(c.data[i]);
        decoded += QStringLiteral(" | [") + bytes.join(QLatin1Char(' '));
        if (c.dataCount > 16)
            decoded += QStringLiteral(" ... +%1").arg(c.dataCount - 16);
        decoded += QLatin1Char(']');
    }
    static const char *const tails[5] = {" | P", " | Sr", " | END", " | P", " | LOST"};
    static const char *const reasons[5] = {"STOP", "Repeated START", "Capture end", "STOP", "Link lost"};
    const int r = (reason >= 0 && reason <= 4) ? reason : 0;
    decoded += QLatin1String(tails[r]);
    QString ack;
    // An index above 0 is a data byte: 1 reads as data[0]. A NACK that merely ends a read is not
    // an error.
    if (c.nack)
        ack = c.firstNackIndex > 0 ? QStringLiteral("NACK at data[%1]").arg(c.firstNackIndex - 1) : QStringLiteral("NACK at address");
    else if (c.nackAtEnd)
        ack = QStringLiteral("NACK(end, normal)");
    else
        ack = QStringLiteral("ACK");
    QString details = QStringLiteral("%1 | %2 data byte%3 | %4")
                          .arg(ack)
                          .arg(c.dataCount)
                          .arg(c.dataCount == 1 ? QString() : QStringLiteral("s"))
                          .arg(QLatin1String(reasons[r]));
    if (c.ackEvents > 0)
        details += QStringLiteral(" | %1 ACK event%2").arg(c.ackEvents).arg(c.ackEvents == 1 ? QString() : QStringLiteral("s"));
    const QString status = ltpiStatusText(c.nack, details);
    const QByteArray payload = i2cPayload(c, r);
    // With detail rows the missing acknowledge rows come first, then the boundary mark and the
    // summary, both at the last event's time so that they sort after the bytes. Otherwise the
    // single row stands at the START.
    if (m_tunnelMode == 2) {
        for (int p = c.ackRowsEmitted; p <= c.dataCount; ++p)
            emitI2cAckRow(k, p, -1);
        c.ackRowsEmitted = std::max(c.ackRowsEmitted, c.dataCount + 1);
        static const int boundary[5] = {EvStop, EvRepeatedStart, EvCaptureEnd, EvStop, EvLinkLost2};
        static const char *const marks[5] = {"P", "Sr", "END", "P", "LOST"};
        addTunnelRow(k, CodeBus, CodeEventFirst + boundary[r], QLatin1String(marks[r]),
                     QStringLiteral("OK | transaction boundary"), c.lastEventTime, false, payload, true);
        addTunnelRow(k, direction, CodeEventFirst + event, decoded, status, c.lastEventTime, c.nack, payload, false);
    } else {
        addTunnelRow(k, direction, CodeEventFirst + event, decoded, status, c.startTime, c.nack, payload, false);
    }
}

// Position p is 0 for the address and n for data byte n - 1; a is 1 for NACK, 0 for ACK and -1 if
// none was seen.
void cPALTPI_FWData::emitI2cAckRow(int k, int p, int a)
{
    I2cChannel &c = m_i2c[k];
    bool error = false;
    QString result;
    // A NACK of the address is an error in both directions, one of a data byte only outside a
    // read.
    if (a == 1 && (p == 0 || c.readWrite != 1)) {
        result = QStringLiteral("NACK");
        error = true;
    } else if (a < 0) {
        result = QStringLiteral("no ACK seen");
    } else if (a == 1) {
        result = QStringLiteral("NACK(end, normal)");
    } else {
        result = QStringLiteral("ACK");
    }
    const int direction = c.readWrite == 1 ? CodeTtoC : c.readWrite == 0 ? CodeCtoT : CodeBus;
    QString decoded;
    qint64 event;
    quint64 time;
    if (p > 0) {
        const int i = qMin(p - 1, 255);
        decoded = QStringLiteral("0x%1").arg(hex2(c.data[i])).toUpper();
        // The event code carries the byte's index above its low eight bits.
        event = (qint64(p - 1) << 8) | (CodeEventFirst + EvData);
        time = c.dataTimes[i];
    } else {
        decoded = i2cAddressText(c);
        event = CodeEventFirst + EvAddress;
        time = c.startTime;
    }
    addTunnelRow(k, direction, event, decoded, ltpiStatusText(error, result), time, error, i2cPayload(c, 3), true);
}

// Compares the LL value with the lane's last one and, without a wider vector (slices false), the
// NL value with the last one of the same frame counter. The stored values are replaced only at the
// end, as the texts and payloads need both old and new.
void cPALTPI_FWData::gpioStep(int L, const quint8 *f, quint64 t, bool slices)
{
    GpioBaseline &g = m_gpio[L];
    const quint16 LL = quint16(f[3] | (f[4] << 8));
    const quint16 NL = quint16(f[5] | (f[6] << 8));
    const int fc = f[2];
    if (g.llSeen && LL == g.llLast && (slices || (g.nlSeen[fc] && NL == g.nlLast[fc]))) {
        // Nothing changed: no row.
        g.nlLast[fc] = NL;
        g.nlSeen[fc] = true;
        return;
    }
    const bool llBaseline = !g.llSeen;
    // With no earlier value the new one is its own predecessor, so a baseline does not count as a
    // change.
    const quint16 prevLL = g.llSeen ? g.llLast : LL;
    const bool llChanged = LL != prevLL;
    const bool nlNew = !g.nlSeen[fc];
    const quint16 prevNL = g.nlSeen[fc] ? g.nlLast[fc] : NL;
    const bool nlChanged = !slices && !nlNew && NL != prevNL;
    const bool nlFirstSlice = !slices && nlNew;
    const bool perEvent = m_tunnelMode == 2;
    if (perEvent) {
        if (llBaseline || llChanged) {
            const QString decoded = (llBaseline ? QStringLiteral("0x%1").arg(hex4(LL))
                                                : QStringLiteral("0x%1 -> 0x%2").arg(hex4(prevLL), hex4(LL)))
                                        .toUpper();
            const QString detail = llBaseline ? QStringLiteral("Frame #%1 | baseline").arg(fc)
                                              : QStringLiteral("Frame #%1 | %2").arg(fc).arg(ltpiGpioChangeText(LL, prevLL));
            QByteArray p;
            const quint16 mask = quint16(LL ^ prevLL);
            p.append(char(3)).append(char(1)).append(char(0)).append(char(LL & 0xFF)).append(char(LL >> 8));
            p.append(char(mask & 0xFF)).append(char(mask >> 8)).append(char(fc));
            // With slices there is no combined row below in this mode, so this row is the one
            // counted; without slices the combined row counts and this is detail.
            addTunnelRow(ChannelGpio, L, CodeEventFirst + (llBaseline ? EvLlInitial : EvLlChange), decoded,
                         ltpiStatusText(false, detail), t, false, p, !slices);
        }
        if (!slices && (llBaseline || nlChanged)) {
            const QString decoded = (llBaseline ? QStringLiteral("NL[%1] = 0x%2").arg(fc).arg(hex4(NL))
                                                : QStringLiteral("NL[%1] 0x%2 -> 0x%3").arg(fc).arg(hex4(prevNL), hex4(NL)))
                                        .toUpper();
            const QString detail = llBaseline ? QStringLiteral("Frame #%1 | baseline").arg(fc)
                                              : QStringLiteral("Frame #%1 | %2").arg(fc).arg(ltpiGpioChangeText(NL, prevNL));
            QByteArray p;
            const quint16 mask = quint16(NL ^ prevNL);
            p.append(char(3)).append(char(1)).append(char(1)).append(char(NL & 0xFF)).append(char(NL >> 8));
            p.append(char(mask & 0xFF)).append(char(mask >> 8)).append(char(fc));
            addTunnelRow(ChannelGpio, L, CodeEventFirst + (llBaseline ? EvNlInitial : EvNlChange), decoded,
                         QStringLiteral("OK | ") + detail, t, false, p, true);
        }
    }
    // The first NL value for a frame counter gives no row by itself; it is only noted in a row
    // made for another reason.
    if ((llBaseline || llChanged || nlChanged) && !(perEvent && slices)) {
        const int event = (llChanged || nlChanged) ? EvGpioChange : EvGpioState;
        const QString decoded =
            (slices ? QStringLiteral("LL 0x%1 -> 0x%2").arg(hex4(prevLL), hex4(LL))
                    : QStringLiteral("LL 0x%1 -> 0x%2 | NL[%3] 0x%4 -> 0x%5")
                          .arg(hex4(prevLL), hex4(LL))
                          .arg(fc)
                          .arg(hex4(prevNL), hex4(NL)))
                .toUpper();
        QString detail = QStringLiteral("Frame #%1").arg(fc);
        if (llBaseline)
            detail += QStringLiteral(" | new baseline");
        else if (nlFirstSlice)
            detail += QStringLiteral(" | NL new slice baseline");
        if (llChanged)
            detail += QStringLiteral(" | LL: ") + ltpiGpioChangeText(LL, prevLL);
        if (nlChanged)
            detail += QStringLiteral(" | NL: ") + ltpiGpioChangeText(NL, prevNL);
        QByteArray p;
        const int flags = (llBaseline ? 1 : 0) | (llChanged ? 2 : 0) | (nlChanged ? 4 : 0) | (nlFirstSlice ? 8 : 0);
        p.append(char(3)).append(char(2)).append(char(fc)).append(char(flags));
        // Old and new LL, then old and new NL, each with the low byte first.
        for (quint16 v : {prevLL, LL, prevNL, NL})
            p.append(char(v & 0xFF)).append(char(v >> 8));
        addTunnelRow(ChannelGpio, L, CodeEventFirst + event, decoded, ltpiStatusText(false, detail), t, false, p, false);
    }
    g.llLast = LL;
    g.llSeen = true;
    g.nlLast[fc] = NL;
    g.nlSeen[fc] = true;
}

// A positive configured rate overrides the setting; with neither given, 9600 is used. The
// configured rate is remembered beside the result.
void cPALTPI_FWData::makeUartConfig(int configured)
{
    LtpiUartConfig c = m_uartSettings;
    if (configured > 0)
        c.baud = configured;
    else if (c.baud <= 0)
        c.baud = 9600;
    m_uartConfig = c.normalised();
    m_uartConfigBaud = configured;
    m_uartConfigValid = true;
}

// Takes one sample of both UART lines of a lane: flow control first, then the configuration, then
// the line level. It closes the window of uartSteady, which is valid only while no line needs this
// step.
void cPALTPI_FWData::uartStep(int L, const quint8 *f, quint64 t)
{
    m_uartWindow[L].end = 0;
    const int fc = f[2];
    const LtpiUartConfig &C = uartConfig();
    m_uartLastByte[L] = f[7];
    // The setup text only for the rows that show it (not made per frame).
    auto setup = [&C] { return ltpiUartSetupText(C.baud, C.dataBits, C.parity, C.stopBits); };
    // Whether the samples are dense enough depends only on the frame interval and the baud rate,
    // so it is worked out again only when one of them changes. uartSteady relies on these stored
    // values.
    if (m_dioInterval[L] != m_uartInterval[L] || C.baud != m_uartIntervalBaud[L]) {
        m_uartInterval[L] = m_dioInterval[L];
        m_uartIntervalBaud[L] = C.baud;
        m_uartSamplesEnough[L] = ltpiUartSamplesEnough(m_dioInterval[L], C.baud);
    }
    const bool ok = m_uartSamplesEnough[L];
    for (int u = 0; u < 2; ++u) {
        UartTunnel &ut = uart(u, L);
        const int n = u == 0 ? (f[7] & 0x0F) : (f[7] >> 4);
        const int flow = (n >> 3) & 1;
        // Three samples of the line and a majority vote, with the flow bit above them: the half
        // byte 1101 has flow 1 and the samples 1, 0 and 1, so the level is 1.
        const int level = (((n & 1) + ((n >> 1) & 1) + ((n >> 2) & 1)) >= 2) ? 1 : 0;
        if (flow != ut.lastFlow) {
            // The first flow state is only learned. At a later change the burst is given out
            // first, so its row is queued before that of the change.
            if (ut.lastFlow >= 0) {
                flushUartBurst(u, L);
                addTunnelRow(ChannelUart0 + u, L, CodeEventFirst + EvFlowControl,
                             flow ? QStringLiteral("High") : QStringLiteral("Low"),
                             ltpiStatusText(false, QStringLiteral("RTS/CTS | ") + setup()), t, false,
                             ltpiUartSamplePayload(1, flow, 0, fc, C), false);
            }
            ut.lastFlow = flow;
        }
        if (ut.line.config() != C) {
            // The burst's text takes its format from the line's configuration, so it has to be
            // written before the new one is set.
            flushUartBurst(u, L);
            if (ut.line.receiving())
                m_counters.countUartDropped(0);
            ut.line.setConfig(C);
        }
        if (ok) {
            ut.noClockFrames = 0;
            ut.warned = false;
            quint32 v = 0, e = 0;
            switch (ut.line.feed(level != 0, t, &v, &e)) {
            case LtpiUartLineDecoder::Character:
                m_counters.countUartByte(e);
                uartByte(u, L, v, e, fc, t);
                break;
            case LtpiUartLineDecoder::Idle: flushUartBurst(u, L); break;
            case LtpiUartLineDecoder::Gap: m_counters.countUartDropped(1); break;
            default: break;
            }
        } else {
            ++ut.noClockFrames;
            // The warning waits for the twelfth frame in a row without a usable clock and comes
            // once, until the clock is usable again.
            if (ut.noClockFrames > 11 && !ut.warned) {
                addTunnelRow(ChannelUart0 + u, L, CodeEventFirst + EvDecodeStatus,
                             QStringLiteral("Byte reconstruction unavailable"),
                             QStringLiteral("WARN | bit clock unavailable | ") + setup(), t, false,
                             ltpiUartSamplePayload(2, level, 8, fc, C), false);
                ut.warned = true;
            }
        }
    }
}

// Adds a character to the burst and, with detail rows, shows it on its own. In e, 1 is a parity
// error, 2 a framing error and 4 a stop bit not captured, which is only a warning.
void cPALTPI_FWData::uartByte(int u, int L, quint32 v, quint32 e, int fc, quint64 t)
{
    UartTunnel &ut = uart(u, L);
    const bool bad = (e & 3) != 0;
    const LtpiUartConfig C = ut.line.config();
    // The good bytes before a bad one are given out first, and the bad one is flushed right below,
    // so an error row holds just the faulty byte.
    if (bad && !ut.burst.isEmpty())
        flushUartBurst(u, L);
    if (m_tunnelMode == 2) {
        QString s = ltpiUartSetupText(C.baud, C.dataBits, C.parity, C.stopBits);
        if (e & 1)
            s = QStringLiteral("Parity ERR | ") + s;
        if (e & 2)
            s = QStringLiteral("Framing ERR | ") + s;
        if (e & 4)
            s = QStringLiteral("stop bit not captured | ") + s;
        s = (bad ? QStringLiteral("ERROR | ") : (e & 4) ? QStringLiteral("WARN | ") : QStringLiteral("OK | ")) + s;
        const QChar ch = (v < 32 || v > 126) ? QLatin1Char('.') : QChar(ushort(v));
        addTunnelRow(ChannelUart0 + u, L, CodeEventFirst + EvDataByte,
                     QStringLiteral("0x%1 '%2'").arg(hex2(int(v))).arg(ch), s, t, bad,
                     ltpiUartSamplePayload(0, int(v & 0xFF), e, fc, C), true);
    }
    if (ut.burst.isEmpty()) {
        ut.burstStart = t;
        ut.burstFirstCounter = fc;
    } else if (m_tunnelMode == 2) {
        // With detail rows the burst's time follows its latest byte, so that the summary sorts
        // after the byte rows; otherwise it stays at the first byte.
        ut.burstStart = t;
    }
    ut.burst.append(char(v & 0xFF));
    ut.burstLastCounter = fc;
    ut.burstErrors |= e;
    if (bad || ut.burst.size() >= 32)
        flushUartBurst(u, L);
}

// Writes the burst as one row and empties it; does nothing on an empty burst, so callers need not
// check.
void cPALTPI_FWData::flushUartBurst(int u, int L)
{
    UartTunnel &ut = uart(u, L);
    if (ut.burst.isEmpty())
        return;
    const LtpiUartConfig C = ut.line.config();
    const int n = ut.burst.size();
    const QString decoded =
        QStringLiteral("HEX [%1] | ASCII \"%2\"").arg(ltpiHexText(ut.burst), ltpiAsciiText(ut.burst));
    QString details = QStringLiteral("%1 byte%2 | %3")
                          .arg(n)
                          .arg(n == 1 ? QString() : QStringLiteral("s"))
                          .arg(ltpiUartSetupText(C.baud, C.dataBits, C.parity, C.stopBits));
    if (ut.burstErrors & 4)
        details = QStringLiteral("stop bit not captured | ") + details;
    if (ut.burstErrors & 2)
        details = QStringLiteral("Framing ERR | ") + details;
    if (ut.burstErrors & 1)
        details = QStringLiteral("Parity ERR | ") + details;
    const bool error = (ut.burstErrors & 3) != 0;
    const QString status = error ? QStringLiteral("ERROR | ") + details
                           : (ut.burstErrors & 4) ? QStringLiteral("WARN | ") + details
                                                  : QStringLiteral("OK | ") + details;
    addTunnelRow(ChannelUart0 + u, L, CodeEventFirst + EvDataBurst, decoded, status, ut.burstStart, error,
                 ltpiUartBurstPayload(ut.burst, ut.burstErrors, ut.burstFirstCounter, ut.burstLastCounter, C), false);
    ut.burst.clear();
    ut.burstStart = 0;
    ut.burstErrors = 0;
    ut.burstFirstCounter = ut.burstLastCounter = 0;
}

// Gives out the remaining bursts with the earliest start first; at equal times the lower index
// wins, as the comparison is strict. Each round empties one burst, so the loop ends.
void cPALTPI_FWData::flushUartBurstsInOrder()
{
    for (;;) {
        int best = -1;
        for (int u = 0; u < 2; ++u)
            for (int L = 0; L < 2; ++L) {
                const UartTunnel &ut = uart(u, L);
                if (ut.burst.isEmpty())
                    continue;
                if (best < 0 || ut.burstStart < m_uarts[best].burstStart)
                    best = u * 2 + L;
            }
        if (best < 0)
            return;
        flushUartBurst(best / 2, best % 2);
    }
}

void cPALTPI_FWData::finishUart()
{
    m_uartWindow[0].end = m_uartWindow[1].end = 0;
    for (int u = 0; u < 2; ++u)
        for (int L = 0; L < 2; ++L) {
            quint32 v = 0, e = 0;
            // A character the line can still complete at the end goes into its burst before the
            // bursts are flushed. It gets the time and the counter of the lane's last frame, or
            // counter 0 if there is none.
            if (uart(u, L).line.finish(&v, &e)) {
                m_counters.countUartByte(e);
                uartByte(u, L, v, e, m_lastFrameCounter[L] < 0 ? 0 : m_lastFrameCounter[L], m_lastDioTime[L]);
            }
        }
    flushUartBurstsInOrder();
}

void cPALTPI_FWData::resetUart()
{
    // Before the lines are cleared, so that characters already decoded still get their rows.
    flushUartBurstsInOrder();
    for (UartTunnel &ut : m_uarts) {
        if (ut.line.clear())
            m_counters.countUartDropped(0);
        ut.lastFlow = -1;
        ut.noClockFrames = 0;
        ut.warned = false;
    }
    for (int L = 0; L < 2; ++L) {
        // Forgets the last frame time, so the pause over the link loss is not taken as a sampling
        // interval.
        m_lastDioTime[L] = m_dioInterval[L] = 0;
        m_lastFrameCounter[L] = -1;
        m_uartLastByte[L] = -1;
        m_uartWindow[L].end = 0;
    }
}

void cPALTPI_FWData::emitTrainingRows()
{
    if (!m_training.hasFinished())
        return;
    LtpiTrainingAttempt a;
    while (m_training.takeFinished(a)) {
        // Attempts are counted even without a second table, and the loop goes on in that case to
        // empty the tracker's list.
        m_counters.countTraining(a);
        if (!SecondStore())
            continue;
        const bool error = a.issues != 0 || a.outcome != 0;
        addTunnelRow(ChannelLink, CodeBus, CodeEventFirst + (a.outcome == 0 ? EvLinkUp : EvLinkFail),
                     ltpiTrainingSummaryText(a), ltpiTrainingIssueText(a.issues, a.outcome), a.endTime, error,
                     QByteArray(), false);
    }
}

void cPALTPI_FWData::emitDataChannelRows()
{
    for (const LtpiDataRecord &r : m_dataRecords) {
        int event = r.kind == 1 ? EvOrphanCompletion
                    : r.kind == 2 ? EvCrcError
                    : r.kind == 3 ? EvDataBurstLimit
                    : r.isWrite   ? EvMemoryWrite
                                  : EvMemoryRead;
        addTunnelRow(ChannelData, r.lane, CodeEventFirst + event, ltpiDataDecodedText(r), ltpiDataStatusText(r),
                     r.time, r.isError(), QByteArray(), false);
    }
    // The callers add to this list and call here again, so it must be emptied or its rows would be
    // repeated.
    m_dataRecords.clear();
}

// Turns the finished vector records into queued rows and empties the list; kinds other than 0, 2
// and 3 are shown as a change.
void cPALTPI_FWData::emitNlGpioRows()
{
    for (const LtpiNlRecord &r : m_nlRecords) {
        const int event = r.kind == 0 ? EvNlVectorInitial
                          : r.kind == 2 ? EvNlFrameCounterGap
                          : r.kind == 3 ? EvNlVectorIncomplete
                                        : EvNlVectorChange;
        addTunnelRow(ChannelNlGpio, r.lane, CodeEventFirst + event, ltpiNlDecodedText(r), ltpiNlStatusText(r), r.time,
                     r.isError(), ltpiNlVectorPayload(r), false);
    }
    m_nlRecords.clear();
}

} // namespace pa::modules::ltpi
