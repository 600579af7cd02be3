/*
 * Keeps a page's per-protocol ids, names, blobs and statistics trees in fixed arrays indexed by
 * slot, and carries the settings and filter blobs to and from a stream. Access by id goes through
 * IndexOf, which sees the slots below m_count, so a slot needs its id before anything can be saved
 * for it or read into it. The blobs are byte arrays, while the trees are raw pointers that
 * ReleaseStats frees. Write stores no separate id; Read finds the slot from the id inside each
 * settings blob.
 */
#include "pa/framework/PAProtocolSettingsStore.h"

#include "core/storage/cBinStream.h"
#include "pa/framework/ProtocolRegistry.h"

#include <vector>

PAProtocolSettingsStore::PAProtocolSettingsStore(PAModuleCtx *ctx, int count)
    : m_ctx(ctx), m_count(qBound(0, count, Capacity))
{
    // All Capacity slots are set, not just the first m_count: the ids and tree pointers have no
    // initial value of their own, and the destructor and Assign walk the whole arrays.
    for (int i = 0; i < Capacity; ++i) {
        m_ids[i] = 0;
        m_stats[0][i] = m_stats[1][i] = nullptr;
    }
}

// Delegating first makes the tree pointers null, which Assign needs because it releases the old
// trees. Assign also takes over the other store's context, so ctx is put back afterwards.
PAProtocolSettingsStore::PAProtocolSettingsStore(PAModuleCtx *ctx, const PAProtocolSettingsStore &other)
    : PAProtocolSettingsStore(ctx, 0)
{
    Assign(other);
    m_ctx = ctx;
}

PAProtocolSettingsStore::~PAProtocolSettingsStore()
{
    for (int i = 0; i < Capacity; ++i)
        ReleaseStats(i);
}

void PAProtocolSettingsStore::Clear()
{
    for (int i = 0; i < m_count; ++i) {
        m_ids[i] = 0;
        m_names[i].clear();
        m_params[i].clear();
        m_filters[0][i].clear();
        m_filters[1][i].clear();
        m_stats[0][i] = m_stats[1][i] = nullptr;
    }
}

// Gives the first slot with the id. An unset slot holds id 0, so asking for 0 finds the first
// unset slot.
int PAProtocolSettingsStore::IndexOf(qint32 id) const
{
    for (int i = 0; i < m_count; ++i) {
        if (m_ids[i] == id)
            return i;
    }
    return -1;
}

qint32 PAProtocolSettingsStore::IdAt(int index) const { return valid(index) ? m_ids[index] : 0; }
QString PAProtocolSettingsStore::NameAt(int index) const { return valid(index) ? m_names[index] : QString(); }

void PAProtocolSettingsStore::SetId(int index, qint32 id)
{
    if (valid(index))
        m_ids[index] = id;
}

void PAProtocolSettingsStore::SetName(int index, const QString &name)
{
    if (valid(index))
        m_names[index] = name;
}

bool PAProtocolSettingsStore::HasParam(qint32 id) const { return ParamLength(id) > 0; }

int PAProtocolSettingsStore::ParamLength(qint32 id) const
{
    const int i = IndexOf(id);
    return i < 0 ? 0 : m_params[i].size();
}

// The pointer leads into the stored byte array and holds only until that slot's blob is replaced
// or cleared.
const quint8 *PAProtocolSettingsStore::ParamBlobOf(qint32 id) const
{
    const int i = IndexOf(id);
    return (i < 0 || m_params[i].isEmpty()) ? nullptr : reinterpret_cast<const quint8 *>(m_params[i].constData());
}

quint8 PAProtocolSettingsStore::TraceFlagOf(qint32 id) const
{
    const int i = IndexOf(id);
    return (i < 0 || m_params[i].size() <= PAParam::TraceFlag) ? 0 : quint8(m_params[i][PAParam::TraceFlag]);
}

const quint8 *PAProtocolSettingsStore::FilterBlobOf(qint32 id, int table) const
{
    const int i = IndexOf(id);
    if (i < 0 || table < 0 || table > 1 || m_filters[table][i].isEmpty())
        return nullptr;
    return reinterpret_cast<const quint8 *>(m_filters[table][i].constData());
}

int PAProtocolSettingsStore::FilterLength(qint32 id, int table) const
{
    const int i = IndexOf(id);
    return (i < 0 || table < 0 || table > 1) ? 0 : m_filters[table][i].size();
}

