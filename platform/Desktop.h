#pragma once
// Hand-over to the desktop: opening a URL with the user's handler for its
// scheme (for a "mailto:" URL, the mail program with a prepared message).

#include <QUrl>

namespace platform {

// Asks the desktop to open the URL; false when no handler took it.
bool openUrl(const QUrl &url);

} // namespace platform
