#pragma once
// A box for the user asked for by code that shows no widgets (the driver
// binding, the settings paths). The shell installs the handler that shows it;
// without a handler, or when the handler cannot show it (off the GUI thread),
// the text goes to the system log as "title: text".

#include <QString>

enum class NoticeLevel { Information = 0, Warning = 1, Critical = 2 };

// level is a NoticeLevel; answers whether the notice was shown.
using NoticeHandler = bool (*)(int level, const QString &title, const QString &text);
void setNoticeHandler(NoticeHandler handler);
NoticeHandler noticeHandler();

void showUserNotice(NoticeLevel level, const QString &title, const QString &text);
