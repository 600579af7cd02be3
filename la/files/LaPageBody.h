#pragma once
// The framing of a logic-analyzer page body (what follows the capture-file
// header for page kind 1): the body date that says which blocks follow, the
// page flags, and the tagged blocks at its end. The blocks in between belong
// to their subsystems (waveform block, capture settings, cursor measurement,
// measurement report, customised report, selected report kind).
//
// Body, in stream order: int64 date (20181225), page flags (int64; int32 in a
// body dated 20150923; absent up to 20150922), waveform block, capture
// settings, cursor measurement settings, measurement report (date after
// 20160418), customised report (after 20180408; column widths from 20181225),
// int32 selected report kind (after 20180715), tagged blocks (after 20180715):
// int32 tag, int32 payload length, the payload as a byte array; int32 0x10000
// ends them.
//
// Tag 258 carries the window state (96 bytes, below); tag 259 the capture
// controller's imported trigger program; readers skip other tags.

#include "core/storage/cBinStream.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace la::files {

constexpr qint64 kPageBodyDate = 20181225;
constexpr qint64 kOldestPageBodyDate = 20150918;
constexpr qint64 kInt32FlagsBodyDate = 20150923;
constexpr qint32 kWindowStateTag = 258;
constexpr qint32 kTriggerProgramTag = 259;
constexpr qint32 kBodyEndTag = 0x10000;
constexpr int kWindowStateBytes = 96;
constexpr qint32 kWindowStateFormatDate = 0x20240219;
constexpr int kMaxSplitterSizes = 10;
// Page flags of a body converted from a protocol-analyzer capture.
constexpr qint64 kConvertedPageFlags = -1;

// Which blocks a body of a given date holds.
inline bool bodyHasPageFlags(qint64 date) { return date > 20150922; }
inline bool bodyHasMeasReport(qint64 date) { return date > 20160418; }
inline bool bodyHasCustomReport(qint64 date) { return date > 20180408; }
inline bool bodyHasCustomWidths(qint64 date) { return date >= 20181225; }
inline bool bodyHasReportKind(qint64 date) { return date > 20180715; }
inline bool bodyHasTaggedBlocks(qint64 date) { return date > 20180715; }

// Window state payload (numbers little-endian): int32 left, top, right, bottom
// of the main window; int32 flags (bit 0 toolbar shown, bit 1 maximized); int32
// count of splitter sizes (at most 10); 10 int32 sizes; int32 format date; zeros.
struct LaWindowState {
    QRect geometry;
    bool toolbarShown = true;
    bool maximized = false;
    std::vector<qint32> splitterSizes;
    qint32 formatDate = kWindowStateFormatDate;

    QByteArray encode() const;
    // Takes the first 96 bytes of a payload (a shorter one is zero-padded).
    static LaWindowState decode(const QByteArray &payload);
};

// Writes the body date and the page flags.
void writePageBodyHead(cBinStream &stream, qint64 pageFlags, qint64 date = kPageBodyDate);

// Reads the body date and (as the date says) the page flags. False, with a
// reason, when the date is older than 20150918 or the stream fails.
bool readPageBodyHead(cBinStream &stream, qint64 &date, qint64 &pageFlags, QString *error = nullptr);

// The tagged blocks and the end tag: 258 always, 259 when the program is not empty.
void writeTaggedBlocks(cBinStream &stream, const QByteArray &windowState, const QByteArray &triggerProgram);

struct TaggedBlocks {
    bool hasWindowState = false;
    QByteArray windowState;      // first min(length, 96) bytes of the payload
    bool hasTriggerProgram = false;
    QByteArray triggerProgram;
    int skipped = 0;             // blocks of tags this version does not know
};

// Reads tagged blocks until the end tag or the end of the stream. False when
// a block is cut short or its length does not match its byte array.
bool readTaggedBlocks(cBinStream &stream, TaggedBlocks &out, QString *error = nullptr);

} // namespace la::files
