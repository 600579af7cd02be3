#pragma once
// The interrupt of one oscilloscope session: one page's stacked capture, one
// Connect of the settings dialog, one run of the flow editor. Once it is
// requested, every further instrument call of that session is refused and a
// call waiting inside its transport or driver gives up within one read slice;
// no other session notices. The session that owns it clears it when it
// starts over (a connect, a capture set-up); the transports, devices and
// drivers it drives share it (shared_ptr), so it outlives whichever of them
// goes last. Safe from any thread.

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <memory>

namespace DsoStackV2 {

class DsoInterrupt
{
public:
    void request() { m_set.store(true); }
    // Set for good: the session is ending, no connect or set-up clears it.
    void requestForGood()
    {
        m_forGood.store(true);
        m_set.store(true);
    }
    void clear()
    {
        if (!m_forGood.load())
            m_set.store(false);
    }
    bool isSet() const { return m_set.load(); }
    // A session that replays an instrument (the fuzz harnesses): every wait
    // passes at once.
    void skipWaits(bool skip) { m_skipWaits.store(skip); }

    // Sleeps `ms` milliseconds in short steps; false (at once) when the
    // interrupt is or becomes set.
    bool wait(int ms) const
    {
        if (m_skipWaits.load())
            return !isSet();
        QElapsedTimer t;
        t.start();
        while (!isSet()) {
            const qint64 left = ms - t.elapsed();
            if (left <= 0)
                return true;
            QThread::msleep(ulong(qMin<qint64>(left, 10)));
        }
        return false;
    }

private:
    std::atomic<bool> m_set{false};
    std::atomic<bool> m_forGood{false};
    std::atomic<bool> m_skipWaits{false};
};

using DsoInterruptPtr = std::shared_ptr<DsoInterrupt>;

// What holds a session's interrupt (a transport, a device, a driver): its
// own until the session binds its one; binding null keeps the one it has.
class DsoInterruptible
{
public:
    virtual ~DsoInterruptible() = default;
    void bindInterrupt(DsoInterruptPtr interrupt)
    {
        if (!interrupt || interrupt == m_interrupt)
            return;
        m_interrupt = std::move(interrupt);
        interruptBound();
    }
    const DsoInterruptPtr &interrupt() const { return m_interrupt; }
    bool interrupted() const { return m_interrupt->isSet(); }

protected:
    // Passes the interrupt on to what this one drives.
    virtual void interruptBound() {}

    DsoInterruptPtr m_interrupt = std::make_shared<DsoInterrupt>();
};

} // namespace DsoStackV2
