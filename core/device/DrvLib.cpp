/*
 * Binds the device driver library at run time and puts wrappers around its entry points. load()
 * finds the library, resolves the entry points, counts the devices and gives each one a short
 * connect, set up and disconnect pass; unload() closes the driver and clears the pointers. All of
 * it shares one State: the wrappers read its pointers under a shared lock, while a separate mutex
 * guards the slot flags. Pages obtain a slot from connectDevice, pass it to the other calls and
 * give it back through paDisConnectDev.
 */
#include "core/device/DrvLib.h"

#include "core/base/UserNotice.h"
#include "core/logging/cSystemLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QReadWriteLock>

#include <cstring>
#include <mutex>

namespace DrvLib {

namespace {

const char *const kFirstName = "ZaREVodIZ64";
const char *const kFallbackName = "ViZEVavE64";

// Each entry point in the list becomes a function pointer member that starts as null. A
// default-built Entries therefore means that nothing is bound, which is what unload() relies on.
#define DRVLIB_POINTER(ret, name, params, args, journal) ret(*name) params = nullptr;
struct Entries {
    DRVLIB_ENTRY_POINTS(DRVLIB_POINTER)
};
#undef DRVLIB_POINTER

struct State {
    QLibrary *library = nullptr;
    bool fallback = false;
    Entries e;
    // A flag is true from takeSlot until freeSlot; slotMutex guards the array.
    bool slotInUse[kSlotCount] = {};
    int deviceCount = 0;
    int demoModelCount = 0;
    int family = 0;
    uint32_t defaultProtocol = kDefaultProtocolId;
    qint64 windowHandle = 0;
    bool viewerMode = false; // never switched on in this program
    QString folder;
};

State &st()
{
    static State state;
    return state;
}

// Guards the entry pointers: shared by every call and by UseGuard, exclusive
// for load and unload. Recursive, so a worker holding a UseGuard may call the
// wrappers.
QReadWriteLock &bindingLock()
{
    static QReadWriteLock lock(QReadWriteLock::Recursive);
    return lock;
}

// The thread running load/unload (holding the lock exclusively) calls the
// wrappers without locking; a thread holding shared locks must not wait for
// the exclusive one.
thread_local int t_writer = 0;
// Counts the shared holds of this thread, from CallGuard and UseGuard together, so that WriteGuard
// can tell whether waiting for the exclusive lock would mean waiting for itself.
thread_local int t_readers = 0;

// The slots need a lock of their own: wrapper calls hold bindingLock only in shared mode, so
// several threads can be connecting at once, and connectDevice takes its slot before it creates
// its CallGuard.
std::mutex &slotMutex()
{
    static std::mutex m;
    return m;
}

class CallGuard {
public:
    // A recursive QReadWriteLock still does not let the thread that holds it for writing lock it
    // for reading, so the wrappers called from load() would deadlock here without the t_writer
    // test. The decision is stored so that the destructor undoes exactly what was done.
    CallGuard() : m_locked(t_writer == 0)
    {
        if (m_locked) {
            bindingLock().lockForRead();
            ++t_readers;
        }
    }
    ~CallGuard()
    {
        if (m_locked) {
            --t_readers;
            bindingLock().unlock();
        }
    }

private:
    bool m_locked;
};

class WriteGuard {
public:
    WriteGuard() : m_locked(t_writer == 0 && t_readers == 0)
    {
        if (m_locked)
            bindingLock().lockForWrite();
        // Raised after the lock is held and lowered before it is released. It is a count, so a
        // nested WriteGuard takes no second lock and leaves the unlocking to the outer one.
        ++t_writer;
    }
    ~WriteGuard()
    {
        --t_writer;
        if (m_locked)
            bindingLock().unlock();
    }

private:
    bool m_locked;
};

void logLine(const QString &text)
{
    writeSystemLog(1, text);
}

template <typename F>
F resolveEntry(QLibrary *lib, const char *name)
{
    return reinterpret_cast<F>(lib->resolve(name));
}

bool tryLoad(QLibrary *lib, const char *name)
{
    // A folder set through setLibraryFolder is the one place searched. Without it the program's
    // own folder is tried first, and then the bare name, which leaves the search to the system's
    // library path.
    const QString dir = st().folder.isEmpty() ? QCoreApplication::applicationDirPath() : st().folder;
    lib->setFileName(QDir(dir).filePath(QLatin1String(name)));
    if (lib->load())
        return true;
    if (!st().folder.isEmpty())
        return false;
    lib->setFileName(QLatin1String(name));
    return lib->load();
}

void showMissingLibraryBox(const QString &file)
{
    showUserNotice(NoticeLevel::Critical, QString(),
                   QStringLiteral("The Program can't start because %1 is missing from your computer. Try reinstalling "
                                  "the program to fix this problem.")
                       .arg(file));
}

// Takes the lowest free slot, or the caller's own held slot; -1 when all are taken.
int takeSlot(uint32_t current)
{
    std::lock_guard<std::mutex> lock(slotMutex());
    // A caller that passes a slot already in use gets the same slot back, so reconnecting a page
    // does not use up a second one. Otherwise the lowest free slot is taken: with 0 and 1 in use
    // and 2 free, the answer is 2. Finding and marking happen under one hold of the mutex, so two
    // threads cannot get the same slot.
    if (current < uint32_t(kSlotCount) && st().slotInUse[current])
        return int(current);
    for (int i = 0; i < kSlotCount; ++i)
        if (!st().slotInUse[i]) {
            st().slotInUse[i] = true;
            return i;
        }
    return -1;
}

void freeSlot(uint32_t slot)
{
    std::lock_guard<std::mutex> lock(slotMutex());
    if (slot < uint32_t(kSlotCount))
        st().slotInUse[slot] = false;
}

} // namespace

// ---- plain wrappers -----------------------------------------------------------------

#define DRVLIB_DEFINE_WRAPPER(ret, name, params, args, journal)                                                       \
    ret name params                                                                                                   \
    {                                                                                                                 \
        CallGuard guard;                                                                                              \
        if (!st().e.name)                                                                                             \
            return ret();                                                                                             \
        return st().e.name args;                                                                                      \
    }
// Generates one function per plain entry point. Each holds the shared lock during the driver call,
// and returns the zero value of its type (0, false or null) when the entry point is not bound.
DRVLIB_PLAIN_ENTRY_POINTS(DRVLIB_DEFINE_WRAPPER)
#undef DRVLIB_DEFINE_WRAPPER

// ---- library ---------------------------------------------------------------------------

bool load()
{
    logLine(QStringLiteral("Loading device driver library"));
    WriteGuard guard;
    State &s = st();
    // A second call leaves the binding as it is and does not scan for devices again.
    if (s.library)
        return true;

    s.library = new QLibrary;
    s.fallback = false;
    if (!tryLoad(s.library, kFirstName)) {
        s.fallback = true;
        if (!tryLoad(s.library, kFallbackName)) {
            delete s.library;
            s.library = nullptr;
            s.fallback = false;
            // Both names have failed by now; the notice names the one tried last.
            showMissingLibraryBox(QLatin1String(kFallbackName));
            return false;
        }
    }
    logLine(QStringLiteral("Device driver library loaded"));

    // Resolve every entry point the program uses; a missing one stays null.
    Entries fresh;
#define DRVLIB_RESOLVE(ret, name, params, args, journal) fresh.name = resolveEntry<ret(*) params>(s.library, #name);
    DRVLIB_ENTRY_POINTS(DRVLIB_RESOLVE)
#undef DRVLIB_RESOLVE
    if (s.fallback) {
        // Init and Close belong to the first library file only.
        fresh.Init = nullptr;
        fresh.Close = nullptr;
    }
    // The pointers are stored in one step, after the fallback case has removed its two entries,
    // and the code below calls the driver through them.
    s.e = fresh;

    // Registered ahead of Init and the device scan, so that messages the driver sends during those
    // calls can reach the system log.
    if (s.e.paSetSystemLogCallback)
        s.e.paSetSystemLogCallback(&systemLogCallback);
    if (s.e.Init)
        s.e.Init(0);

    // The slot flags are not cleared here: after a reload, pages may still hold
    // their slots, and a held slot must never be handed out a second time.
    logLine(QStringLiteral("Preparing device manager"));

    // A library without paInit still counts as loaded; the scan and the device setup are skipped.
    if (!s.e.paInit)
        return true;

    logLine(QStringLiteral("Applying viewer mode setting"));
    if (s.e.paViewerMode)
        s.e.paViewerMode(s.viewerMode);

    logLine(QStringLiteral("Scanning for connected devices"));
    if (s.e.paInitExt)
        s.e.paInitExt(s.windowHandle);

    s.deviceCount = (s.e.paDevQueryCnt && !s.viewerMode) ? s.e.paDevQueryCnt() : 0;
    if (s.deviceCount <= 0) {
        s.deviceCount = 0;
        return true;
    }

    DevModelInfo first;
    // If no counted device gives its model information, the program carries on as if none were
    // attached.
    if (firstDeviceInfo(s.deviceCount, &first) == -1) {
        s.deviceCount = 0;
        return true;
    }

    logLine(QStringLiteral("Detected device model"));
    int family = s.family;
    uint32_t protocol = kDefaultProtocolId;
    // The first readable device decides the family used to connect all of them. For a code the
    // table does not cover, the earlier family stays and protocol is set to kDefaultProtocolId.
    if (lookupModelFamily(uint32_t(first.iModelCode), &family, &protocol))
        s.family = family;
    s.defaultProtocol = protocol;

    logLine(QStringLiteral("Preparing to initialize detected devices"));
    int initialised = 0;
    for (int k = 0; k < s.deviceCount; ++k) {
        logLine(QStringLiteral("Attempting to connect and initialize a device"));
        uint32_t slot = kNoDevice;
        // connectDevice reads the model argument only for a negative index, so the 131 has no
        // effect here. A device that fails to connect is skipped and the rest still get their
        // turn.
        if (!connectDevice(&slot, k, 131, s.family))
            continue;
        logLine(QStringLiteral("Device connected, applying default settings"));
        paSelectProtocol(slot, int32_t(s.defaultProtocol));
        paSetLAThreshold(slot, 3300);
        paSetI2CThreshold(slot, 3300);
        logLine(QStringLiteral("Device setup complete"));
        // The connection served only the setup, so its slot goes back and is free again for the
        // next device and for the pages.
        freeSlot(slot);
        if (s.e.paDisConnectDev)
            s.e.paDisConnectDev(slot, false);
        logLine(QStringLiteral("Device disconnected after setup"));
        ++initialised;
    }
    // The count drops to 0 only when every device failed. With three devices found and one set up,
    // it stays 3, because indexes are positions in the driver's own numbering.
    if (initialised == 0)
        s.deviceCount = 0;
    return true;
}

void unload()
{
    WriteGuard guard;
    State &s = st();
    // The driver's closing calls have to run while the library is still mapped, since the pointers
    // lead into its code. Clearing the entries afterwards makes later wrapper calls return their
    // defaults instead of jumping into unloaded memory.
    if (s.e.paClose)
        s.e.paClose();
    if (s.e.Close)
        s.e.Close();
    if (s.library) {
        s.library->unload();
        delete s.library;
        s.library = nullptr;
    }
    s.e = Entries();
    s.fallback = false;
}

bool isLoaded()
{
    CallGuard guard;
    return st().library != nullptr;
}

bool loadedFallback()
{
    CallGuard guard;
    return st().library && st().fallback;
}

void setWindowHandle(qint64 handle)
{
    // load() passes this handle to paInitExt, so it has to be set before load() to have an effect
    // there.
    st().windowHandle = handle;
}

// Follows the same rule as CallGuard, but for a scope the caller chooses: while it lives, an
// unload() on another thread waits, so a series of calls sees the same library throughout.
UseGuard::UseGuard() : m_locked(t_writer == 0)
{
    if (m_locked) {
        bindingLock().lockForRead();
        ++t_readers;
    }
}

UseGuard::~UseGuard()
{
    if (m_locked) {
        --t_readers;
        bindingLock().unlock();
    }
}

// ---- state ---------------------------------------------------------------------------------

int deviceCount() { return st().deviceCount; }
int demoModelCount() { return st().demoModelCount; }
int deviceFamily() { return st().family; }
void setDeviceFamily(int family) { st().family = family; }
uint32_t defaultProtocolId() { return st().defaultProtocol; }

bool isSlotInUse(uint32_t slot)
{
    std::lock_guard<std::mutex> lock(slotMutex());
    return slot < uint32_t(kSlotCount) && st().slotInUse[slot];
}

// ---- tables -----------------------------------------------------------------------------------

bool lookupModelFamily(uint32_t modelCode, int *family, uint32_t *defaultProtocol)
{
    struct Row {
        uint32_t minimum;
        uint32_t family;
        uint32_t protocol;
    };
    // Rows run from the highest minimum down and the first one not above the code wins, so a new
    // row must keep that order. Code 285 passes over 600, 400 and 300 and stops at 270, giving
    // family 2; code 303 stops at 300, giving family 3 and protocol 1302. Below 100 nothing
    // matches: the result is false and family is left untouched.
    static const Row rows[7] = {
        {600, 11, 100},        {400, 4, 100},         {300, 3, 1302},        {270, 2, 0x110041A},
        {200, 1, 0x110041A},   {100, 0, 0x110041A},   {100, 0, 0x110041A},
    };
    for (const Row &r : rows)
        if (r.minimum <= modelCode) {
            if (family)
                *family = int(r.family);
            if (defaultProtocol)
                *defaultProtocol = r.protocol;
            return true;
        }
    if (defaultProtocol)
        *defaultProtocol = kDefaultProtocolId;
    return false;
}

// Only family 3 uses different ids: 100 becomes 1100, 0x02101234 becomes 0x03101234, 6000 becomes
// 5000, and 1302 passes through unchanged. Apply it once per id, because a second pass would turn
// 1100 into 2100. The select functions below already call it, so they expect the unmapped id.
int32_t remapProtocolId(int32_t protocolId, int family)
{
    if (family != 3)
        return protocolId;
    if (protocolId >= 100 && protocolId <= 1299)
        return protocolId + 1000;
    const uint32_t upper = uint32_t(protocolId) >> 16;
    if (upper == 0x0210 || upper == 0x0310)
        return int32_t((0x0310u << 16) | (uint32_t(protocolId) & 0xFFFFu));
    if (protocolId >= 6000 && protocolId <= 6999)
        return protocolId - 1000;
    return protocolId;
}

// ---- enumeration and connection ------------------------------------------------------------------

int32_t paDevQueryCnt()
{
    CallGuard guard;
    State &s = st();
    // The stored count is also the border between real and demonstration indexes in deviceInfo, so
    // a new count moves the demonstration models to other indexes.
    s.deviceCount = (s.e.paDevQueryCnt && !s.viewerMode) ? s.e.paDevQueryCnt() : 0;
    return s.deviceCount;
}

// Asks for demonstration models 0, 1, 2 and so on until the answer is 0, and stores how many there
// were. deviceInfo accepts demonstration indexes only up to that number, so this has to run before
// they are used.
int countDevicesWithDemo()
{
    int demos = 0;
    {
        CallGuard guard;
        unsigned char scratch[24];
        // A driver that never answers 0 would loop forever; no product has
        // more than a few hundred models.
        while (demos < 4096) {
            std::memset(scratch, 0, sizeof scratch);
            if (paQueryDemoModel(demos, scratch, st().family) == 0)
                break;
            ++demos;
        }
        st().demoModelCount = demos;
    }
    return demos + paDevQueryCnt();
}

bool deviceInfo(int32_t index, DevModelInfo *record, int32_t value)
{
    if (!record || index < 0)
        return false;
    CallGuard guard;
    State &s = st();
    if (index < s.deviceCount) {
        if (!s.e.paDevQueryID || !s.e.paDevGetModelInfo)
            return false;
        record->iDevIndex = index;
        // Query 3 writes the model name at the start of the record and decides success. The
        // results of the later queries are not checked, so a field whose query fails may keep what
        // the record held before; clear the record first, as firstDeviceInfo does.
        if (!s.e.paDevGetModelInfo(index, 3, record, value))
            return false;
        s.e.paDevGetModelInfo(index, 4, record->szSerial, value);
        s.e.paDevGetModelInfo(index, 5, &record->iUsbSpeed, value);
        s.e.paDevGetModelInfo(index, 13, &record->iDevFigure, value);
        s.e.paDevGetModelInfo(index, 18, &record->iModelCode, value);
        s.e.paDevGetModelInfo(index, 26, &record->iMultiDevice, value);
        // Forces an end to both texts whatever the driver wrote, leaving at most 15 characters of
        // name and 31 of serial.
        record->szModelName[sizeof record->szModelName - 1] = '\0';
        record->szSerial[sizeof record->szSerial - 1] = '\0';
        return true;
    }
    // Demonstration models follow the real devices. With 2 devices and 3 models, index 2 is model
    // 0 and index 4 is model 2, while 5 is refused.
    if (index < s.deviceCount + s.demoModelCount) {
        const int32_t model = paQueryDemoModel(index - s.deviceCount, record, value);
        record->iModelCode = model;
        // The negated code is what makes isDemo() true: model 131 is stored as -131.
        record->iDevIndex = -model;
        std::memset(record->szSerial, 0, sizeof record->szSerial);
        record->iUsbSpeed = 0;
        record->szModelName[sizeof record->szModelName - 1] = '\0';
        return true;
    }
    return false;
}

// Returns 0 for success and -1 for none, not an index; the index of the device found is in
// record->iDevIndex.
int firstDeviceInfo(int32_t count, DevModelInfo *record)
{
    if (!record)
        return -1;
    record->clear();
    for (int32_t i = 0; i < count; ++i)
        if (deviceInfo(i, record, 0))
            return 0;
    return -1;
}

// slotOut works both ways: it brings in the slot the caller may already hold and takes out the one
// connected. An index of 0 or more connects that device, and a negative one starts demonstration
// mode with the given model. When connecting fails the slot is freed and *slotOut becomes
// kNoDevice, so the caller must not go on using its old slot. When no slot is free, *slotOut is
// left as it was.
bool connectDevice(uint32_t *slotOut, int32_t index, int32_t model, int32_t family)
{
    if (!slotOut)
        return false;
    if (index >= 0)
        logLine(QStringLiteral("Requesting device slot for device %1").arg(index));
    else
        logLine(QStringLiteral("Requesting demo mode device slot"));

    const int taken = takeSlot(*slotOut);
    if (taken < 0) {
        logLine(QStringLiteral("Unable to connect: too many devices already connected"));
        return false;
    }
    const uint32_t slot = uint32_t(taken);
    *slotOut = slot;
    auto fail = [&]() {
        freeSlot(slot);
        *slotOut = kNoDevice;
        return false;
    };

    CallGuard guard;
    State &s = st();
    if (index >= 0) {
        if (!s.e.paConnectDev) {
            logLine(QStringLiteral("Failed to connect to device %1: driver not ready").arg(index));
            logLine(QStringLiteral("Unable to establish connection for device %1").arg(index));
            return fail();
        }
        if (!s.e.paConnectDev(slot, index, family)) {
            logLine(QStringLiteral("Failed to connect to device %1").arg(index));
            return fail();
        }
        logLine(QStringLiteral("Device %1 connected successfully").arg(index));
        return true;
    }
    if (!s.e.paConnectDev || !s.e.paConnectDev(slot, index, family)) {
        logLine(QStringLiteral("Failed to start demo mode: driver not ready"));
        return fail();
    }
    // Demonstration mode takes two steps, since the model is set on a slot that paConnectDev has
    // already opened.
    if (!s.e.paSetDemoModel) {
        logLine(QStringLiteral("Failed to start demo mode: feature not available"));
        logLine(QStringLiteral("Unable to establish connection for device %1").arg(index));
        return fail();
    }
    if (s.e.paSetDemoModel(slot, model, family)) {
        logLine(QStringLiteral("Demo mode started for model %1").arg(uint32_t(model)));
        return true;
    }
    logLine(QStringLiteral("Failed to start demo mode for model %1").arg(uint32_t(model)));
    return fail();
}

bool paDisConnectDev(uint32_t slot, bool flag)
{
    if (slot >= uint32_t(kSlotCount))
        return false;
    freeSlot(slot);
    CallGuard guard;
    return st().e.paDisConnectDev ? st().e.paDisConnectDev(slot, flag) : false;
}

// ---- protocol selection ------------------------------------------------------------------------------

bool paSelectProtocol(uint32_t slot, int32_t protocolId)
{
    CallGuard guard;
    // The watchdog is switched off on this slot before the protocol changes. This wrapper takes
    // the shared lock again inside the guard above, which works because the lock is recursive.
    paSetWatchDog(slot, false);
    const int32_t id = remapProtocolId(protocolId, st().family);
    return st().e.paSelectProtocol ? st().e.paSelectProtocol(slot, id) : false;
}

bool paSelectProtocolOC(uint32_t slot, int32_t protocolId, int64_t sampleRate, bool a, bool b)
{
    CallGuard guard;
    paSetWatchDog(slot, false);
    const int32_t id = remapProtocolId(protocolId, st().family);
    return st().e.paSelectProtocolOC ? st().e.paSelectProtocolOC(slot, id, sampleRate, a, b) : false;
}

bool paSelectExtPin(uint32_t slot, int32_t kind)
{
    // Kinds 3 and 4 share the driver value 3, and anything outside 1..4 is sent as 0.
    const int32_t sent = kind == 1 ? 1 : kind == 2 ? 2 : (kind == 3 || kind == 4) ? 3 : 0;
    CallGuard guard;
    return st().e.paSelectExtPin ? st().e.paSelectExtPin(slot, sent) : false;
}

bool CheckID(int32_t protocolId)
{
    CallGuard guard;
    // Without this entry point every id is accepted, unlike the other wrappers, which answer
    // false.
    return st().e.CheckID ? st().e.CheckID(protocolId) : true;
}

// load() hands this function to the driver. The text is converted to a QString before it is passed
// on, so the log does not depend on the driver's buffer.
void systemLogCallback(int32_t level, const char *text, int32_t line)
{
    if (!text)
        return;
    writeSystemLog(level, QString::fromUtf8(text), line);
}

void setLibraryFolder(const QString &folder)
{
    // tryLoad reads the folder, so a change takes effect at the next load() that has no library
    // loaded yet.
    st().folder = folder;
}

} // namespace DrvLib
