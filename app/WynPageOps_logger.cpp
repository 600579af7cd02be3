// Logger recordings opened from the main window: the conversion window turns
// the chosen sections into capture files, and the one it picked for loading
// is opened as a page.

#include "app/WynPageOps.h"

#include "app/WYNMainWindow.h"
#include "la/files/ui/LaLoggerConvertDlg.h"

#include <QFileInfo>

namespace {

// The main window's logger converter: the engine's conversion with the main
// window's texts for its result codes.
class MainWindowLoggerConverter : public la::files::LaLoggerConverter
{
public:
    QString errorText(int code) const override { return loggerFileErrorText(code); }
};

} // namespace

bool WynPageOps::isLoggerRecording(const QString &path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("log"), Qt::CaseInsensitive) == 0;
}

bool WynPageOps::openLoggerRecording(const QString &path)
{
    MainWindowLoggerConverter converter;
    LaLogOpenDlg dlg(path, &converter, m_win);
    // A recording that cannot be read has had its message; there is nothing to choose.
    if (!dlg.isRecordingReadable())
        return false;
    if (dlg.exec() != QDialog::Accepted || dlg.loadFile().isEmpty())
        return false;
    onOpenFile(dlg.loadFile());
    return true;
}
