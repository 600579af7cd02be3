/*
 * Derives a memory budget from the free physical memory and measures the process working set
 * against it. refresh() stores the figures in KiB; the percentage queries read the working set
 * anew but divide by the budget of the last refresh().
 */
#include "core/device/cMemManager.h"

#include "platform/Platform.h"

#include <limits>

namespace {

// Shared by all instances and held by pointer, so a probe must outlive its use.
const cMemManager::Probe *g_probe = nullptr;

bool availableBytes(quint64 *bytes)
{
    if (g_probe)
        return g_probe->available(bytes);
    platform::MemoryStatus status;
    if (!platform::memoryStatus(status))
        return false;
    *bytes = status.availPhysical;
    return true;
}

quint64 workingSetBytes()
{
    return g_probe ? g_probe->workingSet() : platform::processWorkingSet();
}

// KiB figures are 32-bit: a machine with more than 2 TiB free reports the largest value.
int toKiB(quint64 bytes)
{
    const quint64 kib = bytes >> 10;
    return kib > quint64(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(kib);
}

} // namespace

cMemManager::cMemManager(QObject *parent) : QObject(parent)
{
    refresh();
    setMemoryPercent(50);
}

void cMemManager::setProbe(const Probe *probe)
{
    g_probe = probe;
}

int cMemManager::refresh()
{
    quint64 avail = 0;
    m_availableKiB = availableBytes(&avail) ? toKiB(avail) : 0;
    // The free figure is taken before this trim, the working set after it.
    if (!g_probe)
        platform::trimWorkingSet();
    m_workingSetKiB = toKiB(workingSetBytes());
    // With 8388608 KiB free the budget is 6710886 KiB; the fraction is cut off.
    m_budgetKiB = int(double(m_availableKiB) * 0.8);
    return m_budgetKiB;
}

double cMemManager::usedPercentValue() const
{
    const double used = double(toKiB(workingSetBytes())) * 100.0;
    // A zero budget (the memory query failed) counts every non-zero working set as full.
    if (m_budgetKiB == 0)
        return used > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return used / double(m_budgetKiB);
}

void cMemManager::setMemoryPercent(int percent)
{
    m_memoryPercent = (percent >= 0 && percent <= 100) ? percent : 50;
}
