#include "ethernet/report/BackgroundJobRunner.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdlib>
#include <list>
#include <mutex>
#include <thread>

namespace {

struct JobEntry {
    std::shared_ptr<std::thread> thread;
    std::shared_ptr<std::atomic<int>> done;
};

struct RunnerState {
    std::mutex mutex;
    std::list<JobEntry> jobs;
    bool exitRoutineRegistered = false;
    std::atomic<bool> shuttingDown{false};
};

// Never destroyed: the exit routine may run during static destruction.
RunnerState &state()
{
    static RunnerState *s = new RunnerState;
    return *s;
}

void exitRoutine()
{
    BackgroundJobRunner::shutdown();
}

} // namespace

void BackgroundJobRunner::run(std::function<void()> job)
{
    RunnerState &s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    for (auto it = s.jobs.begin(); it != s.jobs.end();) {
        if (it->done->load()) {
            if (it->thread->joinable())
                it->thread->join();
            it = s.jobs.erase(it);
        } else {
            ++it;
        }
    }
    if (!s.exitRoutineRegistered) {
        s.exitRoutineRegistered = true;
        if (QCoreApplication::instance())
            qAddPostRoutine(exitRoutine);
        else
            std::atexit(exitRoutine);
    }
    if (s.shuttingDown.load()) {
        lock.unlock();
        job();
        return;
    }
    auto done = std::make_shared<std::atomic<int>>(0);
    // The thread takes the job out and destroys it itself, so that what the
    // job holds is freed on the worker, never on the calling thread.
    auto held = std::make_shared<std::function<void()>>(std::move(job));
    std::shared_ptr<std::thread> thread;
    try {
        thread = std::make_shared<std::thread>([held, done]() {
            {
                std::function<void()> f = std::move(*held);
                f();
            }
            done->store(1);
        });
    } catch (...) {
        lock.unlock();
        (*held)();
        return;
    }
    s.jobs.push_back(JobEntry{thread, done});
}

bool BackgroundJobRunner::shuttingDown()
{
    return state().shuttingDown.load();
}

void BackgroundJobRunner::shutdown()
{
    RunnerState &s = state();
    s.shuttingDown.store(true);
    std::list<JobEntry> jobs;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        jobs.swap(s.jobs);
    }
    for (JobEntry &e : jobs) {
        if (e.thread->joinable())
            e.thread->join();
    }
}

int BackgroundJobRunner::threadCount()
{
    RunnerState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return int(s.jobs.size());
}

void discardInBackground(std::unique_ptr<EthReportDataBundle> bundle)
{
    if (!bundle)
        return;
    std::shared_ptr<EthReportDataBundle> held(bundle.release());
    BackgroundJobRunner::run([held]() {
        // The hash, then the result, then the packets; the record goes with the job.
        held->packetIndexByRow = QHash<int, int>();
        held->result = EthAnalysisResult();
        held->packets = QVector<EthernetReportPacket>();
    });
}
