#pragma once
// The record rows a statistics item counts: a list of row numbers, kept
// compact. A capture's lists grow by one number per counted row and their
// numbers mostly climb in small steps, so the list is kept in blocks of
// BlockEntries numbers, each stored as whichever of three forms is smallest:
// the steps between its numbers (zigzag variable-length bytes, any order),
// a bit map over the block's span (numbers that climb), or nothing but the
// step (numbers that climb by the same small step, as by one). The block
// being filled holds its steps.
//
// Copies share their blocks (a copy costs the list of blocks, not the
// numbers): the statistics' published copy and the working one share what
// both hold. Reads answer what a QVector<qint32> of the same numbers would.

#include <QVector>

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

class PAStatRows {
    struct Data;
    struct Payload;

public:
    static constexpr int BlockEntries = 512;

    PAStatRows() noexcept = default;
    PAStatRows(std::initializer_list<qint32> values);
    explicit PAStatRows(const QVector<qint32> &values);
    PAStatRows(const PAStatRows &o) noexcept;
    PAStatRows(PAStatRows &&o) noexcept : d(o.d) { o.d = nullptr; }
    PAStatRows &operator=(const PAStatRows &o) noexcept;
    PAStatRows &operator=(PAStatRows &&o) noexcept;
    ~PAStatRows();

    int size() const { return d ? d->count : 0; }
    int count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return isEmpty(); }
    // Entry i; 0 outside the list.
    qint32 at(int i) const;
    qint32 operator[](int i) const { return at(i); }
    qint32 first() const { return at(0); }
    qint32 front() const { return first(); }
    qint32 last() const { return d && d->count ? d->last : 0; }
    qint32 back() const { return last(); }

    void append(qint32 v)
    {
        // The usual steps: the list has room for them (Data::room) and the
        // step takes one byte, or two (|step| <= 8192: a list of rows that
        // come far apart). Room counts both entries and bytes: a step of two
        // bytes takes two.
        if (Data *x = d) {
            const quint32 room = x->room.load(std::memory_order_relaxed);
            const qint64 step = qint64(v) - x->last;
            if (room && step >= -64 && step < 64) {
                x->open[x->openBytes++] = quint8(step >= 0 ? step << 1 : ((-step) << 1) - 1);
                if (step <= 0)
                    x->climbs = false;
                x->last = v;
                ++x->openCount;
                ++x->count;
                x->room.store(room - 1, std::memory_order_relaxed);
                return;
            }
            if (room >= 2 && step >= -8192 && step < 8192) {
                // Seven bits with the next-byte bit, then the top seven.
                const quint32 z = quint32(step >= 0 ? step << 1 : ((-step) << 1) - 1);
                quint8 *out = x->open + x->openBytes;
                out[0] = quint8(z | 0x80);
                out[1] = quint8(z >> 7);
                x->openBytes += 2;
                if (step <= 0)
                    x->climbs = false;
                x->last = v;
                ++x->openCount;
                ++x->count;
                x->room.store(room - 2, std::memory_order_relaxed);
                return;
            }
        }
        appendSlow(v);
    }
    // Appends values[0] .. values[n - 1] (as many appends of them would).
    void append(const qint32 *values, int n);
    void push_back(qint32 v) { append(v); }
    PAStatRows &operator<<(qint32 v)
    {
        append(v);
        return *this;
    }
    // Entry i becomes v (nothing outside the list).
    void replace(int i, qint32 v);
    void clear();
    void reserve(int) {}

    QVector<qint32> toVector() const;
    // For readers written against a QVector of row numbers.
    operator QVector<qint32>() const { return toVector(); }

    bool operator==(const PAStatRows &o) const;
    bool operator!=(const PAStatRows &o) const { return !(*this == o); }
    friend bool operator==(const PAStatRows &a, const QVector<qint32> &b);
    friend bool operator==(const QVector<qint32> &a, const PAStatRows &b) { return b == a; }
    friend bool operator!=(const PAStatRows &a, const QVector<qint32> &b) { return !(a == b); }
    friend bool operator!=(const QVector<qint32> &a, const PAStatRows &b) { return !(b == a); }

    // The bytes the list holds (blocks shared with copies counted whole).
    size_t AllocatedBytes() const;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = qint32;
        using difference_type = std::ptrdiff_t;
        using pointer = const qint32 *;
        using reference = qint32;

        const_iterator() = default;
        qint32 operator*() const { return m_value; }
        const_iterator &operator++();
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator &o) const { return m_index == o.m_index; }
        bool operator!=(const const_iterator &o) const { return m_index != o.m_index; }

    private:
        friend class PAStatRows;
        const_iterator(const Data *d, int index);
        void loadBlock();
        const Data *m_d = nullptr;
        int m_index = 0;
        qint32 m_value = 0;
        int m_form = 0;
        const quint8 *m_p = nullptr;   // the next step, or the bit map's word
        quint64 m_bits = 0;            // bit map: the word's bits not read yet
        qint32 m_base = 0;             // bit map: the value of the word's bit 0
    };
    using iterator = const_iterator;
    using value_type = qint32;
    using size_type = int;
    const_iterator begin() const { return const_iterator(d, 0); }
    const_iterator end() const { return const_iterator(d, size()); }

