/*
 * Passes the URL to QDesktopServices and returns its answer unchanged.
 */
#include "platform/Desktop.h"

#include <QDesktopServices>

namespace platform {

bool openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace platform
