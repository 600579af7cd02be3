#pragma once
// The table model of a decoder's report. It indexes the report data in place
// (one pointer per row) and parses cells only when they are shown or written.

#include "la/decode/RptSaveSetting.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDateTime>
#include <QReadWriteLock>
#include <QStringList>

#include <utility>
#include <vector>

class DecodeTextStore;
class QFile;

// Absolute time of a report row: "hh:mm:ss.zzz.uuu.nnn" and, on the first row
// and whenever the day changes, the date " (Mon-dd-yyyy)".
void formatReportTimestamp(const QDateTime &start, quint64 timePs, quint64 previousPs, bool firstRow,
                           QString *dateText, QString *timeText);

class LaDecodeReport : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum { SaveOk = 0, SaveOpenFailed = 1, SaveNothing = 2 };

    explicit LaDecodeReport(QObject *parent = nullptr);
    ~LaDecodeReport() override;

    void clear();
    // kind 0: writable memory, kind 1: read-only data; `size` bytes (the data
    // need not end with a zero). Null data empties the model.
    void fillFromBuffer(const char *data, bool colourTable, quint64 periodPs, qint64 triggerPs, int kind, qint64 size);
    void fillFromTexts(DecodeTextStore *store, quint64 periodPs, qint64 triggerPs);
    void setAbsoluteTime(const qint64 *startMs, quint64 sampleRate);
    // Cursor positions in picoseconds, 'A'..'Z' (0 = not placed), for saves by cursor range.
    void setCursors(const qint64 cursorsPs[26]);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static bool saveTxt(LaDecodeReport *model, const QString &fileName, const RptSaveSetting &options, double *progress);
    static bool saveCsv(LaDecodeReport *model, const QString &fileName, const RptSaveSetting &options, double *progress);
    int saveStatus() const { return m_saveStatus; }

    QStringList columnNames() const { return m_columnNames; }
    // What the report tells instead of rows (a decode that waits for a
    // capture); cleared with the rows.
    void setNotice(const QString &text);
    QString notice() const { return m_notice; }
    // Row pieces for tests and writers.
    quint64 rowSampleIndex(int row) const;
    QString cellText(int row, int column) const;
    QString rowTimeText(int row, const RptSaveSetting *options) const;
    QReadWriteLock *lock() { return &m_lock; }

    // For the report search, which holds lock() while it reads: the sizes, a
    // row's sample index and what the time column shows, without taking the
    // lock again; and field `column` (>= 1) of a row as it is stored (quotes
    // and escapes in: cleanCellLatin1 takes them out), false when the row
    // has no such field.
    struct TimeColumn {
        enum Mode { Relative, SampleCount, Absolute };
        Mode mode;
        quint64 periodPs;
        qint64 triggerPs;
        quint64 sampleRate;
    };
    int rowCountHeld() const { return int(qMin<size_t>(m_rows.size(), 0x7FFFFFFF)); }
    int columnCountHeld() const { return m_columnCount; }
    quint64 rowSampleIndexHeld(int row) const;
    TimeColumn timeColumnHeld() const;
    bool storedField(int row, int column, const char **begin, const char **end) const;
    // Every field of a row as stored, field 0 first (none when the row has no line).
    void storedFields(int row, std::vector<std::pair<const char *, const char *>> *fields) const;
    // A stored field's text (outer quotes and backslash escapes taken out)
    // as Latin-1 bytes into out (room for fe - fb bytes); its length.
    static int cleanCellLatin1(const char *fb, const char *fe, char *out);
    // The report data block the model reads in place (null when empty), for
    // reports built from it (the customised report).
    const char *reportData() const { return m_data; }

private:
    struct Line {
        const char *begin;
        const char *end;   // the row's line end (exclusive)
    };
    Line rowLine(int row) const;
    static const char *skipColourTable(const char *p, const char *end);
    static bool field(const char *begin, const char *end, int index, const char **fb, const char **fe);
    static QString cleanCell(const char *fb, const char *fe);
    void parseColourTable(const char *p, const char *end);
    int rowAtTime(quint64 timePs) const;
    void saveRange(const RptSaveSetting &o, int *first, int *last) const;
    void columnRange(const RptSaveSetting &o, int *first, int *last) const;
    // Status, file and ranges of a save; false (status set) when nothing is written.
    bool beginSave(QFile *f, const RptSaveSetting &o, int *r0, int *r1, int *c0, int *c1);
    QByteArray headerLine(int c0, int c1) const;
    bool rowColours(int row, int column, QColor *fg, QColor *bg) const;

    mutable QReadWriteLock m_lock{QReadWriteLock::Recursive};
    int m_saveStatus = SaveOk;
    bool m_timeFlag = true;
    QColor m_palette[32];
    const char *m_data = nullptr;
    const char *m_end = nullptr;
    std::vector<const char *> m_rows;
    std::vector<qint32> m_rowLengths;   // text-store mode: each row's length
    QStringList m_columnNames;
    QByteArray m_header;
    int m_columnCount = 0;
    quint64 m_period = 1000;
    qint64 m_trigger = 0;
    bool m_absolute = false;
    bool m_sampleCount = false;
    QDateTime m_start;
    quint64 m_sampleRate = 200000000;
    bool m_textStoreMode = false;
    DecodeTextStore *m_store = nullptr;
    qint64 m_cursors[26] = {};
    QString m_notice;
};
