#pragma once
// One row of a protocol-analyzer table and the chunked row store that keeps
// the rows of one table.

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVariant>

#include "core/storage/kVList.h"

#include <atomic>
#include <cstring>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "pa/framework/PARowStoreFwd.h"

struct PAModuleCtx;
class PAColumnList;

// Row flag bits.
enum : quint8 {
    PARowColourMask = 0x0F,   // 0..14 palette entry, 15 default alternating colours
    PARowHighlight = 0x10,
    PARowBookmark = 0x20,
    PARowSearchHit = 0x40,
    PARowTrigger = 0x80,
};

constexpr int PAReportCellCount = 20;
constexpr qint64 PANoTime = -1;   // all bits set: the row has no time

class PACells;

// A search text as a walk over many rows uses it: the text, and for a text of
// ASCII characters only its upper-case bytes.
struct PANeedle {
    explicit PANeedle(const QString &text);
    QString text;
    QByteArray upper;     // the ASCII text upper-cased (empty when not ASCII)
    bool ascii = false;
    bool hex = false;     // IsHexText
    // Every character may stand in a dump of hexadecimal bytes (0-9, A-F in
    // either case, a blank, '*', '[' and ']').
    bool dumpChars = false;
    // Whether n ASCII bytes contain the (ASCII) text, ignoring case
    // (`upperHay`: the bytes hold no lower-case letter).
    bool FoundIn(const char *hay, int n, bool upperHay = false) const;
    // FoundIn(text, n, true) of the text whose character j is
    // upperChars[bytes[j]] (a table that makes no lower-case letter),
    // without making the text.
    bool FoundInMappedBytes(const quint8 *bytes, int n, const char *upperChars) const
    {
        const int m = upper.size();
        if (!ascii || m > n)
            return false;
        return foundWhere(n, [bytes, upperChars](int i) { return upperChars[bytes[i]]; });
    }
    // Whether the text numbered `code` (0 .. 63, a module's fixed texts)
    // contains the needle, ignoring case: judged once per code and needle.
    bool FoundInFixedText(int code, QString (*text)(int)) const;
    // Whether the dump of n bytes, two upper-case hexadecimal digits a byte,
    // a '*' after byte j when bit j of `marks` is set, then a blank ("7E 0B* "),
    // contains the needle (ignoring case), judged on the bytes themselves.
    bool FoundInMarkedDump(const quint8 *bytes, const quint8 *marks, int n) const;

private:
    // Whether the n characters charAt(0 .. n - 1) (upper-case) contain the
    // upper-case needle (no longer than n).
    template <typename CharAt>
    bool foundWhere(int n, CharAt charAt) const
    {
        const int m = upper.size();
        if (m == 0)
            return true;
        const char *needle = upper.constData();
        for (int at = 0; at + m <= n; ++at) {
            if (charAt(at) != needle[0])
                continue;
            int j = 1;
            while (j < m && charAt(at + j) == needle[j])
                ++j;
            if (j == m)
                return true;
        }
        return false;
    }
    // The needle's byte constraints in a marked dump, one list for each place
    // of the dump's grammar its first character may stand at (built once).
    struct DumpByte {
        quint8 mask = 0, value = 0;   // of the byte
        qint8 mark = -1;              // -1 either, 0 none, 1 marked
    };
    void compileDump() const;
    mutable qint8 m_fixed[64];   // per code: -1 not judged yet, 0 no, 1 yes
    mutable bool m_dumpCompiled = false;
    mutable std::vector<std::vector<DumpByte>> m_dumpPhases;
};