// Returns the bytes copied, 0 without a filter. The destination must have room for
// FilterLength(id, table) bytes.
int PAProtocolSettingsStore::CopyFilter(qint32 id, void *destination, int table) const
{
    const quint8 *b = FilterBlobOf(id, table);
    if (!b || !destination)
        return 0;
    const int n = FilterLength(id, table);
    std::memcpy(destination, b, size_t(n));
    return n;
}

bool PAProtocolSettingsStore::SaveParam(qint32 id, const void *blob, int length)
{
    const int i = IndexOf(id);
    if (!blob || length <= 0 || i < 0)
        return false;
    QByteArray copy(static_cast<const char *>(blob), length);
    // The stamp goes into the copy, little-endian on any host; the caller's blob is left alone. A
    // blob ending before StoreStamp + 4 is kept unstamped.
    if (length >= PAParam::StoreStamp + 4) {
        const qint32 stamp = qToLittleEndian(m_stamp);
        copy.replace(PAParam::StoreStamp, 4, reinterpret_cast<const char *>(&stamp), 4);
    }
    m_params[i] = copy;
    return true;
}

bool PAProtocolSettingsStore::SaveFilter(qint32 id, const void *blob, int length, int table)
{
    const int i = IndexOf(id);
    if (!blob || length <= 0 || i < 0 || table < 0 || table > 1)
        return false;
    m_filters[table][i] = QByteArray(static_cast<const char *>(blob), length);
    return true;
}

void PAProtocolSettingsStore::SaveStats(qint32 id, const PTC_STAT_LIST *tree, int table)
{
    const int i = IndexOf(id);
    if (!tree || i < 0 || table < 0 || table > 1)
        return;
    CopyStatTreeInto(m_stats[table][i], tree);
}

// Without a stored tree the destination stays as it is; otherwise its own tree is freed first, so
// it must already be a valid list.
void PAProtocolSettingsStore::LoadStats(qint32 id, PTC_STAT_LIST &destination, int table) const
{
    const int i = IndexOf(id);
    if (i < 0 || table < 0 || table > 1 || !m_stats[table][i])
        return;
    FreeStatTree(destination);
    CopyStatTree(destination, *m_stats[table][i]);
}

// Bounded by Capacity, not m_count, so trees in slots above the current count are freed too.
void PAProtocolSettingsStore::ReleaseStats(int index)
{
    if (index < 0 || index >= Capacity)
        return;
    for (int t = 0; t < 2; ++t) {
        if (m_stats[t][index]) {
            FreeStatTree(*m_stats[t][index]);
            delete m_stats[t][index];
            m_stats[t][index] = nullptr;
        }
    }
}

// Fills just what the slot lacks. The module calls take m_ctx alone, so the id selects the slot
// and the context decides which module answers.
void PAProtocolSettingsStore::EnsureBlobs(qint32 id)
{
    const int i = IndexOf(id);
    if (i < 0)
        return;
    if (m_params[i].isEmpty()) {
        std::vector<quint8> scratch(PAParam::MaxBlobLength);
        // Only the returned length is used: the stored blob is that many zero bytes, to which
        // SaveParam adds the stamp. A length of 0 or less leaves the slot empty.
        const int len = PAGetParam(m_ctx, scratch.data(), PAParam::MaxBlobLength);
        if (len > 0) {
            QByteArray zero(len, '\0');
            SaveParam(id, zero.constData(), len);
        }
    }
    for (int t = 0; t < 2; ++t) {
        if (!m_filters[t][i].isEmpty())
            continue;
        std::vector<quint8> scratch(MaxFilterLength);
        const int len = PAGetFilter(m_ctx, scratch.data(), MaxFilterLength, t);
        if (len > 0)
            m_filters[t][i] = QByteArray(len, '\0');
    }
    for (int t = 0; t < 2; ++t) {
        if (m_stats[t][i])
            continue;
        m_stats[t][i] = new PTC_STAT_LIST;
        if (const PTC_STAT_LIST *tree = PAStatistics(m_ctx, t))
            CopyStatTree(*m_stats[t][i], *tree);
    }
}

void PAProtocolSettingsStore::Assign(const PAProtocolSettingsStore &other)
{
    if (&other == this)
        return;
    for (int i = 0; i < Capacity; ++i)
        ReleaseStats(i);
    // Count, stamp and ids must be in place before the blobs: SaveParam finds its slot through
    // IndexOf, which stops at m_count, and writes m_stamp into the copy.
    m_count = other.m_count;
    m_ctx = other.m_ctx;
    m_stamp = other.m_stamp;
    for (int i = 0; i < Capacity; ++i) {
        m_ids[i] = other.m_ids[i];
        m_names[i] = other.m_names[i];
        m_params[i].clear();
        if (!other.m_params[i].isEmpty())
            SaveParam(m_ids[i], other.m_params[i].constData(), other.m_params[i].size());
        for (int t = 0; t < 2; ++t) {
            m_filters[t][i] = other.m_filters[t][i];
            if (other.m_stats[t][i])
                CopyStatTreeInto(m_stats[t][i], other.m_stats[t][i]);
        }
    }
}

