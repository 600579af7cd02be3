#pragma once
// The records of the measurement report: one stored row (LaMeasItem, a raw
// file record) and the calculation record of one row (LA_RUNTIME_MEAS_VAR),
// filled by the measurement thread.

#include <QString>
#include <QtGlobal>

#include <cstddef>

// One measurement row, written raw into the page's settings (little-endian).
struct LaMeasItem {
    qint32 iType;            // 0 = no measurement
    qint32 iFrom;            // 0 begin of the capture, 1..26 cursor A..Z
    qint32 iTo;              // 0 end of the capture, 1..26 cursor A..Z
    qint32 iChIdxA;          // channel index within label A
    qint32 iChIdxB;          // channel index within label B
    char szLabelA[32];
    char szLabelB[32];
    quint8 reserved[44];     // zero in new rows, written back as read
    quint8 fDone;            // runtime: the row's result is up to date
    quint8 padding[7];
};
static_assert(sizeof(LaMeasItem) == 136, "LaMeasItem is a 136-byte file record");
static_assert(offsetof(LaMeasItem, szLabelA) == 20 && offsetof(LaMeasItem, reserved) == 84, "LaMeasItem layout");
static_assert(offsetof(LaMeasItem, fDone) == 128, "LaMeasItem layout");

// Bytes of a row that define it (a row changed exactly when these differ).
constexpr int kLaMeasItemDefinitionBytes = 84;
// The older 88-byte row layout: the definition, then the done flag.
constexpr int kLaMeasItemOldBytes = 88;

struct LA_RUNTIME_MEAS_VAR {
    int iChannelA = -1;      // bit number of label A's channel in a sample, -1 none
    int iChannelB = -1;
    int iType = 0;           // 0: the thread leaves the record untouched
    qint64 i64Begin = 0;     // range in ps of the capture's time axis, begin <= end
    qint64 i64End = 0;
    int iRow = 0;
    bool fValid = false;
    quint64 u64MaxPos = 0;
    quint64 u64MinPos = 0;
    QString strMin, strMax, strAvg, strTotal;
    double dValue = 0;

    // Zeroes every number and flag and empties the Minimum, Maximum and
    // Average texts (the Total text stays).
    void reset()
    {
        iChannelA = iChannelB = 0;
        iType = 0;
        i64Begin = i64End = 0;
        iRow = 0;
        fValid = false;
        u64MaxPos = u64MinPos = 0;
        strMin.clear();
        strMax.clear();
        strAvg.clear();
        dValue = 0;
    }
};

namespace LaMeasCodes {
// Codes the editor offers (0..15) and the further stored ones.
constexpr int kOfferedCount = 16;
inline bool isAnalog(int code) { return code >= 1280 && code <= 1308; }
inline bool needsSecondLabel(int code)
{
    return (code >= 11 && code <= 15) || (code >= 256 && code <= 259) || (code >= 277 && code <= 288)
        || (code >= 512 && code <= 517) || (code >= 1301 && code <= 1305);
}
} // namespace LaMeasCodes