// A row a module keeps in its own compact form: the module's fields packed in
// a word plus its bytes. The layout's function makes cell i when it is read
// (a table, an export, a search), so nothing is formatted while capturing.
struct PACompactLayout {
    QVariant (*cell)(const PACells &cells, int i);
    // Optional, for the record search: whether the text cell i shows in its
    // column's display `format` contains the needle, judged from the fields
    // without making the cell: 1 yes, 0 no, -1 not judged (the cell is made
    // and matched as any other).
    int (*match)(const PACells &cells, int i, int format, const PANeedle &needle) = nullptr;
    // Optional, for the record search: the number cell i holds (a status
    // code), without making the cell: 1 with `value` set, 0 no such cell, -1
    // not answered.
    int (*number)(const PACells &cells, int i, qint64 &value) = nullptr;
    // Optional, for the packet exports: the Ethernet frame of a row whose
    // cells are (destination, source, type, ... data at 7), without making
    // the cells: the 14 header bytes into `header`, the bytes after the type
    // as a pointer into the row's own bytes, and how many bytes followed the
    // type on the wire (at least payloadBytes: more when the row keeps only
    // the first ones). 1 with a frame, 0 without one.
    int (*frame)(const PACells &cells, quint8 *header, const quint8 *&payload, int &payloadBytes,
                 qint64 &wireBytes) = nullptr;
    // The cells (bit i: cell i) whose text follows from the layout and the
    // field word alone, for a row of this layout: the record search judges
    // them once per word.
    quint32 (*wordCells)(const PACells &cells) = nullptr;
    // The layout's number in the process (rows keep the number, not the
    // address): given on the layout's first use.
    mutable std::atomic<quint16> index{0};
};

// The layout of a number (0: none), and the number of a layout (given on its
// first use; at most 2047 layouts).
const PACompactLayout *PACompactLayoutAt(quint16 index);
quint16 PACompactLayoutIndex(const PACompactLayout *layout);

// The byte runs of the compact rows of one row store, laid one after another
// in blocks the store owns: a row written into the store takes its bytes from
// here instead of a heap block of its own, and the store frees the blocks
// with its rows (Clear, its destructor, rows dropped from the head). Only the
// thread that writes the store's rows takes runs; readers only read the
// bytes of rows below the count, which never move.
class PARowArena {
public:
    // Longer runs go to a heap block of their own.
    static constexpr quint32 MaxRun = 65536;

    PARowArena() = default;
    ~PARowArena() { FreeAll(); }
    PARowArena(const PARowArena &) = delete;
    PARowArena &operator=(const PARowArena &) = delete;

    // Room for `size` bytes (a multiple of 8, at most MaxRun + 8), 8-byte aligned.
    quint8 *Take(quint32 size)
    {
        if (quint64(m_end - m_next) >= size) {
            quint8 *p = m_next;
            m_next += size;
            return p;
        }
        return grow(size);
    }
    // The store holds its rows up to place `end` - 1 (counted from the first
    // row the store ever held): a block is given up only once the rows before
    // every row that took runs from it are gone. A block that gave way to the
    // next one while rows were being written learns how far those rows reach
    // here, when they are counted (or dropped); until then it is kept.
    void NoteRowsEnd(qint64 end)
    {
        if (end > m_rowsEnd)
            m_rowsEnd = end;
        if (m_unsettled)
            settle();
    }
    // Frees every block.
    void FreeAll();
    // Frees the blocks no row at place `head` or later can use.
    void FreeBefore(qint64 head);
    void Swap(PARowArena &other) noexcept;
    // The bytes taken from the blocks held (with their alignment).
    qint64 BytesTaken() const;

private:
    quint8 *grow(quint32 size);
    void settle();
    struct Block {
        quint8 *base;
        size_t bytes;
        size_t unused;    // the tail left when the next block began
        qint64 rowsEnd;   // no row at this place or later took bytes from it
    };
    quint8 *m_next = nullptr;
    quint8 *m_end = nullptr;
    qint64 m_rowsEnd = 0;
    bool m_unsettled = false;      // a block before the last one waits for its rowsEnd
    std::vector<Block> m_blocks;   // the last one is the one runs come from
};

// What cells[i] of a record that is not const answers: the cell's value (a
// QVariant, so every read of a QVariant works on it), and an assignment to it
// writes the cell of the record.
class PACellRef : public QVariant {
public:
    PACellRef(PACells *owner, int i, QVariant &&value) : QVariant(std::move(value)), m_owner(owner), m_i(i) {}
    PACellRef(const PACellRef &) = default;
    PACellRef &operator=(const PACellRef &o) { return *this = static_cast<const QVariant &>(o); }
    inline PACellRef &operator=(const QVariant &v);
    inline PACellRef &operator=(QVariant &&v);
    // These would change the value read, not the cell: assign instead.
    void clear() = delete;
    bool convert(int) = delete;
    template <typename T> void setValue(const T &) = delete;

private:
    PACells *m_owner;
    int m_i;
};

