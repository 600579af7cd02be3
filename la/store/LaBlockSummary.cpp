#include "la/store/LaBlockSummary.h"

#include "la/store/LaSummaryLevels.h"
#include "la/store/WfmList.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// OR and AND of `n` samples of `bytes` bytes each into the accumulators.
template <typename W>
void foldWords(const quint8 *p, qint64 n, quint8 *orAcc, quint8 *andAcc)
{
    W o, a;
    std::memcpy(&o, orAcc, sizeof(W));
    std::memcpy(&a, andAcc, sizeof(W));
    for (qint64 k = 0; k < n; ++k) {
        W v;
        std::memcpy(&v, p + k * qint64(sizeof(W)), sizeof(W));
        o |= v;
        a &= v;
    }
    std::memcpy(orAcc, &o, sizeof(W));
    std::memcpy(andAcc, &a, sizeof(W));
}

void foldSamples(const quint8 *p, qint64 n, int bytes, quint8 *orAcc, quint8 *andAcc)
{
    switch (bytes) {
    case 1: foldWords<quint8>(p, n, orAcc, andAcc); return;
    case 2: foldWords<quint16>(p, n, orAcc, andAcc); return;
    case 4: foldWords<quint32>(p, n, orAcc, andAcc); return;
    case 8: foldWords<quint64>(p, n, orAcc, andAcc); return;
    default:
        for (qint64 k = 0; k < n; ++k) {
            for (int b = 0; b < bytes; ++b) {
                orAcc[b] |= p[k * bytes + b];
                andAcc[b] &= p[k * bytes + b];
            }
        }
    }
}

// Folds the store's samples [first, first + n) into the accumulators.
void foldRange(const WFM_LIST *store, qint64 first, qint64 n, int bytes, quint8 *orAcc, quint8 *andAcc)
{
    if (n <= 0)
        return;
    forEachListRun(store->pDataList, first * bytes, n * bytes,
                   [&](const quint8 *p, qint64 len) { foldSamples(p, len / bytes, bytes, orAcc, andAcc); });
}

} // namespace

namespace {
const BlockSummarySnapshotPtr &emptySnapshot()
{
    static const BlockSummarySnapshotPtr empty = std::make_shared<const BlockSummarySnapshot>();
    return empty;
}
} // namespace

int BlockSummarySnapshot::andBit(qint64 k, int c) const
{
    if (k < 0 || k >= blockCount() || c < 0 || c >= int(width))
        return 0;
    const qint64 byte = (qint64(width) * k + c) / 8;
    if (byte >= andMasks.size())
        return 0;
    return (quint8(andMasks.at(int(byte))) >> (c % 8)) & 1;
}

int BlockSummarySnapshot::orBit(qint64 k, int c) const
{
    if (k < 0 || k >= blockCount() || c < 0 || c >= int(width))
        return 1;
    const qint64 byte = (qint64(width) * k + c) / 8;
    if (byte >= orMasks.size())
        return 1;
    return (quint8(orMasks.at(int(byte))) >> (c % 8)) & 1;
}

LaBlockSummary::LaBlockSummary() : m_snap(emptySnapshot()) {}

void LaBlockSummary::publish(BlockSummarySnapshotPtr snap)
{
    std::atomic_store(&m_snap, std::move(snap));
}

BlockSummarySnapshotPtr LaBlockSummary::snapshot() const
{
    return std::atomic_load(&m_snap);
}

LaBlockSummary::~LaBlockSummary() = default;

void LaBlockSummary::clear()
{
    QMutexLocker lock(&m_mutex);
    m_keys.clear();
    m_orBytes.clear();
    m_andBytes.clear();
    m_head = 0;
    m_trimRemainder = 0;
    m_summarised = 0;
    m_blockBase = 0;
    m_trimmed = 0;
    m_firstBlockAbs = 0;
    publish(emptySnapshot());
}

