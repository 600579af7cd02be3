#pragma once
// The quick-set table of the logic-analyzer page: one row per protocol the
// QuickSet menu offers (the decoder to add, the protocol code the instrument
// is switched to, the proposed threshold and the protocol ports the row can
// use), and the settings record the quick set proposes and the confirm dialog
// edits.

#include <QString>
#include <QtGlobal>

struct LaQuickSetRow {
    int index;          // quick-set index (menu value)
    int protocolCode;   // trigger-mode number; 2 is the plain logic-analyzer mode
    const char *decoderName;
    int thresholdMv;
    quint32 portBits;   // protocol-port capabilities that offer a port variant
};

// The rows in menu order (the table ends with index -1, not included here).
const LaQuickSetRow *laQuickSetRows(int *count);
// The row of a quick-set index; null when there is none.
const LaQuickSetRow *laQuickSetRow(int index);

// The record the quick set fills and the confirm dialog edits.
struct QuickSetSettings {
    qint64 sampleRate = 0;      // Hz; 0 means the highest rate
    qint64 maxSampleRate = 0;   // Hz
    qint64 thresholdsMv[16] = {};
    qint32 protocolCode = 0;
    quint8 protocolPort = 0;
};

// Confirm-dialog flags.
namespace QuickSetFlags {
constexpr int SampleRate = 0x1;
constexpr int Threshold = 0x2;
constexpr int Port = 0x4;
constexpr int Trigger = 0x8;
constexpr int OverwriteLabels = 0x100;
constexpr int TransitionalStorage = 0x200;
constexpr int AnalogRecording = 0x400;
} // namespace QuickSetFlags

// The result code of the page's confirmation from the dialog's flags (0 when
// the dialog was not accepted): 131, 133, 3 or 5, plus 0x100 with analog
// recording.
int laQuickSetResultCode(bool accepted, int flags);
