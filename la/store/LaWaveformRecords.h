#pragma once
// The plain records of a logic-analyzer page's waveform view: the label-row
// record CHINFO (one row of the view: a channel, a bus, a protocol row or an
// analog row), the cursor set CURSOR_INFO (26 cursors A..Z, T the trigger
// cursor), the palette indices and the channel texts. They sit below the
// widgets and the file formats that carry them; the palette's colours are
// la/waveform/LaWaveformRecords.h's.
//
// Both records are copied byte for byte and stored raw in files, so their
// layouts are fixed (static_asserts below). Thread contract: plain data, no
// locking; the waveform area reads and writes them on the GUI thread.

#include <QString>
#include <QtGlobal>

#include <cstddef>

// ---- Label-row record ---------------------------------------------------

enum LaRowKind : quint32 {
    kLaRowChannel = 0,
    kLaRowBus = 1,
    kLaRowProtocol = 2,
    kLaRowExtDso = 4,      // channel 4096 + n of an external oscilloscope
    kLaRowMsoAnalog = 5,   // built-in analog channel 8192 + n
};

enum LaRowFlag : quint32 {
    kLaRowFlagMappedPort = 0x1,
    kLaRowFlagExpanded = 0x2,
    kLaRowFlagInverted = 0x4,
    kLaRowFlagDecodeSuspended = 0x8,
    kLaRowFlagSwapped = 0x40,
    kLaRowFlagUserList = 0x80,
    kLaRowFlagSyncCapture = 0x200,
};

constexpr int kLaExtDsoChannelBase = 4096;
constexpr int kLaMsoChannelBase = 8192;
constexpr int kLaMaxRows = 250;

struct CHINFO {
    char szLabelName[32];
    quint32 iLabelType;        // LaRowKind
    qint32 iChCount;
    qint32 *piChList;          // iChCount channel numbers, owned by the record (new[])
    quint32 iColorIdx;         // 0..15 into the label palette
    qint32 iHeight;            // pixels
    qint32 iDecodeIdx;         // decoder catalogue index, -1 none
    char szDecodeName[16];     // decoder plug-in name
    char szDisplayName[48];    // decoder display name
    qint32 iValueType;         // 0 Hex, 1 Dec, 2 Oct, 3 Bin, 4 ASCII, 6 Analog, 7 Analog(2' Comp.), 8 Value(2' Comp.)
    quint32 uFlags;            // LaRowFlag bits
    quint32 reserved1;
    qint64 i64VoltDiv;         // uV per division; 0 reads as 1,000,000
    qint32 iVoltOffset;        // tenths of a division
    quint8 reserved2[12];

    // Deep copy: frees this record's list, copies the 160 bytes, then gives
    // this record its own copy of the source's list. Assigning a record to
    // itself changes nothing.
    void assign(const CHINFO &src);
    // Frees the channel list and zeroes the whole record.
    void clear();
    // Replaces the channel list by a copy of `channels` (n entries).
    void setChannels(const qint32 *channels, int n);
    void setName(const QString &name);   // UTF-8, cut to 31 bytes on a character boundary
    QString name() const;
    // Name, kind, channels, plug-in name, decoder index, height, colour, value
    // type, flags, scale and offset agree (display name and reserved bytes are
    // not compared).
    bool isSameAs(const CHINFO &other) const;
    int firstChannel() const { return iChCount > 0 && piChList ? piChList[0] : -1; }
};
typedef CHINFO *LPCHINFO;

static_assert(sizeof(CHINFO) == 160, "CHINFO is a 160-byte file record");
static_assert(offsetof(CHINFO, piChList) == 40 && offsetof(CHINFO, iColorIdx) == 48, "CHINFO layout");
static_assert(offsetof(CHINFO, szDisplayName) == 76 && offsetof(CHINFO, iValueType) == 124, "CHINFO layout");
static_assert(offsetof(CHINFO, i64VoltDiv) == 136 && offsetof(CHINFO, iVoltOffset) == 144, "CHINFO layout");

// ---- Cursor set -----------------------------------------------------------

constexpr int kLaCursorCount = 26;
constexpr int kLaTriggerCursor = 19;   // 'T'

struct CURSOR_INFO {
    quint8 fCursorOn[kLaCursorCount];
    quint8 reserved[6];
    quint64 ui64CursorPos[kLaCursorCount];   // ps on the store's time axis

    // The initial set: A..E on, cursor i at i x 500,000,000 ps.
    void reset();
    bool isOn(int i) const { return i >= 0 && i < kLaCursorCount && fCursorOn[i]; }
    static QChar letter(int i) { return QChar('A' + i); }
};
typedef CURSOR_INFO *LPCURSOR_INFO;

static_assert(sizeof(CURSOR_INFO) == 240, "CURSOR_INFO is a 240-byte file record");
static_assert(offsetof(CURSOR_INFO, ui64CursorPos) == 32, "CURSOR_INFO layout");

// ---- Palette and texts ----------------------------------------------------

// Colour index of a channel row or bus starting at channel c: entry (c + 8) mod 12
// of {0, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13}.
int laChannelColorIndex(int channel);
// Colour of built-in analog channel n on a mixed-signal instrument.
int laMsoColorIndex(int n);
// Background and text palette indices of cursor i.
int laCursorColorIndex(int i);
int laCursorTextColorIndex(int i);
// "12", "EXT DSO CH1" (4096), "DSO CH0" (8192).
QString laChannelText(int channel);

// The channel is on the connected device (always true on the demonstration
// device; with pod B mapping channel c + 32 is tested).
bool laChannelPresent(int channel, bool deviceConnected, bool podBMapping, quint64 connectLow, quint64 connectHigh);
// The channel is part of the capture setting (false below 0, true for
// oscilloscope and analog channels from 4096).
bool laChannelInSetting(int channel, quint64 settingLow, quint64 settingHigh);
