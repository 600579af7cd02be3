#pragma once
// Building the customised report: decoder report rows of several decoders and
// the values of chosen channel and bus labels merged by time into one report
// data block, in the text format decoders produce (a colour-table header line,
// then one row per time, "\r\n" after every line, one 0 byte at the end).
//
// Thread contract: the builder runs on the report's worker thread and reads
// the decoders' data blocks and the sample store in place; the stop flag and
// progress are shared with the GUI thread (atomics).

#include "la/decode/LaBusValue.h"

#include <QColor>
#include <QMutex>
#include <QList>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <vector>

struct WFM_LIST;
struct CHINFO;

// One column of the customised report, stored raw (96 bytes, little-endian).
struct LaCustRptColumn {
    char labelName[32];
    char decoderName[16];
    qint32 order;        // position in the user's choice, -1 not chosen
    qint32 kind;         // bit 0: signal column (channel or bus value); else a decoder field
    quint8 reserved[8];
    char fieldName[32];
    bool isSignal() const { return kind & 1; }
};
static_assert(sizeof(LaCustRptColumn) == 96, "LaCustRptColumn is a 96-byte file record");

// The 18 default colours of the customised report.
QList<QColor> customReportPalette();

// Reads one decoder's report data block row by row.
class LaCustRptDecoderCursor
{
public:
    void attach(const char *block);
    bool hasData() const { return m_data != nullptr; }
    bool atEnd() const { return !m_data || m_data[m_offset] == 0; }
    // The current row's time (a sample index), read on first use.
    qint64 rowTime();
    bool cellColours(const char *lineStart, int k, QColor *text, QColor *background) const;
    bool currentCellColours(int k, QColor *text, QColor *background) const
    {
        return cellColours(m_data + m_offset, k, text, background);
    }
    QString cellText(int k) const;
    void advance();
    const QStringList &headerNames() const { return m_names; }
    const QColor *colourTable() const { return m_colours; }

    // Length of a colour prefix ("||.." / "|@..") at p, 0 when none.
    static int prefixLength(const char *p);

private:
    const char *m_data = nullptr;
    qint64 m_offset = 0;
    qint64 m_time = -1;
    QStringList m_names;
    QColor m_colours[32];
};

// Walks the sample store for the signal columns, one row per change of their channels.
class LaCustRptSignalCursor
{
public:
    void init(const WFM_LIST *store, const CHINFO *rows, int count, const QList<int> &signalRows, qint64 periodPs);
    int fieldIndexOf(const QString &name) const { return m_names.indexOf(name); }
    qint64 currentTime() const;
    QString valueText(int k);
    QString lastText(int k) const { return m_cached.value(k); }
    bool advance();
    bool atEnd() const;

private:
    void load(qint64 index, LaBusValue *into) const;
    const WFM_LIST *m_store = nullptr;
    const CHINFO *m_rows = nullptr;
    int m_count = 0;
    QList<int> m_signalRows;
    QStringList m_names;
    qint64 m_index = 0;
    qint64 m_period = 1;
    LaBusValue m_mask, m_current, m_previous;
    QStringList m_cached;
};

// What the builder needs of the page: its label rows, store, and for each
// decoder row the report data of a fresh decode (null when the row cannot be
// decoded) with its sample period and field widths.
struct LaCustRptSource {
    const WFM_LIST *store = nullptr;
    const CHINFO *labels = nullptr;
    int labelCount = 0;
    // The catalogue's display name of a plug-in name (empty when unknown).
    std::function<QString(const QString &pluginName)> displayName;
    struct Decoded {
        const char *data = nullptr;   // the decoder's report data block, ended by a 0 byte
        qint64 periodPs = 1;
        QList<int> widths;            // the decoder's field widths; empty: none
        bool prepared = false;
    };
    // Decodes label row `row` for the report; keeps the data alive until the
    // builder's release() call.
    std::function<Decoded(int row)> decode;
    std::function<void()> release;
};

struct LaCustRptResult {
    QByteArray block;        // the report data block (with its 0 byte); empty when stopped
    qint64 periodPs = 1;
    QList<int> widths;       // one per valid column
    bool stopped = false;
};

// The whole build: classify, decode, merge. progress in units of 1/10,000.
// `mergeLock` (optional) is held from the end of the decodes to the end of the
// build: the decodes take the program-wide decode lock themselves.
LaCustRptResult buildCustomReport(const QList<LaCustRptColumn> &columns, const LaCustRptSource &source,
                                  const std::atomic<bool> *stop, std::atomic<int> *progress,
                                  QMutex *mergeLock = nullptr);
