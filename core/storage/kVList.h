#pragma once
// Chunked lists: the containers behind every large store of captured data.
//
// kVListBase<T>    the interface: fixed-size elements addressed by a 64-bit index.
// kVListRAM<T>     elements in memory, in chunks of 1,048,576 elements that are
//                  allocated on first use and kept until Clear. Appending never
//                  moves an element, and RemoveFromHead only rotates chunk
//                  pointers, so pointers to held elements stay valid.
//                  ReserveContiguous takes the chunks for a known number of
//                  elements as one region instead (a bulk load writes it in one run).
// kVListMapFile<T> elements written to a temporary file (through cTempFileBuffer)
//                  and read back through a read-only mapping; written once, then read.
//
// The lists have no lock: every owner guards its lists with its own lock. The
// stop flag lets another thread end a running IndexOf early.
//
// Element equality (IndexOf / LastIndexOf) uses T's operator== when T has one;
// for an element type without equality (the decode record) every comparison
// succeeds. A type may specialise kVListElementEqual to say otherwise.

#include "core/storage/cTempFileBuffer.h"
#include "platform/MemoryAdvice.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace kvlist_detail {
template <typename T, typename = void>
struct HasEqual : std::false_type {};
template <typename T>
struct HasEqual<T, decltype(void(std::declval<const T &>() == std::declval<const T &>()))> : std::true_type {};
} // namespace kvlist_detail

template <typename T>
struct kVListElementEqual {
    static bool equal(const T &a, const T &b)
    {
        if constexpr (kvlist_detail::HasEqual<T>::value)
            return a == b;
        else
            return true;
    }
};

template <typename T>
class kVListBase
{
public:
    kVListBase() = default;
    kVListBase(const kVListBase &) = delete;
    kVListBase &operator=(const kVListBase &) = delete;

    virtual ~kVListBase() = default;
    virtual void Clear() = 0;
    virtual void Reserve(quint64 n) = 0;
    virtual qint64 Size() const = 0;
    virtual qint64 Count() const = 0;
    virtual void Append(const T &value) = 0;
    virtual T *At(quint64 index) = 0;
    virtual void Flush() {}
    virtual bool IsEmpty() const = 0;
    virtual qint64 IndexOf(const T &value, qint64 start) = 0;
    virtual qint64 LastIndexOf(const T &value, qint64 start = -1) = 0;
    virtual bool ProbeA() { return false; }
    virtual void ReleaseA() {}
    virtual T *AtA(quint64 index) { return At(index); }
    virtual bool ProbeB() { return false; }
    virtual void ReleaseB() {}
    virtual T *AtB(quint64 index) { return At(index); }
    virtual T *DataAt(quint64 index) = 0;
    virtual bool MapForRead(int divisor)
    {
        Q_UNUSED(divisor);
        return true;
    }
    virtual void AppendArray(const T *values, qint64 n)
    {
        for (qint64 i = 0; i < n; ++i)
            Append(values[i]);
    }
    virtual qint64 RemoveFromHead(qint64 n)
    {
        Q_UNUSED(n);
        return 0;
    }

    // While *flag is true, IndexOf stops (nullptr: never stops). The flag belongs to the caller.
    void setStopFlag(const std::atomic<bool> *flag) { stopFlag = flag; }
    const std::atomic<bool> *stopFlagPointer() const { return stopFlag; }
    // IndexOf of the memory list examines only indexes below the limit.
    void setSearchLimit(qint64 limit) { searchLimit = limit; }
    qint64 searchLimitValue() const { return searchLimit; }

protected:
    static bool equal(const T &a, const T &b) { return kVListElementEqual<T>::equal(a, b); }
    bool stopRequested() const { return stopFlag && stopFlag->load(std::memory_order_relaxed); }

    // Shared backward search over At(); start -1 (or beyond the end) means the last element.
    qint64 lastIndexOfImpl(const T &value, qint64 start)
    {
        const qint64 n = Count();
        if (n <= 0 || start < -1)
            return -1;
        qint64 i = (start == -1 || start >= n) ? n - 1 : start;
        for (; i >= 0; --i) {
            if (equal(*At(quint64(i)), value))
                return i;
        }
        return -1;
    }

    const std::atomic<bool> *stopFlag = nullptr;
    qint64 searchLimit = std::numeric_limits<qint64>::max();
    qint64 count = 0;
};

template <typename T>
class kVListRAM : public kVListBase<T>
{
public:
    static constexpr qint64 ChunkShift = 20;
    static constexpr qint64 ChunkElements = qint64(1) << ChunkShift; // 1,048,576
    static constexpr qint64 TableSlots = 1572864;
    static constexpr qint64 Capacity = TableSlots * ChunkElements;

    kVListRAM() = default;
    ~kVListRAM() override { Clear(); }

