#include "pa/framework/ProtocolBases.h"

#include "la/trigger/FwTrigBuffer.h"
#include "pa/framework/ProtocolRegistry.h"

#include <QMutexLocker>

#include <algorithm>

// ---- PATriggerBuffer ---------------------------------------------------------------

int PATriggerBuffer::Build(quint8 *destination, const QList<int> &channels, const quint8 *protocolBytes,
                           const quint8 *objects, int objectCount)
{
    Release();
    quint8 *built = nullptr;
    const int n = buildPaTriggerBuffer(&built, triggerType, channels, protocolBytes, objects, objectCount);
    if (n <= 0 || !built) {
        delete[] built;
        return 0;
    }
    buffer = built;
    length = n;
    if (destination)
        std::memcpy(destination, buffer, size_t(n));
    return n;
}

int PATriggerBuffer::BuildWithProgram(quint8 *destination, const QList<int> &channels, const quint8 *protocolBytes,
                                      const quint8 *program, int objectCount)
{
    Release();
    quint8 *built = nullptr;
    const int n = buildPaTriggerBuffer(&built, triggerType, channels, protocolBytes, nullptr, objectCount, program);
    if (n <= 0 || !built) {
        delete[] built;
        return 0;
    }
    buffer = built;
    length = n;
    if (destination)
        std::memcpy(destination, buffer, size_t(n));
    return n;
}

// ---- cProtocolParam -----------------------------------------------------------

cProtocolParam::~cProtocolParam() { delete trigger; }

void cProtocolParam::InitParamHeader(quint8 *blob, int length, bool clear)
{
    if (!blob || length < PAParam::HeaderSize)
        return;
    if (clear) {
        const qint32 id = PAGetLE<qint32>(blob, PAParam::ProtocolId);
        std::memset(blob, 0, size_t(length));
        PASetLE<qint32>(blob, PAParam::ProtocolId, id);
    }
    PASetLE<qint32>(blob, PAParam::Length, length);
    blob[PAParam::LayoutMark] = PAParam::LayoutMarkValue;
    PASetLE<quint16>(blob, PAParam::Magic, PAParam::MagicValue);
    PASetLE<quint16>(blob, PAParam::HeaderLength, PAParam::HeaderSize);
}

bool cProtocolParam::LoadParam(const void *storedPtr, int available)
{
    const quint8 *stored = static_cast<const quint8 *>(storedPtr);
    if (!stored || available < 4)
        return false;
    const qint32 len = PAGetLE<qint32>(stored, PAParam::Length);
    const qint32 own = BlobLength();
    if (len <= 0 || len > own || len > available)
        return false;
    if (len == own) {
        std::memcpy(m_blob, stored, size_t(len));
        BoundLoadedSampleRate();
        return true;
    }
    // An older, shorter layout: work out where its parts go before touching anything.
    int headLen = 0;   // bytes copied to the start
    int restFrom = 0;  // stored offset of the part that goes to offset 120
    if (len >= PAParam::Magic + 2 && PAGetLE<quint16>(stored, PAParam::Magic) == PAParam::MagicValue) {
        headLen = len >= PAParam::HeaderLength + 2 ? PAGetLE<quint16>(stored, PAParam::HeaderLength) : len;
        if (headLen > PAParam::HeaderSize || headLen > len)
            return false;
        restFrom = headLen;
    } else if (len > PAParam::LayoutMark && stored[PAParam::LayoutMark] == PAParam::LayoutMarkValue) {
        headLen = len;
        restFrom = len;
    } else {
        headLen = qMin(len, PAParam::LegacyHeaderSize);
        restFrom = headLen;
    }
    const int rest = len - restFrom;
    if (headLen > own || PAParam::HeaderSize + rest > own)
        return false;
    const qint32 id = PAGetLE<qint32>(m_blob, PAParam::ProtocolId);
    std::memset(m_blob, 0, size_t(own));
    PASetLE<qint32>(m_blob, PAParam::ProtocolId, id);
    std::memcpy(m_blob, stored, size_t(headLen));
    if (rest > 0)
        std::memcpy(m_blob + PAParam::HeaderSize, stored + restFrom, size_t(rest));
    PASetLE<qint32>(m_blob, PAParam::Length, own);
    PASetLE<quint16>(m_blob, PAParam::Magic, PAParam::MagicValue);
    PASetLE<quint16>(m_blob, PAParam::HeaderLength, PAParam::HeaderSize);
    m_blob[PAParam::LayoutMark] = PAParam::LayoutMarkValue;
    BoundLoadedSampleRate();
    return true;
}