// The twenty cells of a row. A row is either plain (QVariant cells, kept in
// a block of their own up to the last one written) or compact (a module's
// layout, a field word and up to InlineBytes bytes in place, longer byte runs
// in a block of their own or in a row store's arena). Writing a cell of a
// compact row makes it plain. 22 bytes, so that a row of the store takes 32.
//
// A row store hands out its empty rows to be written (StageRow) with its arena
// attached: the first SetCompact or copy into such a row takes its bytes from
// the arena. Bytes in an arena belong to the store, so a copy or a move of a
// row always takes bytes of its own, and a row of the store written again
// later does too.
class __attribute__((packed, aligned(2))) PACells {
public:
    static constexpr quint32 InlineBytes = 12;

    PACells() noexcept : m_cells(nullptr) {}
    PACells(const PACells &o) : m_cells(nullptr) { copyFrom(o); }
    PACells(PACells &&o) noexcept : m_cells(nullptr) { takeFrom(o); }
    PACells &operator=(const PACells &o)
    {
        if (this != &o) {
            release();
            copyFrom(o);
        }
        return *this;
    }
    PACells &operator=(PACells &&o) noexcept
    {
        if (this != &o) {
            release();
            takeFrom(o);
        }
        return *this;
    }
    ~PACells() { release(); }

    QVariant operator[](int i) const { return At(i); }
    PACellRef operator[](int i) { return PACellRef(this, i, At(i)); }
    QVariant At(int i) const
    {
        if (layoutIndex())
            return Layout()->cell(*this, i);
        return (i >= 0 && quint32(i) < count()) ? m_cells[i] : QVariant();
    }
    void Set(int i, const QVariant &v);
    void Set(int i, QVariant &&v);
    // Every cell empty; a plain row keeps its block for the next row.
    void Clear();

    // Makes the row compact: the layout, its field word and room for n bytes
    // (answered, to be filled by the caller).
    quint8 *SetCompact(const PACompactLayout *layout, quint64 fields, quint32 n)
    {
        PARowArena *arena = nullptr;
        if (m_meta)
            release();
        else
            arena = m_arena;   // an empty row of a store: null elsewhere
        quint16 index = layout->index.load(std::memory_order_acquire);
        if (!index)
            index = PACompactLayoutIndex(layout);
        quint8 *bytes = m_inline;
        quint32 count = n;
        if (n > InlineBytes) {
            if (arena && n <= PARowArena::MaxRun) {
                bytes = arenaBytes(arena, n);
                count = ArenaMark;
            } else {
                bytes = allocateBytes(n);
                count = HeapMark;
            }
        }
        m_fields = fields;
        m_meta = quint16(index | (count << LayoutBits));
        return bytes;
    }
    const PACompactLayout *Layout() const { return layoutIndex() ? PACompactLayoutAt(layoutIndex()) : nullptr; }
    // The layout's number (PACompactLayoutIndex), 0 for a plain row.
    quint16 LayoutIndex() const { return layoutIndex(); }
    quint64 Fields() const { return m_fields; }
    quint32 ByteCount() const
    {
        if (!layoutIndex())
            return 0;
        return count() > InlineBytes ? heapCount() : count();
    }
    const quint8 *Bytes() const { return count() > InlineBytes ? m_heap + HeapHeader : m_inline; }
    // Whether the row's bytes are in a block of its own (not in place, not in
    // a store's arena).
    bool OwnsByteBlock() const { return layoutIndex() && count() == HeapMark; }

    // For the row store: an empty row takes its bytes from `arena` when it is
    // written (AttachArena), or no longer (DetachArena; a row with cells keeps them).
    void AttachArena(PARowArena *arena)
    {
        if (!m_meta)
            m_arena = arena;
    }
    void DetachArena()
    {
        if (!m_meta)
            m_arena = nullptr;
    }

    // Layout numbers fit in LayoutBits.
    static constexpr quint32 LayoutBits = 11;

private:
    friend class kVListRAM<PAReportRecord>;
    friend class PAReportRecord;
    // A compact row of `layout` (its number) with n <= InlineBytes bytes in
    // place, left for the caller to fill.
    PACells(quint16 layout, quint64 fields, quint32 n) noexcept
        : m_fields(fields), m_meta(quint16(layout | (n << LayoutBits)))
    {
    }
    quint8 *inlineBytes() { return m_inline; }