    void Clear() override
    {
        if (m_pages) {
            for (qint64 s = 0; s < m_slotsTouched; ++s)
                freeChunk(slotAt(s));
            const qint64 pages = (m_slotsValid + PageSlots - 1) >> PageShift;
            for (qint64 p = 0; p < pages; ++p)
                delete[] m_pages[p];
        }
        m_pages.reset();
        m_slotsValid = 0;
        m_regions.clear();
        m_slotsTouched = 0;
        this->count = 0;
        m_chunksInUse = 0;
        m_head = 0;
        m_removedCount = 0;
    }

    void Reserve(quint64 n) override
    {
        if (quint64(this->count) >= n)
            return;
        const quint64 want = (n + ChunkElements - 1) >> ChunkShift;
        if (want > quint64(TableSlots))
            throw std::length_error("kVListRAM: capacity exceeded");
        const qint64 c = qint64(want);
        for (qint64 s = 0; s < c; ++s) {
            if (!slotAt(s))
                placeChunk(s);
        }
        if (m_chunksInUse < c)
            m_chunksInUse = c;
    }

    // For an empty list that holds no chunk: takes the chunks for n elements as
    // one zero-filled region straight from the system (large pages advised for a
    // large one, so filling it takes few page faults) and returns element 0's address; the n
    // elements then lie one after another from there. Null (nothing changed)
    // when the list is not empty or holds chunks, for element types that need
    // constructing, or when the system refuses the region.
    T *ReserveContiguous(qint64 n)
    {
        if (!std::is_trivially_default_constructible<T>::value || !std::is_trivially_destructible<T>::value)
            return nullptr;
        if (n <= 0 || this->count != 0 || m_slotsTouched != 0 || n > Capacity)
            return nullptr;
        const qint64 c = (n + ChunkElements - 1) >> ChunkShift;
        const size_t bytes = size_t(c) * ChunkBytes;
        // Large pages need a region that starts on one: take a little more and
        // hand the ends back.
        constexpr size_t kLarge = size_t(2) << 20;
        const size_t span = bytes + kLarge;
        char *raw = static_cast<char *>(platform::allocateZeroedRegion(span));
        if (!raw)
            return nullptr;
        const size_t lead = (kLarge - (reinterpret_cast<quintptr>(raw) & (kLarge - 1))) & (kLarge - 1);
        if (lead)
            platform::freeZeroedRegion(raw, lead);
        if (span - lead - bytes)
            platform::freeZeroedRegion(raw + lead + bytes, span - lead - bytes);
        char *base = raw + lead;
        // Large pages for a large region only: a small one would fill out whole large pages.
        if (bytes >= 8 * kLarge)
            platform::adviseLargePages(base, bytes);
        m_regions.push_back(Region{base, base + bytes, c});
        for (qint64 s = 0; s < c; ++s)
            slotRef(s) = reinterpret_cast<T *>(base + size_t(s) * ChunkBytes);
        m_slotsTouched = c;
        m_chunksInUse = c;
        return reinterpret_cast<T *>(base);
    }

    qint64 Size() const override { return this->count; }
    qint64 Count() const override { return this->count; }
    bool IsEmpty() const override { return this->count == 0; }

    void Append(const T &value) override
    {
        const qint64 pos = m_head + this->count;
        T *chunk = prepareSlot(pos >> ChunkShift);
        chunk[pos & (ChunkElements - 1)] = value;
        ++this->count;
    }

    void AppendArray(const T *values, qint64 n) override
    {
        while (n > 0) {
            const qint64 pos = m_head + this->count;
            const qint64 offset = pos & (ChunkElements - 1);
            const qint64 run = std::min(n, ChunkElements - offset);
            T *dst = prepareSlot(pos >> ChunkShift) + offset;
            if constexpr (std::is_trivially_copyable<T>::value)
                std::memcpy(static_cast<void *>(dst), static_cast<const void *>(values), size_t(run) * sizeof(T));
            else
                std::copy(values, values + run, dst);
            this->count += run;
            values += run;
            n -= run;
        }
    }

    // Writing in place at the tail: the next element's slot and how many
    // elements fit from there to the end of its chunk (the chunk is taken, or a
    // kept one reused, when needed). Nothing counts until CommitAppend, so the
    // owner may write the room without its lock and commit under it.
    T *AppendRoom(qint64 &room)
    {
        const qint64 pos = m_head + this->count;
        const qint64 offset = pos & (ChunkElements - 1);
        room = ChunkElements - offset;
        return prepareSlot(pos >> ChunkShift) + offset;
    }
    // Counts n elements written into the room of the last AppendRoom.
    void CommitAppend(qint64 n) { this->count += n; }

