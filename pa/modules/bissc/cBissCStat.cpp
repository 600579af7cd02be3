/*
 * Builds the statistics tree of a BiSS-C capture as one flat list: the bus item, then an address
 * item, a Read item and a Write item for each address seen. CountAddress selects the current
 * address and starts a frame, CountData adds its bytes, and CountFrameLength sorts the finished
 * frame into a length bucket, so they have to be called in that order. These three work under
 * StatLock and compare generations, since the tree can be emptied during a capture.
 */
#include "pa/modules/bissc/BissCModule.h"

#include "pa/modules/common/ModuleOps.h"

#include <QMutexLocker>

namespace pa::modules::bissc {

namespace {

// The child list of an address entry: "Data", "Length" and the length buckets.
PTC_STAT_LIST *newLengthList()
{
    auto *list = new PTC_STAT_LIST;
    // The order is fixed: CountData writes to place 0, CountFrameLength to place 1 and to the
    // buckets at places 2 to 6.
    list->append(common::MakeStatItem(5, "Data", 0, 0, 0));
    list->append(common::MakeStatItem(5, "Length", 0, 0, 0));
    static const char *const buckets[5] = {"<= 16", "<= 64", "<= 256", "<= 1024", "> 1024"};
    for (int i = 0; i < 5; ++i)
        list->append(common::MakeStatItem(qint16(6 + i), buckets[i], 0, 0, 0));
    return list;
}

void countItem(PTC_STAT &item, qint32 row, int bytes = 0)
{
    item.v2 += 1;
    item.v3 += bytes;
    common::AddStatRow(item, row);
}

} // namespace

cBissCStat::cBissCStat(PAModuleCtx *ctx) : cProtocolStat(ctx) { ResetTree(); }

cBissCStat::~cBissCStat()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
}

void cBissCStat::rebuild()
{
    FreeStatTree(m_working);
    m_working.append(common::MakeStatItem(1, "BiSS-C Bus", 0, -1, -1));
    m_current = -1;
    m_addressCount = 0;
    m_firstData = false;
    m_frameBytes = 0;
    m_generation = m_treeGeneration;
}

void cBissCStat::ResetTree()
{
    QMutexLocker lock(&m_mutex);
    rebuild();
    // The row is reset here and not in rebuild(), so a rebuild in the middle of a capture keeps
    // the current row number.
    m_row = 0;
}

int cBissCStat::current() const
{
    // The two items after the address must exist too, because CountData uses m_current + 1 and
    // m_current + 2. An index from an older tree generation gives -1.
    if (m_generation != m_treeGeneration || m_current < 1 || m_current + 2 >= m_working.size())
        return -1;
    return m_current;
}

void cBissCStat::CountAddress(quint32 address)
{
    StatLock lock(this);
    if (m_generation != m_treeGeneration || m_working.isEmpty())
        rebuild();   // the page emptied the tree while the capture runs
    int at = -1;
    // Address items stand at 1, 4, 7 and so on; the bus item is at 0.
    for (int i = 1; i + 2 < m_working.size(); i += 3) {
        if (quint32(m_working.at(i).v1) == address) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        PTC_STAT entry = common::MakeStatItem(2, nullptr, qint32(address), 0, 0, 2);
        common::SetHexName(entry, "Address: ", address, 2);
        entry.subList = newLengthList();
        m_working.append(entry);
        m_working.append(common::MakeStatItem(3, "Read", 0, 0, 0));
        m_working.append(common::MakeStatItem(4, "Write", 0, 0, 0));
        at = m_working.size() - 3;
        ++m_addressCount;
        m_working[0].childCount = qint16(qMin(m_addressCount, 32767));
    }
    m_current = at;
    m_frameBytes = 0;
    countItem(m_working[at], m_row);
    m_firstData = true;
}

void cBissCStat::CountData(quint32 value)
{
    StatLock lock(this);
    const int at = current();
    if (at < 0)
        return;
    const bool write = (value & 0x8000u) != 0;
    PTC_STAT &entry = m_working[at];
    PTC_STAT &read = m_working[at + 1];
    PTC_STAT &written = m_working[at + 2];
    PTC_STAT &direction = write ? written : read;
    // The frame is counted once, in the direction of its first byte; the bytes after it raise only
    // v3.
    if (m_firstData) {
        countItem(direction, m_row);
        if (entry.subList && !entry.subList->isEmpty()) {
            PTC_STAT &data = (*entry.subList)[0];
            data.v2 = read.v2 + written.v2;
            common::AddStatRow(data, m_row);
        }
        m_firstData = false;
    }
    direction.v3 += 1;
    entry.v3 = read.v3 + written.v3;
    if (entry.subList && !entry.subList->isEmpty())
        (*entry.subList)[0].v3 = entry.v3;
    ++m_frameBytes;
}

void cBissCStat::CountFrameLength()
{
    StatLock lock(this);
    const int at = current();
    if (at < 0 || m_frameBytes == 0 || !m_working[at].subList || m_working[at].subList->size() < 7) {
        m_frameBytes = 0;
        return;
    }
    PTC_STAT_LIST &list = *m_working[at].subList;
    const int n = m_frameBytes;
    countItem(list[1], m_row, n);
    // The index is the bucket's place in the child list: 16 bytes give 2, 17 give 3, 1025 give 6.
    const int bucket = n <= 16 ? 2 : n <= 64 ? 3 : n <= 256 ? 4 : n <= 1024 ? 5 : 6;
    countItem(list[bucket], m_row, n);
    m_frameBytes = 0;
}

} // namespace pa::modules::bissc
