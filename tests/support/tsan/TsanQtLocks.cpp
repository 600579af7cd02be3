// ThreadSanitizer and Qt's locks.
//
// Qt is not built with the sanitizer, so its mutexes (futex based), read-write
// locks, semaphores, thread joins and thread-pool hand-overs are invisible to
// it and every access they order looks like a race. Linked into the test
// programs of the ThreadSanitizer build (and exported to the demonstration
// driver they load), these definitions take the place of Qt's entry points:
// each forwards to Qt's own function and tells the sanitizer what it did.
// Calls Qt makes inside its own library are not seen here; the memory
// operations Qt makes inside its own library are left out (the suppressions
// below), so every access of our own code is still checked.

#include <QMutex>
#include <QReadWriteLock>
#include <QRunnable>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QVariant>
#include <QWaitCondition>

#include <sanitizer/tsan_interface.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Qt's own definition of `mangled`, found after ours.
template <typename Fn>
Fn real(const char *mangled)
{
    void *p = dlsym(RTLD_NEXT, mangled);
    if (!p) {
        std::fprintf(stderr, "TsanQtLocks: %s not found\n", mangled);
        std::abort();
    }
    return reinterpret_cast<Fn>(p);
}

#define QT_REAL(type, mangled) static const auto fn = real<type>(mangled)

unsigned mutexFlags(const QMutex *m)
{
    return m->isRecursive() ? __tsan_mutex_write_reentrant : 0u;
}

// Which way each read-write lock this thread holds was taken (unlock() does not say).
struct HeldRwLock {
    const void *lock;
    bool read;
};
thread_local std::vector<HeldRwLock> t_rwHeld;

void noteRw(const void *lock, bool read) { t_rwHeld.push_back({lock, read}); }

bool takeRw(const void *lock)
{
    for (auto it = t_rwHeld.rbegin(); it != t_rwHeld.rend(); ++it) {
        if (it->lock == lock) {
            const bool read = it->read;
            t_rwHeld.erase(std::next(it).base());
            return read;
        }
    }
    return false;
}

void annotateUnlock(QMutex *m)
{
    __tsan_mutex_pre_unlock(m, 0);
    __tsan_mutex_post_unlock(m, 0);
}

void annotateLock(QMutex *m)
{
    const unsigned f = mutexFlags(m);
    __tsan_mutex_pre_lock(m, f);
    __tsan_mutex_post_lock(m, f, 0);
}

// A pool task that carries the hand-over from start() into the pool thread and
// the task's end back to waitForDone().
class AnnotatedRunnable : public QRunnable {
public:
    AnnotatedRunnable(QRunnable *inner, QThreadPool *pool) : m_inner(inner), m_pool(pool) { setAutoDelete(true); }
    void run() override
    {
        __tsan_acquire(this);
        const bool own = m_inner->autoDelete();
        m_inner->run();
        if (own)
            delete m_inner;
        __tsan_release(m_pool);
    }

private:
    QRunnable *m_inner;
    QThreadPool *m_pool;
};

} // namespace

// ---- QMutex -----------------------------------------------------------------

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    QT_REAL(void (*)(QMutex *), "_ZN6QMutex4lockEv");
    const unsigned f = mutexFlags(this);
    __tsan_mutex_pre_lock(this, f);
    fn(this);
    __tsan_mutex_post_lock(this, f, 0);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    QT_REAL(bool (*)(QMutex *, int), "_ZN6QMutex7tryLockEi");
    const unsigned f = mutexFlags(this) | __tsan_mutex_try_lock;
    __tsan_mutex_pre_lock(this, f);
    const bool ok = fn(this, timeout);
    __tsan_mutex_post_lock(this, ok ? f : (f | __tsan_mutex_try_lock_failed), 0);
    return ok;
}

void QMutex::unlock() noexcept
{
    QT_REAL(void (*)(QMutex *), "_ZN6QMutex6unlockEv");
    __tsan_mutex_pre_unlock(this, 0);
    fn(this);
    __tsan_mutex_post_unlock(this, 0);
}

// ---- QReadWriteLock ---------------------------------------------------------

