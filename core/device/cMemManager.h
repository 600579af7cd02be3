#pragma once
// cMemManager: free physical memory, the process working set and the memory
// percent setting that caps how much of the free memory a capture may fill.
// Owned by the main window, lives in the GUI thread.

#include <QObject>

class cMemManager : public QObject
{
public:
    explicit cMemManager(QObject *parent = nullptr);

    // Re-reads the figures (trimming the working set first); returns the budget in KiB.
    int refresh();
    // The current working set (read again) x 100 / the stored budget.
    double usedPercentValue() const;
    double usedPercent() const { return usedPercentValue(); }
    bool isFull() const { return usedPercentValue() >= 100.0; }
    bool isOverBudget() const { return usedPercentValue() > double(m_memoryPercent); }
    int memoryPercent() const { return m_memoryPercent; }
    // Values outside 0..100 store 50.
    void setMemoryPercent(int percent);

    int availableKiB() const { return m_availableKiB; }
    int workingSetKiB() const { return m_workingSetKiB; }
    int budgetKiB() const { return m_budgetKiB; }

    // Test seam: replaces the two system figures (bytes); null restores the platform's.
    struct Probe {
        bool (*available)(quint64 *bytes);
        quint64 (*workingSet)();
    };
    static void setProbe(const Probe *probe);

private:
    int m_availableKiB = 0;
    int m_workingSetKiB = 0;
    int m_budgetKiB = 0;
    int m_memoryPercent = 50;
};
