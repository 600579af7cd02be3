#pragma once
// Named label sets of the logic-analyzer pages and label rows from CSV files.
//
// Two files in the working folder, "FileChInfo.bin" (the rows of every set)
// and "FileDecodeInfo.bin" (the 1952-byte decoder settings of the protocol rows
// of every set), share one little-endian layout:
//   0      u8    valid flag (1)
//   1      int32 count of stored sets (row file) or blocks (decoder file)
//   5+40i  directory entry i: int32 data offset, char[32] name (UTF-8, NUL-
//          terminated, at most 31 bytes), int32 row count (row file) or row
//          index (decoder file); entry `count` is the free entry whose offset
//          is where the next data goes
//   445 / 110005  data: per row the 160-byte label record followed by its
//          channel numbers (int32 each), or one 1952-byte block
// The row file holds at most 10 sets, the decoder file 2749 blocks; a set at
// most 250 rows. The record's channel-list reference is written as zero.
//
// Reading distrusts the files: counts, offsets, row and channel counts are
// checked against the file before anything is used, and a damaged file is
// refused with a message (nothing of it is applied, it is not overwritten
// except by "clear all"). Every change is written to a temporary file that
// replaces the old one only when it is complete.

#include "la/waveform/LaWaveformRecords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

constexpr int kLabelSetMaxSets = 10;
constexpr int kLabelSetDecodeBlockSize = 1952;

// One recalled or imported row: the record (its channel-list reference is
// null) and its channels.
struct LaLabelRecord {
    CHINFO info;
    QVector<qint32> channels;
    LaLabelRecord();
    // A CHINFO that owns a copy of the channels (the caller frees it with clear()).
    CHINFO toChInfo() const;
};

class LabelSetStore {
public:
    // `folder` is the working folder, ending with a separator.
    explicit LabelSetStore(const QString &folder);

    QString rowFilePath() const { return m_paths[0]; }
    QString decodeFilePath() const { return m_paths[1]; }

    // The set names in file order (empty with `error` set for a damaged file).
    QStringList listNames(QString *error = nullptr);
    // Appends a set (nothing for an empty name). False with a reason when the
    // file is damaged or full, or cannot be written.
    bool saveLabels(const CHINFO *rows, int n, const QString &name, QString *error = nullptr);
    bool saveDecodeSettings(const QByteArray &block, int row, const QString &name, QString *error = nullptr);
    // The rows of the first set of that name (exact comparison); false when
    // there is none or the file is damaged (`error` says which).
    bool recallLabels(const QString &name, QVector<LaLabelRecord> *rows, QString *error = nullptr);
    bool recallDecodeSettings(int row, const QString &name, QByteArray *block, QString *error = nullptr);
    // Removes every set of that name and its decoder blocks.
    bool removeSet(const QString &name, QString *error = nullptr);
    bool removeDecodeSets(const QString &name, QString *error = nullptr);
    // Both files emptied.
    bool clearAll(QString *error = nullptr);

    // One CSV row: true when acceptable; otherwise `html` shows the row with its
    // faulty characters in red (a row without a comma: the whole row and the
    // format message).
    static bool checkCsv(const QString &row, QString *html);
    // The record of a row that passed checkCsv; colour index 10 + slot.
    static LaLabelRecord importCsv(const QString &row, int slot, int defaultHeight);

private:
    QString m_paths[2];
};

// A CSV label file: the lines before their first carriage return, empty ones
// left out, at most 500.
struct LaCsvImport {
    QStringList lines;
    bool tooMany = false;                 // more than 500 lines: nothing is imported
    QVector<int> failedLines;             // line numbers counted from 1
    QStringList failedHtml;
    bool ok() const { return !tooMany && failedLines.isEmpty(); }
    // The rows to add (lines that are a single line break are skipped).
    QVector<LaLabelRecord> records(int defaultHeight) const;
};
constexpr int kLaCsvMaxLines = 500;
LaCsvImport laReadCsvLabels(const QByteArray &file);