void LaBlockSummary::appendBlock(quint64 key, const quint8 *orMask, const quint8 *andMask)
{
    m_keys.push_back(key);
    m_orBytes.insert(m_orBytes.end(), orMask, orMask + bytesPerSample);
    m_andBytes.insert(m_andBytes.end(), andMask, andMask + bytesPerSample);
}

void LaBlockSummary::dropHeadBlocks(qint64 n)
{
    m_head += n;
    // The dropped blocks are erased once they are as many as the kept ones.
    const qint64 kept = qint64(m_keys.size()) - m_head;
    if (m_head >= 1024 && m_head >= kept) {
        const size_t bytes = size_t(m_head) * bytesPerSample;
        m_keys.erase(m_keys.begin(), m_keys.begin() + m_head);
        m_orBytes.erase(m_orBytes.begin(), m_orBytes.begin() + qint64(bytes));
        m_andBytes.erase(m_andBytes.begin(), m_andBytes.begin() + qint64(bytes));
        m_head = 0;
    }
}

qint64 LaBlockSummary::bytesHeld() const
{
    return qint64(m_keys.capacity() * sizeof(quint64) + m_orBytes.capacity() + m_andBytes.capacity());
}

void LaBlockSummary::setLocked(bool locked)
{
    if (locked)
        m_mutex.lock();
    else
        m_mutex.unlock();
}

void LaBlockSummary::recomputeBase()
{
    m_blockBase = m_firstBlockAbs - m_trimmed;
}

template <typename Fold>
void LaBlockSummary::updateWith(const WFM_LIST *store, Fold fold)
{
    if (!store || !store->pTimeList || !store->pDataList)
        return;
    const qint64 a = store->count();
    if (a == 0)
        return;
    const qint64 dropped = m_trimmed;
    const int bytes = bytesPerSample;
    if (bytes <= 0 || bytes != store->u16SampleBytes)
        return;   // a summary of another format would read the samples with the wrong stride
    std::vector<quint8> orAcc(static_cast<size_t>(bytes)), andAcc(static_cast<size_t>(bytes));
    if (blockCount() == 0)
        m_firstBlockAbs = m_summarised;
    // A block is summarised once a sample after it exists in the store.
    while (m_summarised + kBlockSize - dropped < a) {
        const qint64 begin = m_summarised - dropped;      // may be negative after a deep trim
        const qint64 first = qMax<qint64>(begin, 0);
        const qint64 last = begin + kBlockSize;           // exclusive
        std::fill(orAcc.begin(), orAcc.end(), quint8(0));
        std::fill(andAcc.begin(), andAcc.end(), quint8(0xFF));
        if (last > first) {
            fold(first, last, orAcc.data(), andAcc.data());
            appendBlock(store->timeAt(first), orAcc.data(), andAcc.data());
        } else if (blockCount() == 0) {
            m_firstBlockAbs = m_summarised + kBlockSize;   // block wholly trimmed: never summarised
        }
        m_summarised += kBlockSize;
    }
    recomputeBase();
}

void LaBlockSummary::update(const WFM_LIST *store)
{
    updateWith(store, [&](qint64 first, qint64 last, quint8 *o, quint8 *a) {
        foldRange(store, first, last - first, bytesPerSample, o, a);
    });
}

void LaBlockSummary::updateFrom(const WFM_LIST *store, const LaSummaryLevels &levels)
{
    updateWith(store, [&](qint64 first, qint64 last, quint8 *o, quint8 *a) {
        levels.rangeMasks(*store, first, last, o, a);
    });
}

void LaBlockSummary::trimFront(qint64 n)
{
    if (n <= 0)
        return;
    QMutexLocker lock(&m_mutex);
    m_trimmed += n;
    qint64 have = blockCount();
    qint64 whole = (m_trimmed - m_firstBlockAbs) / kBlockSize;
    if (whole > have)
        whole = have;
    if (whole > 0) {
        dropHeadBlocks(whole);
        m_firstBlockAbs += whole * kBlockSize;
        have -= whole;
    }
    if (have == 0) {
        m_firstBlockAbs = m_summarised;
        m_trimRemainder = 0;
    } else {
        m_trimRemainder = qMax<qint64>(0, m_trimmed - m_firstBlockAbs);
    }
    recomputeBase();
}

