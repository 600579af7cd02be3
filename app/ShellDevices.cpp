#include "app/ShellDevices.h"

#if __has_include("app/cDeviceManager.h") && __has_include("app/cMemManager.h") && __has_include("app/DrvLib.h")
#define SHELL_HAS_DRIVER 1
#include "app/DrvLib.h"
#include "app/cDeviceManager.h"
#include "app/cMemManager.h"
#else
#define SHELL_HAS_DRIVER 0
#endif

namespace shelldev {

#if SHELL_HAS_DRIVER
#error "driver binding present: adapt the shell's calls"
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
