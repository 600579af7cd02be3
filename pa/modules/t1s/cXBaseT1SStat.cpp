#include "pa/modules/t1s/T1SModule.h"

#include "pa/modules/common/ModuleOps.h"

#include <QMutexLocker>

#include <cstring>

namespace pa::modules::t1s {

using common::AddStatRow;
using common::MakeStatItem;

namespace {

// The item ids of the tree.
enum : qint16 {
    IdRoot = 1, IdDestination = 2, IdSource = 3, IdError = 4, IdFrameError = 5, IdNotInTable = 6,
    IdPreamble = 7, IdCrc = 8, IdLength = 10, IdUpTo64 = 11, IdUpTo256 = 12, IdUpTo512 = 13, IdUpTo1024 = 14,
    IdAbove1024 = 15,
};

// Positions of the error kinds below "Error:".
constexpr int FrameErrorItem = 2, NotInTableItem = 3, PreambleItem = 4, CrcItem = 5;

// The child list of an address item: the address itself with "Data length"
// below it and the five length buckets below that.
PTC_STAT_LIST *newLengthItems(const char *address)
{
    auto *list = new PTC_STAT_LIST;
    list->append(MakeStatItem(IdLength, address, 0, 0, -1, 1));
    list->append(MakeStatItem(IdLength, "Data length", 0, 0, -1, 5));
    list->append(MakeStatItem(IdUpTo64, "<= 64", 0, 0, -1));
    list->append(MakeStatItem(IdUpTo256, "<= 256", 0, 0, -1));
    list->append(MakeStatItem(IdUpTo512, "<= 512", 0, 0, -1));
    list->append(MakeStatItem(IdUpTo1024, "<= 1024", 0, 0, -1));
    list->append(MakeStatItem(IdAbove1024, "> 1024", 0, 0, -1));
    return list;
}

void countItem(PTC_STAT &item, qint32 row)
{
    item.v2 += 1;
    AddStatRow(item, row);
}

} // namespace

// Takes the mutex unless the decoder holds it for its block.
class cXBaseT1SStat::Locker {
public:
    explicit Locker(cXBaseT1SStat *s) : m_mutex(s->m_batched ? nullptr : &s->m_mutex)
    {
        if (m_mutex)
            m_mutex->lock();
    }
    ~Locker()
    {
        if (m_mutex)
            m_mutex->unlock();
    }
    Locker(const Locker &) = delete;
    Locker &operator=(const Locker &) = delete;

private:
    QMutex *m_mutex;
};

cXBaseT1SStat::cXBaseT1SStat(PAModuleCtx *ctx) : cProtocolStat(ctx)
{
    ResetTree();
}

cXBaseT1SStat::~cXBaseT1SStat()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
}

void cXBaseT1SStat::ResetTree()
{
    QMutexLocker lock(&m_mutex);
    buildBaseTree();
}

void cXBaseT1SStat::BeginBatch()
{
    if (m_batched)
        return;
    m_mutex.lock();
    m_batched = true;
}

void cXBaseT1SStat::EndBatch()
{
    if (!m_batched)
        return;
    m_batched = false;
    m_mutex.unlock();
}

void cXBaseT1SStat::buildBaseTree()
{
    FreeStatTree(m_working);
    // The root's child count is that of its direct children, as every tree of
    // the page counts them: "Error:" and the two address groups.
    m_working.append(MakeStatItem(IdRoot, "10BaseT1S", 0, -1, -1, 3));
    m_working.append(MakeStatItem(IdError, "Error:", 0, -1, -1, 4));
    m_working.append(MakeStatItem(IdFrameError, "Frame Error", 0, 0, -1));
    m_working.append(MakeStatItem(IdNotInTable, "Not In Table", 0, 0, -1));
    m_working.append(MakeStatItem(IdPreamble, "Preamble Error", 0, 0, -1));
    m_working.append(MakeStatItem(IdCrc, "CRC Error", 0, 0, -1));
    m_working.append(MakeStatItem(IdDestination, "Destination Address", 0, 0, -1));
    m_working.append(MakeStatItem(IdSource, "Source Address", 0, 0, -1));
    m_sourceGroup = 7;
    m_destinationCount = 0;
    m_sourceCount = 0;
}

void cXBaseT1SStat::countErrors(qint32 row, quint8 errors)
{
    if (!errors)
        return;
    if (m_working.isEmpty())
        buildBaseTree();
    AddStatRow(m_working[ErrorItem], row);
    if (errors & T1SErrFormat)
        countItem(m_working[FrameErrorItem], row);
    if (errors & T1SErrNotInTable)
        countItem(m_working[NotInTableItem], row);
    if (errors & T1SErrPreamble)
        countItem(m_working[PreambleItem], row);
    if (errors & T1SErrFcs)
        countItem(m_working[CrcItem], row);
}

int cXBaseT1SStat::countAddress(const char *text, qint32 row, bool destination)
{
    if (m_working.isEmpty())
        buildBaseTree();
    const int first = destination ? DestinationGroup + 1 : m_sourceGroup + 1;
    const int end = destination ? m_sourceGroup : m_working.size();
    int at = -1;
    for (int i = first; i < end; ++i) {
        if (std::strncmp(m_working.at(i).name, text, sizeof(PTC_STAT::name)) == 0) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        PTC_STAT item = MakeStatItem(destination ? IdDestination : IdSource, "", 0, 0, -1);
        char name[18];
        std::strncpy(name, text, 17);
        name[17] = 0;
        item.SetName(name);
        item.subList = newLengthItems(name);
        if (destination) {
            at = m_sourceGroup;
            m_working.insert(at, item);
            ++m_sourceGroup;
            ++m_destinationCount;
            PTC_STAT &group = m_working[DestinationGroup];
            group.childCount = qint16(m_destinationCount);
            group.v2 += 1;
        } else {
            at = m_working.size();
            m_working.append(item);
            ++m_sourceCount;
            PTC_STAT &group = m_working[m_sourceGroup];
            group.childCount = qint16(m_sourceCount);
            group.v2 += 1;
        }
    }
    countItem(m_working[at], row);
    return at;
}

void cXBaseT1SStat::countLength(int position, qint32 row, qint32 length)
{
    if (m_working.size() < 2 || position < 0 || position >= m_working.size())
        return;
    PTC_STAT_LIST *list = m_working[position].subList;
    if (!list || list->size() < 7)
        return;
    countItem((*list)[0], row);
    PTC_STAT &total = (*list)[1];
    countItem(total, row);
    // The byte sum starts empty (-1) and counts from the first frame on.
    total.v3 = (total.v3 < 0 ? 0 : total.v3) + qMax(0, length);
    const int bucket = length <= 64 ? 2 : length <= 256 ? 3 : length <= 512 ? 4 : length <= 1024 ? 5 : 6;
    countItem((*list)[bucket], row);
}

void cXBaseT1SStat::CountFrame(qint32 row, quint8 errors, const char *destination, const char *source,
                               qint32 dataLength)
{
    Locker lock(this);
    countErrors(row, errors);
    if (errors)
        return;
    countLength(countAddress(destination, row, true), row, dataLength);
    countLength(countAddress(source, row, false), row, dataLength);
}

void cXBaseT1SStat::CountErrors(qint32 row, quint8 errors)
{
    Locker lock(this);
    countErrors(row, errors);
}

} // namespace pa::modules::t1s