    // Forgets every element but keeps the chunks, so a refill of about the same
    // size writes into memory that is already there.
    void Rewind()
    {
        this->count = 0;
        m_chunksInUse = 0;
        m_head = 0;
        m_removedCount = 0;
    }
    // Frees the kept chunks that hold no element.
    void ReleaseSpare()
    {
        for (qint64 s = m_chunksInUse; s < m_slotsTouched; ++s) {
            T *&ref = slotRef(s);
            freeChunk(ref);
            ref = nullptr;
        }
        m_slotsTouched = std::min(m_slotsTouched, m_chunksInUse);
    }

    T *At(quint64 index) override
    {
        const quint64 pos = quint64(m_head) + index;
        return m_pages[pos >> (ChunkShift + PageShift)][(pos >> ChunkShift) & (PageSlots - 1)] + (pos & (ChunkElements - 1));
    }
    T *DataAt(quint64 index) override { return At(index); }

    qint64 IndexOf(const T &value, qint64 start) override
    {
        const qint64 end = std::min(this->count, this->searchLimit);
        qint64 i = std::max<qint64>(start, 0);
        while (i < end) {
            if (this->stopRequested())
                return -1;
            // Scan to the end of the current chunk in one pointer run.
            const T *p = At(quint64(i));
            const qint64 pos = m_head + i;
            const qint64 run = std::min(end - i, ChunkElements - (pos & (ChunkElements - 1)));
            for (qint64 k = 0; k < run; ++k) {
                if (this->equal(p[k], value))
                    return i + k;
            }
            i += run;
        }
        return -1;
    }

    qint64 LastIndexOf(const T &value, qint64 start = -1) override { return this->lastIndexOfImpl(value, start); }

    qint64 RemoveFromHead(qint64 n) override
    {
        if (n <= 0 && this->count > 0)
            return 0;
        if (n >= this->count) {
            m_head = 0;
            this->count = 0;
            return 0;
        }
        m_head += n;
        m_removedCount += n;
        this->count -= n;
        if (m_head < ChunkElements)
            return n;
        // Rotate the chunks that now lie wholly before element 0 to the tail for reuse.
        const qint64 c = m_head >> ChunkShift;
        std::unique_ptr<T *[]> saved(new T *[size_t(c)]);
        for (qint64 k = 0; k < c; ++k)
            saved[size_t(k)] = slotAt(k);
        for (qint64 k = 0; k + c < m_chunksInUse; ++k)
            slotRef(k) = slotAt(k + c);
        for (qint64 k = 0; k < c; ++k)
            slotRef(m_chunksInUse - c + k) = saved[size_t(k)];
        m_chunksInUse -= c;
        m_head -= c << ChunkShift;
        return c << ChunkShift;
    }

    // Inspection for owners and tests.
    qint64 chunksInUse() const { return m_chunksInUse; }
    qint64 head() const { return m_head; }
    qint64 removedCount() const { return m_removedCount; }
    // Chunks currently held (in use and spare).
    qint64 allocatedChunks() const
    {
        qint64 n = 0;
        for (qint64 s = 0; s < m_slotsTouched; ++s)
            n += slotAt(s) ? 1 : 0;
        return n;
    }

private:
    // The chunk table of TableSlots pointers is kept in pages of PageSlots
    // pointers, each taken on first use, so an empty list holds no table at
    // all and a list of k chunks holds ceil(k / 1024) pages of 8 KiB. Only
    // the table's entries below m_slotsValid are set (null or a chunk): a
    // short list, which reaches a slot or two, writes no more of it.
    static constexpr qint64 PageShift = 10;
    static constexpr qint64 PageSlots = qint64(1) << PageShift;
    static constexpr qint64 PageCount = TableSlots / PageSlots;
    static constexpr size_t ChunkBytes = size_t(ChunkElements) * sizeof(T);

    // A region of ReserveContiguous: its chunks are handed back one by one.
    struct Region {
        char *begin;
        char *end;
        qint64 chunksLeft;
    };

    void freeChunk(T *chunk)
    {
        if (!chunk)
            return;
        const char *p = reinterpret_cast<const char *>(chunk);
        for (size_t r = 0; r < m_regions.size(); ++r) {
            if (p >= m_regions[r].begin && p < m_regions[r].end) {
                platform::freeZeroedRegion(chunk, ChunkBytes);
                if (--m_regions[r].chunksLeft == 0)
                    m_regions.erase(m_regions.begin() + std::ptrdiff_t(r));
                return;
            }
        }
        delete[] chunk;
    }

    T *slotAt(qint64 slot) const
    {
        return slot < m_slotsValid ? m_pages[slot >> PageShift][slot & (PageSlots - 1)] : nullptr;
    }

    T *&slotRef(qint64 slot)
    {
        if (slot >= m_slotsValid)
            growTable(slot + 1);
        return m_pages[slot >> PageShift][slot & (PageSlots - 1)];
    }

