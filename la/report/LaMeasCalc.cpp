/*
 * Measures timing, counts and levels on the channels of a sample store and writes the outcome into
 * the record handed to calculate(). The type code picks a worker; most workers call start(), which
 * sets the time range, selects the watched channels and loads the first entry, and then loop on
 * nextChange() and read the new levels with level(). All scans share one position, one channel
 * mask and one loaded sample, so a second start() discards the scan before it and two scans cannot
 * be interleaved. A block summary, when it fits the store, lets the scan skip stretches without a
 * change. The edge delay codes run one scan per channel, one after the other, and may repeat them
 * with a partner code.
 */
#include "la/report/LaMeasCalc.h"

#include "core/base/Helpers.h"
#include "la/store/WfmList.h"

#include <cstring>

namespace {

QString timeText(double ps) { return formatTimePs(ps, 3, false); }
const char *const kNone = "---";

// Edge polarities (A, B) of the stable-edge codes: 1 rising, 0 falling.
void edgePolarities(int code, int *pa, int *pb)
{
    // k numbers the four pairs in the order rise/rise, rise/fall, fall/rise, fall/fall. Codes from
    // 277 on repeat that order in groups of four: 282 gives 5 % 4 = 1, so A rising and B falling,
    // the same pair as 257.
    int k;
    if (code >= 256 && code <= 259)
        k = code - 256;
    else
        k = (code - 277) % 4;
    *pa = (k < 2) ? 1 : 0;
    *pb = (k % 2 == 0) ? 1 : 0;
}

} // namespace

LaMeasCalc::LaMeasCalc(const WFM_LIST *store, const std::atomic<bool> *stop, BlockSummarySnapshotPtr summary)
    : m_store(store), m_stop(stop)
{
    // A null store becomes zero entries of zero width. findEntry(), seek() and nextChange() test
    // the count first, so the store pointer is not followed in that case.
    m_count = store ? store->count() : 0;
    m_width = store ? store->u16SampleBytes : 0;
    // The summary helps only when it has the store's sample layout.
    if (summary && summary->valid && summary->bytesPerSample == m_width && summary->width == 8 * m_width
        && summary->blockCount() > 0) {
        // When the summary is refused, m_summary stays null and nextChange() compares the entries
        // one by one.
        m_summary = std::move(summary);
        m_blockBase = m_summary->blockBase;
    }
    // Mask and current sample have the same width, so one byte number from m_maskBytes addresses
    // both.
    m_mask = QByteArray(m_width, 0);
    m_current = QByteArray(m_width, 0);
}

QString LaMeasCalc::formatPeriodAsFrequency(double periodPs)
{
    // A period of zero has no frequency; this test also keeps the division below from dividing by
    // zero. Periods are in ps, so 1000000 ps gives 1e12 / 1e6 = 1e6 Hz.
    if (periodPs <= 0)
        return QString::fromLatin1(kNone);
    return formatFrequency(1e12 / periodPs, 3);
}

QString LaMeasCalc::formatPercent(double ratio) { return QString::asprintf("%.3f%%", ratio * 100.0); }

QString LaMeasCalc::formatRatio(double ratio) { return QString::asprintf("%g%%", ratio * 100.0); }

// ---- scan primitives --------------------------------------------------------

