#pragma once
// The few calls the shell (main window, start-up, entry) makes on the device
// driver binding, the device manager and the memory manager, gathered in one
// place.

#include <QList>
#include <QPair>
#include <QString>

class cDeviceManager;
class cMemManager;

namespace shelldev {

cDeviceManager *createDeviceManager();
void destroyDeviceManager(cDeviceManager *manager);
cMemManager *createMemManager();
void destroyMemManager(cMemManager *manager);

// The start-up's device scan without questions or boxes: fills the device
// records and the answering-index table, sets the demo flag.
void scanDevicesQuietly(cDeviceManager *manager);
// The start-up worker's choice: the first answering position (or demo mode);
// returns {model name, identification text} of every chosen device, empty in
// demo mode.
QList<QPair<QString, QString>> chooseFirstDevices(cDeviceManager *manager);
bool isDemo(const cDeviceManager *manager);

void setMemoryPercent(cMemManager *manager, int percent);
void setDriverLanguage(int code);
void enableFirmwareDownload(bool enable);

// The driver library (the entry function's load and unload).
bool loadDriver();
void unloadDriver();
void setMainWindowHandle(qint64 handle);

} // namespace shelldev