void cProtocolParam::BoundLoadedSampleRate()
{
    // The walker's time step is 10^12 / rate picoseconds: a rate from damaged
    // data far below the instrument's range makes every time word jump by days.
    const quint64 rate = GetSampleRate();
    if (rate > PAParam::MaxSampleRate)
        PASetLE<quint64>(m_blob, PAParam::SampleRate, PAParam::MaxSampleRate);
    else if (rate < PAParam::MinSampleRate)
        PASetLE<quint64>(m_blob, PAParam::SampleRate, 0);
}

bool cProtocolParam::WriteDeviceOption(void *buffer, int capacity)
{
    Q_UNUSED(capacity);
    return WritePortOption(buffer, m_blob[PAParam::PortFlag] != 0);
}

qint32 cProtocolParam::BuildDecodeSettings(PAModuleCtx *, void *, int, char **, char *) { return 0; }

bool cProtocolParam::ChartSetup(void *) { return false; }

int cProtocolParam::CopyParamBlob(void *buffer, int capacity) const
{
    if (!buffer || capacity <= 0)
        return 0;
    const int n = qMin(BlobLength(), capacity);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, m_blob, size_t(n));
    return n;
}

quint64 cProtocolParam::SetSampleRate(quint64 rate)
{
    static const quint64 rates[] = {800000000, 400000000, 200000000, 100000000, 50000000, 20000000,
                                    10000000,  5000000,   2000000,   1000000,   500000,   200000,
                                    100000,    50000,     20000,     10000};
    rate = qMin<quint64>(rate, 200000000);
    PASetLE<quint64>(m_blob, PAParam::SampleRate, rate);
    quint64 above = 0;
    for (quint64 r : rates) {
        if (r == rate) {
            PASetLE<quint64>(m_blob, PAParam::SampleRate, r);
            return r;
        }
        if (r > rate)
            above = r;
    }
    if (rate < 10000)
        return 0;
    PASetLE<quint64>(m_blob, PAParam::SampleRate, above);
    return above;
}

quint64 cProtocolParam::SamplesPerBit() const
{
    const quint64 bit = GetBitRate();
    const quint64 rate = GetSampleRate();
    if (bit == 0 || rate == 0)
        return 0;
    const quint64 div = 200000000ull / rate;
    if (div == 0)
        return 0;
    return (200000000ull / div) / bit;
}

bool cProtocolParam::WritePortOption(void *buffer, quint8 flag)
{
    quint8 *b = static_cast<quint8 *>(buffer);
    if (!b)
        return false;
    b[0] = flag;
    b[1] = 0;
    return true;
}

void cProtocolParam::AddChannelMask(int channel, quint16 *start)
{
    if (start) {
        channelMaskList = start;
        channelMaskCount = 0;
    }
    if (!channelMaskList)
        return;
    const quint16 mask = (channel >= 0 && channel <= 15) ? quint16(1u << channel) : 0;
    PASetLE<quint16>(channelMaskList + channelMaskCount, 0, mask);
    ++channelMaskCount;
}

quint64 cProtocolParam::SampleRateForBaudRate(quint32 bitRate)
{
    if (bitRate > 1013760)
        return 100000000;
    if (bitRate > 506880)
        return 50000000;
    if (bitRate > 253440)
        return 20000000;
    if (bitRate > 126720)
        return 10000000;
    if (bitRate > 84480)
        return 5000000;
    return 1000000;
}

// ---- cProtocolFilter ------------------------------------------------------------

bool cProtocolFilter::LoadFilter(const void *stored, int available)
{
    if (!stored || !m_blob || available < 4)
        return false;
    const qint32 len = PAGetLE<qint32>(stored, 0);
    if (len != BlobLength() || len > available || len <= 0)
        return false;
    std::memcpy(m_blob, stored, size_t(len));
    return true;
}

quint8 cProtocolFilter::RowPredicate(qint64, int) { return 1; }

void cProtocolFilter::RowPredicates(qint64 first, qint64 count, int table, quint8 *out)
{
    for (qint64 i = 0; i < count; ++i)
        out[i] = RowPredicate(first + i, table);
}

void cProtocolFilter::ClearFilter(int length)
{
    if (!m_blob || length < 4)
        return;
    std::memset(m_blob, 0, size_t(length));
    PASetLE<qint32>(m_blob, 0, length);
}