    // A byte run on the heap starts with its length.
    static constexpr quint32 HeapHeader = 4;
    // The count of a compact row whose bytes are on the heap, in a block of
    // its own (freed with the row) or in a store's arena (freed with the store).
    static constexpr quint32 HeapMark = 31;
    static constexpr quint32 ArenaMark = 30;
    quint16 layoutIndex() const { return quint16(m_meta & ((1u << LayoutBits) - 1)); }
    // Plain: cells in the block; compact: bytes in place, HeapMark for a run on the heap.
    quint32 count() const { return quint32(m_meta) >> LayoutBits; }
    void setPlainCount(quint32 n) { m_meta = quint16(n << LayoutBits); }
    quint32 heapCount() const
    {
        quint32 n;
        std::memcpy(&n, m_heap, sizeof(n));
        return n;
    }
    void release();
    quint8 *allocateBytes(quint32 n);
    quint8 *arenaBytes(PARowArena *arena, quint32 n)
    {
        m_heap = arena->Take((HeapHeader + n + 7) & ~7u);
        std::memcpy(m_heap, &n, sizeof(n));
        return m_heap + HeapHeader;
    }
    void copyFrom(const PACells &o);
    void takeFrom(PACells &o) noexcept;
    QVariant *cellSlot(int i);

    quint64 m_fields = 0;   // compact: the module's fields; plain: the cells written (the last + 1)
    union __attribute__((packed)) {
        QVariant *m_cells;   // plain: count() cells
        quint8 *m_heap;      // compact, more than InlineBytes bytes (after their count)
        quint8 m_inline[InlineBytes];
        PARowArena *m_arena;   // empty (m_meta 0): the arena of the store it lies in, or null
    };
    // The layout's number (0: a plain row) in the low LayoutBits, the count above.
    quint16 m_meta = 0;
};

inline PACellRef &PACellRef::operator=(const QVariant &v)
{
    QVariant::operator=(v);
    m_owner->Set(m_i, v);
    return *this;
}

inline PACellRef &PACellRef::operator=(QVariant &&v)
{
    QVariant::operator=(v);
    m_owner->Set(m_i, std::move(v));
    return *this;
}

class PAReportRecord {
public:
    PAReportRecord() = default;
    PAReportRecord(const PAReportRecord &) = default;
    PAReportRecord &operator=(const PAReportRecord &) = default;
    PAReportRecord(PAReportRecord &&) = default;
    PAReportRecord &operator=(PAReportRecord &&) = default;
    ~PAReportRecord() = default;

    // Empties the twenty cells; time, flags and table stay.
    void ClearColumns() { cells.Clear(); }

    // Record match of this row against a search record (its flag byte is the
    // column selector: 0 every column, k column k only), by the columns the
    // page's module context published for the row's table and its texts.
    bool Matches(const PAReportRecord &key, PAModuleCtx *ctx) const;
    // Match of cell i of this row against cell i of the key.
    bool CellMatches(int i, const PAReportRecord &key, PAModuleCtx *ctx) const;

    qint64 time = 0;
    PACells cells;

private:
    bool cellMatches(int i, const QString &needle, const PAColumnList &columns, PAModuleCtx *ctx) const;

    friend class kVListRAM<PAReportRecord>;
    // A compact row of table 0 with n <= PACells::InlineBytes bytes in place.
    PAReportRecord(qint64 t, quint8 f, quint16 layout, quint64 fields, quint32 n) noexcept
        : time(t), cells(layout, fields, n), flags(f)
    {
    }

public:
    quint8 flags = 0;
    quint8 table = 0;
};

// What a row of a table stands for in the page's counts: a packet, a
// message row of the capture or of the walker ("*** Capture Started",
// "*** Data Lost": colour 1, plain, its text behind "*** " in the cell
// before the last column, `messageCell`), or a packet flagged as an error
// (its colour index one of `errorColours`, bit c for colour c, or a row the
// module's `errorRow` names).
enum class PARowKind { Packet, Message, Error };
// The text of a message row ("*** Capture Started"), empty for any other row.
QString PANoteText(const PAReportRecord &row, int messageCell);
PARowKind PAClassifyRow(const PAReportRecord &row, int messageCell, quint16 errorColours,
                        bool (*errorRow)(const PAReportRecord &, int) = nullptr, int table = 0);

