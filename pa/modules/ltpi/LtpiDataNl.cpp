// The data-channel transactions of the Default Data frames and the NL GPIO
// vector rebuilt from the slices of the Default I/O frames.

#include "pa/modules/ltpi/LtpiTexts.h"
#include "pa/modules/ltpi/LtpiTrackers.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace pa::modules::ltpi {

namespace {

// Turns LTPI frames into report records: data requests are paired with completions by tag, and NL
// GPIO slices are joined into one bit vector per lane. Data frames pass through onAnyFrame, which
// keeps an open slot per tag in a table shared by both lanes and emits a record when a completion,
// a timeout or a flush closes the slot. Default I/O frames pass through onDefaultIo, which gathers
// slices until a vector is full and then reports changes to it. flushAll and finishAll turn what
// is still open into records, and the text functions format finished records for display.
constexpr quint64 kRequestTimeout = 1000000000ull;   // 1 ms
// Allowed run of Data frames on one lane: frame 28 passes, frame 29 raises a record.
constexpr int kBurstLimit = 28;

// Index b names issue bit 1 << b, so the order is tied to the masks used below: index 2 is 0x004
// and index 10 is 0x400.
const char *const kDataIssues[11] = {"No completion (timeout)", "Completion without request", "Address mismatch",
                                     "Invalid Access", "Reserved status", "CRC Error command",
                                     "Completion type mismatch", "Tag reused by a different request", "Link lost",
                                     "Capture ended, no completion", "Too many consecutive Data frames"};

// Most significant byte first: 12 34 56 78 gives 0x12345678.
quint32 be32(const quint8 *p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]; }
QString hex8(quint32 v) { return QStringLiteral("0x") + QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper(); }

// Batches are collected in tag order but must come out by request time; equal times fall back to
// the lower tag.
void sortRecords(std::vector<LtpiDataRecord> &batch)
{
    std::stable_sort(batch.begin(), batch.end(), [](const LtpiDataRecord &a, const LtpiDataRecord &b) {
        return a.time != b.time ? a.time < b.time : a.tag < b.tag;
    });
}

