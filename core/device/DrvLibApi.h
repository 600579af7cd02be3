#pragma once
// The entry points of the instrument driver library as this program calls them
// (C linkage; a bool is one byte, 0 false and 1 true). Included by the driver
// binding (core/device/DrvLib.cpp), which resolves them by name, and by the
// demonstration driver (sim/instrument), which defines them, so both sides
// agree on every argument and result type. No Qt here.
//
// Every entry point except those marked "no slot" takes the device slot number
// (0..31) as its first argument.

#include <cstdint>

extern "C" {
typedef void (*DrvLogCallback)(int32_t level, const char *text, int32_t line);
}

// X(result, name, (parameters), (argument names))
//
// DRVLIB_SPECIAL_ENTRY_POINTS: called by the binding itself or through a
// wrapper with its own rules (see core/device/DrvLib.h). DRVLIB_PLAIN_ENTRY_POINTS:
// each has a wrapper DrvLib::<name> that forwards its arguments unchanged.
#define DRVLIB_SPECIAL_ENTRY_POINTS(X)                                                                                \
    X(bool, paViewerMode, (bool viewer), (viewer))                                       /* no slot */                \
    X(bool, paInit, (void), ())                                                          /* no slot; presence only */ \
    X(bool, paInitExt, (int64_t windowHandle), (windowHandle))                           /* no slot */                \
    X(void, paClose, (void), ())                                                         /* no slot */                \
    X(int32_t, Init, (int32_t value), (value))                                           /* no slot */                \
    X(void, Close, (void), ())                                                           /* no slot */                \
    X(void, paSetSystemLogCallback, (DrvLogCallback callback), (callback))               /* no slot */                \
    X(bool, CheckID, (int32_t protocolId), (protocolId))                                 /* no slot */                \
    X(int32_t, paDevQueryCnt, (void), ())                                                /* no slot */                \
    X(bool, paDevQueryID, (int32_t index, char *id, int32_t size), (index, id, size))   /* no slot; presence only */ \
    X(bool, paDisConnectDev, (uint32_t slot, bool flag), (slot, flag))                                               \
    X(bool, paSelectProtocol, (uint32_t slot, int32_t protocolId), (slot, protocolId))                               \
    X(bool, paSelectProtocolOC, (uint32_t slot, int32_t protocolId, int64_t sampleRate, bool a, bool b),             \
      (slot, protocolId, sampleRate, a, b))                                                                           \
    X(bool, paSelectExtPin, (uint32_t slot, int32_t kind), (slot, kind))

#define DRVLIB_PLAIN_ENTRY_POINTS(X)                                                                                  \
    X(void, SetLang, (int32_t language), (language))                                     /* no slot */                \
    X(bool, paEnableDL_FW, (bool enable), (enable))                                      /* no slot */                \
    X(bool, paDevGetModelInfo, (int32_t index, int32_t query, void *answer, int32_t value),                          \
      (index, query, answer, value))                                                     /* no slot */                \
    X(int32_t, paQueryDemoModel, (int32_t index, void *record, int32_t value), (index, record, value)) /* no slot */  \
    X(bool, paIsDevUsed, (int32_t index), (index))                                       /* no slot */                \
    X(bool, paConnectDev, (uint32_t slot, int32_t index, int32_t family), (slot, index, family))                     \
    X(bool, paSetDemoModel, (uint32_t slot, int32_t model, int32_t family), (slot, model, family))                   \
    X(int32_t, paIsConnectDev, (uint32_t slot), (slot))                                                              \
    X(bool, paSetWatchDog, (uint32_t slot, bool on), (slot, on))                                                     \
    X(bool, paGetInfo, (uint32_t slot, int32_t code, void *answer), (slot, code, answer))                            \
    X(bool, paSendCmd, (uint32_t slot, int32_t command, const void *data, int32_t length),                           \
      (slot, command, data, length))                                                                                  \
    X(bool, paEnableLAMode, (uint32_t slot, bool on), (slot, on))                                                    \
    X(bool, paEnablePureLAMode, (uint32_t slot, bool on), (slot, on))                                                \
    X(bool, paEnableExtPin, (uint32_t slot, bool on), (slot, on))                                                    \
    X(bool, paSetChMask, (uint32_t slot, uint64_t mask), (slot, mask))                                               \
    X(bool, paSetChWidth, (uint32_t slot, int32_t width), (slot, width))                                             \
    X(bool, paSetDDRParam, (uint32_t slot, int32_t a, int32_t b), (slot, a, b))                                      \
    X(bool, paSetGlitchFilter, (uint32_t slot, const void *block, int32_t size, uint8_t value),                      \
      (slot, block, size, value))                                                                                     \
    X(bool, paSetPassCnt, (uint32_t slot, int32_t count), (slot, count))                                             \
    X(bool, paSetStateMode, (uint32_t slot, bool a, uint8_t mode), (slot, a, mode))                                  \
    X(bool, paSetTrigIn, (uint32_t slot, int32_t value), (slot, value))                                              \
    X(bool, paSetSampleRate, (uint32_t slot, int64_t rate), (slot, rate))                                            \
    X(bool, paSetSelI2CPort, (uint32_t slot, int32_t port), (slot, port))                                            \
    X(bool, paSetTimeOutValue, (uint32_t slot, int32_t ms), (slot, ms))                                              \
    X(bool, paSetBlockSize, (uint32_t slot, int32_t size), (slot, size))                                             \
    X(bool, paSetLAThreshold, (uint32_t slot, int32_t mv), (slot, mv))                                               \
    X(bool, paSetI2CThreshold, (uint32_t slot, int32_t mv), (slot, mv))                                              \
    X(bool, laRun, (uint32_t slot), (slot))                                                                          \
    X(bool, laStop, (uint32_t slot), (slot))                                                                         \
    X(int32_t, laRead, (uint32_t slot, void *buffer, int32_t size), (slot, buffer, size))                            \
    X(bool, laGetChActivity, (uint32_t slot, void *buffer, int32_t channels), (slot, buffer, channels))              \
    X(bool, paReadThread, (uint32_t slot, void *buffer, int64_t size, bool freeRun, int32_t position),               \
      (slot, buffer, size, freeRun, position))                                                                        \
    X(int32_t, paReadThreadStatus, (uint32_t slot, int64_t *bytesRead), (slot, bytesRead))                           \
    X(bool, paReadThreadInfo, (uint32_t slot, uint64_t *start, uint64_t *end, uint64_t *trigger),                    \
      (slot, start, end, trigger))                                                                                    \
    X(bool, paStop, (uint32_t slot), (slot))                                                                         \
    X(bool, paInitReadQueue, (uint32_t slot, int32_t mode, int32_t param), (slot, mode, param))                      \
    X(bool, paReadQueueData, (uint32_t slot, unsigned char **block, int32_t *byteCount), (slot, block, byteCount))   \
    X(int32_t, paReadQueueDataCnt, (uint32_t slot), (slot))                                                          \
    X(bool, paCloseReadQueue, (uint32_t slot), (slot))

#define DRVLIB_ENTRY_POINTS(X) DRVLIB_SPECIAL_ENTRY_POINTS(X) DRVLIB_PLAIN_ENTRY_POINTS(X)

// Declarations for the driver's side (define DRVLIB_DRIVER_SIDE before including).
#ifdef DRVLIB_DRIVER_SIDE
#define DRVLIB_DECLARE_ENTRY(ret, name, params, args) ret name params;
extern "C" {
DRVLIB_ENTRY_POINTS(DRVLIB_DECLARE_ENTRY)
}
#undef DRVLIB_DECLARE_ENTRY
#endif
