/*
 * Holds one process-wide handler, offers it each notice first, and writes the notice to the system
 * log when there is none or it answers false.
 */
#include "core/base/UserNotice.h"

#include "core/logging/cSystemLog.h"

#include <atomic>

namespace {
std::atomic<NoticeHandler> g_handler{nullptr};
}

void setNoticeHandler(NoticeHandler handler) { g_handler.store(handler); }

NoticeHandler noticeHandler() { return g_handler.load(); }

void showUserNotice(NoticeLevel level, const QString &title, const QString &text)
{
    // One atomic read serves both test and call, so another thread clearing the handler cannot
    // make this pointer null in between.
    if (NoticeHandler handler = g_handler.load())
        if (handler(int(level), title, text))
            return;
    writeSystemLog(1, title + QStringLiteral(": ") + text);
}