void QReadWriteLock::lockForRead()
{
    QT_REAL(void (*)(QReadWriteLock *), "_ZN14QReadWriteLock11lockForReadEv");
    __tsan_mutex_pre_lock(this, __tsan_mutex_read_lock);
    fn(this);
    __tsan_mutex_post_lock(this, __tsan_mutex_read_lock, 0);
    noteRw(this, true);
}

bool QReadWriteLock::tryLockForRead()
{
    return tryLockForRead(0);
}

bool QReadWriteLock::tryLockForRead(int timeout)
{
    QT_REAL(bool (*)(QReadWriteLock *, int), "_ZN14QReadWriteLock14tryLockForReadEi");
    const unsigned f = __tsan_mutex_read_lock | __tsan_mutex_try_lock;
    __tsan_mutex_pre_lock(this, f);
    const bool ok = fn(this, timeout);
    __tsan_mutex_post_lock(this, ok ? f : (f | __tsan_mutex_try_lock_failed), 0);
    if (ok)
        noteRw(this, true);
    return ok;
}

void QReadWriteLock::lockForWrite()
{
    QT_REAL(void (*)(QReadWriteLock *), "_ZN14QReadWriteLock12lockForWriteEv");
    __tsan_mutex_pre_lock(this, 0);
    fn(this);
    __tsan_mutex_post_lock(this, 0, 0);
    noteRw(this, false);
}

bool QReadWriteLock::tryLockForWrite()
{
    return tryLockForWrite(0);
}

bool QReadWriteLock::tryLockForWrite(int timeout)
{
    QT_REAL(bool (*)(QReadWriteLock *, int), "_ZN14QReadWriteLock15tryLockForWriteEi");
    const unsigned f = __tsan_mutex_try_lock;
    __tsan_mutex_pre_lock(this, f);
    const bool ok = fn(this, timeout);
    __tsan_mutex_post_lock(this, ok ? f : (f | __tsan_mutex_try_lock_failed), 0);
    if (ok)
        noteRw(this, false);
    return ok;
}

void QReadWriteLock::unlock()
{
    QT_REAL(void (*)(QReadWriteLock *), "_ZN14QReadWriteLock6unlockEv");
    const unsigned f = takeRw(this) ? __tsan_mutex_read_lock : 0u;
    __tsan_mutex_pre_unlock(this, f);
    fn(this);
    __tsan_mutex_post_unlock(this, f);
}

// ---- QWaitCondition: the wait releases and retakes the caller's lock ------------