void LaBlockSummary::rebuild(const WFM_LIST *store)
{
    clear();
    QMutexLocker lock(&m_mutex);   // painters only try-lock, so they never wait on this
    if (!store)
        return;
    width = store->u16SampleBits;
    bytesPerSample = quint16(width / 8);
    const int bytes = bytesPerSample;
    const qint64 n = store->count();
    if (n == 0 || bytes <= 0)
        return;
    std::vector<quint8> orAcc(static_cast<size_t>(bytes)), andAcc(static_cast<size_t>(bytes));
    for (qint64 first = 0; first < n; first += kBlockSize) {
        const qint64 len = qMin(kBlockSize, n - first);
        std::fill(orAcc.begin(), orAcc.end(), quint8(0));
        std::fill(andAcc.begin(), andAcc.end(), quint8(0xFF));
        foldRange(store, first, len, bytes, orAcc.data(), andAcc.data());
        appendBlock(store->timeAt(first), orAcc.data(), andAcc.data());
    }
    m_summarised = n;
}

void LaBlockSummary::rebuildFrom(const WFM_LIST *store, const LaSummaryLevels &levels)
{
    clear();
    QMutexLocker lock(&m_mutex);
    if (!store)
        return;
    width = store->u16SampleBits;
    bytesPerSample = quint16(width / 8);
    const int bytes = bytesPerSample;
    const qint64 n = store->count();
    if (n == 0 || bytes <= 0)
        return;
    const qint64 blocks = (n + kBlockSize - 1) / kBlockSize;
    m_keys.reserve(size_t(blocks));
    m_orBytes.reserve(size_t(blocks * bytes));
    m_andBytes.reserve(size_t(blocks * bytes));
    std::vector<quint8> orAcc(static_cast<size_t>(bytes)), andAcc(static_cast<size_t>(bytes));
    for (qint64 first = 0; first < n; first += kBlockSize) {
        levels.rangeMasks(*store, first, qMin(first + kBlockSize, n), orAcc.data(), andAcc.data());
        appendBlock(store->timeAt(first), orAcc.data(), andAcc.data());
    }
    m_summarised = n;
}

bool LaBlockSummary::takeSnapshot()
{
    if (!m_mutex.tryLock())
        return false;
    auto snap = std::make_shared<BlockSummarySnapshot>();
    const qint64 n = blockCount();
    const int bytes = bytesPerSample;
    snap->width = width;
    snap->bytesPerSample = bytesPerSample;
    snap->trimRemainder = m_trimRemainder;
    snap->summarisedCount = m_summarised;
    snap->blockBase = m_blockBase;
    snap->blocks.resize(int(n));
    snap->orMasks.resize(int(n * bytes));
    snap->andMasks.resize(int(n * bytes));
    if (n > 0) {
        std::memcpy(snap->blocks.data(), m_keys.data() + m_head, size_t(n) * sizeof(quint64));
        std::memcpy(snap->orMasks.data(), m_orBytes.data() + m_head * bytes, size_t(n * bytes));
        std::memcpy(snap->andMasks.data(), m_andBytes.data() + m_head * bytes, size_t(n * bytes));
    }
    snap->valid = true;
    publish(std::move(snap));
    m_mutex.unlock();
    return true;
}

qint64 LaBlockSummary::blockCount() const
{
    return qint64(m_keys.size()) - m_head;
}

quint64 LaBlockSummary::blockKey(qint64 k) const
{
    return m_keys[size_t(m_head + k)];
}

const quint8 *LaBlockSummary::orMask(qint64 k) const
{
    return &m_orBytes[size_t((m_head + k) * bytesPerSample)];
}

const quint8 *LaBlockSummary::andMask(qint64 k) const
{
    return &m_andBytes[size_t((m_head + k) * bytesPerSample)];
}
