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

#include <algorithm>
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

// The hits of a search in the order found, kept small: a search over every
// cell of a large report may find tens of millions. Hits go in blocks of a
// few thousand, each a 32-bit code against its block's first row (the row's
// distance and the column); a hit that does not fit that (a row far away or
// before the first, a large column) is kept whole beside its block.
class SearchHitList
{
public:
    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    SEARCH_HIT operator[](int i) const { return at(i); }
    SEARCH_HIT at(int i) const
    {
        const Block &b = m_blocks[size_t(i) >> kBlockBits];
        const quint32 code = b.codes[size_t(i) & (kBlockSize - 1)];
        if ((code & kColumnMask) != kWhole)
            return SEARCH_HIT{b.firstRow + qint64(code >> kColumnBits), qint32(code & kColumnMask)};
        return m_whole[b.firstWhole + (code >> kColumnBits)];
    }
    SEARCH_HIT first() const { return at(0); }
    SEARCH_HIT last() const { return at(m_size - 1); }
    // False (nothing kept) when the list holds as many hits as a view can count.
    bool append(qint64 row, qint32 column)
    {
        if ((m_size & (kBlockSize - 1)) == 0) {
            if (m_size == kMaxHits)
                return false;
            m_blocks.emplace_back();
            m_blocks.back().firstRow = row;
            m_blocks.back().firstWhole = m_whole.size();
            m_blocks.back().codes.reserve(kBlockSize);
        }
        Block &b = m_blocks.back();
        const quint64 distance = quint64(row - b.firstRow);
        if (row >= b.firstRow && distance <= kMaxDistance && quint32(column) < kWhole) {
            b.codes.push_back(quint32(distance << kColumnBits) | quint32(column));
        } else {
            b.codes.push_back(quint32(m_whole.size() - b.firstWhole) << kColumnBits | kWhole);
            m_whole.push_back(SEARCH_HIT{row, column});
        }
        ++m_size;
        return true;
    }
    // The n hits at h in order, as append(row, column) of each: a block's
    // share of them coded in one loop.
    void append(const SEARCH_HIT *h, size_t n)
    {
        size_t i = 0;
        while (i < n) {
            if ((m_size & (kBlockSize - 1)) == 0) {
                // A block's first hit opens it (or finds the list full).
                if (!append(h[i].row, h[i].column))
                    return;
                ++i;
                continue;
            }
            Block &b = m_blocks.back();
            const size_t take = std::min(size_t(kBlockSize - (m_size & (kBlockSize - 1))), n - i);
            const size_t at = b.codes.size();
            b.codes.resize(at + take);
            quint32 *out = b.codes.data() + at;
            for (size_t k = 0; k < take; ++k) {
                const SEARCH_HIT &x = h[i + k];
                const quint64 distance = quint64(x.row - b.firstRow);
                if (x.row >= b.firstRow && distance <= kMaxDistance && quint32(x.column) < kWhole) {
                    out[k] = quint32(distance << kColumnBits) | quint32(x.column);
                } else {
                    out[k] = quint32(m_whole.size() - b.firstWhole) << kColumnBits | kWhole;
                    m_whole.push_back(x);
                }
            }
            m_size += int(take);
            i += take;
        }
    }
    void append(const SearchHitList &other)
    {
        for (int i = 0; i < other.size(); ++i) {
            const SEARCH_HIT h = other.at(i);
            if (!append(h.row, h.column))
                break;
        }
    }
    // The first n hits taken away.
    void removeFirst(int n);
    void clear() { SearchHitList().swap(*this); }
    void swap(SearchHitList &other) noexcept
    {
        m_blocks.swap(other.m_blocks);
        m_whole.swap(other.m_whole);
        std::swap(m_size, other.m_size);
    }

    class const_iterator
    {
    public:
        const_iterator(const SearchHitList *list, int i) : m_list(list), m_i(i) {}
        SEARCH_HIT operator*() const { return m_list->at(m_i); }
        const_iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator!=(const const_iterator &o) const { return m_i != o.m_i; }
        bool operator==(const const_iterator &o) const { return m_i == o.m_i; }

    private:
        const SearchHitList *m_list;
        int m_i;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_size); }

private:
    static constexpr int kBlockBits = 12;
    static constexpr int kBlockSize = 1 << kBlockBits;
    static constexpr int kColumnBits = 8;
    static constexpr quint32 kColumnMask = (1u << kColumnBits) - 1;
    static constexpr quint32 kWhole = kColumnMask;   // the code of a hit kept whole
    static constexpr quint64 kMaxDistance = (quint64(1) << (32 - kColumnBits)) - 1;
    static constexpr int kMaxHits = 0x7FFFFFFF;
    // Each block's codes in memory of their own: a growing list is never copied.
    struct Block {
        qint64 firstRow = 0;      // the row of the block's first hit
        size_t firstWhole = 0;    // where the block's whole hits begin
        std::vector<quint32> codes;
    };
    std::vector<Block> m_blocks;
    std::vector<SEARCH_HIT> m_whole;
    int m_size = 0;
};

struct SearchCursor {
    const QAbstractItemModel *model = nullptr;
    qint64 row = 0;
    qint32 column = 0;
    bool upward = false;
};

// Reads a text of hexadecimal digits (after simplifying it); no prefix, sign or
// separator. ok false for an empty text or any other character.
qint64 parseHexValue(const QString &text, bool *ok);

// The first value of a value comparison that holds more than hexadecimal
// digits ("0x50", "5O"), simplified; empty when every value of the record
// reads as it is written (an empty value reads 0).
QString valueTextFault(const SEARCH_COND &cond);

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
    SearchHitList takeHits();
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
    SearchHitList m_hits;
    // Hits of a scan not yet in m_hits (worker thread only): a scan with many
    // hits takes the mutex once per block of them. The first m_pendingCount
    // entries are hits.
    std::vector<SEARCH_HIT> m_pending;
    size_t m_pendingCount = 0;
};
