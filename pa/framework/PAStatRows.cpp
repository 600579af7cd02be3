/*
 * Stores long lists of 32-bit numbers compressed and copy-on-write, and groups (list, row) pairs
 * so they can be appended list by list. A new number enters the open block as a variable-length
 * difference from the one before; at 512 entries the block is sealed into a compact form. Copies
 * share one counted Data until writable() separates them, and even then the sealed payloads stay
 * shared under their own counts. The room count decides whether an append may write straight into
 * the step buffer or must take appendSlow(). Random access decodes from a block's start, while the
 * iterator keeps its place.
 */
#include "pa/framework/PAStatRows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

// Header of a sealed block's data, in one allocation with the bytes behind it. Several lists may
// point to the same payload, so it is not written after sealing; a change builds a new one.
struct PAStatRows::Payload {
    std::atomic<int> ref{1};
    quint32 pad = 0;   // the bytes that follow start 8-aligned
    quint8 *bytes() { return reinterpret_cast<quint8 *>(this + 1); }
    const quint8 *bytes() const { return reinterpret_cast<const quint8 *>(this + 1); }
};

namespace {

void *allocate(size_t n)
{
    // malloc(0) may return null, which would look like a failure here, so at least one byte is
    // asked for.
    void *p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void *reallocate(void *p, size_t n)
{
    // On failure the old memory stays valid, and the throw comes before the caller's pointer is
    // overwritten, so the list still owns its buffer.
    void *q = std::realloc(p, n ? n : 1);
    if (!q)
        throw std::bad_alloc();
    return q;
}

// Folds the sign into bit 0 so that small steps of either sign stay short: 3 becomes 6, -3 becomes
// 5. One byte holds values up to 127, hence steps -64 to 63; two bytes hold -8192 to 8191.
// append() tests for these limits.
inline quint64 zigzag(qint64 step) { return step >= 0 ? quint64(step) << 1 : (quint64(-step) << 1) - 1; }
inline qint64 unzigzag(quint64 z) { return (z & 1) ? -qint64((z + 1) >> 1) : qint64(z >> 1); }

// A step's bytes: seven bits a byte, low bits first, the top bit set on every byte but the last.
inline int writeStep(quint8 *out, quint64 z)
{
    // Step 100 is 200 after zigzag: the bytes are 0xC8 (low seven bits 72 plus the top bit) and
    // 0x01, read back as 72 + 128 = 200.
    int n = 0;
    while (z >= 0x80) {
        out[n++] = quint8(z | 0x80);
        z >>= 7;
    }
    out[n++] = quint8(z);
    return n;
}

inline int stepBytes(quint64 z)
{
    int n = 1;
    while (z >= 0x80) {
        z >>= 7;
        ++n;
    }
    return n;
}

// Moves p past one step. There is no end check: the caller must know from the entry count that
// another whole step follows.
inline qint64 readStep(const quint8 *&p)
{
    quint64 z = *p++;
    if (z & 0x80) {
        z &= 0x7F;
        int shift = 7;
        for (;;) {
            const quint64 b = *p++;
            z |= (b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
            shift += 7;
        }
    }
    return unzigzag(z);
}

inline quint64 loadWord(const quint8 *p)
{
    quint64 w;
    std::memcpy(&w, p, sizeof(w));
    return w;
}

// Adds modulo 2^32 in unsigned arithmetic, since a step can be wider than 32 signed bits. From
// -2147483648 to 2147483647 the step is 4294967295, and the wrapped sum still lands on the right
// number without signed overflow.
inline qint32 addStep(qint32 value, qint64 step) { return qint32(quint32(value) + quint32(quint64(step))); }

// Whether the BlockEntries - 1 step bytes at p are all the same.
inline bool sameSteps(const quint8 *p)
{
    // The 511 bytes are no multiple of 8: the loop covers bytes 0 to 503, and the last load, at
    // 503, overlaps by one byte to reach 510 without reading past the steps.
    constexpr int n = PAStatRows::BlockEntries - 1;
    const quint64 first = quint64(p[0]) * 0x0101010101010101ull;
    quint64 diff = 0;
    for (int i = 0; i + 8 <= n; i += 8)
        diff |= loadWord(p + i) ^ first;
    return (diff | (loadWord(p + n - 8) ^ first)) == 0;
}

// The bit map's bytes for numbers first .. last: whole 64-bit words.
inline quint32 bitBytes(qint32 first, qint32 last) { return quint32(((qint64(last) - first + 1 + 63) / 64) * 8); }

} // namespace

// ---- copies ---------------------------------------------------------------------------

PAStatRows::PAStatRows(std::initializer_list<qint32> values)
{
    for (qint32 v : values)
        append(v);
}

PAStatRows::PAStatRows(const QVector<qint32> &values)
{
    for (qint32 v : values)
        append(v);
}

PAStatRows::PAStatRows(const PAStatRows &o) noexcept : d(o.d)
{
    if (d) {
        d->ref.fetch_add(1, std::memory_order_relaxed);
        d->room.store(0, std::memory_order_relaxed);   // shared: the next append copies
    }
}

PAStatRows &PAStatRows::operator=(const PAStatRows &o) noexcept
{
    // The new reference is taken before the old one is dropped, so assigning a list to itself
    // cannot free its data midway.
    if (o.d) {
        o.d->ref.fetch_add(1, std::memory_order_relaxed);
        o.d->room.store(0, std::memory_order_relaxed);
    }
    release(d);
    d = o.d;
    return *this;
}

PAStatRows &PAStatRows::operator=(PAStatRows &&o) noexcept
{
    // Without this test a self-move would release the data and then keep the pointer to it.
    if (this != &o) {
        release(d);
        d = o.d;
        o.d = nullptr;
    }
    return *this;
}

PAStatRows::~PAStatRows() { release(d); }

void PAStatRows::release(Data *x)
{
    // Only the holder that drops the last reference goes on to free anything.
    if (!x || x->ref.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    for (int b = 0; b < x->blockCount; ++b) {
        Payload *p = x->blocks[b].payload;
        // A payload may still belong to another list's block array, so it goes only with its own
        // last reference. Climb blocks have none.
        if (p && p->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            p->~Payload();
            std::free(p);
        }
    }
    std::free(x->blocks);
    // The buffer is freed only if it was allocated; at first `open` points into Data itself.
    if (x->open != x->first)
        std::free(x->open);
    delete x;
}

PAStatRows::Data *PAStatRows::newData()
{
    auto *x = new Data;
    x->open = x->first;
    x->openCap = sizeof(x->first);
    return x;
}

void PAStatRows::growOpen(Data *x, quint32 cap)
{
    if (x->open == x->first) {
        auto *bytes = static_cast<quint8 *>(allocate(cap));
        std::memcpy(bytes, x->first, x->openBytes);
        x->open = bytes;
    } else {
        x->open = static_cast<quint8 *>(reallocate(x->open, cap));
    }
    x->openCap = cap;
}

// Makes a separate Data with one reference and room 0. The open steps are copied, since they will
// be appended to, while sealed payloads are shared by raising their counts.
PAStatRows::Data *PAStatRows::copyData(const Data *x)
{
    Data *c = newData();
    c->count = x->count;
    c->last = x->last;
    c->openFirst = x->openFirst;
    c->openCount = x->openCount;
    c->climbs = x->climbs;
    if (x->openBytes > c->openCap)
        growOpen(c, x->openBytes);
    if (x->openBytes)
        std::memcpy(c->open, x->open, x->openBytes);
    c->openBytes = x->openBytes;
    if (x->blockCount) {
        c->blocks = static_cast<Block *>(allocate(sizeof(Block) * size_t(x->blockCount)));
        c->blockCount = c->blockCap = x->blockCount;
        for (int b = 0; b < x->blockCount; ++b) {
            c->blocks[b] = x->blocks[b];
            if (Payload *p = c->blocks[b].payload)
                p->ref.fetch_add(1, std::memory_order_relaxed);
        }
    }
    return c;
}

// Every change to the contents outside the quick append paths must go through here first. It
// returns a Data that no other list holds, creating or copying one if needed; pointers into the
// old Data must not be kept across the call.
PAStatRows::Data *PAStatRows::writable()
{
    if (!d) {
        d = newData();
    } else if (d->ref.load(std::memory_order_acquire) != 1) {
        Data *c = copyData(d);
        release(d);
        d = c;
    }
    return d;
}

void PAStatRows::clear()
{
    release(d);
    d = nullptr;
}

// ---- appending ------------------------------------------------------------------------

void PAStatRows::appendSlow(qint32 v)
{
    Data *x = writable();
    // A block's first number is kept whole in openFirst and writes no step, so a full block has
    // 511 steps.
    if (x->openCount == 0) {
        x->openFirst = v;
        x->openBytes = 0;
        x->climbs = true;
    } else {
        const qint64 step = qint64(v) - x->last;
        // Two qint32 values differ by at most 2^32 - 1, which is 33 bits plus the sign after
        // zigzag at the most, and so fits in five bytes.
        if (x->openBytes + 5 > x->openCap)
            growOpen(x, x->openCap * 4);
        x->openBytes += quint32(writeStep(x->open + x->openBytes, zigzag(step)));
        x->climbs = x->climbs && step > 0;
    }
    x->last = v;
    ++x->openCount;
    ++x->count;
    if (x->openCount == BlockEntries)
        seal(x);
    // writable() made the list this copy's own.
    quint32 room = 0;
    // One entry is held back so that the 512th number always arrives here and seals the block; the
    // quick paths never seal. After sealing, room stays 0 because the next number must set
    // openFirst.
    if (x->openCount > 0)
        room = qMin(quint32(BlockEntries - 1 - x->openCount), x->openCap - x->openBytes);
    x->room.store(room, std::memory_order_relaxed);
}

void PAStatRows::append(const qint32 *values, int n)
{
    // The usual steps of append() with the open block's state in registers.
    int k = 0;
    while (k < n) {
        // Read again on each turn, because appendSlow() may have created or replaced the Data.
        Data *x = d;
        quint32 room = x ? x->room.load(std::memory_order_relaxed) : 0;
        if (room) {
            qint32 last = x->last;
            quint32 bytes = x->openBytes;
            quint8 *open = x->open;
            bool climbs = x->climbs;
            const int from = k;
            while (k < n && room) {
                const qint64 step = qint64(values[k]) - last;
                const quint32 z = quint32(step >= 0 ? step << 1 : ((-step) << 1) - 1);
                if (step >= -64 && step < 64) {
                    open[bytes++] = quint8(z);
                    // Room is the smaller of the entries and bytes left, so taking the byte count
                    // from it keeps both limits. A two-byte step uses up one entry too many, which
                    // only brings the next appendSlow() call forward.
                    --room;
                } else if (room >= 2 && step >= -8192 && step < 8192) {
                    open[bytes] = quint8(z | 0x80);
                    open[bytes + 1] = quint8(z >> 7);
                    bytes += 2;
                    room -= 2;
                } else {
                    break;
                }
                climbs = climbs && step > 0;
                last = values[k++];
            }
            x->last = last;
            x->openBytes = bytes;
            x->climbs = climbs;
            x->openCount += k - from;
            x->count += k - from;
            x->room.store(room, std::memory_order_relaxed);
        }
        if (k < n)
            appendSlow(values[k++]);
    }
}

// Picks the form for the full open block and empties it for the next one. The caller must own x
// and have exactly BlockEntries entries in it.
void PAStatRows::seal(Data *x)
{
    if (x->blockCount == x->blockCap) {
        const int cap = x->blockCap ? x->blockCap * 2 : 4;
        x->blocks = static_cast<Block *>(reallocate(x->blocks, sizeof(Block) * size_t(cap)));
        x->blockCap = cap;
    }
    Block &b = x->blocks[x->blockCount++];
    b.first = x->openFirst;
    b.payload = nullptr;
    // 511 steps that are each at least 1 and add up to 511 must all be 1, as for rows 100 to 611;
    // no step needs reading.
    if (x->climbs && qint64(x->last) - x->openFirst == BlockEntries - 1) {
        b.info = (quint32(Climb) << 30) | 1;
    } else if (x->climbs && x->openBytes == BlockEntries - 1 && sameSteps(x->open)) {
        // Every step one byte, the same one: its step (> 0, below 64) is the block's.
        b.info = (quint32(Climb) << 30) | quint32(x->open[0] >> 1);
    } else if (x->climbs && bitBytes(x->openFirst, x->last) < x->openBytes) {
        const quint32 n = bitBytes(x->openFirst, x->last);
        auto *p = new (allocate(sizeof(Payload) + n)) Payload;
        quint8 *bits = p->bytes();
        std::memset(bits, 0, n);
        // Each number's bit set in place (the block climbs: every step is
        // > 0, most of them a single byte).
        quint64 *words = reinterpret_cast<quint64 *>(bits);
        const quint8 *s = x->open;
        // Distance from the block's first number. Steps 3 and 70 give offsets 3 and 73: bit 3 of
        // word 0, then bit 9 of word 1.
        quint64 offset = 0;
        words[0] = 1;   // the block's first number
        for (int k = 1; k < BlockEntries; ++k) {
            // A climbing step is positive, so its zigzag value is even and half of it is the step.
            if (*s < 0x80)
                offset += *s++ >> 1;
            else
                offset += quint64(readStep(s));
            words[offset >> 6] |= quint64(1) << (offset & 63);
        }
        b.payload = p;
        b.info = (quint32(Bits) << 30) | n;
    } else {
        auto *p = new (allocate(sizeof(Payload) + x->openBytes)) Payload;
        std::memcpy(p->bytes(), x->open, x->openBytes);
        b.payload = p;
        b.info = (quint32(Steps) << 30) | x->openBytes;
    }
    x->openCount = 0;
    x->openBytes = 0;
    x->climbs = true;
    // A long list keeps its buffer for the next block; a buffer grown for wide steps is given back.
    if (x->openCap > 1024) {
        std::free(x->open);
        x->open = x->first;
        x->openCap = sizeof(x->first);
    }
}

void PAStatRows::replace(int i, qint32 v)
{
    // An unchanged value returns before writable(), so shared data is not copied for nothing.
    if (i < 0 || i >= size() || at(i) == v)
        return;
    Data *x = writable();
    qint32 values[BlockEntries];
    // A new value alters the step into it and the step out of it, possibly their lengths and the
    // block's form too: 10, 11, 12 with 11 made 50 turns steps 1, 1 into 40, -38. The whole block
    // is therefore encoded again.
    const int b = i / BlockEntries;
    const int k = i % BlockEntries;
    if (b < x->blockCount) {
        // Rebuilt as the block being filled, then sealed in its place.
        Block old = x->blocks[b];
        decodeBlock(old, values);
        values[k] = v;
        PAStatRows block;
        for (int j = 0; j < BlockEntries; ++j)
            block.append(values[j]);
        Data *n = block.d;   // one sealed block, its own
        x->blocks[b] = n->blocks[0];
        // With the count at 0, the temporary list's destructor frees its block array but not the
        // payload now held by x.
        n->blockCount = 0;   // the payload moved over
        if (old.payload && old.payload->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            old.payload->~Payload();
            std::free(old.payload);
        }
        // Here the open block is empty and the changed entry ends the list, so the cached last
        // value must follow.
        if (i == x->count - 1)
            x->last = v;
        return;
    }
    decodeSteps(x->openFirst, x->open, x->openCount, values);
    values[k] = v;
    const int n = x->openCount;
    // appendSlow() counts each entry again, so they are taken off first. There are fewer than 512,
    // so nothing is sealed on the way.
    x->count -= n;
    x->openCount = 0;
    x->openBytes = 0;
    x->climbs = true;
    x->room.store(0, std::memory_order_relaxed);   // appendSlow sets it again
    for (int j = 0; j < n; ++j)
        appendSlow(values[j]);
}

// ---- reading --------------------------------------------------------------------------

void PAStatRows::decodeSteps(qint32 first, const quint8 *p, int n, qint32 *out)
{
    if (n <= 0)
        return;
    qint32 value = first;
    out[0] = value;
    for (int k = 1; k < n; ++k) {
        value = addStep(value, readStep(p));
        out[k] = value;
    }
}

void PAStatRows::decodeBlock(const Block &b, qint32 *out)
{
    switch (b.form()) {
    case Climb:
        for (int k = 0; k < BlockEntries; ++k)
            out[k] = addStep(b.first, qint64(k) * b.bytes());
        return;
    case Bits: {
        const quint8 *p = b.payload->bytes();
        int k = 0;
        for (quint32 w = 0; w * 8 < b.bytes() && k < BlockEntries; ++w) {
            // Each set bit is one number: the lowest is found by counting trailing zeros, then
            // cleared by bits & (bits - 1), which gives the numbers in climbing order.
            quint64 bits = loadWord(p + w * 8);
            while (bits && k < BlockEntries) {
                out[k++] = addStep(b.first, qint64(w) * 64 + __builtin_ctzll(bits));
                bits &= bits - 1;
            }
        }
        return;
    }
    default:
        decodeSteps(b.first, b.payload->bytes(), BlockEntries, out);
        return;
    }
}

// Finds one entry without decoding the whole block into an array; k must be 0 to BlockEntries - 1.
// The Steps form still walks k steps, so a full pass is cheaper with the iterator.
qint32 PAStatRows::blockAt(const Block &b, int k)
{
    switch (b.form()) {
    case Climb:
        return addStep(b.first, qint64(k) * b.bytes());
    case Bits: {
        const quint8 *p = b.payload->bytes();
        for (quint32 w = 0; w * 8 < b.bytes(); ++w) {
            quint64 bits = loadWord(p + w * 8);
            const int n = __builtin_popcountll(bits);
            // Whole words are skipped by their number of set bits. For k = 70 and 40 bits in the
            // first word, entry 30 of the second is wanted, found by clearing its 30 lowest set
            // bits.
            if (k < n) {
                for (int j = 0; j < k; ++j)
                    bits &= bits - 1;
                return addStep(b.first, qint64(w) * 64 + __builtin_ctzll(bits));
            }
            k -= n;
        }
        return 0;
    }
    default: {
        const quint8 *p = b.payload->bytes();
        qint32 value = b.first;
        for (int j = 0; j < k; ++j)
            value = addStep(value, readStep(p));
        return value;
    }
    }
}

qint32 PAStatRows::at(int i) const
{
    if (!d || i < 0 || i >= d->count)
        return 0;
    // Every sealed block has exactly 512 entries, so division finds the place: entry 1300 is
    // number 276 of block 2.
    const int b = i / BlockEntries;
    const int k = i % BlockEntries;
    if (b < d->blockCount)
        return blockAt(d->blocks[b], k);
    const quint8 *p = d->open;
    qint32 value = d->openFirst;
    for (int j = 0; j < k; ++j)
        value = addStep(value, readStep(p));
    return value;
}

QVector<qint32> PAStatRows::toVector() const
{
    QVector<qint32> out;
    out.reserve(size());
    for (qint32 v : *this)
        out.append(v);
    return out;
}

bool PAStatRows::operator==(const PAStatRows &o) const
{
    if (size() != o.size())
        return false;
    // Lists sharing one Data are equal without decoding; otherwise the numbers are compared one by
    // one.
    if (d == o.d)
        return true;
    for (const_iterator a = begin(), b = o.begin(), e = end(); a != e; ++a, ++b) {
        if (*a != *b)
            return false;
    }
    return true;
}

bool operator==(const PAStatRows &a, const QVector<qint32> &b)
{
    if (a.size() != b.size())
        return false;
    int i = 0;
    for (qint32 v : a) {
        if (v != b.at(i++))
            return false;
    }
    return true;
}

size_t PAStatRows::AllocatedBytes() const
{
    if (!d)
        return 0;
    size_t n = sizeof(Data) + (d->open != d->first ? d->openCap : 0) + sizeof(Block) * size_t(d->blockCap);
    for (int b = 0; b < d->blockCount; ++b) {
        // The payload test matters for the sum as well: in a Climb block bytes() is the step, not
        // a size.
        if (d->blocks[b].payload)
            n += sizeof(Payload) + d->blocks[b].bytes();
    }
    return n;
}

// ---- iterating ------------------------------------------------------------------------

PAStatRows::const_iterator::const_iterator(const Data *d, int index) : m_d(d), m_index(index)
{
    // Only a begin iterator on a non-empty list loads a block; the end one just carries its index.
    // The iterator holds no reference, so the list must outlive it and stay unchanged while it is
    // in use.
    if (d && index == 0 && d->count > 0)
        loadBlock();
}

void PAStatRows::const_iterator::loadBlock()
{
    const int b = m_index / BlockEntries;
    if (b < m_d->blockCount) {
        const Block &block = m_d->blocks[b];
        m_form = block.form();
        m_value = block.first;
        if (m_form == Bits) {
            m_p = block.payload->bytes();
            m_base = block.first;
            m_bits = loadWord(m_p) & ~quint64(1);   // bit 0 is the first number
        } else if (m_form == Steps) {
            m_p = block.payload->bytes();
        } else {
            m_base = qint32(block.bytes());   // the block's step
        }
        return;
    }
    m_form = Steps;
    m_value = m_d->openFirst;
    m_p = m_d->open;
}

PAStatRows::const_iterator &PAStatRows::const_iterator::operator++()
{
    // At the end nothing is read and the old value stays; comparison goes by index alone.
    if (++m_index >= m_d->count)
        return *this;
    if (m_index % BlockEntries == 0) {
        loadBlock();
        return *this;
    }
    switch (m_form) {
    case Climb:
        m_value = addStep(m_value, m_base);
        break;
    case Bits:
        // Passes words without numbers. From the first number to one 200 higher, m_base advances
        // three times, by 192, and bit 8 gives the rest. The loop ends because the index says this
        // block has another entry.
        while (!m_bits) {
            m_p += 8;
            m_base = addStep(m_base, 64);
            m_bits = loadWord(m_p);
        }
        m_value = addStep(m_base, __builtin_ctzll(m_bits));
        m_bits &= m_bits - 1;
        break;
    default:
        m_value = addStep(m_value, readStep(m_p));
        break;
    }
    return *this;
}

// ---- batches --------------------------------------------------------------------------

void PAStatRowBatch::allocate()
{
    // Allocated by the first add() and kept by clear(), so an unused batch holds no buffers and a
    // used one does not allocate them again.
    m_entries.reset(new Entry[Capacity]);
    m_sorted.reset(new qint32[Capacity]);
}

void PAStatRowBatch::sortRuns()
{
    m_runs.clear();
    const int n = m_count;
    // The table needs one place per list number up to the highest, so its size is bounded at four
    // times the batch.
    if (m_maxList < quint32(4 * Capacity)) {
        // A counting sort over the list numbers (a few hundred of them, as a
        // rule): the runs' places, then each row into its place.
        const size_t lists = size_t(m_maxList) + 1;
        m_starts.assign(lists, 0);
        for (int k = 0; k < n; ++k)
            ++m_starts[m_entries[k].list];
        int at = 0;
        for (size_t l = 0; l < lists; ++l) {
            const int c = m_starts[l];
            if (c) {
                m_runs.push_back(Run{quint32(l), at, c});
                // The count turns into the place of the list's next row. Lists 2, 0, 2 with rows
                // 10, 11, 12 give counts 1, 0, 2, runs starting at 0 and 1, and sorted rows 11,
                // 10, 12.
                m_starts[l] = at;
                at += c;
            }
        }
        for (int k = 0; k < n; ++k)
            m_sorted[m_starts[m_entries[k].list]++] = m_entries[k].row;
        return;
    }
    // Numbers too far apart for a table of them: the entries sorted by list,
    // then by the order they came.
    std::vector<quint64> keys(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        keys[size_t(k)] = (quint64(m_entries[k].list) << 32) | quint32(k);
    std::sort(keys.begin(), keys.end());
    for (int k = 0; k < n; ++k) {
        const Entry &e = m_entries[keys[size_t(k)] & 0xFFFFFFFFu];
        m_sorted[k] = e.row;
        // Equal lists are now adjacent, so a run opens with count 0 when the number changes, and
        // each row, the first included, adds one.
        if (m_runs.empty() || m_runs.back().list != e.list)
            m_runs.push_back(Run{e.list, k, 0});
        ++m_runs.back().count;
    }
}
