#pragma once
// DevModelInfo: the 72-byte device information record that the driver binding
// fills (DrvLib::deviceInfo, DrvLib::firstDeviceInfo) and the device manager
// keeps for up to 32 devices. All integers are 32-bit little-endian; the
// record is handed to the driver as it is (the driver writes the model name at
// its start), so its layout is fixed.

#include <cstdint>
#include <cstddef>
#include <cstring>

struct DevModelInfo {
    char szModelName[16];   // model name, NUL-terminated (driver query 3)
    char szSerial[32];      // identification (serial) text, NUL-terminated (query 4); empty for a demonstration model
    int32_t iDevIndex;      // device index given to paConnectDev; the negated model code for a demonstration model
    int32_t iModelCode;     // model code (query 18), or the demonstration model's code
    int32_t iReserved;      // not written by the binding
    int32_t iUsbSpeed;      // 0 not reported, 1 USB 1.1, 2 USB 2.0, 3 USB 3.0 (query 5)
    int32_t iDevFigure;     // device figure copied into a page when it connects (query 13)
    int32_t iMultiDevice;   // non-zero: can take part in a multi-device capture (query 26)

    void clear() { std::memset(this, 0, sizeof *this); }
    bool isDemo() const { return iDevIndex < 0; }
};

static_assert(sizeof(DevModelInfo) == 72, "DevModelInfo is a 72-byte driver record");
static_assert(offsetof(DevModelInfo, iDevIndex) == 48 && offsetof(DevModelInfo, iModelCode) == 52
                  && offsetof(DevModelInfo, iUsbSpeed) == 60 && offsetof(DevModelInfo, iDevFigure) == 64
                  && offsetof(DevModelInfo, iMultiDevice) == 68,
              "DevModelInfo field offsets");