// A search record prepared for a walk over many rows (a search pass): the
// same answers as PAReportRecord::Matches, with the columns fetched, the
// needles prepared and the texts of status codes judged once per walk.
class PARowMatcher {
public:
    PARowMatcher(const PAReportRecord &key, PAModuleCtx *ctx);
    ~PARowMatcher();
    PARowMatcher(const PARowMatcher &) = delete;
    PARowMatcher &operator=(const PARowMatcher &) = delete;
    bool Matches(const PAReportRecord &row);

private:
    bool cellMatches(const PAReportRecord &row, int i, const PANeedle &needle, const PAColumnList &list,
                     const PACompactLayout *layout);
    // cellMatches past the layout's own judgement (column i + 1 of display
    // format f and kind k, within the list).
    bool madeCellMatches(const PAReportRecord &row, int i, int f, int k, const PANeedle &needle,
                         const PACompactLayout *layout);
    const PAColumnList *columns(int table);
    bool compactMatches(const PAReportRecord &row, int lo, int hi, const PAColumnList &list,
                        const PACompactLayout *layout);

    PAModuleCtx *m_ctx;
    int m_column = 0;   // 0 every column
    std::unique_ptr<PANeedle> m_needle;
    std::shared_ptr<const PAColumnList> m_lists[2];
    // Of each table's list (once it is there): cell i's column format and kind.
    qint32 m_format[2][PAReportCellCount] = {};
    qint32 m_kind[2][PAReportCellCount] = {};
    // Status texts (format 9) judged so far, per table and cell (made when
    // first needed): per code 0 unknown, 1 no, 2 yes.
    std::unique_ptr<quint8[]> m_statusSeen[2 * PAReportCellCount];
    // Compact rows' words judged so far (direct-mapped): of the cells their
    // layout says follow from the word, which were judged and which matched.
    struct WordVerdict {
        quint64 word = 0;
        quint16 layout = 0;   // 0: the slot is free
        quint8 table = 0;
        quint32 wordCells = 0, judged = 0, matched = 0;
    };
    static constexpr int kWordSlots = 1024;
    std::unique_ptr<WordVerdict[]> m_words;
};

// The column list of a table (0 or 1) that the record match of a page reads,
// published in the page's module context (a copy; an equal list is kept).
void PublishColumnList(PAModuleCtx *ctx, const PAColumnList *list, int table);
// The published list of a table; the caller's reference keeps it alive while a
// newer list is published meanwhile. Null without one.
std::shared_ptr<const PAColumnList> PublishedColumnList(const PAModuleCtx *ctx, int table);

// A number cell's text by its column kind (upper-case hexadecimal widths per
// kind, decimal otherwise). The record match prints kind 8 with eight digits
// and kind 13 in decimal; the table prints kind 8 with two digits under
// display format 3 and kind 13 as a character.
QString PANumberText(quint32 v, int kind, int format, bool forMatch);
// "[" before the text for flag bit 1, "*" after it for bit 0, then "]" for bit 2.
QString PADecorateText(const QString &text, int flags);
// A number cell of display format 2, 3 or 5: format 3 keeps bits 0-7 and takes
// decoration flags from bits 8-15, format 5 keeps bits 0-15 with flags in
// bits 24-31; the value printed by kind and decorated.
QString PANumberCellText(const QVariant &cell, int format, int kind, bool forMatch);

// False for a text longer than two characters without a blank; otherwise true
// when every character is 0-9, A-F or a blank.
bool IsHexText(const QString &text);

// What a reader of a table's rows needs of them: how many there are and row
// i below that count. A row store is one; the rows a filter shows are another
// (they are read where they lie in the store).
class PARowSource {
public:
    virtual ~PARowSource() = default;
    virtual qint64 Count() const = 0;
    virtual const PAReportRecord *At(quint64 i) const = 0;
};

