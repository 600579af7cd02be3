#pragma once
// DrvLib: the binding to the instrument driver library.
//
// The one place that loads the driver library ("ZaREVodIZ64", falling back to
// "ViZEVavE64"; the program's own folder is searched first), resolves its entry
// points and keeps the table of 32 device slots. Everything else calls the
// driver through the wrappers below, with a device slot number (0..31) as
// handle; 32 means "no device" everywhere.
//
// Every wrapper forwards its arguments unchanged and returns the entry's
// result; when the loaded library lacks the entry point the wrapper calls
// nothing and returns 0 / false (CheckID returns true then).
//
// Threads: load, unload, connect, disconnect and protocol selection run in the
// GUI thread. Capture workers call the set-up and data wrappers for their own
// slot. A wrapper never runs while the library is being unloaded or loaded:
// every wrapper holds the binding's shared lock for the length of its call,
// and load/unload take it exclusively. A worker that keeps using memory the
// driver handed out (the read-queue block of paReadQueueData) or that must not
// see the library change under it holds a DrvLib::UseGuard for its whole run;
// a reload then waits until the run has ended. Never hold a UseGuard in the
// thread that loads or unloads.

#include "core/device/DevModelInfo.h"
#include "core/device/DrvLibApi.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>

namespace DrvLib {

constexpr uint32_t kNoDevice = 32;
constexpr int kSlotCount = 32;
constexpr uint32_t kDefaultProtocolId = 0x110041A;

// ---- library -------------------------------------------------------------------

// Loads the library (logging each step), registers the log callback, calls
// Init when the first name loaded, and scans, connects, sets up and
// disconnects every instrument found. False only when neither file loads
// (after the message box). With a library already loaded: true at once.
bool load();
// paClose, Close, unload; afterwards nothing is resolved. Slot flags, counts
// and the family stay.
void unload();
bool isLoaded();
// True when the fallback file ("ViZEVavE64") was loaded.
bool loadedFallback();

// The main window's native handle handed to paInitExt at load.
void setWindowHandle(qint64 handle);

// Holds the binding for a worker's run (see above).
class UseGuard {
public:
    UseGuard();
    ~UseGuard();
    UseGuard(const UseGuard &) = delete;
    UseGuard &operator=(const UseGuard &) = delete;

private:
    bool m_locked;
};

// ---- state ---------------------------------------------------------------------

int deviceCount();        // real devices at the last count
int demoModelCount();     // demonstration models offered at the last count
int deviceFamily();       // 0, 1, 2, 3, 4 or 11
void setDeviceFamily(int family);
uint32_t defaultProtocolId(); // from the model-family table at the last load
bool isSlotInUse(uint32_t slot);

// ---- tables ----------------------------------------------------------------------

// Model-family table: the first row whose minimum model code is not above the
// code (unsigned) gives family and default protocol id. False for a model code
// below 100 (family untouched by callers, protocol 0x110041A).
bool lookupModelFamily(uint32_t modelCode, int *family, uint32_t *defaultProtocol);
// The protocol id sent to a device of the family (remapped for family 3 only).
int32_t remapProtocolId(int32_t protocolId, int family);

// ---- enumeration and connection ---------------------------------------------------

int32_t paDevQueryCnt();          // also stored as the device count; 0 when missing
int countDevicesWithDemo();       // real devices plus demonstration models
bool deviceInfo(int32_t index, DevModelInfo *record, int32_t value);
int firstDeviceInfo(int32_t count, DevModelInfo *record); // 0, or -1 when no index answers
// Takes the lowest free slot and connects device `index` (negative: the
// demonstration model `model`). On success *slot is the slot and its flag is
// set; on failure *slot is 32, except when all 32 slots are taken (then *slot
// is left as it was). A caller that passes the slot it already holds gets that
// slot again, so a reconnect never leaks a slot.
bool connectDevice(uint32_t *slot, int32_t index, int32_t model, int32_t family);
// Clears the slot's flag first, then disconnects; false for slot 32 or more.
bool paDisConnectDev(uint32_t slot, bool flag);

// ---- protocol selection --------------------------------------------------------------

// Watchdog off, family-3 remapping, then the entry point; false when missing.
bool paSelectProtocol(uint32_t slot, int32_t protocolId);
bool paSelectProtocolOC(uint32_t slot, int32_t protocolId, int64_t sampleRate, bool a, bool b);
// Kind 1 -> 1, 2 -> 2, 3 and 4 -> 3, anything else -> 0.
bool paSelectExtPin(uint32_t slot, int32_t kind);
bool CheckID(int32_t protocolId); // true when the entry point is missing

// The driver's log lines: written to the system log when it exists.
void systemLogCallback(int32_t level, const char *text, int32_t line);

// ---- the plain wrappers (one per entry point, see core/device/DrvLibApi.h) ---------------------

#define DRVLIB_DECLARE_WRAPPER(ret, name, params, args, journal) ret name params;
DRVLIB_PLAIN_ENTRY_POINTS(DRVLIB_DECLARE_WRAPPER)
#undef DRVLIB_DECLARE_WRAPPER

// ---- test seams ---------------------------------------------------------------------------

// Looks for the library files only in this folder (empty: the program's
// folder first, then the platform's library search).
void setLibraryFolder(const QString &folder);

} // namespace DrvLib
