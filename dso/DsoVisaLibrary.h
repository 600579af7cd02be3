#pragma once
// A VISA runtime loaded at run time by file name, with the entry points of
// the VISA C interface the stack calls. Only a bare file name is accepted: it
// is looked for in the program's own folder, then in the system's library
// folders; a name holding a path is refused.

#include "dso/DsoInterrupt.h"

#include <QLibrary>
#include <QString>

#include <cstdint>

namespace DsoStackV2 {

using ViStatus = int32_t;
using ViSession = uint32_t;
using ViUInt32 = uint32_t;
using ViAttr = uint32_t;
using ViAttrState = uint64_t;

constexpr ViStatus kViSuccess = 0;
constexpr ViStatus kViSuccessTermChar = 0x3FFF0005;
constexpr ViStatus kViSuccessMaxCnt = 0x3FFF0006;
constexpr ViStatus kViErrorTmo = ViStatus(0xBFFF0015u);
constexpr ViStatus kViErrorRsrcNfound = ViStatus(0xBFFF0011u);
constexpr ViAttr kViAttrTmoValue = 0x3FFF001Au;
constexpr ViAttr kViAttrTermcharEn = 0x3FFF0038u;

struct VisaLibrary {
    using OpenDefaultRMFn = ViStatus (*)(ViSession *);
    using FindRsrcFn = ViStatus (*)(ViSession, const char *, ViSession *, ViUInt32 *, char *);
    using FindNextFn = ViStatus (*)(ViSession, char *);
    using OpenFn = ViStatus (*)(ViSession, const char *, ViUInt32, ViUInt32, ViSession *);
    using CloseFn = ViStatus (*)(ViSession);
    using SetAttributeFn = ViStatus (*)(ViSession, ViAttr, ViAttrState);
    using ReadFn = ViStatus (*)(ViSession, unsigned char *, ViUInt32, ViUInt32 *);
    using WriteFn = ViStatus (*)(ViSession, const unsigned char *, ViUInt32, ViUInt32 *);
    using ClearFn = ViStatus (*)(ViSession);

    OpenDefaultRMFn viOpenDefaultRM = nullptr;
    FindRsrcFn viFindRsrc = nullptr;
    FindNextFn viFindNext = nullptr;
    OpenFn viOpen = nullptr;
    CloseFn viClose = nullptr;
    SetAttributeFn viSetAttribute = nullptr;
    ReadFn viRead = nullptr;
    WriteFn viWrite = nullptr;
    ClearFn viClear = nullptr;
    QLibrary library;
    QString fileName;

    // Loads `file` (a bare name). False when it is refused, does not load or
    // lacks a required function (then nothing stays loaded).
    bool load(const QString &file);
    void unload();
    bool isLoaded() const { return library.isLoaded(); }
    bool hasCore() const { return viOpenDefaultRM && viOpen && viRead && viWrite && viClose; }

    // One viRead of up to `count` bytes, waited for in slices of at most
    // kReadSliceMs (the session's time-out attribute set for each slice and
    // put back to timeoutMs afterwards), so that the interrupt ends the
    // wait within a slice instead of at the time-out; the status of the
    // last slice (VI_ERROR_TMO also when the interrupt ended it). Refused
    // (VI_ERROR_TMO, nothing read) while the interrupt is set. Without
    // viSetAttribute one plain viRead.
    static constexpr int kReadSliceMs = 100;
    ViStatus readSliced(ViSession session, unsigned char *buffer, ViUInt32 count, ViUInt32 *got, int timeoutMs,
                        const DsoInterrupt &interrupt) const;
};

// True for a name that holds no path (no '/', '\\' or drive colon).
bool isBareLibraryName(const QString &file);
// The platform's file name of a runtime named in the Windows form
// ("VISA32.DLL" -> "libvisa32.so").
QString visaPlatformFileName(const QString &file);
// Tests point the search at a folder of their own (empty: the program's folder).
void setVisaLibraryFolder(const QString &folder);
QString visaLibraryFolder();

} // namespace DsoStackV2