int cProtocolFilter::CopyFilterBlob(void *buffer, int capacity) const
{
    if (!m_blob || !buffer)
        return 0;
    const int len = BlobLength();
    if (len <= 0 || capacity < len)
        return 0;
    std::memcpy(buffer, m_blob, size_t(len));
    return len;
}

// ---- statistics trees -------------------------------------------------------------

void PTC_STAT::Reset()
{
    id = -1;
    childCount = 0;
    std::memset(name, 0, sizeof(name));
    v1 = 0;
    v2 = -1;
    v3 = -1;
    subList = nullptr;
    rows.clear();
}

void PTC_STAT::SetName(const char *text)
{
    std::memset(name, 0, sizeof(name));
    if (text)
        std::strncpy(name, text, sizeof(name) - 1);
}

PTC_STAT_LIST::PTC_STAT_LIST(const PTC_STAT_LIST &other) : QList<PTC_STAT>()
{
    CopyStatTree(*this, other);
}

PTC_STAT_LIST &PTC_STAT_LIST::operator=(const PTC_STAT_LIST &other)
{
    if (this != &other) {
        FreeStatTree(*this);
        CopyStatTree(*this, other);
    }
    return *this;
}

PTC_STAT_LIST &PTC_STAT_LIST::operator=(PTC_STAT_LIST &&other) noexcept
{
    if (this != &other) {
        FreeStatTree(*this);
        swap(other);
    }
    return *this;
}

PTC_STAT_LIST::~PTC_STAT_LIST()
{
    FreeStatTree(*this);
}

void CopyStatTree(PTC_STAT_LIST &dst, const PTC_STAT_LIST &src)
{
    dst.clear();
    dst.reserve(src.size());
    for (const PTC_STAT &item : src) {
        PTC_STAT copy = item;
        if (item.subList) {
            copy.subList = new PTC_STAT_LIST;
            CopyStatTree(*copy.subList, *item.subList);
        }
        dst.append(copy);
    }
}

void FreeStatTree(PTC_STAT_LIST &list)
{
    for (PTC_STAT &item : list) {
        if (item.subList) {
            FreeStatTree(*item.subList);
            delete item.subList;
            item.subList = nullptr;
        }
    }
    list.clear();
}

void CopyStatTreeInto(PTC_STAT_LIST *&dst, const PTC_STAT_LIST *src)
{
    if (!src)
        return;
    if (!dst)
        dst = new PTC_STAT_LIST;
    FreeStatTree(*dst);
    CopyStatTree(*dst, *src);
}

bool StatTreesDiffer(const PTC_STAT_LIST *a, const PTC_STAT_LIST *b)
{
    if (!a && !b)
        return false;
    if (!a || !b || a->size() != b->size())
        return true;
    for (int i = 0; i < a->size(); ++i) {
        const PTC_STAT &x = a->at(i);
        const PTC_STAT &y = b->at(i);
        if (x.childCount != y.childCount || x.v1 != y.v1 || x.v2 != y.v2 || x.v3 != y.v3 ||
            x.rows.size() != y.rows.size())
            return true;
        if (StatTreesDiffer(x.subList, y.subList))
            return true;
    }
    return false;
}

// ---- cProtocolStat ---------------------------------------------------------------

__thread const cProtocolStat *cProtocolStat::s_batched = nullptr;

void cProtocolStat::BeginBatch()
{
    if (s_batched == this)
        return;
    m_mutex.lock();
    OnHold();
    s_batched = this;
}

void cProtocolStat::EndBatch()
{
    if (s_batched != this)
        return;
    s_batched = nullptr;
    m_mutex.unlock();
}

void cProtocolStat::holdForStep()
{
    m_mutex.lock();
    OnHold();
}

cProtocolStat::~cProtocolStat()
{
    QMutexLocker lock(&m_mutex);
    m_closing = 1;
    FreeStatTree(m_working);
    FreeStatTree(m_published);
}

PTC_STAT_LIST *cProtocolStat::GetStatTree(PAModuleCtx *ctx)
{
    QMutexLocker lock(&m_mutex);
    if (m_closing)
        return nullptr;
    if (ctx && ctx->statResetRequest) {
        ctx->statResetRequest = 0;
        FreeStatTree(m_working);
        ++m_treeGeneration;
        FreeStatTree(m_published);
        // The caller reads the answer without the mutex while the decoder keeps
        // counting into the working tree: answer the (equally empty) published one.
        return &m_published;
    }
    Settle();
    if (!m_working.isEmpty() && StatTreesDiffer(&m_published, &m_working)) {
        FreeStatTree(m_published);
        CopyStatTree(m_published, m_working);
    }
    return &m_published;
}