    // Sets the table's entries up to `end` (null), taking its pages as they are reached.
    void growTable(qint64 end)
    {
        if (!m_pages)
            m_pages.reset(new T **[size_t(PageCount)]);
        while (m_slotsValid < end) {
            const qint64 s = m_slotsValid;
            const qint64 inPage = s & (PageSlots - 1);
            if (inPage == 0)
                m_pages[s >> PageShift] = new T *[size_t(PageSlots)];
            const qint64 upTo = std::min(end, (s | (PageSlots - 1)) + 1);
            std::fill(m_pages[s >> PageShift] + inPage, m_pages[s >> PageShift] + (upTo - (s & ~(PageSlots - 1))), nullptr);
            m_slotsValid = upTo;
        }
    }

    void placeChunk(qint64 slot)
    {
        T *&ref = slotRef(slot);
        ref = new T[size_t(ChunkElements)];
        m_slotsTouched = std::max(m_slotsTouched, slot + 1);
    }

    T *prepareSlot(qint64 slot)
    {
        if (slot >= m_chunksInUse) {
            if (slot >= TableSlots)
                throw std::length_error("kVListRAM: capacity exceeded");
            if (!slotAt(slot))
                placeChunk(slot);
            m_chunksInUse = slot + 1;
        }
        return slotAt(slot);
    }

    std::unique_ptr<T **[]> m_pages;
    qint64 m_slotsValid = 0;   // the table's entries below this are set
    std::vector<Region> m_regions;
    qint64 m_slotsTouched = 0; // slots at or above this index were never filled
    qint64 m_chunksInUse = 0;
    qint64 m_head = 0;
    qint64 m_removedCount = 0;
};

template <typename T>
class kVListMapFile : public kVListBase<T>
{
public:
    static constexpr int BufferBlock = 65536;

    kVListMapFile() : m_buffer(BufferBlock) {}
    ~kVListMapFile() override { Clear(); }

    void Clear() override
    {
        m_base = nullptr;
        m_ended = false;
        this->count = 0;
        m_buffer.remove();
    }

    void Reserve(quint64 n) override
    {
        if (n > quint64(this->count))
            MapForRead(1);
    }

    qint64 Size() const override { return this->count / m_divisor; }
    qint64 Count() const override { return this->count / m_divisor; }
    bool IsEmpty() const override { return this->count == 0; }

    void Append(const T &value) override
    {
        m_buffer.append(reinterpret_cast<const char *>(&value), qint64(sizeof(T)));
        ++this->count;
    }

    void AppendArray(const T *values, qint64 n) override
    {
        if (n <= 0)
            return;
        m_buffer.append(reinterpret_cast<const char *>(values), n * qint64(sizeof(T)));
        this->count += n;
    }

    T *At(quint64 index) override { return m_base + index; }
    T *DataAt(quint64 index) override { return At(index); }

    qint64 IndexOf(const T &value, qint64 start) override
    {
        const qint64 n = Count();
        if (!m_base)
            return -1;
        for (qint64 i = std::max<qint64>(start, 0); i < n; ++i) {
            if (this->equal(m_base[i], value))
                return i;
        }
        return -1;
    }

    qint64 LastIndexOf(const T &value, qint64 start = -1) override
    {
        if (!m_base)
            return -1;
        return this->lastIndexOfImpl(value, start);
    }

    // Ends the file (once) and maps all of it, or its first 1/divisor. False when
    // the file could not be written completely or mapped.
    bool MapForRead(int divisor) override
    {
        if (m_base && m_divisor == std::max(divisor, 1))
            return true;
        if (divisor <= 1 && !m_ended) {
            // The end marker is written once: ending a second time would reopen
            // the file for writing and empty it.
            m_buffer.append(nullptr, 0);
            m_ended = true;
        }
        m_base = nullptr;
        m_divisor = std::max(divisor, 1);
        const char *p = m_buffer.map(divisor);
        // Every element that Count() promises must lie inside the mapping.
        if (!p || m_buffer.mappedSize() < Count() * qint64(sizeof(T)))
            return false;
        m_base = reinterpret_cast<T *>(const_cast<char *>(p));
        return true;
    }

    int divisor() const { return m_divisor; }
    QString fileName() const { return m_buffer.fileName(); }

private:
    int m_divisor = 1;
    T *m_base = nullptr;
    bool m_ended = false;
    cTempFileBuffer m_buffer;
};

// The instances the program uses for plain integers are compiled once (kVList.cpp).
extern template class kVListRAM<unsigned char>;
extern template class kVListRAM<signed char>;
extern template class kVListRAM<int>;
extern template class kVListRAM<long long>;
extern template class kVListRAM<unsigned long long>;
extern template class kVListMapFile<unsigned char>;
extern template class kVListMapFile<unsigned long long>;
