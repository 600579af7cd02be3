#include "la/waveform/LaCursorSearch.h"

#include "la/store/WfmList.h"
#include "la/waveform/LaColumns.h"
#include "la/store/LaSummaryLevels.h"
#include "la/waveform/LaTimeScale.h"

#include <QCoreApplication>

#include <vector>

bool laPulseCondition(int condition, qint64 w, qint64 t1, qint64 t2)
{
    switch (condition) {
    case 0: return w > t1;
    case 1: return w < t1;
    case 2: return w >= t1;
    case 3: return w <= t1;
    case 4: return w == t1;
    case 5: return w != t1;
    case 6: return t1 < w && w < t2;
    case 7: return w < t1 || w > t2;
    default: return false;
    }
}

QString laSearchMessageText(LaSearchMessage m)
{
    switch (m) {
    case LaSearchMessage::WaveformEmpty:
        return QCoreApplication::translate("WaveformArea", "Waveform is empty!");
    case LaSearchMessage::ReachedEnd:
        return QCoreApplication::translate("WaveformArea", "Search reached the end of waveform!");
    case LaSearchMessage::ReachedBeginning:
        return QCoreApplication::translate("WaveformArea", "Search reached the beginning of waveform!");
    case LaSearchMessage::NoChannelSelected:
        return QCoreApplication::translate("WaveformArea", "No Channel Label Selected!");
    case LaSearchMessage::None:
        break;
    }
    return QString();
}

namespace {

quint64 refTime(const CURSOR_INFO &c, int ref)
{
    return c.isOn(ref) ? c.ui64CursorPos[ref] : 0;
}

// The reference sample: the sample at t, else the first after it; the last
// sample when t lies after every sample.
qint64 refSample(const WFM_LIST &store, qint64 h, quint64 t)
{
    const qint64 n = store.count();
    qint64 r = LaTime::lowerBound(store, 0, h, t);
    return qMin(r, n - 1);
}

// Places the next cursor; true when all requested cursors are placed.
bool place(CURSOR_INFO &c, const LaSearchRequest &r, LaSearchResult &res, quint64 t)
{
    const int i = r.cursor + res.placed;
    if (i >= 0 && i < kLaCursorCount) {
        c.fCursorOn[i] = 1;
        c.ui64CursorPos[i] = t;
    }
    ++res.placed;
    return res.placed >= r.count;
}

bool validRequest(const LaSearchRequest &r)
{
    return r.cursor >= 0 && r.count >= 1 && r.cursor + r.count - 1 < kLaCursorCount;
}

LaSearchResult refused(LaSearchMessage m)
{
    LaSearchResult res;
    res.message = m;
    return res;
}

LaSearchResult walkedOut(LaSearchResult res, bool right)
{
    res.ran = true;
    res.ok = false;
    res.message = right ? LaSearchMessage::ReachedEnd : LaSearchMessage::ReachedBeginning;
    return res;
}

} // namespace

