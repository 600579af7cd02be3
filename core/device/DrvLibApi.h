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

// X(result, name, (parameters), (argument names), journal)
//
// journal: what the demonstration driver's call journal (sim/core/SimJournal.h)
// writes for a call, as an expression over the parameters: line(v, ...) one
// line "name(v,...)" of these values; poll(v, ...) the same for a polling call
// (a line equal to the last one is not repeated); sent(slot, command, data,
// length) the line "name(slot,command,n)" with n the length of the block sent
// (0 without data), and the block itself. ptrArg(p) is 1 for a pointer, 0 for
// null. The binding ignores this column.
//
// DRVLIB_SPECIAL_ENTRY_POINTS: called by the binding itself or through a
// wrapper with its own rules (see core/device/DrvLib.h). DRVLIB_PLAIN_ENTRY_POINTS:
// each has a wrapper DrvLib::<name> that forwards its arguments unchanged.
#define DRVLIB_SPECIAL_ENTRY_POINTS(X)                                                                                \
    X(bool, paViewerMode, (bool viewer), (viewer), line(viewer)) /* no slot */                                        \
    X(bool, paInit, (void), (), line()) /* no slot; presence only */                                                  \
    X(bool, paInitExt, (int64_t windowHandle), (windowHandle), line(windowHandle != 0)) /* no slot */                 \
    X(void, paClose, (void), (), line()) /* no slot */                                                                \
    X(int32_t, Init, (int32_t value), (value), line(value)) /* no slot */                                             \
    X(void, Close, (void), (), line()) /* no slot */                                                                  \
    X(void, paSetSystemLogCallback, (DrvLogCallback callback), (callback), line(callback != nullptr)) /* no slot */   \
    X(bool, CheckID, (int32_t protocolId), (protocolId), line(protocolId)) /* no slot */                              \
    X(int32_t, paDevQueryCnt, (void), (), line()) /* no slot */                                                       \
    X(bool, paDevQueryID, (int32_t index, char *id, int32_t size), (index, id, size), line(index)) /* no slot; presence only */ \
    X(bool, paDisConnectDev, (uint32_t slot, bool flag), (slot, flag), line(slot, flag))                              \
    X(bool, paSelectProtocol, (uint32_t slot, int32_t protocolId), (slot, protocolId), line(slot, protocolId))        \
    X(bool, paSelectProtocolOC, (uint32_t slot, int32_t protocolId, int64_t sampleRate, bool a, bool b), (slot, protocolId, sampleRate, a, b), line(slot, protocolId, sampleRate, a, b)) \
    X(bool, paSelectExtPin, (uint32_t slot, int32_t kind), (slot, kind), line(slot, kind))