qint64 LaMeasCalc::findEntry(qint64 t) const
{
    // The last entry whose time is not after t; the first entry when t lies before it.
    qint64 lo = 0, hi = m_count - 1;
    if (m_count <= 0)
        return 0;
    if (qint64(m_store->timeAt(0)) >= t)
        return 0;
    while (lo < hi) {
        // The middle is rounded up because lo is set to mid. With lo = 3 and hi = 4, rounding down
        // would give mid = 3 again and the loop would not end.
        const qint64 mid = lo + (hi - lo + 1) / 2;
        if (qint64(m_store->timeAt(mid)) <= t)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

void LaMeasCalc::setRange(qint64 begin, qint64 end)
{
    m_end = end;
    // The scan starts from the entry in force at the begin, so m_t0 can be earlier than the begin;
    // it is later only when the first entry of the store is.
    m_cur = findEntry(begin);
    m_t0 = m_count > 0 ? qint64(m_store->timeAt(m_cur)) : 0;
    // An end index of -1 keeps the loop of nextChange() from running at all, which is how an empty
    // store and a range before the first entry yield no changes.
    m_endIndex = m_count > 0 ? findEntry(end) : -1;
    if (m_count > 0 && qint64(m_store->timeAt(m_endIndex)) > end)
        m_endIndex = -1;   // the whole store lies after the range
}

void LaMeasCalc::clearMask()
{
    m_mask.fill(0);
    m_maskBytes.clear();
}

void LaMeasCalc::watch(int channel)
{
    if (channel < 0 || channel >= 8 * m_width)
        return;   // selects no bit: reads low and never changes
    const int b = channel / 8;
    // Channel 13 sets bit 5 (0x20) of byte 1.
    m_mask[b] = char(quint8(m_mask[b]) | quint8(1u << (channel % 8)));
    // A byte is listed once even when two channels share it. The order of this list matters: the
    // reference bytes in nextChange() and blockIsSteady() are stored in the same order.
    for (int x : m_maskBytes)
        if (x == b)
            return;
    m_maskBytes.push_back(b);
}

const quint8 *LaMeasCalc::sampleAt(qint64 index)
{
    // Samples are served from a cached pointer as long as the index lies in the known contiguous
    // run. The cache outlives a single measurement, so it relies on the stored bytes staying in
    // place for the life of this object.
    if (index < m_runFirst || index >= m_runFirst + m_runCount) {
        // Find the contiguous run of state bytes starting at this entry.
        const qint64 w = m_width;
        // A run is looked up for at most 65536 entries at a time, fewer near the end of the store.
        const qint64 len = qMin<qint64>(qint64(1) << 16, m_count - index);
        auto *list = m_store->pDataList;
        const quint8 *p0 = list->DataAt(quint64(index * w));
        qint64 n = len;
        // If the last byte of the stretch lies exactly where plain pointer arithmetic puts it, the
        // whole stretch is taken as contiguous and no search is needed.
        if (list->DataAt(quint64((index + len) * w - 1)) != p0 + len * w - 1) {
            // Otherwise the longest contiguous prefix is found by bisection, which works because
            // the prefixes that pass the test are followed only by ones that fail. One entry is
            // accepted without a test, so the run is at least one entry long.
            qint64 lo = 1, hi = len - 1;
            while (lo < hi) {
                const qint64 mid = (lo + hi + 1) / 2;
                if (list->DataAt(quint64((index + mid) * w - 1)) == p0 + mid * w - 1)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            n = lo;
        }
        m_runFirst = index;
        m_runCount = n;
        m_runPtr = p0;
    }
    return m_runPtr + (index - m_runFirst) * m_width;
}

qint64 LaMeasCalc::seek(qint64 t)
{
    if (m_count <= 0) {
        m_current.fill(0);
        return 0;
    }
    // The whole sample is loaded, not just the watched bits, so level() can answer for any channel
    // right after this call.
    m_cur = findEntry(t);
    std::memcpy(m_current.data(), sampleAt(m_cur), size_t(m_width));
    return qint64(m_store->timeAt(m_cur));
}

// Compares the entries after the current one with the current entry's watched bits and stops at
// the first that differs. Only then do the position and the loaded sample move; on false both stay
// at the last change found. False means the end of the range or a stop request alike, and the
// workers treat both as the end of their data.
bool LaMeasCalc::nextChange(qint64 *t)
{
    if (m_count <= 0 || m_maskBytes.empty())
        return false;   // nothing watched never changes
    const quint8 *mask = reinterpret_cast<const quint8 *>(m_mask.constData());
    const int nb = int(m_maskBytes.size());
    const int *mb = m_maskBytes.data();
    // The masked bytes of the current entry.
    quint8 ref[8];
    const quint8 *cur = sampleAt(m_cur);
    // The workers watch one or two channels, hence one or two bytes, and the fixed array is enough
    // for them; the vector serves wider masks.
    const bool small = nb <= 8;
    std::vector<quint8> refBig;
    if (small) {
        for (int k = 0; k < nb; ++k)
            ref[k] = cur[mb[k]] & mask[mb[k]];
    } else {
        refBig.resize(size_t(nb));
        for (int k = 0; k < nb; ++k)
            refBig[size_t(k)] = cur[mb[k]] & mask[mb[k]];
    }
    const quint8 *refp = small ? ref : refBig.data();
    qint64 i = m_cur + 1;
    constexpr qint64 K = LaBlockSummary::kBlockSize;
    while (i <= m_endIndex) {
        // The stop flag is read once per block or run and not per sample, which keeps the inner
        // loops tight.
        if (stopped())
            return false;
        qint64 runEnd = m_endIndex;
        if (m_summary && i >= m_blockBase) {
            const qint64 rel = i - m_blockBase;
            // A block may be skipped only when the scan stands on its first entry, the block ends
            // inside the range, and its constant level equals the reference. A constant block at
            // another level holds the change in its first entry and has to be read.
            if (rel % K == 0 && i + K - 1 <= m_endIndex && blockIsSteady(rel / K, refp)) {
                i += K;   // the watched channels keep their level through this block
                continue;
            }
            // Reading stops at the end of the current block, so the next round starts on a block
            // border where the summary can be asked again. From rel = K + 5 the last entry read is
            // 2K - 1.
            runEnd = m_blockBase + (rel / K + 1) * K - 1;
        }
        // sampleAt() has to come before the next line, because it may replace the run whose bounds
        // are used there.
        const quint8 *p = sampleAt(i);
        runEnd = qMin(runEnd, qMin(m_runFirst + m_runCount - 1, m_endIndex));
        const qint64 w = m_width;
        if (nb == 1) {
            // One watched byte: the common case, kept to a tight loop.
            const int b = mb[0];
            const quint8 m = mask[b], r = refp[0];
            const quint8 *q = p + b;
            const qint64 first = i;
            while (i <= runEnd && (*q & m) == r) {
                ++i;
                q += w;
            }
            // Brings p to the entry at i, so the copy below takes the full sample and not just the
            // watched byte.
            p += (i - first) * w;
            // Reaching the end of the run without a difference is no result yet; the outer loop
            // goes on with the next run or block.
            if (i > runEnd)
                continue;
            m_cur = i;
            std::memcpy(m_current.data(), p, size_t(m_width));
            if (t)
                *t = qint64(m_store->timeAt(i));   // only when the caller needs it
            return true;
        }
        for (; i <= runEnd; ++i, p += w) {
            bool differ = false;
            if (nb == 1) {
                differ = (p[mb[0]] & mask[mb[0]]) != refp[0];
            } else {
                for (int k = 0; k < nb; ++k)
                    if ((p[mb[k]] & mask[mb[k]]) != refp[k]) {
                        differ = true;
                        break;
                    }
            }
            if (differ) {
                m_cur = i;
                std::memcpy(m_current.data(), p, size_t(m_width));
                if (t)
                *t = qint64(m_store->timeAt(i));   // only when the caller needs it
                return true;
            }
        }
    }
    return false;
}

// Tells whether all watched bits hold the reference level through block k. The reference bytes
// must be in the order of m_maskBytes.
bool LaMeasCalc::blockIsSteady(qint64 k, const quint8 *ref) const
{
    const BlockSummarySnapshot &sn = *m_summary;
    // A block the summary does not cover counts as not steady, so it is read sample by sample.
    if (k >= sn.blockCount() || (k + 1) * m_width > sn.orMasks.size() || (k + 1) * m_width > sn.andMasks.size())
        return false;
    // Only whole blocks of the store (the last one may still be partial).
    if (m_blockBase + (k + 1) * LaBlockSummary::kBlockSize > m_count)
        return false;
    const quint8 *orM = reinterpret_cast<const quint8 *>(sn.orMasks.constData()) + k * m_width;
    const quint8 *andM = reinterpret_cast<const quint8 *>(sn.andMasks.constData()) + k * m_width;
    const quint8 *mask = reinterpret_cast<const quint8 *>(m_mask.constData());
    for (size_t n = 0; n < m_maskBytes.size(); ++n) {
        const int b = m_maskBytes[n];
        // A bit that is constant in a block has the same value in the OR and the AND of its
        // samples. A bit that toggles gives OR 1 and AND 0 and fails the first test; one that is
        // constantly 1 while the reference is 0 fails the second.
        if ((orM[b] & mask[b]) != (andM[b] & mask[b]) || (orM[b] & mask[b]) != ref[n])
            return false;
    }
    return true;
}

int LaMeasCalc::level(int channel) const
{
    if (channel < 0 || channel >= 8 * m_width)
        return 0;
    return (quint8(m_current[channel / 8]) >> (channel % 8)) & 1;
}

int LaMeasCalc::levelAt(qint64 index, int channel) const
{
    // Out-of-range channels read low, as in level(), so both can be compared in edgeAtBegin().
    if (channel < 0 || channel >= 8 * m_width || index < 0 || index >= m_count)
        return 0;
    return m_store->sampleBit(index, channel);
}

// Resets the shared scan state for one or two channels. The range comes first because it yields
// m_t0, to which seek() then moves; the old mask must be cleared, or channels of the previous scan
// would still trigger changes.
void LaMeasCalc::start(LA_RUNTIME_MEAS_VAR &r, int chA, int chB)
{
    m_current.fill(0);
    setRange(r.i64Begin, r.i64End);
    clearMask();
    watch(chA);
    if (chB != chA)
        watch(chB);
    seek(m_t0);
}

// Valid only between start() and the first nextChange(), while m_cur is still the entry of the
// begin. nextChange() looks only at later entries, so an edge at the begin itself would go
// unnoticed without this test.
bool LaMeasCalc::edgeAtBegin(const LA_RUNTIME_MEAS_VAR &r, int channel) const
{
    // An edge exactly at the begin: the begin is an entry's time and the entry
    // before it holds the other level.
    return m_count > 0 && r.i64Begin == m_t0 && m_cur > 0 && levelAt(m_cur - 1, channel) != level(channel);
}

// ---- dispatch -----------------------------------------------------------------

void LaMeasCalc::calculate(LA_RUNTIME_MEAS_VAR &r)
{
    const int code = r.iType;
    const bool digitalOnly = (code >= 256 && code <= 261) || (code >= 277 && code <= 288) || (code >= 512 && code <= 517);
    // Bit numbers from 4096 up denote analog channels, which these codes cannot evaluate; the
    // record stays as it was.
    if (digitalOnly && (r.iChannelA >= 4096 || r.iChannelB >= 4096))
        return;
    switch (code) {
    // Both codes share the worker, which reads r.iType again to choose between period and
    // frequency.
    case 1: case 2: measPeriod(r); break;
    case 3: case 266: measEdgeCount(r); break;
    case 4: measCycleCount(r); break;
    case 5: case 262: measPulseCount(r, 1); break;
    case 6: case 263: measPulseCount(r, 0); break;
    case 7: measDutyCycle(r, 1); break;
    case 8: measDutyCycle(r, 0); break;
    case 9: measPulseWidth(r, 1); break;
    case 10: measPulseWidth(r, 0); break;
    case 11: case 12: case 13: case 14: case 15: measChannelDelay(r, code); break;
    case 260: measLevelTime(r, 1); break;
    case 261: measLevelTime(r, 0); break;
    case 264: measEdgeCountByPolarity(r, 1); break;
    case 265: measEdgeCountByPolarity(r, 0); break;
    default:
        if ((code >= 256 && code <= 259) || (code >= 277 && code <= 288))
            measEdgeDelay(r, code);
        else if (code >= 512 && code <= 517)
            measLevelAtEvent(r, code);
        break;
    }
}

// ---- counting ---------------------------------------------------------------------

void LaMeasCalc::measEdgeCount(LA_RUNTIME_MEAS_VAR &r)
{
    const int a = r.iChannelA;
    start(r, a, a);
    // The positions are set to the begin even when the measurement ends without a result.
    r.u64MinPos = r.u64MaxPos = quint64(r.i64Begin);
    qint64 n = edgeAtBegin(r, a) ? 1 : 0;
    while (nextChange(nullptr))
        ++n;
    // No edge leaves the record invalid, unlike the count by polarity, where zero is a valid
    // result.
    if (n > 0) {
        r.fValid = true;
        r.strTotal = QString::number(n);
        r.strMin = r.strMax = r.strAvg = QString::fromLatin1(kNone);
        r.dValue = double(n);
    }
}

void LaMeasCalc::measCycleCount(LA_RUNTIME_MEAS_VAR &r)
{
    const int a = r.iChannelA;
    start(r, a, a);
    r.u64MinPos = r.u64MaxPos = quint64(r.i64Begin);
    // A cycle is complete when the channel returns to its level at the start. Starting low, the
    // changes high, low, high, low, high give 2 cycles; the last half is not counted.
    const int startLevel = level(a);
    qint64 n = 0;
    while (nextChange(nullptr))
        if (level(a) == startLevel)
            ++n;
    if (n > 0) {
        r.fValid = true;
        r.strTotal = QString::number(n);
        r.strMin = r.strMax = r.strAvg = QString::fromLatin1(kNone);
        r.dValue = double(n);
    }
}

void LaMeasCalc::measPulseCount(LA_RUNTIME_MEAS_VAR &r, int pulseLevel)
{
    // A pulse counts when it both starts and ends inside the range.
    const int a = r.iChannelA;
    start(r, a, a);
    r.u64MinPos = r.u64MaxPos = quint64(r.i64Begin);
    // Until armed, only a change to the pulse level is accepted, so a pulse already running at the
    // begin is left out. With an edge exactly at the begin, that pulse starts inside the range and
    // its end counts. Once armed the flag stays set, because the levels alternate.
    bool armed = edgeAtBegin(r, a);
    qint64 n = 0;
    while (nextChange(nullptr)) {
        const int v = level(a);
        if (!armed) {
            if (v == pulseLevel)
                armed = true;
        } else if (v != pulseLevel) {
            ++n;
        }
    }
    if (n > 0) {
        r.fValid = true;
        r.strTotal = QString::number(n);
        r.strMin = r.strMax = r.strAvg = QString::fromLatin1(kNone);
        r.dValue = double(n);
    }
}

void LaMeasCalc::measEdgeCountByPolarity(LA_RUNTIME_MEAS_VAR &r, int toLevel)
{
    const int a = r.iChannelA;
    start(r, a, a);
    r.u64MinPos = r.u64MaxPos = quint64(r.i64Begin);
    qint64 n = 0;
    // Counts only changes found after the start entry; an edge exactly at the begin is not added
    // here.
    while (nextChange(nullptr))
        if (level(a) == toLevel)
            ++n;
    r.fValid = true;
    r.strMin = r.strMax = r.strAvg = r.strTotal = QString::number(n);
    r.dValue = double(n);
}

void LaMeasCalc::measLevelTime(LA_RUNTIME_MEAS_VAR &r, int wanted)
{
    const int a = r.iChannelA;
    start(r, a, a);
    r.u64MinPos = r.u64MaxPos = quint64(r.i64Begin);
    qint64 total = 0, prev = m_t0, t;
    int before = level(a);
    while (nextChange(&t)) {
        // The time since the previous change belongs to the level held before this one, so it must
        // be added before prev and before move on. Starting low with changes at 100 and 250, the
        // high time grows by 250 - 100 = 150.
        if (before == wanted)
            total += t - prev;
        prev = t;
        before = level(a);
    }
    r.fValid = true;
    r.strMin = r.strMax = timeText(double(total));
    r.strAvg.clear();
    r.strTotal.clear();
    r.dValue = double(total);
}

// ---- period, duty cycle, pulse width ---------------------------------------------

void LaMeasCalc::measPeriod(LA_RUNTIME_MEAS_VAR &r)
{
    const int a = r.iChannelA;
    start(r, a, a);
    r.u64MinPos = r.u64MaxPos = quint64(r.i64Begin);
    qint64 t1 = 0, t2 = 0;   // the two changes before the current one
    qint64 n = 0, t;
    const qint64 span = r.i64End - r.i64Begin;
    qint64 shortest = span, longest = 0;
    quint64 shortestAt = quint64(r.i64Begin), longestAt = quint64(r.i64Begin);
    double sum = 0;
    while (nextChange(&t)) {
        ++n;
        // From the third change on, the distance to the change two places back is one full period,
        // so periods starting on rising and falling edges both count and overlap. Changes at 100,
        // 140, 200 and 240 give 200 - 100 and 240 - 140, two periods of 100.
        if (n >= 3) {
            const qint64 p = t - t1;
            sum += double(p);
            if (p < shortest) {
                shortest = p;
                shortestAt = quint64(t1);
            }
            if (p > longest) {
                longest = p;
                longestAt = quint64(t1);
            }
        }
        t1 = t2;
        t2 = t;
    }
    if (n < 3)
        return;
    // n changes close n - 2 periods, and the return above guarantees at least one.
    const double mean = sum / double(n - 2);
    r.fValid = true;
    r.dValue = mean;
    if (r.iType == 1) {
        r.strAvg = timeText(mean);
        r.strMax = timeText(double(longest));
        r.strMin = timeText(double(shortest));
        r.strTotal = timeText(double(span));
        r.u64MaxPos = longestAt;
        r.u64MinPos = shortestAt;
    } else {
        r.strAvg = formatPeriodAsFrequency(mean);
        // Frequency is the inverse of the period, so the shortest period supplies the maximum and
        // the longest the minimum; the positions are swapped in the same way. The average is the
        // frequency of the mean period, not the mean of the frequencies.
        r.strMax = formatPeriodAsFrequency(double(shortest));
        r.strMin = formatPeriodAsFrequency(double(longest));
        r.strTotal = QString::fromLatin1(kNone);
        r.u64MinPos = longestAt;
        r.u64MaxPos = shortestAt;
        r.dValue = mean > 0 ? 1e12 / mean : 0;
    }
}

void LaMeasCalc::measDutyCycle(LA_RUNTIME_MEAS_VAR &r, int activeLevel)
{
    const int a = r.iChannelA;
    start(r, a, a);
    r.u64MinPos = r.u64MaxPos = quint64(r.i64Begin);
    qint64 t1 = 0, t2 = 0, n = 0, t;
    // The start value lies above any ratio, so the first window sets the minimum.
    double lo = 1e12, hi = 0, sum = 0;
    qint64 windows = 0;
    while (nextChange(&t)) {
        ++n;
        if (n >= 3) {
            // Two changes bring the channel back to its level, so the level after t is also the
            // level between t1 and t2. Rising at 100, falling at 130 and rising at 200 leaves
            // level 1, and the high share is (130 - 100) / (200 - 100) = 0.3.
            const qint64 active = (level(a) == activeLevel) ? t2 - t1 : t - t2;
            const double ratio = double(active) / double(t - t1);
            sum += ratio;
            ++windows;
            if (ratio < lo) {
                lo = ratio;
                // The position recorded is the middle change of the window, not its start.
                r.u64MinPos = quint64(t2);
            }
            if (ratio > hi) {
                hi = ratio;
                r.u64MaxPos = quint64(t2);
            }
        }
        t1 = t2;
        t2 = t;
    }
    if (windows == 0)
        return;
    r.fValid = true;
    r.dValue = sum / double(windows);
    r.strAvg = formatRatio(r.dValue);
    r.strMax = formatRatio(hi);
    r.strMin = formatRatio(lo);
    r.strTotal = QString::fromLatin1(kNone);
}

void LaMeasCalc::measPulseWidth(LA_RUNTIME_MEAS_VAR &r, int pulseLevel)
{
    const int a = r.iChannelA;
    start(r, a, a);
    r.u64MinPos = r.u64MaxPos = quint64(r.i64Begin);
    const qint64 span = r.i64End - r.i64Begin;
    qint64 lo = span, hi = 0, sum = 0, count = 0, t;
    // -1 means no pulse is open. A pulse is opened only by a change seen in the scan, so one that
    // is already running at the begin is not measured.
    qint64 pulseStart = -1;
    while (nextChange(&t)) {
        // An open pulse is closed before the new level is looked at, since the same change can end
        // one pulse but only a change to the pulse level may open the next.
        if (pulseStart >= 0) {
            const qint64 w = t - pulseStart;
            sum += w;
            ++count;
            if (w < lo) {
                lo = w;
                r.u64MinPos = quint64(pulseStart);
            }
            if (w > hi) {
                hi = w;
                r.u64MaxPos = quint64(pulseStart);
            }
            pulseStart = -1;
        }
        if (level(a) == pulseLevel)
            pulseStart = t;
    }
    if (count == 0)
        return;
    r.fValid = true;
    r.dValue = double(sum) / double(count);
    r.strAvg = timeText(r.dValue);
    r.strMax = timeText(double(hi));
    r.strMin = timeText(double(lo));
    r.strTotal = timeText(double(sum));
}

// ---- channel to channel ---------------------------------------------------------

void LaMeasCalc::measChannelDelay(LA_RUNTIME_MEAS_VAR &r, int code)
{
    struct Rule {
        int startA, endB;   // new level of A's start transition, of B's end transition
        int fromS, toS;     // the simultaneous pattern
    };
    // States are written as 2 * B + A. For code 13 the start is A rising and the end B falling;
    // both at once is the step from 2 (B high, A low) to 1 (B low, A high). Code 15 uses the
    // rising pair of code 11.
    static const Rule rules[] = {{1, 1, 0, 3}, {0, 0, 3, 0}, {1, 0, 2, 1}, {0, 1, 1, 2}};
    const Rule &rule = rules[code == 15 ? 0 : code - 11];
    const int a = r.iChannelA, b = r.iChannelB;
    start(r, a, b);
    r.u64MinPos = r.u64MaxPos = quint64(r.i64Begin);
    const qint64 span = r.i64End - r.i64Begin;
    qint64 lo = span, hi = 0, sum = 0, count = 0, t;
    qint64 pending = -1;
    qint64 riseCount = 0, firstRise = -1, lastRise = -1;
    int s = 2 * level(b) + level(a);
    while (nextChange(&t)) {
        const int la = level(a), lb = level(b);
        const int ns = 2 * lb + la;
        if (ns == s)
            continue;
        const bool aChanged = (ns & 1) != (s & 1);
        const bool bChanged = (ns & 2) != (s & 2);
        // Both edges in one entry count as a delay of zero: the count grows, the sum does not.
        // This test must come first, or the step would be taken for the end of an older pending
        // delay.
        if (s == rule.fromS && ns == rule.toS) {
            ++count;
            // Only the first zero delay sets the position of the minimum.
            if (lo != 0) {
                lo = 0;
                r.u64MinPos = quint64(t);
            }
            pending = -1;
        } else if (pending >= 0 && bChanged && lb == rule.endB) {
            const qint64 d = t - pending;
            ++count;
            sum += d;
            if (d > hi) {
                hi = d;
                r.u64MaxPos = quint64(t);
            }
            if (d < lo) {
                lo = d;
                r.u64MinPos = quint64(t);
            }
            pending = -1;
        } else if (aChanged && la == rule.startA) {
            // A further start edge before B's end edge replaces the pending one, so the delay runs
            // from the latest start. With A rising at 100 and B rising at 130, the delay is 30.
            pending = t;
            if (code == 15) {
                ++riseCount;
                if (firstRise < 0)
                    firstRise = t;
                lastRise = t;
            }
        }
        s = ns;
    }
    if (count == 0)
        return;
    if (code != 15) {
        r.fValid = true;
        // The division is done in whole ps and drops the fraction: a sum of 7 over 2 delays gives
        // 3.
        r.dValue = double(sum / count);
        r.strAvg = timeText(double(sum / count));
        r.strMax = timeText(double(hi));
        r.strMin = timeText(double(lo));
        r.strTotal = QString::fromLatin1(kNone);
        return;
    }
    // Fewer than two recorded rises of A give no period to relate the delay to, so the record
    // stays invalid.
    if (lastRise == firstRise)
        return;
    const double period = double(lastRise - firstRise) / double(riseCount);
    r.fValid = true;
    // The delay is given as a share of A's period; a quotient of 0.25 is shown as 25.000%.
    r.dValue = (double(sum) / double(count)) / period;
    r.strAvg = formatPercent(r.dValue);
    r.strMax = formatPercent(double(hi) / period);
    r.strMin = formatPercent(double(lo) / period);
    r.strTotal = QString::fromLatin1(kNone);
}

// ---- stable edges -----------------------------------------------------------------

bool LaMeasCalc::stableEdge(const LA_RUNTIME_MEAS_VAR &r, int channel, int polarity, qint64 *edge)
{
    // start() takes a non-const record, so the scan works on a copy.
    LA_RUNTIME_MEAS_VAR scan = r;
    start(scan, channel, channel);
    int L = level(channel);
    qint64 m = m_t0, t;
    // The run at the start entry has no observed edge in front of it; seen keeps it from being
    // reported as one.
    bool seen = false;
    while (nextChange(&t)) {
        const int v = level(channel);
        if (polarity == L && t - m > kStableThresholdPs && seen) {
            *edge = m;
            return true;
        }
        if (v != L)
            seen = true;
        L = v;
        m = t;
    }
    // The last run has no closing change and hence no known length; it is accepted without the
    // threshold test.
    if (polarity == L && seen) {
        *edge = m;
        return true;
    }
    return false;
}

bool LaMeasCalc::edgeDelayOnce(LA_RUNTIME_MEAS_VAR &r, int code)
{
    int pa, pb;
    edgePolarities(code, &pa, &pb);
    const int a = r.iChannelA, b = r.iChannelB;
    qint64 edgeA = 0, edgeB = 0;
    // A's edge has to be known first, because B's candidates are judged against it; without it
    // there is no result.
    if (!stableEdge(r, a, pa, &edgeA))
        return false;
    if (code >= 256 && code <= 259) {
        // Here B's first stable edge is searched over the whole range, independent of A's, so the
        // delay is negative when B comes first.
        if (!stableEdge(r, b, pb, &edgeB))
            return false;
    } else {
        const bool before = code >= 281 && code <= 284;
        LA_RUNTIME_MEAS_VAR scan = r;
        // Starts the scan again for B; A's edge survives only in edgeA.
        start(scan, b, b);
        int L = level(b);
        qint64 m = m_t0, t;
        bool seen = false;
        std::vector<qint64> candidates;
        while (nextChange(&t)) {
            if (before && t > edgeA)
                break;   // the scan ends at the first change after A's edge
            // After A's edge only runs that begin at or after it are candidates;
            // earlier changes still follow B's level, so the first run after A's
            // edge is judged by B's real level and not by its level at t0.
            const int v = level(b);
            const bool candidateTime = before || m >= edgeA;
            if (candidateTime && pb == L && t - m > kStableThresholdPs && seen)
                candidates.push_back(m);
            if (v != L)
                seen = true;
            L = v;
            m = t;
        }
        // A run still open when the scan ends is used only if no closed run qualified, as its
        // length is not known.
        if (candidates.empty() && pb == L && seen && (before || m >= edgeA))
            candidates.push_back(m);
        if (candidates.empty())
            return false;
        // Candidates are in time order. Codes 277 to 280 take the first at or after A's edge, 281
        // to 284 the last one not after it, and 285 to 288 the last in the range.
        edgeB = (code >= 277 && code <= 280) ? candidates.front() : candidates.back();
    }
    r.fValid = true;
    // Only the Minimum text is written; the two positions hold A's and B's edges and not extremes.
    r.strMin = timeText(double(edgeB - edgeA));
    r.u64MinPos = quint64(edgeA);
    r.u64MaxPos = quint64(edgeB);
    r.dValue = double(edgeB - edgeA);
    return true;
}

void LaMeasCalc::measEdgeDelay(LA_RUNTIME_MEAS_VAR &r, int code)
{
    // Only codes 277 to 284 have a partner to fall back on. A stopped scan must not start another
    // one.
    if (edgeDelayOnce(r, code) || code < 277 || code > 284 || stopped())
        return;
    // No edge in the asked direction: the partner code looks the other way
    // (next edge <-> previous edge), with the same polarities.
    const int partner = code <= 280 ? code + 4 : code - 4;
    // The partner code stands in the record only during the second try and is put back afterwards,
    // so the row keeps its own type. 278 pairs with 282: both give the same k in edgePolarities().
    r.iType = partner;
    edgeDelayOnce(r, partner);
    r.iType = code;
}

// ---- level at an event ------------------------------------------------------------

void LaMeasCalc::measLevelAtEvent(LA_RUNTIME_MEAS_VAR &r, int code)
{
    const int a = r.iChannelA, b = r.iChannelB;
    // Only B is watched at first, so the loop visits the start entry and then B's changes.
    start(r, b, b);
    r.u64MinPos = r.u64MaxPos = quint64(r.i64Begin);
    if (m_count <= 0)
        return;
    qint64 t = m_t0;
    // u equals the level at the start entry, so the edge codes 515 to 517 cannot match there,
    // while 512 and 513 can. Code 514 matches at once.
    int u = level(b);
    bool haveEntry = true;
    while (haveEntry) {
        const int v = level(b);
        bool event = false;
        switch (code) {
        case 512: event = v == 0; break;
        case 513: event = v == 1; break;
        case 514: event = true; break;
        case 515: event = u == 0 && v == 1; break;
        case 516: event = u == 1 && v == 0; break;
        case 517: event = u != v; break;
        }
        // The first match ends the measurement. The loaded sample is complete, so A's level can be
        // read from it although only B drove the scan.
        if (event) {
            watch(a);
            const int value = level(a);   // the current entry is the one at t
            r.fValid = true;
            r.u64MinPos = r.u64MaxPos = quint64(t);
            r.strAvg = QString::number(value);
            r.dValue = value;
            return;
        }
        u = v;
        haveEntry = nextChange(&t);
    }
}