// Joins names from the lowest bit up: 0x044 gives "Address mismatch, Completion type mismatch". A
// mask of 0 gives an empty string.
QString issueNames(quint32 issues)
{
    QStringList parts;
    for (int b = 0; b < 11; ++b)
        if (issues & (1u << b))
            parts << QLatin1String(kDataIssues[b]);
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Drops open requests without reporting them, so flushAll has to come first where their records
// are wanted.
void LtpiDataChannel::reset()
{
    for (Slot &s : m_slots)
        s = Slot();
    m_pending = 0;
    m_latest = 0;
    m_run[0] = m_run[1] = 0;
    m_burstReported[0] = m_burstReported[1] = false;
}

// Closes a request that got no completion and frees its slot. The slot must be active, because
// m_pending is lowered without a check. The new issue is added to those the slot has gathered.
LtpiDataRecord LtpiDataChannel::fromSlot(int tag, quint32 issue, quint64 reference)
{
    Slot &s = m_slots[tag];
    LtpiDataRecord r;
    r.kind = 0;
    r.lane = s.lane;
    r.time = s.requestTime;
    r.isWrite = r.hasData = s.command == 1;
    r.tag = quint8(tag);
    r.address = s.address;
    r.byteEnables = s.byteEnables;
    r.data = s.data;
    // -1 means no status was received; ltpiDataStatusText then leaves that part out.
    r.status = -1;
    r.latencyValid = false;
    // This is the time waited, not a real latency, hence latencyValid is false. The comparison
    // keeps the unsigned subtraction from wrapping.
    r.latency = reference > s.requestTime ? reference - s.requestTime : 0;
    r.frames = s.frames;
    r.retries = s.retries;
    r.issues = s.issues | issue;
    s = Slot();
    --m_pending;
    return r;
}

// Needs to see other frame types as well, since they drive the timeouts and end a burst. Bytes
// used: 4 tag, 5 command, 6 to 9 address, 10 status (high nibble) and byte enables (low nibble),
// 11 to 14 data.
void LtpiDataChannel::onAnyFrame(int lane, bool isDataFrame, bool valid, const quint8 *f, quint64 t,
                                 std::vector<LtpiDataRecord> &out)
{
    if (lane < 0 || lane > 1 || !f)
        return;
    m_latest = std::max(m_latest, t);
    // Expiry runs before the frame is decoded, so a completion more than 1 ms late finds its slot
    // empty and gives a record of kind 1 after the timeout record. A late repeat of the request
    // opens a new slot instead of counting as a retry.
    if (m_pending > 0) {
        std::vector<LtpiDataRecord> expired;
        // Times are in picoseconds: a wait of exactly 1000000000 is still in time, one more
        // expires.
        for (int tag = 0; tag < 256; ++tag)
            if (m_slots[tag].active && t > m_slots[tag].requestTime && t - m_slots[tag].requestTime > kRequestTimeout)
                expired.push_back(fromSlot(tag, 0x001, t));
        sortRecords(expired);
        out.insert(out.end(), expired.begin(), expired.end());
    }
    if (!isDataFrame) {
        m_run[lane] = 0;
        m_burstReported[lane] = false;
        return;
    }
    // Counted before the valid test, so Data frames that are not valid lengthen the run too.
    ++m_run[lane];
    // The flag limits a run to one record, raised at frame 29, so runLength is 29 however long the
    // run gets.
    if (m_run[lane] > kBurstLimit && !m_burstReported[lane]) {
        m_burstReported[lane] = true;
        LtpiDataRecord r;
        r.kind = 3;
        r.lane = lane;
        r.time = t;
        r.status = -1;
        r.issues = 0x400;
        r.runLength = m_run[lane];
        r.limit = kBurstLimit;
        out.push_back(r);
    }
    if (!valid)
        return;
    const int command = f[5];
    const int tag = f[4];
    const quint32 address = be32(f + 6);
    const quint32 data = be32(f + 11);
    // The table is not split by lane, so a completion arriving on the other lane finds its
    // request.
    Slot &s = m_slots[tag];
    if (command == 0 || command == 1) {
        // Reads store 0, so bytes 11 to 14 of a read frame cannot make a repeat look different.
        const quint32 writeData = command == 1 ? data : 0;
        // A request on an open tag counts as a retry. requestTime stays, so timeout and latency
        // run from the first attempt. A different command, address or data sets 0x080 while the
        // slot keeps the first values.
        if (s.active) {
            ++s.retries;
            ++s.frames;
            if (s.command != command || s.address != address || s.data != writeData)
                s.issues |= 0x080;
        } else {
            s.active = true;
            s.lane = lane;
            s.command = quint8(command);
            s.address = address;
            s.data = writeData;
            s.byteEnables = f[10] & 0x0F;
            s.requestTime = t;
            s.frames = 1;
            s.retries = 0;
            s.issues = 0;
            ++m_pending;
        }
    } else if (command == 2 || command == 3) {
        const int status = f[10] >> 4;
        LtpiDataRecord r;
        if (s.active) {
            quint32 issues = s.issues;
            // Command 2 completes a read (0) and command 3 a write (1). Crossed pairs are marked
            // but still close the slot.
            if ((s.command == 1 && command == 2) || (s.command == 0 && command == 3))
                issues |= 0x040;
            if (address != s.address)
                issues |= 0x004;
            if (status == 1)
                issues |= 0x008;
            else if (status > 1)
                issues |= 0x010;
            r.kind = 0;
            // Lane and time are those of the request, so this record can be older than ones
            // already in out.
            r.lane = s.lane;
            r.time = s.requestTime;
            r.isWrite = s.command == 1;
            r.tag = quint8(tag);
            r.address = s.address;
            r.byteEnables = s.byteEnables;
            r.latencyValid = true;
            r.status = status;
            // Write data comes from the request, read data from the completion. A read answered by
            // command 3 shows no data.
            if (s.command == 1) {
                r.data = s.data;
                r.hasData = true;
            } else if (command == 2) {
                r.data = data;
                r.hasData = true;
            }
            r.latency = t > s.requestTime ? t - s.requestTime : 0;
            // The completion is one more frame: a request, one retry and a completion give
            // Frames=3 Retries=1.
            r.frames = s.frames + 1;
            r.retries = s.retries;
            r.issues = issues;
            s = Slot();
            --m_pending;
        } else {
            r.kind = 1;
            r.lane = lane;
            r.time = t;
            r.command = quint8(command);
            r.tag = quint8(tag);
            r.byteEnables = f[10] & 0x0F;
            r.address = address;
            if (command == 2) {
                r.hasData = true;
                r.data = data;
            }
            r.status = status;
            r.frames = 1;
            r.issues = 0x002;
        }
        out.push_back(r);
    } else if (command == 4) {
        // A CRC Error does not finish the request. The slot stays open for a retry, a completion
        // or the timeout, and 0x020 shows up when it closes.
        if (s.active) {
            s.issues |= 0x020;
            ++s.frames;
        } else {
            LtpiDataRecord r;
            r.kind = 2;
            r.lane = lane;
            r.time = t;
            r.command = 4;
            r.tag = quint8(tag);
            r.address = address;
            r.status = -1;
            r.frames = 1;
            r.issues = 0x020;
            out.push_back(r);
        }
    }
}

// Closes the open requests, with issue telling why: 0x100 is Link lost, 0x200 is Capture ended.
// The wait is measured to the newest frame time seen. Burst counts restart as well.
void LtpiDataChannel::flushAll(quint32 issue, std::vector<LtpiDataRecord> &out)
{
    std::vector<LtpiDataRecord> batch;
    for (int tag = 0; tag < 256; ++tag)
        if (m_slots[tag].active)
            batch.push_back(fromSlot(tag, issue, m_latest));
    sortRecords(batch);
    out.insert(out.end(), batch.begin(), batch.end());
    m_run[0] = m_run[1] = 0;
    m_burstReported[0] = m_burstReported[1] = false;
}

// Gives the time of the oldest open request, which is the time its record will carry once it
// closes. t may be null and is left alone when nothing is open.
bool LtpiDataChannel::earliestPending(quint64 *t) const
{
    bool any = false;
    quint64 best = 0;
    if (m_pending > 0)
        for (const Slot &s : m_slots)
            if (s.active && (!any || s.requestTime < best)) {
                best = s.requestTime;
                any = true;
            }
    if (any && t)
        *t = best;
    return any;
}

// Kind 0 leads with R or W from the request; kind 1 has no request and leads with the command
// name. A write may read W 0x00001000 BE=F D=0x12345678.
QString ltpiDataDecodedText(const LtpiDataRecord &r)
{
    switch (r.kind) {
    case 2: return QStringLiteral("Last addr %1").arg(hex8(r.address));
    case 3: return QStringLiteral("%1 consecutive Data frames").arg(r.runLength);
    default: break;
    }
    QString s;
    if (r.kind == 1)
        s = (r.command <= 4 ? QLatin1String(ltpiDataCommandName(r.command))
                            : QStringLiteral("Reserved (0x%1)").arg(r.command, 2, 16, QLatin1Char('0'))) +
            QLatin1Char(' ');
    else
        s = r.isWrite ? QStringLiteral("W ") : QStringLiteral("R ");
    s += hex8(r.address) + QStringLiteral(" BE=%1").arg(QString::number(r.byteEnables, 16).toUpper());
    if (r.hasData)
        s += QStringLiteral(" D=") + hex8(r.data);
    return s;
}

QString ltpiDataStatusText(const LtpiDataRecord &r)
{
    QString s;
    // WARN covers retries, the end of the capture (0x200) and a long burst (0x400). If one of bits
    // 0 to 8 is set, the prefix is left out even with retries.
    if (!(r.issues & 0x1FF) && (r.retries > 0 || (r.issues & 0x600)))
        s = QStringLiteral("WARN: ");
    if (r.kind == 3)
        return s + issueNames(r.issues) + QStringLiteral(" (limit %1, Table 18)").arg(r.limit);
    s += QStringLiteral("Tag=0x%1").arg(QStringLiteral("%1").arg(r.tag, 2, 16, QLatin1Char('0')).toUpper());
    if (r.status >= 0) {
        s += QStringLiteral(" Status=");
        s += r.status == 0 ? QStringLiteral("Success")
             : r.status == 1 ? QStringLiteral("Invalid Access")
                             : QStringLiteral("Reserved (%1)").arg(r.status);
    }
    if (r.kind == 0) {
        // Picoseconds to microseconds: 2500000 prints as 2.50 us.
        if (r.latencyValid)
            s += QStringLiteral(" Latency=%1 us").arg(double(r.latency) / 1e6, 0, 'f', 2);
        else
            s += QStringLiteral(" Latency=n/a");
        s += QStringLiteral(" Frames=%1 Retries=%2").arg(r.frames).arg(r.retries);
    }
    if (r.issues)
        s += QStringLiteral(" | ") + issueNames(r.issues);
    return s;
}

// ---- NL GPIO ---------------------------------------------------------------------------

void LtpiNlGpioTracker::Lane::clear()
{
    // Width 0 marks a lane without frames; finishLane and earliestPending skip it.
    width = 0;
    haveLastFc = false;
    lastFc = 0;
    lastSlice = 0;
    complete = false;
    seenCount = 0;
    std::memset(seen, 0, sizeof(seen));
    std::memset(missing, 0, sizeof(missing));
    std::memset(slices, 0, sizeof(slices));
    std::memset(reference, 0, sizeof(reference));
    flags = 0;
    lastFcValue = 0;
    lastTime = 0;
    asReported = false;
}

void LtpiNlGpioTracker::reset()
{
    m_lanes[0].clear();
    m_lanes[1].clear();
}

// GPIO k goes to bit k % 8 of byte k / 8. A width of 20 gives 3 bytes, and GPIO 17, bit 1 of slice
// 1, lands in bit 1 of byte 2.
QByteArray LtpiNlGpioTracker::bits(const Lane &l, const quint16 *values) const
{
    QByteArray b((l.width + 7) / 8, '\0');
    for (int k = 0; k < l.width; ++k)
        if ((values[k / 16] >> (k % 16)) & 1)
            b[k / 8] = char(quint8(b[k / 8]) | (1u << (k % 8)));
    return b;
}

// Compares the slices with those last reported and puts the whole difference in one record.
// Without a difference it returns early and keeps l.flags, so a gap noted earlier shows on the
// next real change. The lane must be complete, since reference is not filled before that.
void LtpiNlGpioTracker::reportChange(int lane, quint64 t, int fc, int reason, std::vector<LtpiNlRecord> &out)
{
    Lane &l = m_lanes[lane];
    const int S = sliceCount(l);
    // (A vector is a slice or a few: compared slice by slice.)
    int same = 0;
    while (same < S && l.slices[same] == l.reference[same])
        ++same;
    if (same == S)
        return;
    LtpiNlRecord r;
    r.kind = 1;
    r.lane = lane;
    r.time = t;
    r.width = l.width;
    r.sliceCount = S;
    r.seenCount = l.seenCount;
    r.frameCounter = fc;
    r.reason = reason;
    r.flags = l.flags | (reason ? 0x8 : 0);
    r.oldBits = bits(l, l.reference);
    r.newBits = bits(l, l.slices);
    out.push_back(r);
    std::memcpy(l.reference, l.slices, sizeof(l.reference));
    l.flags = 0;
}

// Stores the 16-bit slice picked by the frame counter modulo the slice count. The gap and wrap
// checks must come before the store, because they need the previous counter, slice and values.
void LtpiNlGpioTracker::onDefaultIo(int lane, int N, quint8 fc, quint8 b5, quint8 b6, quint64 t,
                                    std::vector<LtpiNlRecord> &out)
{
    if (lane < 0 || lane > 1 || N < 1 || N > 1023)
        return;
    Lane &l = m_lanes[lane];
    l.asReported = false;
    // Another width changes the slice layout, so the old vector is closed with reason 3 and the
    // lane starts over. Width 0 is the first frame, with nothing to close.
    if (N != l.width) {
        if (l.width != 0)
            finishLane(lane, 3, out);
        l.clear();
        l.width = N;
    }
    const int S = sliceCount(l);
    const int s = S == 1 ? 0 : fc % S;
    quint16 v = quint16(b5 | (b6 << 8));
    // The last slice may be partly used: N = 20 with S = 2 gives the mask 0x000F, so bits past the
    // vector cannot show up as changes.
    if (s == S - 1 && N % 16)
        v &= quint16((1u << (N - 16 * (S - 1))) - 1);
    if (l.haveLastFc && S > 1) {
        // The counter may run on to 255 or restart after the last slice: with S = 4 and lastFc =
        // 3, both 4 and 0 follow.
        const bool follows = fc == quint8(l.lastFc + 1) || (fc == 0 && l.lastFc == S - 1);
        if (!follows) {
            // Skipped frames, modulo 256. With S = 4, lastFc = 2 and fc = 5, m is 2 and slices 3
            // and 0 are marked missing. The min stops once the whole vector is marked.
            const int m = (int(fc) - int(l.lastFc) - 1 + 256) % 256;
            const int n = std::min(m, S);
            for (int i = 0; i < n; ++i)
                l.missing[(l.lastFc + 1 + i) % S] = true;
            l.flags |= 0x1;
            LtpiNlRecord r;
            r.kind = 2;
            r.lane = lane;
            r.time = t;
            r.width = N;
            r.sliceCount = S;
            r.seenCount = l.seenCount;
            r.frameCounter = fc;
            r.previousFc = l.lastFc;
            r.skipped = n;
            r.flags = 0x1;
            out.push_back(r);
        }
    }
    // A slice number that does not rise means a new cycle. If the old cycle lost its last slice,
    // its changes are still waiting and are reported here before a slice is overwritten. After a
    // cycle that ended normally the slices equal the reference and nothing is emitted.
    if (l.complete && l.haveLastFc && S > 1 && s <= l.lastSlice)
        reportChange(lane, t, l.lastFcValue, 0, out);
    if (!l.seen[s]) {
        l.seen[s] = true;
        ++l.seenCount;
    } else if (l.missing[s] && v != l.slices[s]) {
        // The slice was skipped and came back different, so the change happened somewhere in the
        // gap and its time is uncertain.
        l.flags |= 0x2;
    }
    l.missing[s] = false;
    l.slices[s] = v;
    l.haveLastFc = true;
    l.lastFc = fc;
    l.lastSlice = s;
    l.lastFcValue = fc;
    l.lastTime = t;
    // Changes wait for the last slice, so that a cycle normally gives one record.
    if (l.complete) {
        if (s == S - 1)
            reportChange(lane, t, fc, 0, out);
    } else if (l.seenCount == S) {
        // Filling may start at any slice: with S = 4, the order 2, 3, 0, 1 completes at slice 1.
        // This first full vector becomes the baseline.
        l.complete = true;
        std::memcpy(l.reference, l.slices, sizeof(l.reference));
        LtpiNlRecord r;
        r.kind = 0;
        r.lane = lane;
        r.time = t;
        r.width = N;
        r.sliceCount = S;
        r.seenCount = S;
        r.frameCounter = fc;
        r.newBits = bits(l, l.slices);
        out.push_back(r);
        // Gaps during the first fill are not carried into the first change record.
        l.flags = 0;
    }
}

// Closes a lane early, at the time of its last frame. A complete vector gives a record if it
// differs from the reference, a partial one gives kind 3. The lane is cleared at the end, so a
// second call does nothing.
void LtpiNlGpioTracker::finishLane(int lane, int reason, std::vector<LtpiNlRecord> &out)
{
    Lane &l = m_lanes[lane];
    if (l.width == 0)
        return;
    if (l.complete) {
        reportChange(lane, l.lastTime, l.lastFcValue, reason, out);
    } else if (l.seenCount > 0) {
        quint16 values[64];
        for (int s = 0; s < 64; ++s)
            values[s] = l.seen[s] ? l.slices[s] : 0;
        LtpiNlRecord r;
        r.kind = 3;
        r.lane = lane;
        r.time = l.lastTime;
        r.width = l.width;
        r.sliceCount = sliceCount(l);
        r.seenCount = l.seenCount;
        r.frameCounter = l.lastFcValue;
        r.reason = reason;
        r.flags = l.flags | 0x4;
        r.newBits = bits(l, values);
        out.push_back(r);
    }
    l.clear();
}

void LtpiNlGpioTracker::finishAll(int reason, std::vector<LtpiNlRecord> &out)
{
    finishLane(0, reason, out);
    finishLane(1, reason, out);
}

bool LtpiNlGpioTracker::earliestPending(quint64 *t) const
{
    bool any = false;
    quint64 best = 0;
    // finishLane can still emit a record dated lastTime for a lane that has a slice, so that time
    // counts as pending.
    for (const Lane &l : m_lanes)
        if (l.width && l.seenCount > 0 && (!any || l.lastTime < best)) {
            best = l.lastTime;
            any = true;
        }
    if (any && t)
        *t = best;
    return any;
}

QString ltpiNlDecodedText(const LtpiNlRecord &r)
{
    switch (r.kind) {
    case 0: return QStringLiteral("Initial %1 NL GPIO").arg(r.width);
    case 2:
        return QStringLiteral("FC %1 -> %2, %3 of %4 slices skipped")
            .arg(r.previousFc)
            .arg(r.frameCounter)
            .arg(r.skipped)
            .arg(r.sliceCount);
    case 3: return QStringLiteral("Incomplete %1 of %2 slices").arg(r.seenCount).arg(r.sliceCount);
    default: break;
    }
    QStringList items;
    int more = 0;
    for (int k = 0; k < r.width && k / 8 < r.oldBits.size() && k / 8 < r.newBits.size(); ++k) {
        const int o = (quint8(r.oldBits[k / 8]) >> (k % 8)) & 1;
        const int n = (quint8(r.newBits[k / 8]) >> (k % 8)) & 1;
        if (o == n)
            continue;
        // The first 8 changes are spelled out and the rest counted: 11 changed bits give 8 items
        // and (+3 more).
        if (items.size() < 8)
            items << QStringLiteral("NL[%1] %2->%3").arg(k).arg(o).arg(n);
        else
            ++more;
    }
    QString s = items.join(QLatin1Char(' '));
    if (more)
        s += QStringLiteral(" (+%1 more)").arg(more);
    return s;
}

QString ltpiNlStatusText(const LtpiNlRecord &r)
{
    if (r.kind == 2)
        return QStringLiteral("Frame Counter jump: NL slices may be stale (N=%1)").arg(r.sliceCount);
    // Rounded up: 18 GPIOs need 5 digits, and the width test leaves the two unused bits of the top
    // digit at 0. The highest digit comes first, so GPIO 0 ends up rightmost.
    const int digits = (r.width + 3) / 4;
    QString hex;
    for (int d = digits - 1; d >= 0; --d) {
        int nibble = 0;
        for (int b = 0; b < 4; ++b) {
            const int k = d * 4 + b;
            if (k < r.width && k / 8 < r.newBits.size() && ((quint8(r.newBits[k / 8]) >> (k % 8)) & 1))
                nibble |= 1 << b;
        }
        hex += QLatin1Char("0123456789ABCDEF"[nibble]);
    }
    QString s = QStringLiteral("NL[%1:0]=0x%2 | N=%3 slices, FC %4").arg(r.width - 1).arg(hex).arg(r.sliceCount).arg(r.frameCounter);
    if (r.kind == 3)
        s += QStringLiteral(" | unseen slices read as 0");
    if ((r.flags & 0x1) && r.kind != 2)
        s += QStringLiteral(" | Frame Counter gap");
    if (r.flags & 0x2)
        s += QStringLiteral(" | changed while a slice was missing, time uncertain");
    if (r.reason >= 1 && r.reason <= 3)
        s += QStringLiteral(" | cut short by ") +
             (r.reason == 1 ? QStringLiteral("link lost")
              : r.reason == 2 ? QStringLiteral("end of capture")
                              : QStringLiteral("NL GPIO count change"));
    return s;
}

} // namespace pa::modules::ltpi
