// A reduced driver library for the tests of the binding: it stands for the
// fallback library file and lacks most entry points (among them paInit, so the
// binding does not scan for devices, and paGetInfo and CheckID, whose wrappers
// then answer their defaults). It records its calls as the full driver does.

#define DRVLIB_DRIVER_SIDE
#include "core/device/DrvLibApi.h"

#include "sim/core/SimJournal.h"
#include "sim/instrument/DriverJournal.h"

#include <algorithm>
#include <cstring>
#include <thread>

using sim::CallJournal;

extern "C" {

bool paViewerMode(bool viewer)
{
    simdrv::journal::paViewerMode(viewer);
    return true;
}

void paClose(void)
{
    simdrv::journal::paClose();
}

int32_t Init(int32_t value)
{
    simdrv::journal::Init(value);
    return 1;
}

void Close(void)
{
    simdrv::journal::Close();
}

void paSetSystemLogCallback(DrvLogCallback callback)
{
    simdrv::journal::paSetSystemLogCallback(callback);
    if (callback) // from a thread of the driver, as the full driver does
        std::thread([callback] { callback(1, "Fallback driver ready", 0); }).join();
}

int32_t paDevQueryCnt(void)
{
    simdrv::journal::paDevQueryCnt();
    return 0;
}

size_t simJournalText(char *buf, size_t cap)
{
    return CallJournal::instance().copyText(buf, cap);
}

void simJournalClear(void)
{
    CallJournal::instance().clear();
}

} // extern "C"
