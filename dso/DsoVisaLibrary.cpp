/*
 * Turns a Windows-style runtime name into the platform's library file, loads it and resolves the
 * VISA entry points into function pointers. load starts from an unloaded state and either sets the
 * required pointers or undoes itself through unload, so after a success only viSetAttribute and
 * viClear can be null. readSliced then makes the runtime's blocking read interruptible.
 */
#include "dso/DsoVisaLibrary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

namespace DsoStackV2 {

namespace {

QString &folderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

// The name is later appended to a folder path, so separators, drive colons and dot names would
// lead away from a file in that folder.
bool isBareLibraryName(const QString &file)
{
    const QString t = file.trimmed();
    return !t.isEmpty() && !t.contains(QLatin1Char('/')) && !t.contains(QLatin1Char('\\'))
           && !t.contains(QLatin1Char(':')) && t != QLatin1String(".") && t != QLatin1String("..");
}

QString visaPlatformFileName(const QString &file)
{
    QString base = file.trimmed().toLower();
    if (base.endsWith(QLatin1String(".dll")))
        base.chop(4);
    return QStringLiteral("lib") + base + QStringLiteral(".so");
}

void setVisaLibraryFolder(const QString &folder)
{
    folderOverride() = folder;
}

QString visaLibraryFolder()
{
    return folderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : folderOverride();
}

bool VisaLibrary::load(const QString &file)
{
    unload();
    if (!isBareLibraryName(file))
        return false;
    const QString name = visaPlatformFileName(file);
    const QString own = visaLibraryFolder() + QLatin1Char('/') + name;
    // The program's folder first; otherwise the bare name, which the dynamic
    // loader looks for in the system's library folders only.
    library.setFileName(QFileInfo::exists(own) ? own : name);
    // With this hint the runtime stays in memory after unload; it has to be set before the library
    // is loaded to take effect.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load())
        return false;
    viOpenDefaultRM = reinterpret_cast<OpenDefaultRMFn>(library.resolve("viOpenDefaultRM"));
    viFindRsrc = reinterpret_cast<FindRsrcFn>(library.resolve("viFindRsrc"));
    viFindNext = reinterpret_cast<FindNextFn>(library.resolve("viFindNext"));
    viOpen = reinterpret_cast<OpenFn>(library.resolve("viOpen"));
    viClose = reinterpret_cast<CloseFn>(library.resolve("viClose"));
    viSetAttribute = reinterpret_cast<SetAttributeFn>(library.resolve("viSetAttribute"));
    viRead = reinterpret_cast<ReadFn>(library.resolve("viRead"));
    viWrite = reinterpret_cast<WriteFn>(library.resolve("viWrite"));
    viClear = reinterpret_cast<ClearFn>(library.resolve("viClear"));
    if (!hasCore() || !viFindRsrc || !viFindNext) {
        unload();
        return false;
    }
    // Keeps the name as it was given, not the platform form that was loaded.
    fileName = file.trimmed();
    return true;
}

void VisaLibrary::unload()
{
    viOpenDefaultRM = nullptr;
    viFindRsrc = nullptr;
    viFindNext = nullptr;
    viOpen = nullptr;
    viClose = nullptr;
    viSetAttribute = nullptr;
    viRead = nullptr;
    viWrite = nullptr;
    viClear = nullptr;
    if (library.isLoaded())
        library.unload();
    fileName.clear();
}

ViStatus VisaLibrary::readSliced(ViSession session, unsigned char *buffer, ViUInt32 count, ViUInt32 *got, int timeoutMs,
                                 const DsoInterrupt &interrupt) const
{
    *got = 0;
    if (interrupt.isSet())
        return kViErrorTmo;
    if (!viSetAttribute)
        return viRead(session, buffer, count, got);
    QElapsedTimer clock;
    clock.start();
    ViStatus st = kViErrorTmo;
    while (*got < count) {
        // With a 250 ms time-out the slices are 100, 100 and about 50 ms. Bytes from a slice that
        // timed out are kept, and the next read continues behind them.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        viSetAttribute(session, kViAttrTmoValue, ViAttrState(qMin<qint64>(left, kReadSliceMs)));
        ViUInt32 n = 0;
        st = viRead(session, buffer + *got, count - *got, &n);
        *got += n;
        // A status other than a time-out ends the read at once, be it the end of the reply, a
        // terminator, a full buffer or an error.
        if (st != kViErrorTmo || interrupt.isSet())
            break;
    }
    viSetAttribute(session, kViAttrTmoValue, ViAttrState(timeoutMs));
    return st;
}

} // namespace DsoStackV2