// The row store of one table, kVListRAM<PAReportRecord>: records in chunks of
// 1,048,576. A chunk's memory is reserved (not touched) when an append first
// reaches it, and each record is constructed in place when it is appended, so
// a store of a few rows costs a few rows. Records never move once appended;
// readers on other threads read rows below a count they took under the
// owner's mutex. The byte runs of compact rows written into the store (by
// StageRow or Append) lie in the store's arena and go with the rows.
template <>
class kVListRAM<PAReportRecord> final : public kVListBase<PAReportRecord>, public PARowSource {
public:
    static constexpr qint64 ChunkRows = 1048576;
    static constexpr qint64 ChunkSlots = 1572864;
    // The chunk slots (4 M rows) a store keeps in itself.
    static constexpr qint64 InlineSlots = 4;

    kVListRAM();
    ~kVListRAM() override;

    void Clear() override;
    // Reserves chunk slots for n rows without constructing anything.
    void Reserve(quint64 n) override;
    qint64 Size() const override { return Count(); }
    qint64 Count() const override { return m_count.load(std::memory_order_acquire); }
    bool IsEmpty() const override { return Count() == 0; }
    void Append(const PAReportRecord &rec) override;
    // Appends by moving the record's cells into the store (they are left empty).
    void AppendTaking(PAReportRecord &rec);
    // Rows built in place: StageRow(k) constructs an empty record k places past
    // the count (readers, who read below the count, do not see it) and answers
    // it; CommitStaged(n) counts the n staged rows (under the owner's mutex),
    // DropStaged(n) destroys them instead. The owner drops no rows from the head
    // while rows are staged. The places from the count to the end of its chunk
    // are kept at hand, so staging the next row is an index into them.
    PAReportRecord *StageRow(qint64 k)
    {
        PAReportRecord *rec = quint64(k) < quint64(m_stageRoom) ? m_stageBase + k : stageSlot(k);
        new (rec) PAReportRecord();
        rec->cells.AttachArena(&m_arena);
        return rec;
    }
    // A staged compact row of table 0 in one step, as StageRow(k) and
    // SetCompact(layout, fields, n) with the time and flags set would leave it:
    // answers the room for its n bytes, to be filled by the caller. A row of
    // at most PACells::InlineBytes bytes (its bytes in place) is written whole
    // at once; a longer one takes its bytes from the arena.
    quint8 *StageCompact(qint64 k, const PACompactLayout *layout, quint64 fields, quint32 n, qint64 time,
                         quint8 flags)
    {
        const quint16 index = layout->index.load(std::memory_order_acquire);
        if (__builtin_expect(!index || n > PACells::InlineBytes, 0))
            return stageCompactRun(k, layout, fields, time, n | (quint64(flags) << 32));
        PAReportRecord *rec = quint64(k) < quint64(m_stageRoom) ? m_stageBase + k : stageSlot(k);
        return (new (rec) PAReportRecord(time, flags, index, fields, n))->cells.inlineBytes();
    }
    void CommitStaged(qint64 n);
    void DropStaged(qint64 n);
    void AppendArray(const PAReportRecord *recs, qint64 n) override;
    // Element i counted from the head; no bounds check.
    PAReportRecord *At(quint64 i) override { return row(qint64(i)); }
    const PAReportRecord *At(quint64 i) const override { return row(qint64(i)); }
    PAReportRecord *DataAt(quint64 i) override { return row(qint64(i)); }
    // Row i and how many rows from it lie one after another in memory (to the
    // end of its chunk), for walks over many rows; no bounds check.
    const PAReportRecord *Run(quint64 i, qint64 &contiguous) const
    {
        const qint64 pos = m_head + qint64(i);
        contiguous = ChunkRows - pos % ChunkRows;
        return table()[pos / ChunkRows] + (pos % ChunkRows);
    }
    // First row from start upward that matches key (stops at the count, the
    // search limit and when the stop flag is set); -1 when none.
    qint64 IndexOf(const PAReportRecord &key, qint64 start) override;
    // The same with a prepared search record (a search keeps one for its pass).
    qint64 IndexOf(PARowMatcher &matcher, qint64 start);
    // First row from start (-1: the last row) down to 0 that matches; -1 when none.
    qint64 LastIndexOf(const PAReportRecord &key, qint64 start = -1) override;
    // Drops n rows from the head (whole chunks are rotated for reuse).
    qint64 RemoveFromHead(qint64 n) override;

