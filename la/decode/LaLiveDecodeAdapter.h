#pragma once
// A decoder row as the live reader's streaming decoder: its two tasks run the
// handler's decode and report steps until the run ends.

#include "la/capture/LaLiveStream.h"

class LaDecodeHandler;

class LaLiveDecodeAdapter : public LaLiveDecodeHandler
{
public:
    explicit LaLiveDecodeAdapter(LaDecodeHandler *handler) : m_handler(handler) {}

    bool startLiveDecode(int index, QSemaphore *permits, QWaitCondition *newData, QMutex *mutex,
                         const std::atomic<int> *abortWord) override;
    void liveDecodeStep(bool report) override;
    void liveReportStep() override;
    void dropResultsBefore(quint64 timePs) override;
    void markLiveResults() override;

private:
    LaDecodeHandler *m_handler;
    const std::atomic<int> *m_abort = nullptr;
    bool m_started = false;
};
