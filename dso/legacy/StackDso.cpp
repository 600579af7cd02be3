// The driver interface's defaults, the model-table lookup, the driver
// registry and the process-wide current driver.

#include "dso/legacy/StackDso.h"

#include "dso/DsoRecords.h"

#include <QMutexLocker>

#include <map>

namespace DsoStackV2 {

const DsoModelRecord *findDsoModel(const DsoModelRecord *table, const QString &name)
{
    // A null table finds nothing, so a caller may pass a driver's table without checking it first.
    if (!table)
        return nullptr;
    for (const DsoModelRecord *r = table; r->channels != 0; ++r) {
        // The length is bounded by the field because a name that fills all 32 bytes has no
        // terminator. The comparison is exact, including case.
        if (name == QLatin1String(r->name, int(qstrnlen(r->name, sizeof r->name))))
            return r;
    }
    return nullptr;
}

int dsoModelCount(const DsoModelRecord *table)
{
    int n = 0;
    while (table && table[n].channels != 0)
        ++n;
    return n;
}

quint32 packStackIpv4(int a, int b, int c, int d)
{
    return quint32(a & 0xff) | (quint32(b & 0xff) << 8) | (quint32(c & 0xff) << 16) | (quint32(d & 0xff) << 24);
}

QString stackIpv4Text(quint32 p)
{
    return QStringLiteral("%1.%2.%3.%4").arg(p & 0xff).arg((p >> 8) & 0xff).arg((p >> 16) & 0xff).arg((p >> 24) & 0xff);
}

StackDso::StackDso() = default;
StackDso::~StackDso() = default;

bool StackDso::reservedFalse()
{
    return false;
}

void StackDso::selectMemoryDepth(int)
{
}

int StackDso::probeFactor(int, bool tenTimes)
{
    return tenTimes ? 10 : 1;
}

void StackDso::setProbeFactor(int, int)
{
}

int StackDso::measurement(int, int)
{
    return 0;
}

int StackDso::positionCode(int, int fallback)
{
    return fallback;
}

int StackDso::channelExtents(int channel, int &max, int &min)
{
    if (channel < 0 || channel >= kStackDsoChannels) {
        max = 0;
        min = 0;
        return 0;
    }
    max = channelMax[channel];
    min = channelMin[channel];
    return min;
}

double StackDso::probeAttenuation(int)
{
    return 1.0;
}

bool StackDso::setProbeAttenuation(int, double)
{
    return true;
}

// Reports success without writing to the buffer, so a caller has to preset it.
bool StackDso::channelLabel(int, char *)
{
    return true;
}

namespace {

std::map<qint32, StackDsoCreate> &registry()
{
    // Built on first use, so a registration made during static initialisation already finds a
    // constructed map.
    static std::map<qint32, StackDsoCreate> r;
    return r;
}

QMutex &currentLock()
{
    static QMutex m;
    return m;
}

std::shared_ptr<StackDso> &currentSlot()
{
    static std::shared_ptr<StackDso> p;
    return p;
}

} // namespace

bool registerStackDso(qint32 brandId, StackDsoCreate create)
{
    // Refuses a null factory and a brand that dsoBrandInfo doesn't know. Registering a brand again
    // replaces its factory.
    if (!create || !dsoBrandInfo(brandId))
        return false;
    registry()[brandId] = create;
    return true;
}

std::unique_ptr<StackDso> createStackDso(qint32 brandId)
{
    const auto it = registry().find(brandId);
    if (it == registry().end())
        return nullptr;
    return std::unique_ptr<StackDso>(it->second(brandId));
}

std::shared_ptr<StackDso> currentStackDso()
{
    // The lock covers only the copying of the pointer. The copy keeps the driver alive if the slot
    // changes afterwards, while calls on the driver need its own callLock.
    QMutexLocker lock(&currentLock());
    return currentSlot();
}

void setCurrentStackDso(std::shared_ptr<StackDso> driver)
{
    std::shared_ptr<StackDso> previous;
    {
        QMutexLocker lock(&currentLock());
        previous.swap(currentSlot());
        currentSlot() = std::move(driver);
    }
    // The previous driver goes (when nobody else holds it) outside the lock:
    // its destructor closes instrument sessions.
}

void clearCurrentStackDso()
{
    setCurrentStackDso(nullptr);
}

} // namespace DsoStackV2