// An entry is the settings length and bytes, the marker -1, then length and bytes of both filters.
// A 100-byte blob with filters of 0 and 20 bytes takes 4 + 100 + 4 + 4 + 4 + 20 = 136 bytes.
bool PAProtocolSettingsStore::Write(cBinStream &stream) const
{
    stream << qint32(m_count);
    for (int i = 0; i < m_count; ++i) {
        stream << qint32(m_params[i].size());
        if (!m_params[i].isEmpty())
            stream.writeRawData(m_params[i].constData(), m_params[i].size());
        stream << qint32(-1);
        for (int t = 0; t < 2; ++t) {
            stream << qint32(m_filters[t][i].size());
            if (!m_filters[t][i].isEmpty())
                stream.writeRawData(m_filters[t][i].constData(), m_filters[t][i].size());
        }
    }
    return true;
}

namespace {
// Reads a length-prefixed blob; false when the length is implausible or the
// stream ends before the bytes.
bool readBlob(cBinStream &stream, qint32 length, QByteArray &out, qint32 limit)
{
    out.clear();
    // A zero or negative length counts as an empty blob and consumes nothing.
    if (length <= 0)
        return true;
    if (length > limit)
        return false;
    out.resize(length);
    if (stream.readRawData(out.data(), length) != length) {
        out.clear();
        return false;
    }
    return true;
}

qint32 mapStoredId(qint32 id)
{
    switch (id) {
    case 105: return 340;
    case 106: return 330;
    case 107: return 310;
    case 109: return 320;
    default: return MapLegacyProtocolId(id);
    }
}
} // namespace

// Entries are matched by id, so their order need not agree with the slots, and slots the stream
// does not name keep their content. Each entry is stored as soon as it is read; a later false does
// not undo it.
bool PAProtocolSettingsStore::Read(cBinStream &stream)
{
    qint32 count = 0;
    stream >> count;
    // Every entry holds at least its settings length and its filter marker. A
    // failed stream yields zero values without ending, so a damaged count
    // would otherwise be walked to its end.
    constexpr quint64 kMinEntryBytes = 8;
    if (stream.hasError() || count < 0 || !stream.checkCount(quint64(count), kMinEntryBytes))
        return false;
    for (qint32 e = 0; e < count; ++e) {
        if (stream.hasError() || stream.atEnd())
            return false;
        qint32 len = 0;
        stream >> len;
        if (stream.hasError() || len > PAParam::MaxBlobLength)
            return false;
        QByteArray param;
        if (!readBlob(stream, len, param, PAParam::MaxBlobLength))
            return false;
        qint32 marker = 0;
        stream >> marker;
        if (stream.hasError())
            return false;
        QByteArray filters[2];
        bool haveFilter[2] = {false, false};
        // The marker tells two entry forms apart: -1 announces two length-prefixed filters, while
        // another value is itself the length of a single filter, for table 0.
        if (marker == -1) {
            for (int t = 0; t < 2; ++t) {
                qint32 f = 0;
                stream >> f;
                if (stream.hasError() || !readBlob(stream, f, filters[t], MaxFilterLength))
                    return false;
                haveFilter[t] = true;
            }
        } else {
            if (!readBlob(stream, marker, filters[0], MaxFilterLength))
                return false;
            haveFilter[0] = true;
        }
        // Skipped only after the filters were consumed, so the stream stands at the next entry. A
        // slot written without settings ends here, as it has no id.
        if (param.size() < PAParam::ProtocolId + 4)
            continue;
        const qint32 id = mapStoredId(PAGetLE<qint32>(param.constData(), PAParam::ProtocolId));
        // The mapped id goes back into the blob, so that the settings and the slot name the same
        // protocol.
        PASetLE<qint32>(param.data(), PAParam::ProtocolId, id);
        const int i = IndexOf(id);
        if (i < 0)
            continue;
        // Stored directly, not through SaveParam, which keeps the stamp the stream carried.
        m_params[i] = param;
        for (int t = 0; t < 2; ++t) {
            if (haveFilter[t])
                m_filters[t][i] = filters[t];
        }
    }
    return true;
}
