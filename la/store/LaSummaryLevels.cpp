#include "la/store/LaSummaryLevels.h"

#include "la/store/WfmList.h"

#include <algorithm>
#include <cstring>

namespace {

// ORs and ANDs `len` bytes of whole samples (`bytes` each) into orOut / andOut.
void foldSampleBytes(const quint8 *p, qint64 len, int bytes, quint8 *orOut, quint8 *andOut)
{
    if (bytes == 2) {
        // The common 16-channel store: two bytes a sample, folded as words.
        quint16 o = quint16(orOut[0] | (orOut[1] << 8)), a = quint16(andOut[0] | (andOut[1] << 8));
        for (qint64 k = 0; k + 1 < len; k += 2) {
            const quint16 v = quint16(p[k] | (p[k + 1] << 8));
            o |= v;
            a &= v;
        }
        orOut[0] = quint8(o);
        orOut[1] = quint8(o >> 8);
        andOut[0] = quint8(a);
        andOut[1] = quint8(a >> 8);
        return;
    }
    for (qint64 k = 0; k < len; k += bytes) {
        for (int x = 0; x < bytes; ++x) {
            orOut[x] |= p[k + x];
            andOut[x] &= p[k + x];
        }
    }
}

inline int popBitsInto(quint32 *counts, const quint8 *a, const quint8 *b, int bytes, int counted)
{
    int n = 0;
    const int cb = std::min(bytes, (counted + 7) / 8);
    for (int k = 0; k < cb; ++k) {
        quint8 x = quint8(a[k] ^ b[k]);
        while (x) {
            const int bit = __builtin_ctz(x);
            x = quint8(x & (x - 1));
            ++counts[k * 8 + bit];
            ++n;
        }
    }
    return n;
}

// First store index in [0, hi] whose time is >= t, -1 when none.
qint64 firstAtOrAfter(const WFM_LIST &store, qint64 hi, quint64 t)
{
    if (hi < 0 || store.timeAt(hi) < t)
        return -1;
    qint64 lo = 0;
    while (lo < hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (store.timeAt(mid) < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

} // namespace


void LaSummaryLevels::clear()
{
    QWriteLocker lock(&m_lock);
    m_levels.clear();
    m_nodeTime.clear();
    m_leafTime.clear();
    m_first.clear();
    m_last.clear();
    m_bytes = 0;
    m_counted = 0;
    m_count = 0;
    m_offset = 0;
    m_headTime = m_lastTime = 0;
    m_headMoved = false;
    m_valid = false;
}

qint64 LaSummaryLevels::bytesHeld() const
{
    QReadLocker lock(&m_lock);
    auto held = [](const auto &v) { return qint64(v.capacity() * sizeof(v[0])); };
    qint64 total = held(m_nodeTime) + held(m_leafTime) + held(m_first) + held(m_last);
    for (const Level &l : m_levels)
        total += held(l.orMask) + held(l.andMask) + held(l.changes);
    return total;
}

qint64 LaSummaryLevels::count() const
{
    QReadLocker lock(&m_lock);
    return m_count;
}

int LaSummaryLevels::bytesPerSample() const
{
    QReadLocker lock(&m_lock);
    return m_bytes;
}

void LaSummaryLevels::trimFront(qint64 n)
{
    if (n <= 0)
        return;
    QWriteLocker lock(&m_lock);
    if (!m_valid)
        return;
    m_offset += n;
    m_count -= n;
    m_headMoved = true;
    // Drop the summary once it is mostly about samples no longer stored.
    if (m_count <= 0 || m_offset > m_count)
        m_valid = false;
}

void LaSummaryLevels::sync(const WFM_LIST &store)
{
    QWriteLocker lock(&m_lock);
    const qint64 n = store.count();
    if (n == 0) {
        m_levels.clear();
        m_nodeTime.clear();
    m_leafTime.clear();
        m_first.clear();
        m_last.clear();
        m_count = 0;
        m_offset = 0;
        m_bytes = store.u16SampleBytes;
        m_headMoved = false;
        m_valid = true;
        return;
    }
    if (!m_valid || m_bytes != store.u16SampleBytes || m_count == 0) {
        rebuildLocked(store);
        return;
    }
    const quint64 head = store.timeAt(0);
    if (head != m_headTime || m_headMoved) {
        if (!realignLocked(store)) {
            rebuildLocked(store);
            return;
        }
        dropTrimmedHeadLocked();
    }
    if (n < m_count || store.timeAt(m_count - 1) != m_lastTime) {
        rebuildLocked(store);
        return;
    }
    if (n > m_count)
        extendLocked(store, n);
    m_headTime = store.timeAt(0);
}

// The store lost samples at its head: find the store index of a remembered
// level-1 node start after the head and derive the new offset from it.
bool LaSummaryLevels::realignLocked(const WFM_LIST &store)
{
    const qint64 n = store.count();
    const quint64 head = store.timeAt(0);
    auto it = std::upper_bound(m_nodeTime.begin(), m_nodeTime.end(), head);
    // Skip node starts that lie before the current offset (their times may be stale).
    while (it != m_nodeTime.end() && (qint64(it - m_nodeTime.begin()) << 10) < m_offset)
        ++it;
    if (it == m_nodeTime.end())
        return false;
    const qint64 node = qint64(it - m_nodeTime.begin());
    const qint64 hi = n - 1;
    const qint64 q = firstAtOrAfter(store, hi, *it);
    if (q < 0 || store.timeAt(q) != *it)
        return false;
    const qint64 newOffset = (node << 10) - q;
    if (newOffset < 0)
        return false;
    const qint64 total = m_offset + m_count;   // summary index end (unchanged by a trim)
    m_offset = newOffset;
    m_count = total - newOffset;
    m_headMoved = false;
    if (m_count <= 0 || m_offset > m_count)
        return false;
    m_headTime = head;
    return true;
}

void LaSummaryLevels::rebuildLocked(const WFM_LIST &store)
{
    m_levels.clear();
    m_nodeTime.clear();
    m_leafTime.clear();
    m_first.clear();
    m_last.clear();
    m_bytes = store.u16SampleBytes;
    m_counted = std::min(m_bytes * 8, kCountedChannels);
    m_count = 0;
    m_offset = 0;
    m_headMoved = false;
    m_valid = true;
    extendLocked(store, store.count());
    m_headTime = store.count() ? store.timeAt(0) : 0;
}

void LaSummaryLevels::extendLocked(const WFM_LIST &store, qint64 newCount)
{
    const qint64 oldTotal = m_offset + m_count;
    const qint64 total = m_offset + newCount;
    // Re-summarise from the start of the level-1 node holding the old end (it
    // may be partial), never from before the stored head.
    qint64 from = (oldTotal >> 10) << 10;
    if (from < m_offset)
        from = m_offset;
    summariseRaw(store, from, total);
    m_count = newCount;
    m_lastTime = store.timeAt(newCount - 1);
    summariseLevelsAbove(from);
}

// Level 1's masks and the levels above it, each from the one below, from the
// nodes holding summary index `from` on, until one node covers everything.
void LaSummaryLevels::summariseLevelsAbove(qint64 from)
{
    size_t l = 1;
    summariseUpper(1, from >> m_levels[1].shift);
    while (qint64(m_levels[l].orMask.size()) / m_bytes > 1 && l + 1 < size_t(kMaxLevels)) {
        if (m_levels.size() <= l + 1) {
            m_levels.emplace_back();
            m_levels.back().shift = kLeafShift + kLevelShift * int(l + 1);
        }
        ++l;
        summariseUpper(int(l), from >> m_levels[l].shift);
    }
}

// A store that keeps losing samples at its head (live streaming at its
// limit) would leave the summary a growing head of nodes about samples no
// longer stored. Once that head is a quarter of the summary (and at least
// 65,536 samples), its whole level-1 nodes are dropped and the levels above
// level 1 are summarised again from it (their nodes no longer line up), so
// the summary stays the size of the store.
void LaSummaryLevels::dropTrimmedHeadLocked()
{
    const qint64 drop = (m_offset >> 10) << 10;
    if (!m_valid || m_levels.size() < 2 || drop < std::max<qint64>(qint64(1) << 16, m_count / 4))
        return;
    auto eraseFront = [](auto &v, qint64 n) {
        v.erase(v.begin(), v.begin() + std::min<qint64>(n, qint64(v.size())));
    };
    const qint64 leaves = drop >> 6, nodes = drop >> 10;
    eraseFront(m_levels[0].orMask, leaves * m_bytes);
    eraseFront(m_levels[0].andMask, leaves * m_bytes);
    eraseFront(m_leafTime, leaves);
    eraseFront(m_levels[1].orMask, nodes * m_bytes);
    eraseFront(m_levels[1].andMask, nodes * m_bytes);
    eraseFront(m_levels[1].changes, nodes * m_counted);
    eraseFront(m_first, nodes * m_bytes);
    eraseFront(m_last, nodes * m_bytes);
    eraseFront(m_nodeTime, nodes);
    m_levels.resize(2);
    m_offset -= drop;
    summariseLevelsAbove(0);
}

// One pass over the samples [from, total) (summary indices): leaf masks,
// level-1 change counts, level-1 first / last samples and start times.
void LaSummaryLevels::summariseRaw(const WFM_LIST &store, qint64 from, qint64 total)
{
    if (total <= from)
        return;
    const int bytes = m_bytes;
    if (m_levels.empty()) {
        m_levels.emplace_back();
        m_levels[0].shift = kLeafShift;
    }
    if (m_levels.size() < 2) {
        m_levels.emplace_back();
        m_levels[1].shift = kLeafShift + kLevelShift;
    }
    Level &leaf = m_levels[0];
    Level &l1 = m_levels[1];
    const qint64 leaves = (total + 63) >> 6;
    const qint64 nodes1 = (total + 1023) >> 10;
    leaf.orMask.resize(size_t(leaves * bytes));
    leaf.andMask.resize(size_t(leaves * bytes));
    l1.orMask.resize(size_t(nodes1 * bytes));
    l1.andMask.resize(size_t(nodes1 * bytes));
    l1.changes.resize(size_t(nodes1 * m_counted));
    m_first.resize(size_t(nodes1 * bytes));
    m_last.resize(size_t(nodes1 * bytes));
    m_nodeTime.resize(size_t(nodes1), 0);
    m_leafTime.resize(size_t(leaves), 0);

    const qint64 leaf0 = from >> 6;
    std::fill(leaf.orMask.begin() + leaf0 * bytes, leaf.orMask.end(), quint8(0));
    std::fill(leaf.andMask.begin() + leaf0 * bytes, leaf.andMask.end(), quint8(0xFF));
    const qint64 n10 = from >> 10;
    std::fill(l1.changes.begin() + n10 * m_counted, l1.changes.end(), 0u);

    std::vector<quint8> prev(static_cast<size_t>(bytes), 0);
    qint64 idx = from;   // summary index
    const qint64 off = m_offset;
    if (bytes == 2 && m_counted == 16) {
        // The common 16-channel store: the same walk with the sample as a word.
        // The level changes of a node are counted bit-sliced: the change words
        // of four samples share a 64-bit word (four lanes of 16 channels), and
        // planes[k] holds bit k of every lane's per-channel count; a node's
        // counts are added to its record when the walk leaves it.
        quint16 prevWord = 0;
        quint64 planes[11] = {};   // 4 x 1,023 changes at most per lane and channel
        quint64 pack = 0;
        int packed = 0;
        qint64 countingNode = from >> 10;
        auto addPack = [&]() {
            quint64 carry = pack;
            for (int k = 0; carry && k < 11; ++k) {
                const quint64 t = planes[k] & carry;
                planes[k] ^= carry;
                carry = t;
            }
            pack = 0;
            packed = 0;
        };
        auto flushNode = [&]() {
            if (packed)
                addPack();
            quint32 *c = &l1.changes[size_t(countingNode) * 16];
            for (int k = 0; k < 11; ++k) {
                quint64 plane = planes[k];
                while (plane) {
                    const int bit = __builtin_ctzll(plane);
                    plane &= plane - 1;
                    c[bit & 15] += quint32(1) << k;
                }
                planes[k] = 0;
            }
        };
        forEachListRun(store.pDataList, (from - off) * 2, (total - from) * 2, [&](const quint8 *p, qint64 len) {
            for (const quint8 *end = p + len; p < end; p += 2, ++idx) {
                const quint16 v = quint16(p[0] | (p[1] << 8));
                const size_t at = size_t(idx >> 6) * 2;
                leaf.orMask[at] |= p[0];
                leaf.orMask[at + 1] |= p[1];
                leaf.andMask[at] &= p[0];
                leaf.andMask[at + 1] &= p[1];
                const size_t node = size_t(idx >> 10);
                if ((idx & 63) == 0)
                    m_leafTime[size_t(idx >> 6)] = store.timeAt(idx - off);
                if ((idx & 1023) == 0 || idx == from) {
                    if (qint64(node) != countingNode) {
                        flushNode();
                        countingNode = qint64(node);
                    }
                    m_first[node * 2] = p[0];
                    m_first[node * 2 + 1] = p[1];
                    m_nodeTime[node] = (idx & 1023) == 0 ? store.timeAt(idx - off) : 0;
                } else {
                    pack |= quint64(quint16(v ^ prevWord)) << (16 * packed);
                    if (++packed == 4)
                        addPack();
                }
                prevWord = v;
                if ((idx & 1023) == 1023 || idx == total - 1) {
                    m_last[node * 2] = p[0];
                    m_last[node * 2 + 1] = p[1];
                }
            }
        });
        flushNode();
    } else {
    store.forEachStateRun(from - off, total - from, [&](const quint8 *p, qint64 cnt) {
        for (qint64 k = 0; k < cnt; ++k, ++idx, p += bytes) {
            quint8 *o = &leaf.orMask[size_t((idx >> 6) * bytes)];
            quint8 *a = &leaf.andMask[size_t((idx >> 6) * bytes)];
            for (int b = 0; b < bytes; ++b) {
                o[b] |= p[b];
                a[b] &= p[b];
            }
            const qint64 node = idx >> 10;
            if ((idx & 63) == 0)
                m_leafTime[size_t(idx >> 6)] = store.timeAt(idx - off);
            if ((idx & 1023) == 0 || idx == from) {
                std::memcpy(&m_first[size_t(node * bytes)], p, size_t(bytes));
                if ((idx & 1023) == 0)
                    m_nodeTime[size_t(node)] = store.timeAt(idx - off);
                else
                    m_nodeTime[size_t(node)] = 0;   // node begins before the stored head
            } else if (m_counted) {
                popBitsInto(&l1.changes[size_t(node * m_counted)], p, prev.data(), bytes, m_counted);
            }
            std::memcpy(prev.data(), p, size_t(bytes));
            if ((idx & 1023) == 1023 || idx == total - 1)
                std::memcpy(&m_last[size_t(node * bytes)], p, size_t(bytes));
        }
    });
    }
    // Node start times must stay sorted for the realignment search: a node whose
    // start was trimmed away takes its successor's lower bound.
    for (qint64 k = n10; k < nodes1; ++k) {
        if (m_nodeTime[size_t(k)] == 0 && k > 0)
            m_nodeTime[size_t(k)] = m_nodeTime[size_t(k - 1)];
    }
}

// Masks of level `level` from the level below, and (level >= 2) change counts
// from the children plus the pairs across child boundaries.
void LaSummaryLevels::summariseUpper(int level, qint64 fromNode)
{
    const int bytes = m_bytes;
    const Level &below = m_levels[size_t(level - 1)];
    Level &lv = m_levels[size_t(level)];
    const qint64 childNodes = qint64(below.orMask.size()) / bytes;
    const qint64 nodes = (childNodes + 15) >> 4;
    lv.orMask.resize(size_t(nodes * bytes));
    lv.andMask.resize(size_t(nodes * bytes));
    if (level >= 2)
        lv.changes.resize(size_t(nodes * m_counted));
    const qint64 n1 = qint64(m_nodeTime.size());
    for (qint64 p = std::max<qint64>(fromNode, 0); p < nodes; ++p) {
        quint8 *o = &lv.orMask[size_t(p * bytes)];
        quint8 *a = &lv.andMask[size_t(p * bytes)];
        std::memset(o, 0, size_t(bytes));
        std::memset(a, 0xFF, size_t(bytes));
        const qint64 c0 = p << 4, c1 = std::min(childNodes, c0 + 16);
        for (qint64 c = c0; c < c1; ++c) {
            const quint8 *co = &below.orMask[size_t(c * bytes)];
            const quint8 *ca = &below.andMask[size_t(c * bytes)];
            for (int b = 0; b < bytes; ++b) {
                o[b] |= co[b];
                a[b] &= ca[b];
            }
        }
        if (level >= 2 && m_counted) {
            quint32 *cnt = &lv.changes[size_t(p * m_counted)];
            std::fill(cnt, cnt + m_counted, 0u);
            for (qint64 c = c0; c < c1; ++c) {
                const quint32 *cc = &below.changes[size_t(c * m_counted)];
                for (int k = 0; k < m_counted; ++k)
                    cnt[k] += cc[k];
                if (c > c0) {
                    // Pair across the boundary: last sample of child c - 1, first of child c.
                    const qint64 firstL1 = c << ((level - 2) * kLevelShift);
                    if (firstL1 > 0 && firstL1 < n1)
                        popBitsInto(cnt, &m_first[size_t(firstL1 * bytes)], &m_last[size_t((firstL1 - 1) * bytes)],
                                    bytes, m_counted);
                }
            }
        }
    }
}

// ---- Queries ----------------------------------------------------------------

void LaSummaryLevels::pieces(qint64 a, qint64 b, int minLevel, std::vector<Piece> &out) const
{
    out.clear();
    if (b <= a)
        return;
    const qint64 ne = std::min(b, m_offset + m_count);   // nodes must end here or before
    const int levels = int(m_levels.size());
    if (!m_valid || minLevel >= levels) {
        out.push_back({-1, a, b});
        return;
    }
    qint64 i = a;
    const qint64 minSize = qint64(1) << m_levels[size_t(minLevel)].shift;
    const qint64 headEnd = ((i + minSize - 1) / minSize) * minSize;
    if (headEnd + minSize > ne) {
        out.push_back({-1, a, b});
        return;
    }
    if (headEnd > i)
        out.push_back({-1, i, headEnd});
    i = headEnd;
    int L = minLevel;
    while (L + 1 < levels) {
        const qint64 size = qint64(1) << m_levels[size_t(L)].shift;
        const qint64 up = qint64(1) << m_levels[size_t(L + 1)].shift;
        while (i % up != 0 && i + size <= ne) {
            out.push_back({L, i, i + size});
            i += size;
        }
        if (i % up != 0 || i + up > ne)
            break;
        ++L;
    }
    for (; L >= minLevel; --L) {
        const qint64 size = qint64(1) << m_levels[size_t(L)].shift;
        while (i + size <= ne) {
            out.push_back({L, i, i + size});
            i += size;
        }
    }
    if (i < b)
        out.push_back({-1, i, b});
}

void LaSummaryLevels::rangeMasks(const WFM_LIST &store, qint64 first, qint64 end, quint8 *orOut,
                                 quint8 *andOut) const
{
    QReadLocker lock(&m_lock);
    rangeMasksLocked(store, first, end, orOut, andOut);
}

void LaSummaryLevels::rangeMasksLocked(const WFM_LIST &store, qint64 first, qint64 end, quint8 *orOut,
                                       quint8 *andOut) const
{
    const int bytes = store.u16SampleBytes;
    std::memset(orOut, 0, size_t(bytes));
    std::memset(andOut, 0xFF, size_t(bytes));
    if (end <= first)
        return;
    const bool useLevels = usableLocked(store);
    const qint64 off = useLevels ? m_offset : 0;
    auto raw = [&](qint64 a, qint64 b) {
        // Runs never split an entry (entries never straddle a chunk of the list).
        forEachListRun(store.pDataList, (a - off) * bytes, (b - a) * bytes, [&](const quint8 *p, qint64 len) {
            foldSampleBytes(p, len, bytes, orOut, andOut);
        });
    };
    if (!useLevels) {
        raw(first, end);
        return;
    }
    thread_local std::vector<Piece> ps;
    pieces(first + off, end + off, 0, ps);
    for (const Piece &pc : ps) {
        if (pc.level < 0) {
            raw(pc.a, pc.b);
            continue;
        }
        const Level &lv = m_levels[size_t(pc.level)];
        const size_t node = size_t(pc.a >> lv.shift) * size_t(bytes);
        for (int x = 0; x < bytes; ++x) {
            orOut[x] |= lv.orMask[node + size_t(x)];
            andOut[x] &= lv.andMask[node + size_t(x)];
        }
    }
}

// The summary describes this store as it is now: synced since the store last
// lost samples at its head (samples appended since are read from the store).
bool LaSummaryLevels::usableLocked(const WFM_LIST &store) const
{
    if (!m_valid || m_bytes != store.u16SampleBytes || m_headMoved)
        return false;
    const qint64 n = store.count();
    if (n < m_count)
        return false;
    return m_count == 0 || store.timeAt(0) == m_headTime;
}

bool LaSummaryLevels::nodeUniform(int level, qint64 node, const quint8 *mask, const quint8 *ref) const
{
    const Level &lv = m_levels[size_t(level)];
    const size_t at = size_t(node) * size_t(m_bytes);
    for (int x = 0; x < m_bytes; ++x) {
        const quint8 r = ref[x] & mask[x];
        if ((lv.orMask[at + size_t(x)] & mask[x]) != r || (lv.andMask[at + size_t(x)] & mask[x]) != r)
            return false;
    }
    return true;
}

namespace {

// First (forward) or last index in store range [a, b) whose masked bytes differ from ref's.
qint64 scanRaw(const WFM_LIST &store, qint64 a, qint64 b, const quint8 *mask, const quint8 *ref, bool forward)
{
    const int bytes = store.u16SampleBytes;
    qint64 found = -1;
    qint64 idx = a;
    if (b <= a)
        return -1;
    store.forEachStateRun(a, b - a, [&](const quint8 *p, qint64 n) {
        if (forward && found >= 0)
            return;
        for (qint64 k = 0; k < n; ++k, p += bytes) {
            bool diff = false;
            for (int x = 0; x < bytes; ++x) {
                if ((p[x] ^ ref[x]) & mask[x]) {
                    diff = true;
                    break;
                }
            }
            if (diff) {
                found = idx + k;
                if (forward)
                    return;
            }
        }
        idx += n;
    });
    return found;
}

} // namespace

qint64 LaSummaryLevels::findNextChange(const WFM_LIST &store, qint64 from, qint64 to, const quint8 *mask,
                                       const quint8 *ref) const
{
    return findChange(store, from, to, mask, ref, true);
}

qint64 LaSummaryLevels::findPrevChange(const WFM_LIST &store, qint64 from, qint64 to, const quint8 *mask,
                                       const quint8 *ref) const
{
    return findChange(store, from, to, mask, ref, false);
}

// The first (forward) or last sample in [from, to) whose masked bytes differ
// from ref's: whole uniform nodes are skipped, a node that is not uniform is
// descended to its first (last) non-uniform child down to the samples.
qint64 LaSummaryLevels::findChange(const WFM_LIST &store, qint64 from, qint64 to, const quint8 *mask,
                                   const quint8 *ref, bool forward) const
{
    QReadLocker lock(&m_lock);
    if (from < 0)
        from = 0;
    to = std::min(to, store.count());
    if (to <= from)
        return -1;
    if (!usableLocked(store))
        return scanRaw(store, from, to, mask, ref, forward);
    const qint64 off = m_offset;
    std::vector<Piece> ps;
    pieces(from + off, to + off, 0, ps);
    if (!forward)
        std::reverse(ps.begin(), ps.end());
    for (const Piece &pc : ps) {
        if (pc.level < 0) {
            const qint64 r = scanRaw(store, pc.a - off, pc.b - off, mask, ref, forward);
            if (r >= 0)
                return r;
            continue;
        }
        int L = pc.level;
        qint64 node = pc.a >> m_levels[size_t(L)].shift;
        if (nodeUniform(L, node, mask, ref))
            continue;
        while (L > 0) {
            const qint64 c0 = node << kLevelShift;
            qint64 found = -1;
            for (int k = 0; k < 16 && found < 0; ++k) {
                const qint64 c = forward ? c0 + k : c0 + 15 - k;
                if (!nodeUniform(L - 1, c, mask, ref))
                    found = c;
            }
            if (found < 0)
                break;   // cannot happen for a consistent summary
            node = found;
            --L;
        }
        const qint64 a = (node << m_levels[size_t(L)].shift) - off;
        const qint64 b = a + (qint64(1) << m_levels[size_t(L)].shift);
        const qint64 r = scanRaw(store, std::max<qint64>(a, 0), b, mask, ref, forward);
        if (r >= 0)
            return r;
    }
    return -1;
}

qint64 LaSummaryLevels::countChanges(const WFM_LIST &store, qint64 first, qint64 last, int channel) const
{
    QReadLocker lock(&m_lock);
    return countChangesLocked(store, first, last, channel);
}

qint64 LaSummaryLevels::countChangesLocked(const WFM_LIST &store, qint64 first, qint64 last, int channel) const
{
    const int bytes = store.u16SampleBytes;
    if (first < 0)
        first = 0;
    last = std::min(last, store.count() - 1);
    if (last <= first || channel < 0 || channel >= bytes * 8)
        return 0;
    const int byte = channel >> 3;
    const quint8 bit = quint8(1u << (channel & 7));
    qint64 total = 0;
    int prev = -1;   // level of the sample before the next piece (-1: none)
    auto raw = [&](qint64 a, qint64 b) {   // store indices [a, b)
        store.forEachStateRun(a, b - a, [&](const quint8 *p, qint64 n) {
            for (qint64 k = 0; k < n; ++k, p += bytes) {
                const int v = (p[byte] & bit) ? 1 : 0;
                if (prev >= 0 && v != prev)
                    ++total;
                prev = v;
            }
        });
    };
    const bool useLevels = usableLocked(store) && channel < m_counted && m_levels.size() > 1;
    if (!useLevels) {
        raw(first, last + 1);
        return total;
    }
    const qint64 off = m_offset;
    std::vector<Piece> ps;
    pieces(first + off, last + 1 + off, 1, ps);
    std::vector<quint8> s(static_cast<size_t>(bytes));
    for (const Piece &pc : ps) {
        if (pc.level < 0) {
            raw(pc.a - off, pc.b - off);
            continue;
        }
        const qint64 a = pc.a - off, b = pc.b - off;
        store.readSample(a, s.data());
        const int v0 = (s[size_t(byte)] & bit) ? 1 : 0;
        if (prev >= 0 && v0 != prev)
            ++total;
        const Level &lv = m_levels[size_t(pc.level)];
        total += lv.changes[size_t((pc.a >> lv.shift) * m_counted + channel)];
        store.readSample(b - 1, s.data());
        prev = (s[size_t(byte)] & bit) ? 1 : 0;
    }
    return total;
}

qint64 LaSummaryLevels::lowerBound(const WFM_LIST &store, qint64 lo, qint64 hi, quint64 t) const
{
    QReadLocker lock(&m_lock);
    if (usableLocked(store) && !m_nodeTime.empty() && hi - lo > 2048) {
        // Nodes whose first sample is stored and summarised.
        const qint64 k0 = (m_offset + 1023) >> 10;
        const qint64 k1 = std::min<qint64>(qint64(m_nodeTime.size()), ((m_offset + m_count - 1) >> 10) + 1);
        if (k0 < k1) {
            auto b = m_nodeTime.begin() + k0, e = m_nodeTime.begin() + k1;
            // First node starting after t: galloping from lo's node, so that the
            // increasing searches of a pixel map stay in cache.
            const qint64 from = std::min(std::max(k0, (lo + m_offset) >> 10), k1 - 1);
            qint64 step = 1;
            while (from + step < k1 && m_nodeTime[size_t(from + step)] <= t)
                step *= 2;
            auto it = std::upper_bound(m_nodeTime.begin() + from + step / 2,
                                       m_nodeTime.begin() + std::min(from + step, k1 - 1) + 1, t);
            if (it != b) {
                const qint64 node = qint64(it - m_nodeTime.begin() - 1);
                const qint64 s = (node << 10) - m_offset;
                lo = std::max(lo, std::min(s, hi));
                // Within that node, the leaf (64 samples) through the leaf start times.
                const qint64 leafEnd = std::min<qint64>(qint64(m_leafTime.size()), (m_offset + m_count + 63) >> 6);
                const qint64 j0 = node << 4, j1 = std::min(j0 + 16, leafEnd);
                if (j0 < j1) {
                    auto lb = m_leafTime.begin() + j0, le = m_leafTime.begin() + j1;
                    auto li = std::upper_bound(lb, le, t);
                    if (li != lb) {
                        const qint64 ls = (qint64(li - m_leafTime.begin() - 1) << 6) - m_offset;
                        lo = std::max(lo, std::min(ls, hi));
                    }
                    if (li != le) {
                        const qint64 ls = (qint64(li - m_leafTime.begin()) << 6) - m_offset;
                        hi = std::max(lo, std::min(hi, ls));
                    }
                }
            }
            if (it != e) {
                const qint64 s = (qint64(it - m_nodeTime.begin()) << 10) - m_offset;
                hi = std::max(lo, std::min(hi, s));
            }
        }
    }
    return store.lowerBound(lo, hi, t);
}
