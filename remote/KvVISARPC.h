#pragma once
// KvVISARPC: the binding of the RPC server library ("ZiZID64", loaded at run
// time from the program's own folder only). It resolves the library's
// exports, registers the server's five handler entry points with it, starts
// and stops it, and turns its failures into codes and texts:
//   0 none, 1 no version export ("Library Version Error"), 2 cannot load
//   ("Load Library Error", with the loader's message), 3 no Close export,
//   6 no Start export ("Load Library Error"), 10 Start failed ("Internal
//   Server Error").

#include <QLibrary>
#include <QObject>
#include <QString>

class KvVISARPC : public QObject
{
    Q_OBJECT
public:
    explicit KvVISARPC(QObject *parent = nullptr);
    ~KvVISARPC() override;

    // The folder the library is loaded from (the program's folder unless a
    // test sets another); never the system's search path.
    static void setLibraryFolder(const QString &folder);
    static QString libraryFolder();

    void setHandler(int index, void *entryPoint);
    bool start(quint16 port);
    bool isListening() const;
    void close();
    int errorCode() const { return m_error; }
    QString errorText() const;
    bool isLoaded() const { return m_library.isLoaded(); }

private:
    bool load();
    void unload();

    using StartFn = bool (*)(unsigned short);
    using CloseFn = void (*)();
    using IsListeningFn = bool (*)();
    using SetHandlerFn = int (*)(int, void *);

    QLibrary m_library;
    StartFn m_start = nullptr;
    CloseFn m_close = nullptr;
    IsListeningFn m_isListening = nullptr;
    QFunctionPointer m_getPort = nullptr;
    QFunctionPointer m_getError = nullptr;
    QFunctionPointer m_version = nullptr;
    SetHandlerFn m_setHandler = nullptr;
    void *m_handlers[5] = {};
    int m_error = 0;
};
