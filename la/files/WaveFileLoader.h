#pragma once
// WaveFileLoader: reads a logic-analyzer capture file written by another
// member of the analyzer family (same container and body order, a capture-
// settings block of its own layout, told by the header's mode code) in full,
// without a page. It keeps what a logic-analyzer page can take over (the
// header's device information, the page flags, the report kind, the view,
// the label rows, the decoder settings and the cursors) and reads the capture
// settings, the cursor measurement and the reports into members of its own;
// the samples, notes and tagged blocks are read past.
//
// Every count and length is checked against what the stream can still hold
// (and against the tables below) before anything is allocated; a damaged
// file is refused with a reason in errorString().

#include "la/files/LaWaveformBlock.h"

#include "core/storage/cBinStream.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <vector>

namespace la::files {

// Settings layouts by mode code (16 -> 3, 17 -> 1, 18 -> 0, 19 -> 4, 20 -> 10, 21 -> 11).
constexpr int kNoSettingsLayout = 255;
int settingsLayoutOfModeCode(qint32 modeCode);

constexpr int kForeignMaxRows = 260;
constexpr int kForeignMaxMeasRows = 200;
constexpr int kForeignMaxCursorPairs = 10;
constexpr int kForeignTrigRecords = 53;
constexpr int kForeignMaxDsoEntries = 1024;
constexpr int kForeignMaxExtraValues = 256;
constexpr int kForeignMaxReportColumns = 4096;
constexpr int kForeignMaxReportRecordBytes = 65536;
constexpr int kForeignMeasRowBytes = 136;
constexpr int kForeignOldMeasRowBytes = 88;

// The decoder settings of one label row.
struct ForeignDecoderRecord {
    bool present = false;
    qint16 optionWord = 0;
    qint64 triggerTime = 0;
    std::array<qint32, 32> values{};
    std::array<qint32, 256> channels{};
    qint64 extra64 = 0;
    qint32 extra32 = 0;
};

// One oscilloscope entry of a capture-settings block (its header fields that
// matter; the data is read past).
struct ForeignDsoEntry {
    qint64 dataSize = 0;
    qint32 kind = 0;
};

// The capture-settings values of a foreign block (kept, not used).
struct ForeignCaptureSettings {
    qint32 marker = 0;
    qint32 version = 0;
    QByteArray trigger;                  // the 1264-byte trigger record (type renumbered)
    qint64 capturedRate = 0;
    QByteArray glitch;                   // 24 bytes
    std::vector<QByteArray> trigRecords; // at most 53 records of 1264 bytes
    QByteArray block160;
    std::vector<qint32> extraValues;     // counted int32 lists of the layouts
    std::vector<ForeignDsoEntry> dso;
    QByteArray text;                     // the closing text
};

class WaveFileLoader
{
public:
    WaveFileLoader();
    ~WaveFileLoader() = default;
    WaveFileLoader(const WaveFileLoader &) = delete;
    WaveFileLoader &operator=(const WaveFileLoader &) = delete;

    // Reads the whole file; true when every check passed and every block was read.
    bool open(const QString &path);
    // Reads the body after the header.
    bool readPageSections(cBinStream &stream, int layout);
    bool readWaveBlock(cBinStream &stream);
    bool readSettingsLayout0(cBinStream &stream);
    bool readSettingsLayout1(cBinStream &stream);
    bool readSettingsLayout4(cBinStream &stream);
    bool readCursorMeas(cBinStream &stream);

    QString errorString() const { return m_error; }

    // Header.
    int settingsLayout = kNoSettingsLayout;
    int fileVersion = 0;
    qint32 modeId = 0;
    qint32 deviceVariant = 0;
    qint32 modelCode = 0;
    qint32 softwareVersion = 0;
    qint32 deviceCount = 1;
    QStringList deviceSerials;   // 8 texts
    // Body.
    qint64 bodyDate = 0;
    qint64 pageFlags = 0;
    qint32 reportKind = 0;
    ForeignCaptureSettings capture;
    // Waveform block.
    qint32 blockVersion = 0;
    bool settingsOnly = false;
    WaveformViewState view;
    BlockRows rows;                          // with their channel lists
    std::vector<QByteArray> rowImages;       // the rows' 96-byte file images
    CURSOR_INFO cursors{};
    std::vector<ForeignDecoderRecord> decoders;   // one per row
    // Cursor measurement and reports.
    qint32 cursorMeasMode = 0;
    qint32 cursorPairCount = 0;
    std::array<qint32, 2 * kForeignMaxCursorPairs> cursorPairs{};
    std::vector<QByteArray> measRows;        // 136-byte rows
    QStringList userInfo;                    // 200 texts, " " until read
    std::vector<QByteArray> reportColumns;   // 96-byte column records
    std::vector<qint32> reportWidths;

private:
    bool fail(const QString &why);
    bool failStream(cBinStream &stream, const QString &where);
    // `count` entry headers (data size int64 or int32, then `kindWords` int32:
    // the first is the kind), then their data: twice the size, or with
    // `dataByKind` twice for kind 3 and once for the others.
    bool readDsoEntries(cBinStream &stream, qint64 count, bool int64Size, int kindWords, bool dataByKind);
    bool readTrigRecordArray(cBinStream &stream);
    void renumberTrigger(int layout);

    QString m_error;
};

} // namespace la::files