#define DRVLIB_PLAIN_ENTRY_POINTS(X)                                                                                  \
    X(void, SetLang, (int32_t language), (language), line(language)) /* no slot */                                    \
    X(bool, paEnableDL_FW, (bool enable), (enable), line(enable)) /* no slot */                                       \
    X(bool, paDevGetModelInfo, (int32_t index, int32_t query, void *answer, int32_t value), (index, query, answer, value), line(index, query, ptrArg(answer), value)) /* no slot */ \
    X(int32_t, paQueryDemoModel, (int32_t index, void *record, int32_t value), (index, record, value), line(index, ptrArg(record), value)) /* no slot */ \
    X(bool, paIsDevUsed, (int32_t index), (index), line(index)) /* no slot */                                         \
    X(bool, paConnectDev, (uint32_t slot, int32_t index, int32_t family), (slot, index, family), line(slot, index, family)) \
    X(bool, paSetDemoModel, (uint32_t slot, int32_t model, int32_t family), (slot, model, family), line(slot, model, family)) \
    X(int32_t, paIsConnectDev, (uint32_t slot), (slot), poll(slot))                                                   \
    X(bool, paSetWatchDog, (uint32_t slot, bool on), (slot, on), line(slot, on))                                      \
    X(bool, paGetInfo, (uint32_t slot, int32_t code, void *answer), (slot, code, answer), line(slot, code))           \
    X(bool, paSendCmd, (uint32_t slot, int32_t command, const void *data, int32_t length), (slot, command, data, length), sent(slot, command, data, length)) \
    X(bool, paEnableLAMode, (uint32_t slot, bool on), (slot, on), line(slot, on))                                     \
    X(bool, paEnablePureLAMode, (uint32_t slot, bool on), (slot, on), line(slot, on))                                 \
    X(bool, paEnableExtPin, (uint32_t slot, bool on), (slot, on), line(slot, on))                                     \
    X(bool, paSetChMask, (uint32_t slot, uint64_t mask), (slot, mask), line(slot, mask))                              \
    X(bool, paSetChWidth, (uint32_t slot, int32_t width), (slot, width), line(slot, width))                           \
    X(bool, paSetDDRParam, (uint32_t slot, int32_t a, int32_t b), (slot, a, b), line(slot, a, b))                     \
    X(bool, paSetGlitchFilter, (uint32_t slot, const void *block, int32_t size, uint8_t value), (slot, block, size, value), line(slot, ptrArg(block), size, value)) \
    X(bool, paSetPassCnt, (uint32_t slot, int32_t count), (slot, count), line(slot, count))                           \
    X(bool, paSetStateMode, (uint32_t slot, bool a, uint8_t mode), (slot, a, mode), line(slot, a, mode))              \
    X(bool, paSetTrigIn, (uint32_t slot, int32_t value), (slot, value), line(slot, value))                            \
    X(bool, paSetSampleRate, (uint32_t slot, int64_t rate), (slot, rate), line(slot, rate))                           \
    X(bool, paSetSelI2CPort, (uint32_t slot, int32_t port), (slot, port), line(slot, port))                           \
    X(bool, paSetTimeOutValue, (uint32_t slot, int32_t ms), (slot, ms), line(slot, ms))                               \
    X(bool, paSetBlockSize, (uint32_t slot, int32_t size), (slot, size), line(slot, size))                            \
    X(bool, paSetLAThreshold, (uint32_t slot, int32_t mv), (slot, mv), line(slot, mv))                                \
    X(bool, paSetI2CThreshold, (uint32_t slot, int32_t mv), (slot, mv), line(slot, mv))                               \
    X(bool, laRun, (uint32_t slot), (slot), line(slot))                                                               \
    X(bool, laStop, (uint32_t slot), (slot), line(slot))                                                              \
    X(int32_t, laRead, (uint32_t slot, void *buffer, int32_t size), (slot, buffer, size), poll(slot, size))           \
    X(bool, laGetChActivity, (uint32_t slot, void *buffer, int32_t channels), (slot, buffer, channels), poll(slot, channels)) \
    X(bool, paReadThread, (uint32_t slot, void *buffer, int64_t size, bool freeRun, int32_t position), (slot, buffer, size, freeRun, position), line(slot, ptrArg(buffer), size, freeRun, position)) \
    X(int32_t, paReadThreadStatus, (uint32_t slot, int64_t *bytesRead), (slot, bytesRead), poll(slot, ptrArg(bytesRead))) \
    X(bool, paReadThreadInfo, (uint32_t slot, uint64_t *start, uint64_t *end, uint64_t *trigger), (slot, start, end, trigger), line(slot)) \
    X(bool, paStop, (uint32_t slot), (slot), line(slot))                                                              \
    X(bool, paInitReadQueue, (uint32_t slot, int32_t mode, int32_t param), (slot, mode, param), line(slot, mode, param)) \
    X(bool, paReadQueueData, (uint32_t slot, unsigned char **block, int32_t *byteCount), (slot, block, byteCount), poll(slot)) \
    X(int32_t, paReadQueueDataCnt, (uint32_t slot), (slot), poll(slot))                                               \
    X(bool, paCloseReadQueue, (uint32_t slot), (slot), line(slot))

#define DRVLIB_ENTRY_POINTS(X) DRVLIB_SPECIAL_ENTRY_POINTS(X) DRVLIB_PLAIN_ENTRY_POINTS(X)

// Declarations for the driver's side (define DRVLIB_DRIVER_SIDE before including).
#ifdef DRVLIB_DRIVER_SIDE
#define DRVLIB_DECLARE_ENTRY(ret, name, params, args, journal) ret name params;
extern "C" {
DRVLIB_ENTRY_POINTS(DRVLIB_DECLARE_ENTRY)
}
#undef DRVLIB_DECLARE_ENTRY
#endif
