#include "la/store/WfmList.h"

#include <cstring>

WFM_LIST::~WFM_LIST()
{
    delete pTimeList;
    delete pDataList;
}

quint64 WFM_LIST::append(quint64 time, const quint8 *data, quint32 n)
{
    const quint64 last = quint64(i64LastTime);
    if (last >= time && last != ~quint64(0))
        return last;
    pTimeList->Append(time);
    if (n > u16SampleBytes)
        n = u16SampleBytes;
    if (n)
        pDataList->AppendArray(data, qint64(n));
    const quint8 zero = 0;
    for (quint32 k = n; k < u16SampleBytes; ++k)
        pDataList->Append(zero);
    i64LastTime = qint64(time);
    return time;
}

void WFM_LIST::appendEntries(const quint64 *times, const quint8 *states, qint64 n, bool updateLastTime)
{
    if (n <= 0)
        return;
    pTimeList->AppendArray(times, n);
    pDataList->AppendArray(states, n * u16SampleBytes);
    if (updateLastTime)
        i64LastTime = qint64(times[n - 1]);
}

qint64 WFM_LIST::count() const
{
    return pTimeList ? qint64(pTimeList->Count()) : 0;
}

void WFM_LIST::readSample(qint64 index, void *dest) const
{
    std::memcpy(dest, pDataList->DataAt(quint64(index) * u16SampleBytes), u16SampleBytes);
}

int WFM_LIST::sampleBit(qint64 index, int bit) const
{
    const quint8 *p = pDataList->DataAt(quint64(index) * u16SampleBytes + quint64(bit >> 3));
    return (*p >> (bit & 7)) & 1;
}

void WFM_LIST::setWidthForStateBytes(int stateBytes)
{
    quint32 bits = 8;
    while (bits < quint32(qMax(stateBytes, 1)) * 8 && bits < (1u << 20))
        bits *= 2;
    u16SampleBits = quint16(qMin<quint32>(bits, 0x8000));
    u16SampleBytes = quint16(u16SampleBits / 8);
}

bool WFM_LIST::openForRead()
{
    if (!pTimeList || !pDataList)
        return false;
    for (int mode : {1, 2, 4}) {
        if (pTimeList->MapForRead(mode) && pDataList->MapForRead(mode))
            return true;
    }
    return false;
}

void WFM_LIST::resetToRam()
{
    delete pTimeList;
    delete pDataList;
    pTimeList = new kVListRAM<quint64>();
    pDataList = new kVListRAM<quint8>();
}

void WFM_LIST::clearEntries()
{
    if (pTimeList)
        pTimeList->Clear();
    if (pDataList)
        pDataList->Clear();
    i64LastTime = -1;
}

quint64 WFM_LIST::RemoveItemFromHead(quint64 n, quint64 newFirstTime)
{
    QWriteLocker lock(&rwLock);
    if (!pTimeList || !pDataList)
        return 0;
    const quint64 have = quint64(pTimeList->Count());
    quint64 drop = newFirstTime ? (n ? n - 1 : 0) : n;
    if (drop > have)
        drop = have;
    pTimeList->RemoveFromHead(qint64(drop));
    pDataList->RemoveFromHead(qint64(drop * u16SampleBytes));
    if (pTimeList->Count() == 0)
        return 0;
    if (newFirstTime)
        *pTimeList->At(0) = newFirstTime;
    return *pTimeList->At(0);
}

void WFM_LIST::forEachStateRun(qint64 first, qint64 n, const std::function<void(const quint8 *, qint64)> &fn) const
{
    const qint64 bytes = u16SampleBytes;
    forEachListRun(pDataList, first * bytes, n * bytes, [&](const quint8 *p, qint64 len) { fn(p, len / bytes); });
}

qint64 WFM_LIST::lowerBound(qint64 lo, qint64 hi, quint64 t) const
{
    while (lo + 1 < hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        const quint64 m = timeAt(mid);
        if (t < m)
            hi = mid;
        else if (m == t)
            return mid;
        else
            lo = mid;
    }
    return timeAt(lo) < t ? hi : lo;
}
