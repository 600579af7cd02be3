#include "remote/KvVISARPC.h"

#include <QCoreApplication>
#include <QThread>

namespace {

QString &folderOverride()
{
    static QString folder;
    return folder;
}

// Unloading is retried a bounded number of times (10 ms apart).
constexpr int kUnloadTries = 50;

} // namespace

void KvVISARPC::setLibraryFolder(const QString &folder)
{
    folderOverride() = folder;
}

QString KvVISARPC::libraryFolder()
{
    return folderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : folderOverride();
}

KvVISARPC::KvVISARPC(QObject *parent) : QObject(parent)
{
    // An absolute name: the library is taken from this folder or not at all.
    m_library.setFileName(libraryFolder() + QStringLiteral("/ZiZID64"));
    // The library keeps threads of its own that may outlive its Close: it
    // stays mapped once loaded (an unload only forgets it).
    m_library.setLoadHints(QLibrary::PreventUnloadHint);
}

KvVISARPC::~KvVISARPC()
{
    if (m_close) {
        m_close();
        unload();
        m_error = 0;
    } else {
        m_error = 3;
    }
}

void KvVISARPC::setHandler(int index, void *entryPoint)
{
    if (index >= 0 && index < 5)
        m_handlers[index] = entryPoint;
}

bool KvVISARPC::load()
{
    if (!m_library.isLoaded() && !m_library.load()) {
        m_error = 2;
        return false;
    }
    m_start = reinterpret_cast<StartFn>(m_library.resolve("Start"));
    m_close = reinterpret_cast<CloseFn>(m_library.resolve("Close"));
    m_isListening = reinterpret_cast<IsListeningFn>(m_library.resolve("IsListening"));
    m_getPort = m_library.resolve("GetPort");
    m_getError = m_library.resolve("GetError");
    m_version = m_library.resolve("get_version_string");
    if (!m_version) {
        m_error = 1;
        unload();
        return false;
    }
    // A library without SetHandler serves nothing of ours, but is not called
    // through a missing export.
    m_setHandler = reinterpret_cast<SetHandlerFn>(m_library.resolve("SetHandler"));
    if (m_setHandler) {
        for (int i = 0; i < 5; ++i) {
            if (m_handlers[i])
                m_setHandler(i, m_handlers[i]);
        }
    }
    m_error = 0;
    return true;
}

void KvVISARPC::unload()
{
    for (int i = 0; i < kUnloadTries && m_library.isLoaded(); ++i) {
        m_library.unload();
        QThread::msleep(10);
    }
    m_start = nullptr;
    m_close = nullptr;
    m_isListening = nullptr;
    m_getPort = nullptr;
    m_getError = nullptr;
    m_version = nullptr;
    m_setHandler = nullptr;
}

bool KvVISARPC::start(quint16 port)
{
    if (!load())
        return false;
    if (!m_start) {
        m_error = 6;
        return false;
    }
    const bool ok = m_start(port);
    m_error = ok ? 0 : 10;
    return ok;
}

bool KvVISARPC::isListening() const
{
    return m_isListening ? m_isListening() : false;
}

void KvVISARPC::close()
{
    if (!m_close) {
        m_error = 3;
        return;
    }
    m_close();
    unload();
    m_error = 0;
}

QString KvVISARPC::errorText() const
{
    QString message;
    switch (m_error) {
    case 0: return tr("No Error");
    case 1: message = tr("Library Version Error"); break;
    case 2: case 3: case 4: case 5: case 6: message = tr("Load Library Error"); break;
    case 10: message = tr("Internal Server Error"); break;
    default: return tr("No Error");
    }
    QString text = tr("Error") + QStringLiteral(": ") + message + QStringLiteral(" (%1)").arg(m_error);
    if (m_error == 2)
        text += QStringLiteral(", ") + m_library.errorString();
    return text;
}