    // Exchanges the rows (and the memory holding them) with another store; the
    // lock, stop flag, search limit and match context stay with each store.
    // The caller excludes every reader of both stores meanwhile.
    void SwapRows(kVListRAM &other);

    qint64 ChunksInUse() const { return m_chunksInUse; }
    // The bytes the rows' byte runs take in the store's arena.
    qint64 ArenaBytes() const { return m_arena.BytesTaken(); }
    qint64 RemovedCount() const { return m_removed; }
    void SetLock(QMutex *lock) { m_lock = lock; }
    QMutex *Lock() const { return m_lock; }
    // The module context of the page whose rows these are: its published
    // columns and texts are what IndexOf and LastIndexOf match by (set by the
    // page's search like the lock and the stop flag). Without one nothing matches.
    void SetMatchContext(PAModuleCtx *ctx) { m_matchCtx.store(ctx); }
    PAModuleCtx *MatchContext() const { return m_matchCtx.load(); }

private:
    PAReportRecord *row(qint64 i) const
    {
        const qint64 pos = m_head + i;
        return table()[pos / ChunkRows] + (pos % ChunkRows);
    }
    // The chunk table: the store's own first slots, or the system's table
    // once the store needs more of them.
    PAReportRecord **table() const { return m_chunks.load(std::memory_order_acquire); }
    qint64 tableSlots() const { return table() == m_inlineChunks ? InlineSlots : ChunkSlots; }
    PAReportRecord *slotStorage(qint64 slot);
    // Remembers how far into a chunk rows were constructed (a chunk that
    // was not filled far may become the process's spare one): row places
    // first .. first + n - 1 (n > 0).
    void noteReach(qint64 first, qint64 n)
    {
        const qint64 last = first + n - 1;
        const qint64 inChunk = first / ChunkRows == last / ChunkRows ? last % ChunkRows + 1 : ChunkRows;
        if (inChunk > m_reach)
            m_reach = inChunk;
    }
    // The record place k past the count, its chunk taken when needed; keeps
    // the count's run at hand when the place lies in it.
    PAReportRecord *stageSlot(qint64 k);
    // StageCompact for a row whose bytes do not lie in place (or of a layout
    // not numbered yet): its byte count in the low 32 bits of `sizeAndFlags`,
    // its flags above (the arguments all go in registers).
    quint8 *stageCompactRun(qint64 k, const PACompactLayout *layout, quint64 fields, qint64 time,
                            quint64 sizeAndFlags);
    // The count moved on by n (its run moves with it) or elsewhere (n < 0: forgotten).
    void moveStageRun(qint64 n)
    {
        if (n >= 0 && n < m_stageRoom) {
            m_stageBase += n;
            m_stageRoom -= n;
        } else {
            m_stageRoom = 0;
        }
    }
    void destroyAll();

    // The chunk table, null where a slot is not used yet. A store starts with
    // the InlineSlots slots it holds itself, so a capture's first row needs no
    // page of a table of its own (a fresh table costs two page faults and a
    // page-table page at its first write). A store that reaches slot
    // InlineSlots moves to a table of ChunkSlots taken from the system and
    // keeps it. Readers load the pointer when they read a row: they read rows
    // below a count the writer published after the move, and the slots they
    // read in the store's own table stay as they were.
    PAReportRecord *m_inlineChunks[InlineSlots] = {};
    std::atomic<PAReportRecord **> m_chunks{m_inlineChunks};
    qint64 m_chunksInUse = 0;
    qint64 m_head = 0;
    qint64 m_removed = 0;
    qint64 m_reach = 0;   // the furthest row place in a chunk that was constructed, + 1
    // The writer's: the record at the count's place and how many places follow
    // it in its chunk (0: not known).
    PAReportRecord *m_stageBase = nullptr;
    qint64 m_stageRoom = 0;
    std::atomic<qint64> m_count{0};
    QMutex *m_lock = nullptr;
    std::atomic<PAModuleCtx *> m_matchCtx{nullptr};
    PARowArena m_arena;
};