private:
    enum Form : quint32 { Steps = 0, Bits = 1, Climb = 2 };
    struct Block {
        Payload *payload;   // null for Climb
        qint32 first;
        quint32 info;       // the form in the top two bits, the payload's bytes below (Climb: its step)
        Form form() const { return Form(info >> 30); }
        quint32 bytes() const { return info & 0x3FFFFFFFu; }
    };
    struct Data {
        std::atomic<int> ref{1};
        // How many appends may take the usual step one after another: 0
        // unless the list is this copy's own (a copy sets it to 0) and its
        // block being filled has its first number; then as many as the block
        // and the step buffer have room for. appendSlow sets it again.
        std::atomic<quint32> room{0};
        qint32 count = 0;
        qint32 last = 0;
        // the block being filled: its first value, its entries and the steps after the first
        qint32 openFirst = 0;
        qint32 openCount = 0;
        quint32 openBytes = 0;
        quint32 openCap = 0;
        bool climbs = true;   // every step of the open block is > 0
        quint8 *open = nullptr;   // `first` until the steps outgrow it
        quint8 first[16];
        Block *blocks = nullptr;
        qint32 blockCount = 0;
        qint32 blockCap = 0;
    };

    void appendSlow(qint32 v);
    Data *writable();
    void seal(Data *x);
    static Data *copyData(const Data *x);
    static Data *newData();
    static void growOpen(Data *x, quint32 cap);
    static void release(Data *x);
    static qint32 blockAt(const Block &b, int k);
    static void decodeBlock(const Block &b, qint32 *out);
    static void decodeSteps(qint32 first, const quint8 *p, int n, qint32 *out);

    Data *d = nullptr;
};

// Rows counted into many lists (a module that counts each row into the list
// of its value, one of hundreds), gathered and handed to their lists in runs:
// each list is then touched once a run, not once a row, and its run goes in
// while it is at hand. add() keeps the list's number and the row; put() hands
// over each list's rows, the lists in climbing order and each one's rows in
// the order they came, so that appending each run leaves every list as
// appending each row at once would have.
class PAStatRowBatch {
public:
    static constexpr int Capacity = 16384;

    // Keeps row for list `list`; true when the batch is full (put it before
    // the next add).
    bool add(quint32 list, qint32 row)
    {
        if (!m_entries)
            allocate();
        m_entries[m_count] = Entry{list, row};
        if (list > m_maxList)
            m_maxList = list;
        return ++m_count == Capacity;
    }
    bool isEmpty() const { return m_count == 0; }
    // Forgets the rows kept (their lists are gone).
    void clear()
    {
        m_count = 0;
        m_maxList = 0;
    }
    // put(list, rows, n) for each list with rows kept; the batch is emptied.
    template <class Put> void put(Put &&put)
    {
        if (m_count == 0)
            return;
        sortRuns();
        for (const Run &r : m_runs)
            put(r.list, m_sorted.get() + r.first, r.count);
        clear();
    }

private:
    struct Entry {
        quint32 list;
        qint32 row;
    };
    struct Run {
        quint32 list;
        int first;
        int count;
    };
    void allocate();
    // The rows kept into m_sorted, list by list, and each list's run.
    void sortRuns();

    std::unique_ptr<Entry[]> m_entries;
    std::unique_ptr<qint32[]> m_sorted;
    std::vector<int> m_starts;   // the counting sort's places, one per list number
    std::vector<Run> m_runs;
    int m_count = 0;
    quint32 m_maxList = 0;
};