bool QWaitCondition::wait(QMutex *lockedMutex, QDeadlineTimer deadline)
{
    QT_REAL(bool (*)(QWaitCondition *, QMutex *, QDeadlineTimer), "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    annotateUnlock(lockedMutex);
    const bool ok = fn(this, lockedMutex, deadline);
    annotateLock(lockedMutex);
    return ok;
}

bool QWaitCondition::wait(QMutex *lockedMutex, unsigned long time)
{
    QT_REAL(bool (*)(QWaitCondition *, QMutex *, unsigned long), "_ZN14QWaitCondition4waitEP6QMutexm");
    annotateUnlock(lockedMutex);
    const bool ok = fn(this, lockedMutex, time);
    annotateLock(lockedMutex);
    return ok;
}

namespace {
template <typename Wait>
bool waitRw(QReadWriteLock *lock, Wait wait)
{
    const bool read = takeRw(lock);
    const unsigned f = read ? __tsan_mutex_read_lock : 0u;
    __tsan_mutex_pre_unlock(lock, f);
    __tsan_mutex_post_unlock(lock, f);
    const bool ok = wait();
    __tsan_mutex_pre_lock(lock, f);
    __tsan_mutex_post_lock(lock, f, 0);
    noteRw(lock, read);
    return ok;
}
} // namespace

bool QWaitCondition::wait(QReadWriteLock *lockedReadWriteLock, QDeadlineTimer deadline)
{
    QT_REAL(bool (*)(QWaitCondition *, QReadWriteLock *, QDeadlineTimer),
            "_ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer");
    return waitRw(lockedReadWriteLock, [&] { return fn(this, lockedReadWriteLock, deadline); });
}

bool QWaitCondition::wait(QReadWriteLock *lockedReadWriteLock, unsigned long time)
{
    QT_REAL(bool (*)(QWaitCondition *, QReadWriteLock *, unsigned long), "_ZN14QWaitCondition4waitEP14QReadWriteLockm");
    return waitRw(lockedReadWriteLock, [&] { return fn(this, lockedReadWriteLock, time); });
}

// ---- QSemaphore: a release happens before the acquire that takes it ---------------

void QSemaphore::acquire(int n)
{
    QT_REAL(void (*)(QSemaphore *, int), "_ZN10QSemaphore7acquireEi");
    fn(this, n);
    __tsan_acquire(this);
}

bool QSemaphore::tryAcquire(int n)
{
    QT_REAL(bool (*)(QSemaphore *, int), "_ZN10QSemaphore10tryAcquireEi");
    const bool ok = fn(this, n);
    if (ok)
        __tsan_acquire(this);
    return ok;
}

bool QSemaphore::tryAcquire(int n, int timeout)
{
    QT_REAL(bool (*)(QSemaphore *, int, int), "_ZN10QSemaphore10tryAcquireEii");
    const bool ok = fn(this, n, timeout);
    if (ok)
        __tsan_acquire(this);
    return ok;
}

void QSemaphore::release(int n)
{
    QT_REAL(void (*)(QSemaphore *, int), "_ZN10QSemaphore7releaseEi");
    __tsan_release(this);
    fn(this, n);
}

// ---- QThread: the thread's work happens before a wait() that saw it end ---------

void QThread::start(Priority priority)
{
    QT_REAL(void (*)(QThread *, Priority), "_ZN7QThread5startENS_8PriorityE");
    if (!property("_tsanFinished").toBool()) {
        setProperty("_tsanFinished", true);
        // Emitted on the ending thread itself, before Qt marks it finished.
        QObject::connect(this, &QThread::finished, this, [this] { __tsan_release(this); }, Qt::DirectConnection);
    }
    fn(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    QT_REAL(bool (*)(QThread *, QDeadlineTimer), "_ZN7QThread4waitE14QDeadlineTimer");
    const bool ok = fn(this, deadline);
    if (ok)
        __tsan_acquire(this);
    return ok;
}

bool QThread::wait(unsigned long time)
{
    QT_REAL(bool (*)(QThread *, unsigned long), "_ZN7QThread4waitEm");
    const bool ok = fn(this, time);
    if (ok)
        __tsan_acquire(this);
    return ok;
}

// ---- QThreadPool: start() happens before the task, the task before waitForDone() --

void QThreadPool::start(QRunnable *runnable, int priority)
{
    QT_REAL(void (*)(QThreadPool *, QRunnable *, int), "_ZN11QThreadPool5startEP9QRunnablei");
    if (!runnable)
        return;
    auto *task = new AnnotatedRunnable(runnable, this);
    __tsan_release(task);
    fn(this, task, priority);
}

bool QThreadPool::tryStart(QRunnable *runnable)
{
    QT_REAL(bool (*)(QThreadPool *, QRunnable *), "_ZN11QThreadPool8tryStartEP9QRunnable");
    if (!runnable)
        return false;
    auto *task = new AnnotatedRunnable(runnable, this);
    __tsan_release(task);
    if (fn(this, task))
        return true;
    task->setAutoDelete(false);
    delete task;
    return false;
}

void QThreadPool::start(std::function<void()> functionToRun, int priority)
{
    start(QRunnable::create(std::move(functionToRun)), priority);
}

bool QThreadPool::tryStart(std::function<void()> functionToRun)
{
    QRunnable *r = QRunnable::create(std::move(functionToRun));
    if (tryStart(r))
        return true;
    delete r;
    return false;
}

bool QThreadPool::waitForDone(int msecs)
{
    QT_REAL(bool (*)(QThreadPool *, int), "_ZN11QThreadPool11waitForDoneEi");
    const bool ok = fn(this, msecs);
    if (ok)
        __tsan_acquire(this);
    return ok;
}

// ---- Sanitizer defaults of these test programs ----------------------------------

// Qt-internal memory operations (allocations, condition variables and lists of
// its thread pool, threads and event queues) are ordered by Qt's own futex
// locks, which the sanitizer cannot see: interceptors called from QtCore do not
// count as accesses. Synchronisation made there still counts.
extern "C" const char *__tsan_default_suppressions()
{
    return "called_from_lib:libQt5Core.so.5\n";
}

extern "C" const char *__tsan_default_options()
{
    return "second_deadlock_stack=1:history_size=4";
}