namespace LaCursorSearch {

LaSearchResult byTime(CURSOR_INFO &c, const LaSearchRequest &r, const WFM_LIST &store, quint64 viewStart,
                      quint64 dataEnd, quint64 s)
{
    LaSearchResult res;
    res.ran = true;
    res.ok = true;
    if (!validRequest(r))
        return res;
    const qint64 n = store.count();
    const quint64 lower = n ? store.timeAt(0) : viewStart;
    const quint64 upper = dataEnd;
    quint64 t = refTime(c, r.refCursor);
    for (int k = 0; k < r.count; ++k) {
        if (r.right) {
            if (s > upper || t > upper - s) {
                t = upper;
                s = 0;
            } else {
                t += s;
            }
        } else {
            if (t < lower + s || lower + s < lower) {
                t = lower;
                s = 0;
            } else {
                t -= s;
            }
        }
        place(c, r, res, t);
    }
    return res;
}

LaSearchResult byEdge(CURSOR_INFO &c, const LaSearchRequest &r, const WFM_LIST &store, const LaSummaryLevels &lv,
                      int channel, int edgeCount, int edgeType)
{
    const qint64 n = store.count();
    if (n == 0)
        return refused(LaSearchMessage::WaveformEmpty);
    const quint64 t = refTime(c, r.refCursor);
    const qint64 rs = refSample(store, n, t);
    if (r.right && rs == n - 1 && store.timeAt(rs) <= t)
        return refused(LaSearchMessage::ReachedEnd);
    if (!r.right && rs == 0 && store.timeAt(0) >= t)
        return refused(LaSearchMessage::ReachedBeginning);
    LaSearchResult res;
    res.ran = true;
    const int bytes = store.u16SampleBytes;
    if (!validRequest(r)) {
        res.ok = r.count < 1;
        return res;
    }
    if (edgeCount < 1 || channel < 0 || channel >= bytes * 8)
        return walkedOut(res, r.right);
    std::vector<quint8> mask(static_cast<size_t>(bytes), 0), ref(static_cast<size_t>(bytes));
    mask[size_t(channel >> 3)] = quint8(1u << (channel & 7));
    int countdown = edgeCount;
    auto qualifies = [&](int level) { return edgeType == 2 || (edgeType == 0 && level == 1) || (edgeType == 1 && level == 0); };
    if (r.right) {
        qint64 from = rs + 1;
        store.readSample(rs, ref.data());
        while (from < n) {
            const qint64 j = lv.findNextChange(store, from, n, mask.data(), ref.data());
            if (j < 0)
                break;
            store.readSample(j, ref.data());
            const int level = laSampleBit(ref.data(), bytes, channel);
            if (qualifies(level) && --countdown == 0) {
                countdown = edgeCount;
                if (place(c, r, res, store.timeAt(j))) {
                    res.ok = true;
                    return res;
                }
            }
            from = j + 1;
        }
        return walkedOut(res, true);
    }
    // Moving left: edges strictly before the reference time.
    qint64 cur = store.timeAt(rs) < t ? rs : rs - 1;
    if (cur < 0)
        return walkedOut(res, false);
    store.readSample(cur, ref.data());
    while (cur > 0) {
        const qint64 j = lv.findPrevChange(store, 0, cur, mask.data(), ref.data());
        if (j < 0)
            break;
        const int level = laSampleBit(ref.data(), bytes, channel);   // level of the edge sample j + 1
        if (qualifies(level) && --countdown == 0) {
            countdown = edgeCount;
            if (place(c, r, res, store.timeAt(j + 1))) {
                res.ok = true;
                return res;
            }
        }
        store.readSample(j, ref.data());
        cur = j;
    }
    return walkedOut(res, false);
}

LaSearchResult byValue(CURSOR_INFO &c, const LaSearchRequest &r, const WFM_LIST &store, const LaSummaryLevels &lv,
                       const qint32 *channels, int nch, quint64 value, quint64 maskBits)
{
    const qint64 n = store.count();
    if (n == 0)
        return refused(LaSearchMessage::WaveformEmpty);
    const int bytes = store.u16SampleBytes;
    std::vector<quint8> M(static_cast<size_t>(bytes), 0), V(static_cast<size_t>(bytes), 0), all(static_cast<size_t>(bytes), 0);
    for (int i = 0; i < nch && i < 64; ++i) {
        const int ch = channels[i];
        if (ch < 0 || ch >= bytes * 8)
            continue;
        all[size_t(ch >> 3)] |= quint8(1u << (ch & 7));
        if ((maskBits >> i) & 1)
            M[size_t(ch >> 3)] |= quint8(1u << (ch & 7));
        if ((value >> i) & 1)
            V[size_t(ch >> 3)] |= quint8(1u << (ch & 7));
    }
    const quint64 t = refTime(c, r.refCursor);
    const qint64 rs = refSample(store, n, t);
    const quint64 trs = store.timeAt(rs);
    qint64 start;
    if (r.right) {
        if (trs <= t) {
            if (rs == n - 1)
                return refused(LaSearchMessage::ReachedEnd);
            start = rs + 1;
        } else {
            start = rs;
        }
    } else {
        if (rs == 0 && trs >= t)
            return refused(LaSearchMessage::ReachedBeginning);
        start = trs < t ? rs : rs - 1;
    }
    LaSearchResult res;
    res.ran = true;
    if (!validRequest(r)) {
        res.ok = r.count < 1;
        return res;
    }
    std::vector<quint8> s(static_cast<size_t>(bytes));
    auto matches = [&](const quint8 *p) {
        for (int b = 0; b < bytes; ++b) {
            if ((p[b] & M[size_t(b)]) != V[size_t(b)])
                return false;
        }
        return true;
    };
    // The sample visited before the first one: its neighbour against the walk.
    const qint64 before = r.right ? start - 1 : start + 1;
    bool prevMatch = false;
    if (before >= 0 && before < n) {
        store.readSample(before, s.data());
        prevMatch = matches(s.data());
    }
    qint64 i = start;
    // Visit only the samples where the row's value changes (the summary skips
    // the rest); a value that does not change cannot start a match.
    store.readSample(i, s.data());
    while (true) {
        const bool m = matches(s.data());
        if (m && !prevMatch) {
            if (place(c, r, res, store.timeAt(i))) {
                res.ok = true;
                return res;
            }
        }
        prevMatch = m;
        if (r.right) {
            if (i + 1 >= n)
                break;
            const qint64 j = lv.findNextChange(store, i + 1, n, all.data(), s.data());
            if (j < 0)
                break;
            i = j;
            store.readSample(i, s.data());
        } else {
            if (i <= 0)
                break;
            // Moving left, the sample visited next is the last one of the
            // previous run of the row's value.
            const qint64 j = lv.findPrevChange(store, 0, i, all.data(), s.data());
            if (j < 0)
                break;
            i = j;
            store.readSample(i, s.data());
        }
    }
    return walkedOut(res, r.right);
}

LaSearchResult byPulseWidth(CURSOR_INFO &c, const LaSearchRequest &r, const WFM_LIST &store,
                            const LaSummaryLevels &lv, const qint32 *channels, int nch, bool single, int pulseType,
                            int condition, qint64 t1, qint64 t2)
{
    const qint64 n = store.count();
    if (n == 0)
        return refused(LaSearchMessage::WaveformEmpty);
    const int bytes = store.u16SampleBytes;
    const quint64 t = refTime(c, r.refCursor);
    const qint64 rs = refSample(store, n - 1, t);
    const quint64 trs = store.timeAt(rs);
    qint64 start;
    if (r.right) {
        if (trs <= t) {
            if (rs == n - 1)
                return refused(LaSearchMessage::ReachedEnd);
            start = rs;
        } else {
            start = rs > 0 ? rs - 1 : 0;
        }
    } else {
        if (trs < t) {
            start = n - 1;
        } else {
            if (rs == 0)
                return refused(LaSearchMessage::ReachedBeginning);
            start = rs;
        }
    }
    LaSearchResult res;
    res.ran = true;
    if (!validRequest(r)) {
        res.ok = r.count < 1;
        return res;
    }
    std::vector<quint8> M(static_cast<size_t>(bytes)), high(static_cast<size_t>(bytes)), low(static_cast<size_t>(bytes)), s(static_cast<size_t>(bytes));
    laChannelMask(channels, nch, bytes, M.data());
    high = M;
    low = M;
    if (pulseType == 2 || !single)
        std::fill(high.begin(), high.end(), quint8(0));
    if (pulseType == 1 || pulseType == 2)
        std::fill(low.begin(), low.end(), quint8(0));
    auto boundary = [&](const quint8 *p) {
        if (pulseType == 2)
            return true;
        for (int b = 0; b < bytes; ++b) {
            if ((p[b] & M[size_t(b)] & high[size_t(b)]) != low[size_t(b)])
                return true;
        }
        return false;
    };
    bool haveChange = false;
    quint64 prevChange = 0;
    qint64 cur = start;
    store.readSample(cur, s.data());
    while (true) {
        qint64 visited, change;
        if (r.right) {
            if (cur + 1 >= n)
                break;
            visited = lv.findNextChange(store, cur + 1, n, M.data(), s.data());
            if (visited < 0)
                break;
            change = visited;
        } else {
            if (cur <= 0)
                break;
            visited = lv.findPrevChange(store, 0, cur, M.data(), s.data());
            if (visited < 0)
                break;
            change = visited + 1;
        }
        store.readSample(visited, s.data());
        const quint64 tc = store.timeAt(change);
        if (boundary(s.data()) && haveChange) {
            const quint64 early = qMin(tc, prevChange), late = qMax(tc, prevChange);
            const qint64 w = qint64(late - early);
            if (laPulseCondition(condition, w, t1, t2) && place(c, r, res, early)) {
                res.ok = true;
                return res;
            }
        }
        haveChange = true;
        prevChange = tc;
        cur = visited;
    }
    return walkedOut(res, r.right);
}

bool transition(const WFM_LIST &store, const LaSummaryLevels &lv, const quint8 *mask, bool forward, quint64 *t,
                LaSearchMessage *message)
{
    const qint64 n = store.count();
    if (n < 2) {
        if (message)
            *message = LaSearchMessage::WaveformEmpty;
        return false;
    }
    std::vector<quint8> ref(size_t(store.u16SampleBytes));
    if (forward) {
        store.readSample(0, ref.data());
        const qint64 j = lv.findNextChange(store, 1, n, mask, ref.data());
        if (j < 0) {
            if (message)
                *message = LaSearchMessage::ReachedEnd;
            return false;
        }
        *t = store.timeAt(j);
        return true;
    }
    store.readSample(n - 1, ref.data());
    const qint64 j = lv.findPrevChange(store, 0, n, mask, ref.data());
    if (j < 0) {
        if (message)
            *message = LaSearchMessage::ReachedBeginning;
        return false;
    }
    *t = store.timeAt(j + 1);   // the sample that begins the final value
    return true;
}

} // namespace LaCursorSearch
