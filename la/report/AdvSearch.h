#pragma once
// The advanced search over a report table: the condition record the search
// bar edits, the condition tree compiled from it, the matching rules and the
// worker thread that scans a report and collects hits.
//
// Thread contract: the thread reads the report model from its own thread
// (under the report's read lock when the report offers one, held for runs of
// a few thousand cells) while the page leaves the report alone; hits cross to the GUI thread only through
// takeHits() under the thread's mutex; the stop and source-complete flags are
// atomics owned by the handler.

#include <QAbstractItemModel>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <QVector>

#include <atomic>
#include <memory>
#include <vector>

class AdvSearchCells;

struct SEARCH_COND {
    quint64 columnMask;
    qint32 kind;
    qint32 flags;
    char text[64];
    char separator;

    enum Kind { NotEmpty = 0, Empty = 1, Contains = 2, NotContains = 3, Equals = 4, NotEquals = 5, Value = 6, Any = 7 };
    enum Flag { CaseSensitive = 0x1, CaseInsensitiveMark = 0x2, RegularExpression = 0x10 };
    enum ValueCompare { ValEqual = 1, ValNotEqual = 2, ValGreater = 3, ValLess = 4, ValBetween = 5, ValOutside = 6 };
    enum ColumnLogic { SingleColumn = 1, MultiOr = 2, MultiAnd = 3 };

    // Everything zero (as the handler creates its records), then setDefaults().
    SEARCH_COND();
    void setDefaults();
    int columnLogic() const { return (flags >> 8) & 0xF; }
    void setColumnLogic(int logic) { flags = (flags & ~0xF00) | ((logic & 0xF) << 8); }
    int valueCompare() const { return flags & 0x7; }
    // The search text (or the two bounds of a range comparison), Latin-1. A
    // text that does not fit (63 bytes; 31 per bound) is refused: false.
    bool setText(const QString &text);
    bool setBounds(const QString &low, const QString &high);
    QString textString() const;
    QString boundText(int which) const;
    bool operator==(const SEARCH_COND &o) const;
    bool operator!=(const SEARCH_COND &o) const { return !(*this == o); }
};

struct SEARCH_COND_NODE {
    quint64 columnMask = 0;
    qint32 kind = 0;
    qint32 flags = 0;
    QRegularExpression expression;
    bool useExpression = false;
    QString pattern;
    double low = 0;
    double high = 0;
    std::unique_ptr<SEARCH_COND_NODE> altOr, altAnd, nextAnd, nextOr;
    // Set by buildTree: the number of the node's piece of text (0 the root;
    // a value alternative has its piece's number), for readers that keep
    // something per node of the column chain; and the plain pattern as
    // Latin-1 bytes (patternIsLatin1 false: it holds a character that no
    // Latin-1 text has).
    int id = 0;
    QByteArray patternLatin1;
    bool patternIsLatin1 = true;
};

// What one node (its kind test and its value alternatives) says of one cell.
// Never: false, and the column chain after the node is not followed either.
enum SearchVerdict : quint8 { VerdictNo = 0, VerdictYes = 1, VerdictNever = 2 };

struct SEARCH_HIT {
    qint64 row = 0;
    qint32 column = 0;
    bool operator==(const SEARCH_HIT &o) const { return row == o.row && column == o.column; }
};
Q_DECLARE_TYPEINFO(SEARCH_HIT, Q_PRIMITIVE_TYPE);

struct SearchCursor {
    const QAbstractItemModel *model = nullptr;
    qint64 row = 0;
    qint32 column = 0;
    bool upward = false;
};

// Reads a text of hexadecimal digits (after simplifying it); no prefix, sign or
// separator. ok false for an empty text or any other character.
qint64 parseHexValue(const QString &text, bool *ok);

// Which reports offer a base row (rows dropped from the head) and a lock: the
// decode report. Others have base row 0 and no lock.
qint64 reportBaseRow(const QAbstractItemModel *report);
class QReadWriteLock;
QReadWriteLock *reportLock(const QAbstractItemModel *report);

class SEARCH_COND_CREATE_HELPER
{
public:
    static SEARCH_COND_NODE buildTree(const SEARCH_COND &cond);
    static void freeTree(SEARCH_COND_NODE &root);
    // The regular-expression pieces of a condition that do not compile, with
    // the reason (empty when all compile).
    static QString patternError(const SEARCH_COND &cond);
    static bool matchCell(const SEARCH_COND_NODE &node, const SearchCursor &cursor, bool upward);
    static bool matchRowCell(const SEARCH_COND_NODE &node, const SearchCursor &cursor, int column);

    // The verdict of a node on a cell of the given display value, and on a
    // cell whose display value is the Latin-1 text s (n bytes).
    static SearchVerdict cellVerdict(const SEARCH_COND_NODE &node, const QVariant &cell, bool rowScan);
    // lowerCase: the text has no letter that lower-casing changes.
    static SearchVerdict textVerdict(const SEARCH_COND_NODE &node, const char *s, int n, bool rowScan,
                                     bool lowerCase = false);
    // The match of a node on the cell (row, column) of the report `cells` reads.
    static bool match(const SEARCH_COND_NODE &node, AdvSearchCells &cells, qint64 row, bool upward, int column,
                      bool rowScan);
};

class AdvSearchThread : public QThread, public SEARCH_COND_CREATE_HELPER
{
    Q_OBJECT
public:
    AdvSearchThread(std::atomic<bool> *stopFlag, std::atomic<bool> *sourceComplete, const QAbstractItemModel *report,
                    qint64 startRow, int startColumn, bool listAll, QObject *parent = nullptr);
    ~AdvSearchThread() override;

    void setup(const SEARCH_COND &cond, bool upward, bool follow);
    QVector<SEARCH_HIT> takeHits();
    qint64 currentRow() const { return m_currentRow.load(); }

    // The scan in the calling thread (what run() does); useRowScan chooses the
    // row scan (the "Use Multicore Processing" option) or the cell scan.
    void search(bool useRowScan);

protected:
    void run() override;

private:
    void scan(bool rowScan);
    void followSearch();
    void addHit(qint64 row, int column);
    // Hands the hits kept back by a scan to the shared list.
    void flushHits();
    bool stopped() const { return m_stop && m_stop->load(); }

    std::atomic<bool> *m_stop;
    std::atomic<bool> *m_sourceComplete;
    const QAbstractItemModel *m_report;
    qint64 m_startRow;
    int m_startColumn;
    bool m_listAll;
    bool m_upward = false;
    bool m_follow = false;
    std::atomic<qint64> m_currentRow{0};
    SEARCH_COND m_cond;
    QMutex m_mutex;
    QVector<SEARCH_HIT> m_hits;
    // Hits of a scan not yet in m_hits (worker thread only): a scan with many
    // hits takes the mutex once per block of them. The first m_pendingCount
    // entries are hits.
    std::vector<SEARCH_HIT> m_pending;
    size_t m_pendingCount = 0;
};
