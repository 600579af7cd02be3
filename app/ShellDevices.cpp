#include "app/ShellDevices.h"

#if __has_include("core/device/cDeviceManager.h") && __has_include("core/device/cMemManager.h") && __has_include("core/device/DrvLib.h")
#define SHELL_HAS_DRIVER 1
#include "core/device/DrvLib.h"
#include "core/device/cDeviceManager.h"
#include "core/device/cMemManager.h"
#else
#define SHELL_HAS_DRIVER 0
#endif

namespace shelldev {

#if SHELL_HAS_DRIVER
cDeviceManager *createDeviceManager() { return new cDeviceManager; }
void destroyDeviceManager(cDeviceManager *manager) { delete manager; }
cMemManager *createMemManager() { return new cMemManager; }
void destroyMemManager(cMemManager *manager) { delete manager; }

void scanDevicesQuietly(cDeviceManager *manager)
{
    // The device manager's scan without questions is the start-up's scan.
    manager->scanDevices(false);
}

QList<QPair<QString, QString>> chooseFirstDevices(cDeviceManager *manager)
{
    int first = -1;
    for (int i = 0; i < cDeviceManager::kMaxAnswering; ++i) {
        if (manager->answeringIndex(i) != 0) {
            first = i;
            break;
        }
    }
    manager->setFirstChosenPosition(first);
    QList<QPair<QString, QString>> devices;
    if (first == -1) {
        manager->setChosenCount(1);
        manager->setFirstChosenPosition(0);
        manager->setDemo(true);
        return devices;
    }
    manager->setDemo(false);
    for (int i = 0; i < manager->chosenCount(); ++i) {
        if (i >= cDeviceManager::kMaxRecords) {
            devices.append({QString(), QString()});
            continue;
        }
        const DevModelInfo &r = manager->record(i);
        devices.append({QString::fromLatin1(r.szModelName, int(qstrnlen(r.szModelName, sizeof r.szModelName))),
                        QString::fromLatin1(r.szSerial, int(qstrnlen(r.szSerial, sizeof r.szSerial)))});
    }
    return devices;
}

bool isDemo(const cDeviceManager *manager) { return !manager || manager->isDemo(); }
void setMemoryPercent(cMemManager *manager, int percent) { manager->setMemoryPercent(percent); }
void setDriverLanguage(int code) { DrvLib::SetLang(code); }
void enableFirmwareDownload(bool enable) { DrvLib::paEnableDL_FW(enable); }
bool loadDriver() { return DrvLib::load(); }
void unloadDriver() { DrvLib::unload(); }
void setMainWindowHandle(qint64 handle) { DrvLib::setWindowHandle(handle); }
#else
// Without the driver binding the shell runs as on a machine without
// instrument: no device manager, demo mode.
cDeviceManager *createDeviceManager() { return nullptr; }
void destroyDeviceManager(cDeviceManager *) {}
cMemManager *createMemManager() { return nullptr; }
void destroyMemManager(cMemManager *) {}
void scanDevicesQuietly(cDeviceManager *) {}
QList<QPair<QString, QString>> chooseFirstDevices(cDeviceManager *) { return {}; }
bool isDemo(const cDeviceManager *) { return true; }
void setMemoryPercent(cMemManager *, int) {}
void setDriverLanguage(int) {}
void enableFirmwareDownload(bool) {}
bool loadDriver() { return true; }
void unloadDriver() {}
void setMainWindowHandle(qint64) {}
#endif

} // namespace shelldev
