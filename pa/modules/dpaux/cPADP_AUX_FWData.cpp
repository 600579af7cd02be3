// The DP AUX decoder: transaction framing, request/reply pairing, the
// transaction rows, AUX_PHY_WAKE and HPD events, the hand-off of native data
// to the DPCD and sideband decoding and of I2C-over-AUX EDID bytes to the
// EDID decoder, and the time-sorted holding list the rows wait in.

#include "pa/modules/dpaux/DPAUXModule.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

namespace pa::modules::dpaux {

namespace {

// A row that is not pooled carries the struct's raw bytes, and compactCell copies them back into a
// DpcdLine; a member that owns memory would break both copies.
static_assert(std::is_trivially_copyable<DpcdLine>::value, "a DPCD line is kept as its bytes");

constexpr qint64 kPairGapPs = 400000000;        // 400 us: a transaction after this silence is a request
constexpr qint64 kUnplugPs = 2000000000;        // 2 ms
// A low pulse strictly between this and kUnplugPs is an IRQ_HPD; one of exactly 250 us or less
// gives a plug row in hpdStep.
constexpr qint64 kIrqHpdMinPs = 250000000;      // 250 us
constexpr qint64 kAgePs = 1000000000000;        // rows wait at most 1 s of running time
// From this many waiting rows on, emitPending starts to move the oldest to the table.
constexpr size_t kHoldRows = 512;
// Rows that an HPD or AUX_PHY_WAKE row may still have to precede wait beyond
// kHoldRows, up to this many.
constexpr size_t kHoldRowsMost = 65536;
// Groups past this limit are still counted, but their rows are not kept.
constexpr int kMaxEdidGroups = 8192;

// The EDID rows as row texts ("offset\x1Flabel\x1Fvalue" in UTF-8) of the
// blocks from `first` on, counting the groups as cEdidListSink makes them
// (from `groupsBefore` at block `from`): the first kMaxEdidGroups groups are kept.
class EdidPayloadSink : public cEdidRowSink {
public:
    // The block number starts one below `from` because newGroup raises it before the rows of a
    // block arrive: with `from` 2 the first call makes it 2.
    EdidPayloadSink(std::vector<QByteArray> &out, int from, int first, int groupsBefore)
        : m_out(out), m_block(from - 1), m_first(first), m_groups(groupsBefore)
    {
    }
    void newGroup() override
    {
        m_newGroup = true;
        ++m_block;
    }
    void addRow(const char *offset, const char *label, const char *value) override
    {
        // A row with an offset text opens a group and a row without one continues it, except right
        // after newGroup or when there is no group yet. Offsets "08", "", "0A" after newGroup thus
        // make two groups.
        if (m_newGroup || *offset || m_groups == 0)
            ++m_groups;
        m_newGroup = false;
        // Tested after counting, so that groups of blocks left out still use up the limit, just as
        // they would in a decode that keeps them.
        if (m_block < m_first || m_groups > kMaxEdidGroups)
            return;
        m_text.clear();
        appendUtf8(offset);
        m_text += '\x1F';
        appendUtf8(label);
        m_text += '\x1F';
        appendUtf8(value);
        m_out.emplace_back(m_text.data(), int(m_text.size()));
    }
    int groups() const { return m_groups; }

private:
    // Latin-1 characters in UTF-8.
    void appendUtf8(const char *s)
    {
        for (; *s; ++s) {
            const auto c = quint8(*s);
            if (c < 0x80) {
                m_text += char(c);
            } else {
                // A character from 80h up becomes two bytes: E9h gives C3h A9h.
                m_text += char(0xC0 | (c >> 6));
                m_text += char(0x80 | (c & 0x3F));
            }
        }
    }
    std::string m_text;
    std::vector<QByteArray> &m_out;
    int m_block;
    const int m_first;
    int m_groups;
    bool m_newGroup = true;
};

// Nine bits are needed because a transaction can hold 256 bytes, one more than eight bits can
// express.
int txnCountOf(const PACells &cells) { return int((cells.Fields() >> DpAuxCountShift) & 0x1FF); }

// A DPCD line as the pool keeps it: the kind, then each number in four bytes
// (no padding, so that equal lines are equal strings).
constexpr int kLineKeyBytes = 1 + 10 * 4;

// The order of the numbers has to match unpackLine. A DpcdLine member left out here would be lost
// from pooled rows, and two lines differing only in it would share one pool entry.
void packLine(const DpcdLine &l, quint8 *out)
{
    out[0] = quint8(l.kind);
    const qint32 v[10] = {l.address, l.described, l.value, l.index, l.extra, l.offset, l.reg, l.variant, l.field, l.margining};
    std::memcpy(out + 1, v, sizeof v);
}

DpcdLine unpackLine(const quint8 *in)
{
    DpcdLine l;
    l.kind = DpcdLine::Kind(in[0]);
    qint32 v[10];
    // The numbers start at byte 1 and so may be unaligned, which is why they are copied rather
    // than read through a pointer.
    std::memcpy(v, in + 1, sizeof v);
    l.address = v[0];
    l.described = v[1];
    l.value = v[2];
    l.index = v[3];
    l.extra = v[4];
    l.offset = v[5];
    l.reg = v[6];
    l.variant = v[7];
    l.field = v[8];
    l.margining = v[9];
    return l;
}

// Where a row's strings are: the latest transaction's bytes and the kind's
// own bytes (the texts of a text row, a DPCD line, an event's duration),
// in the row or in the pool.
struct RowParts {
    const quint8 *txn = nullptr;
    int txnCount = 0;
    const quint8 *own = nullptr;
    int ownCount = 0;
    bool pooledLine = false;   // `own` holds a line as the pool keeps it
};

// Undoes the two ways a row is stored. Unpooled, the transaction's bytes come first and the row's
// own bytes follow. Pooled, four-byte references stand in their place: a text row holds 4 + 4
// bytes, an event row 4 bytes and its 8-byte duration. The writers are setLast, appendOwn,
// eventRow and replayStep, and a change of layout has to be made in all of them.
RowParts partsOf(const PACells &cells)
{
    RowParts r;
    const quint64 f = cells.Fields();
    const int txn = txnCountOf(cells);
    const quint8 *b = cells.Bytes();
    const int n = int(cells.ByteCount());
    if (!(f & DpAuxPooled)) {
        r.txn = b;
        r.txnCount = std::min(txn, n);
        r.own = b + r.txnCount;
        r.ownCount = n - r.txnCount;
        return r;
    }
    const DpAuxRowPool &pool = DpAuxRowPool::instance();
    int at = 0;
    // With no transaction bytes there is no reference to them either, and the row's own part
    // starts at byte 0.
    if (txn > 0 && n >= 4) {
        quint32 ref, length;
        std::memcpy(&ref, b, 4);
        r.txn = pool.bytes(ref, length);
        r.txnCount = int(length);
        at = 4;
    }
    const quint64 kind = f & DpAuxKindMask;
    // Text and DPCD line rows have their own part in the pool; an event's duration is stored in
    // the row itself.
    if ((kind == RowDpcdLine || kind == RowText) && n >= at + 4) {
        quint32 ref, length;
        std::memcpy(&ref, b + at, 4);
        r.own = pool.bytes(ref, length);
        r.ownCount = int(length);
        r.pooledLine = kind == RowDpcdLine;
    } else {
        r.own = b + at;
        r.ownCount = n - at;
    }
    return r;
}

// Writes bytes `from` up to but not including `to`, each as two digits and a space, so 0Ah FFh
// becomes "0A FF " with the space at the end.
QString hexBytes(const quint8 *b, int from, int to)
{
    QString s;
    s.reserve((to - from) * 3);
    static const char digits[] = "0123456789ABCDEF";
    for (int i = from; i < to; ++i) {
        s += QLatin1Char(digits[b[i] >> 4]);
        s += QLatin1Char(digits[b[i] & 15]);
        s += QLatin1Char(' ');
    }
    return s;
}

// The three texts of a text row (address, label, value).
QString textPart(const RowParts &parts, int part)
{
    const int n = parts.ownCount;
    if (n <= 0)
        return QString();
    const char *p = reinterpret_cast<const char *>(parts.own);
    int start = 0, k = 0;
    // Runs one step past the last byte because no separator follows the last text; stopping at n
    // would lose part 2.
    for (int i = 0; i <= n; ++i) {
        if (i == n || p[i] == '\x1F') {
            if (k == part)
                return QString::fromUtf8(p + start, i - start);
            ++k;
            start = i + 1;
        }
    }
    return QString();
}

// Makes the text of one cell when it is asked for, from the row's packed fields and stored bytes.
// A column that does not apply to the row's kind gives an invalid QVariant.
QVariant compactCell(const PACells &cells, int i)
{
    const quint64 f = cells.Fields();
    const quint64 kind = f & DpAuxKindMask;
    const bool transaction = kind == RowNativeRequest || kind == RowI2cRequest || kind == RowReply;
    switch (i) {
    case DPAUXCell::Sync:
        if (!transaction)
            return QVariant();
        return kind == RowReply ? QStringLiteral("Reply") : QStringLiteral("Request");
    case DPAUXCell::Command: {
        if (!(f & DpAuxOwnCommand))
            return QVariant();
        // An event row has its duration as own bytes; other kinds pass 0 to the command text.
        quint64 duration = 0;
        if (kind == RowEvent) {
            const RowParts parts = partsOf(cells);
            if (parts.ownCount >= 8)
                std::memcpy(&duration, parts.own, 8);
        }
        return DpAuxCommandText(int((f >> DpAuxCodeShift) & 0x3F), duration);
    }
    case DPAUXCell::Address:
        if (kind == RowText)
            return textPart(partsOf(cells), 0);
        // Five hex digits for the 20-bit address, so 202h shows as "00202h"; the suffix is added
        // after toUpper and stays lower case.
        if (f & DpAuxAddressShown)
            return QStringLiteral("%1").arg(qulonglong((f >> DpAuxAddressShift) & 0xFFFFF), 5, 16, QLatin1Char('0')).toUpper() +
                   QLatin1Char('h');
        return QVariant();
    case DPAUXCell::Len:
        if (f & DpAuxLenShown)
            return QString::number((f >> DpAuxLenShift) & 0x1FF);
        return QVariant();
    case DPAUXCell::Data: {
        if (!transaction)
            return QVariant();
        const RowParts parts = partsOf(cells);
        const int txn = parts.txnCount;
        // A native request has four bytes before its data (command and address in three, then the
        // length), so a read request of four bytes shows none.
        if (kind == RowNativeRequest && txn >= 5)
            return hexBytes(parts.txn, 4, txn);
        if ((kind == RowI2cRequest || kind == RowReply) && txn >= 2)
            return hexBytes(parts.txn, 1, txn);
        return QVariant();
    }
    case DPAUXCell::Description:
    case DPAUXCell::Description2: {
        if (kind != RowText && kind != RowDpcdLine)
            return QVariant();
        const RowParts parts = partsOf(cells);
        if (kind == RowText)
            return textPart(parts, i == DPAUXCell::Description ? 1 : 2);
        DpcdLine line;
        // A pooled line is in the packed form of packLine, an unpooled one is the struct itself.
        // The length is checked for each, and a row too short for its form shows an empty cell.
        if (parts.pooledLine && parts.ownCount >= kLineKeyBytes)
            line = unpackLine(parts.own);
        else if (!parts.pooledLine && parts.ownCount >= int(sizeof(DpcdLine)))
            std::memcpy(&line, parts.own, sizeof line);
        else
            return QVariant();
        QString first, second;
        DpcdLineTexts(line, first, second);
        return i == DPAUXCell::Description ? first : second;
    }
    case DPAUXCell::Raw: {
        const RowParts parts = partsOf(cells);
        const int txn = parts.txnCount;
        if (txn <= 0)
            return QVariant();
        const quint8 *b = parts.txn;
        // The prefix has a fixed length, so a transaction of fewer than four bytes leaves zeros in
        // it: bytes 40h 00h give 03 40 00 00 00 ahead of the blob.
        QByteArray raw(5, '\0');
        raw[0] = 3;
        for (int k = 0; k < 4 && k < txn; ++k)
            raw[1 + k] = char(b[k]);
        raw += MakeRawBytesBlob(b, txn);
        return raw;
    }
    default:
        return QVariant();
    }
}

const PACompactLayout kCompactRow{&compactCell};

} // namespace

const PACompactLayout *DpAuxCompactRow() { return &kCompactRow; }

// ---- EDID tracking ------------------------------------------------------------------------

void DpAuxEdidTracker::Buffer::reset()
{
    // `data`, `seen`, `counts` and `full` describe blocks being collected; `blocks` and `present`
    // keep the finished copies that the EDID rows are made from.
    std::memset(data, 0, sizeof data);
    std::memset(seen, 0, sizeof seen);
    std::memset(counts, 0, sizeof counts);
    std::memset(blocks, 0, sizeof blocks);
    std::memset(present, 0, sizeof present);
    full = 0;
}

void DpAuxEdidTracker::reset()
{
    m_pending = false;
    m_address = m_type = 0;
    m_mot = false;
    m_writeCount = m_writeProcessed = 0;
    m_started = false;
    m_active = false;
    // No address or direction equals -1, so the next start() opens a new transfer.
    m_transferAddress = m_transferIsRead = -1;
    m_transferBytes = 0;
    m_segment = m_offset = 0;
    m_read.reset();
    m_written.reset();
    m_queue.clear();
}

// Notes a request until its reply tells what became of it. The low two command bits are the type
// (0 write, 1 read, 2 write status update) and bit 2 is MOT, so command 5 is a read with MOT set.
// A new read or write replaces one that is still waiting.
void DpAuxEdidTracker::request(int address, int command, const quint8 *data, int count)
{
    const int type = command & 3;
    const bool mot = (command >> 2) & 1;
    // A status update asks about the write still waiting, so the bytes and progress of that write
    // are kept and just its MOT bit is renewed.
    if (type == 2) {
        if (m_pending && m_type == 0 && address == m_address)
            m_mot = mot;
        return;
    }
    if (type == 3) {
        m_pending = false;
        return;
    }
    m_pending = true;
    m_address = address;
    m_type = type;
    m_mot = mot;
    m_writeCount = m_writeProcessed = 0;
    m_started = false;
    if (type == 0) {
        // The clamp bounds the copy into m_write and turns a negative count into an empty write.
        m_writeCount = qBound(0, count, 256);
        if (m_writeCount > 0)
            std::memcpy(m_write, data, size_t(m_writeCount));
    }
}

// Goes on with the open transfer when address and direction are unchanged, so m_transferBytes
// counts across several AUX transactions. Without that, the first byte of every continued write
// would be taken for an offset or a segment again.
void DpAuxEdidTracker::start()
{
    const int isRead = m_type == 1 ? 1 : 0;
    if (!m_active || m_transferAddress != m_address || m_transferIsRead != isRead) {
        m_active = true;
        m_transferAddress = m_address;
        m_transferIsRead = isRead;
        m_transferBytes = 0;
    }
    m_started = true;
}

// Stores one byte at segment x 256 + offset: segment 1, offset 80h is position 384, the start of
// block 3. A byte seen before is overwritten but not counted again, so a block is full once all
// its 128 positions have been covered. Positions above 7FFh are not stored, yet the offset still
// advances, and it wraps from 255 to 0 within the segment.
inline __attribute__((always_inline)) void DpAuxEdidTracker::storeByte(Buffer &b, quint8 byte)
{
    const int p = m_segment * 256 + m_offset;
    if (p >= 0 && p <= 0x7FF) {
        b.data[p] = byte;
        if (!b.seen[p]) {
            b.seen[p] = 1;
            if (++b.counts[p / 128] == 128)
                b.full = quint16(b.full | (1u << (p / 128)));
        }
    }
    m_offset = (m_offset + 1) & 0xFF;
}

void DpAuxEdidTracker::storeBytes(Buffer &b, const quint8 *bytes, int count)
{
    for (int i = 0; i < count;) {
        const int p = m_segment * 256 + m_offset;
        if (p > 0x7FF) {
            storeByte(b, bytes[i++]);
            continue;
        }
        // The bytes up to the end of the block (the offset wraps only at a
        // block's end), stored as storeByte stores them one by one.
        const int run = std::min(count - i, 128 - (p & 127));
        // `seen` holds 0 or 1, so the exclusive or adds 1 just for a position not covered before.
        // Sixteen bytes from offset 78h go in as two runs of 8, one per block.
        int fresh = 0;
        for (int j = 0; j < run; ++j) {
            b.data[p + j] = bytes[i + j];
            fresh += b.seen[p + j] ^ 1;
            b.seen[p + j] = 1;
        }
        if ((b.counts[p / 128] += fresh) == 128)
            b.full = quint16(b.full | (1u << (p / 128)));
        m_offset = (m_offset + run) & 0xFF;
        i += run;
    }
}

// `upTo` counts from the start of the write, not from the last reply: if one reply reports 2 bytes
// and the next 5, the second call handles bytes 2 to 4. A total that is repeated or lower changes
// nothing.
void DpAuxEdidTracker::processWritten(int upTo)
{
    const int end = std::min(upTo, m_writeCount);
    for (int i = m_writeProcessed; i < end; ++i) {
        const quint8 byte = m_write[i];
        // At address 30h the first byte of a transfer selects the segment; at 50h the first byte
        // sets the offset and the following ones are data.
        if (m_address == 0x30) {
            if (m_transferBytes == 0)
                m_segment = byte & 0x7F;
        } else if (m_address == 0x50) {
            if (m_transferBytes == 0)
                m_offset = byte;
            else
                storeByte(m_written, byte);
        }
        ++m_transferBytes;
    }
    m_writeProcessed = std::max(m_writeProcessed, end);
}

// Takes every full block out of the collecting state. Block 0 is accepted with the EDID header
// alone and reported through `flag`; the others go to the queue with their buffer number. A block
// 0 without the header leaves the earlier copy in place.
int DpAuxEdidTracker::complete(Buffer &b, int which, int flag)
{
    static const quint8 header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    int out = 0;
    for (int k = 0; b.full && k < 16; ++k) {
        if (!(b.full & (1u << k)))
            continue;
        b.full = quint16(b.full & ~(1u << k));
        const quint8 *p = b.data + 128 * k;
        if (k != 0 || std::memcmp(p, header, 8) == 0) {
            std::memcpy(b.blocks[k], p, 128);
            b.present[k] = 1;
            if (k == 0)
                out |= flag;
            else
                m_queue.push_back({which, k});
        }
        // Coverage is cleared whether or not the block was accepted, so the same block read again
        // has to be covered in full before it counts as complete.
        std::memset(b.seen + 128 * k, 0, 128);
        b.counts[k] = 0;
    }
    return out;
}

// Ends the waiting request. Without MOT, or on a NACK, the I2C transfer ends too and the segment
// returns to 0, while the offset stays where the last byte left it, so a later read without a new
// offset goes on from there.
void DpAuxEdidTracker::finish(bool nack)
{
    m_pending = false;
    if (nack || !m_mot) {
        m_active = false;
        m_transferAddress = m_transferIsRead = -1;
        m_segment = 0;
    }
}

// Applies a reply to the waiting request and returns the flags for a completed block 0: 1 for the
// read buffer, 4 for the written one. The low two bits of `code` are the native part and the next
// two the I2C part.
int DpAuxEdidTracker::reply(int code, const quint8 *data, int count)
{
    m_queue.clear();
    if (!m_pending)
        return 0;
    const int native = code & 3, i2c = (code >> 2) & 3;
    // An AUX DEFER leaves the request waiting, since the answer may still come.
    if (native == 2)
        return 0;
    if (native != 0 || i2c == 3) {
        m_pending = false;
        return 0;
    }
    const bool write = m_type == 0;
    switch (i2c) {
    case 0:
        if (!m_started)
            start();
        // For a read, only bytes from address 50h go into the buffer; the request is done with
        // this one reply.
        if (!write) {
            if (m_address == 0x50)
                storeBytes(m_read, data, count);
            finish(false);
        } else {
            // A data byte in the ACK of a write tells how many bytes were written; without one the
            // whole write was taken. With 3 of 16 bytes reported the request stays waiting, so
            // that a status update can bring the rest.
            processWritten(count > 0 ? data[0] : m_writeCount);
            if (m_writeProcessed >= m_writeCount)
                finish(false);
        }
        break;
    case 1:
        // Bytes taken before the NACK still count; they are applied before finish closes the
        // transfer.
        if (write && count > 0) {
            if (!m_started)
                start();
            processWritten(data[0]);
        }
        finish(true);
        break;
    default:   // I2C DEFER
        // Partial progress is applied, but there is no finish: the write remains open for the next
        // reply.
        if (write && count > 0) {
            if (!m_started)
                start();
            processWritten(data[0]);
        }
        return complete(m_read, 0, 1) | complete(m_written, 1, 4);
    }
    return complete(m_read, 0, 1) | complete(m_written, 1, 4);
}

// ---- the decoder --------------------------------------------------------------------------

// Both inline where a row is made: a row costs no call of its own on its
// way to the table.
inline __attribute__((always_inline)) void cPADP_AUX_FWData::popToTable()
{
    // The ring must not be empty. `p` refers to the front slot itself, so the slot is released as
    // the last step.
    Pending &p = m_pending.front();
    // The usual row: its references in place, not late.
    if ((p.fields & DpAuxPooled) && p.time >= m_lastTableTime) {
        m_lastTableTime = p.time;
        PARowStore *store = m_staging ? RowStore() : nullptr;
        if (__builtin_expect(store != nullptr, 1)) {
            // Staged whole in one call; the place's twelve bytes are copied as
            // one (those past the count are never read).
            static_assert(sizeof p.place == PACells::InlineBytes, "a place fills a row's inline bytes");
            // Rows staged earlier are not yet in the store's own count, so both numbers are added:
            // 100 stored and 7 staged make this row 107. It is taken before m_staged goes up.
            const qint32 index = qint32(store->Count() + m_staged);
            quint8 *dst = store->StageCompact(m_staged, &kCompactRow, p.fields, p.placeCount, p.time, p.flag);
            std::memcpy(dst, p.place, sizeof p.place);
            ++m_staged;
            if (p.statKind >= 0)
                countRow(p, index);
        } else if (p.statKind >= 0) {
            toTable(p);
        } else {
            PAReportRecord &row = BeginRow();
            row.time = p.time;
            row.flags = p.flag;
            quint8 *dst = row.cells.SetCompact(&kCompactRow, p.fields, p.placeCount);
            std::memcpy(dst, p.place, p.placeCount);
            EndRow(row);
        }
    } else {
        toTable(p);
        // A rare long row gives its buffer back rather than keep it in the slot.
        if (p.bytes.capacity() > 1024)
            std::vector<quint8>().swap(p.bytes);
    }
    m_pending.popFront();
}

inline __attribute__((always_inline)) void cPADP_AUX_FWData::emitPending()
{
    // The newest row is first moved to its place by time. The reference a caller got from newRow
    // may then name another row, so callers fill the row completely before they come here.
    m_pending.settleBack();
    if (m_pending.size() < kHoldRows)
        return;
    // From kHoldRows on, the front row goes when its time is not past the horizon; at
    // kHoldRowsMost it goes regardless, which bounds the memory used.
    const qint64 h = horizon();
    while (m_pending.size() >= kHoldRows && (m_pending.front().time <= h || m_pending.size() >= kHoldRowsMost))
        popToTable();
}


cPADP_AUX_FWData::cPADP_AUX_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx)
{
    // Each entry gives a member, its highest bit and its width. WalkBlock tests some of the same
    // bits by mask and cuts the line levels (bits 15 to 27) itself, so a changed layout has to be
    // changed there too.
    const PABitField fields[] = {
        {&m_byte, 7, 8, 0, 0},     {&m_end, 8, 1, 0, 0},      {&m_start, 9, 1, 0, 0},
        {&m_valid, 10, 1, 0, 0},   {&m_unused, 11, 1, 0, 0},  {&m_wake, 12, 1, 0, 0},
        {&m_hpdEdge, 13, 1, 0, 0}, {&m_hpdLevel, 14, 1, 0, 0}, {&m_lineLevels, 27, 13, 0, 0},
        {nullptr, 0, 0, 0, 0},
    };
    SetBitFields(fields);
    m_columnCount = columnCount;
    std::memset(m_txn, 0, sizeof m_txn);
    std::memset(m_last, 0, sizeof m_last);
    std::memset(m_downRep, 0, sizeof m_downRep);
    m_counts.reserve(kCountsHeld);
}

cPADP_AUX_FWData::~cPADP_AUX_FWData() = default;

void cPADP_AUX_FWData::BeginDecode(int bytes, bool trace)
{
    BeginCapture(bytes, trace);
    m_started = true;
    // The line is taken as high from time 0, with the true state still open: m_hpdStartPending
    // lets the first rising edge report an unplug at 0 if the line turns out to have been low.
    m_hpdEdgeTime = 0;
    m_hpdHigh = true;
    m_hpdStartPending = true;
    m_replyPhase = m_lastRequestWasI2c = false;
    m_inTransaction = false;
    m_txnStart = m_txnEnd = 0;
    m_requestKind = -1;
    m_requestCommand = m_requestAddress = m_requestLength = 0;
    m_wakePending = false;
    m_edid.reset();
    m_dpcd.resetCapture();
    m_txnCount = 0;
    m_lastCount = 0;
    m_lastRef = 0;
    m_inherit = 0;
    m_downRepCount = 0;
    m_downRepNewMessage = true;
    m_downRepRequestId = 0xFE;
    m_resume = Resume();
    for (Collector &c : m_collectors)
        c = Collector();
    m_afterI2cRequest = true;
    m_rowTime = 0;
    m_rowFlag = 15;
    m_pending.clear();
    // The largest value stands for no waiting row; WalkBlock checks for it before adding kAgePs.
    m_ageFrom = std::numeric_limits<qint64>::max();
    for (StepEntry &e : m_steps) {
        e.used = false;
        e.lastUse = 0;
    }
    m_recording = false;
    m_lastTableTime = 0;
    // Without a parameter object, detail rows and HPD rows stay off.
    m_showDetail = m_hpdEnabled = false;
    if (auto *p = m_ctx ? static_cast<cDP_AUXParam *>(m_ctx->param) : nullptr) {
        m_showDetail = p->ShowDetail();
        m_hpdEnabled = p->HpdEnabled();
        // Assigns the version part of the decoding state alone; it comes after resetCapture so
        // that the reset cannot undo it.
        static_cast<DpcdVersionState &>(m_dpcd) = p->VersionMasks();
    }
}

// Walks the block's words once. A word without bit 31 is skipped, one with bit 30 carries time,
// and the rest are events. Plain bytes inside a transaction take a short path and everything else
// goes through OnEvent, so both have to treat a byte alike.
void cPADP_AUX_FWData::WalkBlock()
{
    BeginStaging();
    const bool trace = m_trace && m_traceStore;
    const quint32 *words = m_words;
    const qint64 n = m_wordCount;
    qint64 i = m_pos;
    quint32 lastEvent = 0;
    // An HPD low phase to check, and the running time from which rows may
    // be old enough to go (at each time word then): both change only where
    // an event or the age check makes or moves rows.
    bool hpdLow = false;
    qint64 ageAt = 0;
    auto settle = [&] {
        hpdLow = m_hpdEnabled && !m_hpdHigh;
        constexpr qint64 most = std::numeric_limits<qint64>::max();
        // During a low phase the limit is the smallest value, so that every time word reaches
        // flushAged and its unplug check. Otherwise it is the oldest row's time plus kAgePs, held
        // at the maximum where the sum would overflow.
        ageAt = hpdLow ? std::numeric_limits<qint64>::min() : m_ageFrom > most - kAgePs ? most : m_ageFrom + kAgePs;
    };
    settle();
    while (i < n) {
        const quint32 w = words[i++];
        if (!(w & 0x80000000u))
            continue;
        if (w & 0x40000000u) {
            // A time word; the rows waiting long enough go to the table.
            m_word = w;
            if (w & 0x20000000u) {
                m_pos = i;
                OnTimeWord(w);
            } else {
                AdvanceTime(w);
            }
            if (m_runningTime >= ageAt) {
                flushAged();
                // Rows may have left or an unplug row may have come in, so the oldest time is read
                // anew from the front of the ring.
                m_ageFrom = m_pending.empty() ? std::numeric_limits<qint64>::max() : m_pending.front().time;
                settle();
            }
            continue;
        }
        if (trace)
            CollectTrace(qint32((w >> 15) & 0x1FFF));
        lastEvent = w;
        // A byte inside a transaction, no start, end, wake or HPD edge with
        // it (nor an HPD low phase to check): it only joins the transaction.
        if ((w & 0x00003700u) == 0x00000400u && !hpdLow && m_inTransaction && m_txnCount < 256) {
            // The mask 3700h covers end, start, valid, wake and HPD edge, and 400h is valid alone.
            // A byte cancels a waiting wake here just as it does in OnEvent.
            m_wakePending = false;
            m_txn[m_txnCount++] = quint8(w);
            // The (time word, such byte) pairs after it, up to the time rows
            // may age out at.
            int count = m_txnCount;
            quint8 *const txn = m_txn;
            // The limit of 256 - count keeps the bytes inside m_txn; with 250 collected at most 6
            // more are taken here, and the next one goes through OnEvent.
            i = TakeEventPairs<15, 0x1FFF>(
                i, 256 - count, trace, lastEvent,
                [ageAt](quint32 e, qint64 time) { return (e & 0xC0003700u) == 0x80000400u && time < ageAt; },
                [txn, &count](quint32 e) {
                    txn[count++] = quint8(e);
                    return true;
                });
            m_txnCount = count;
            continue;
        }
        m_word = w;
        m_pos = i;
        cutEventFields(w);
        OnEvent();
        settle();
    }
    m_pos = n;
    if (lastEvent) {
        // The fields as the last event word leaves them.
        m_word = lastEvent;
        cutEventFields(lastEvent);
    }
    // The statistics count what the rows shown count.
    handCounts();
    FlushRows();
    FlushTrace();
}

void cPADP_AUX_FWData::FinishDecode()
{
    // A second call, or one without BeginDecode, does nothing.
    if (!m_started)
        return;
    // The unplug check once more, then every held row in order.
    if (m_hpdEnabled && !m_hpdHigh && m_runningTime - m_hpdEdgeTime >= kUnplugPs) {
        // Made before flushAll, so the unplug row is still sorted in by the time of its falling
        // edge.
        eventRow(m_hpdEdgeTime, CmdUnplug, 6);
        m_hpdStartPending = false;
        m_hpdHigh = true;
    }
    flushAll();
    handCounts();
    RunEventCallback();
    FlushTrace();
    m_started = false;
}

// One event word can carry several things at once, so the order matters: a start clears the buffer
// before the byte of the same word is stored, and an end closes the transaction after that byte is
// in.
bool cPADP_AUX_FWData::OnEvent()
{
    const qint64 now = m_runningTime;
    if (m_wake) {
        // A wake is held back until the next event decides: a second wake with no byte between
        // makes a wake row and its acknowledge row, while a byte drops the first. The wake row
        // thus comes late, with the earlier time.
        if (m_wakePending) {
            eventRow(m_wakeTime, CmdWake, 2);
            m_wakeTime = now;
            eventRow(now, CmdWakeAck, 4);
            m_wakePending = false;
        } else {
            m_wakePending = true;
            m_wakeTime = now;
        }
    }
    if (m_start) {
        m_inTransaction = true;
        m_txnStart = now;
        m_txnCount = 0;
        // Requests and replies alternate, and a long silence starts over with a request. The
        // unsigned comparison also restarts when `now` lies before the last end, since a negative
        // gap becomes a very large one.
        if (quint64(now - m_txnEnd) >= quint64(kPairGapPs))
            m_replyPhase = m_lastRequestWasI2c = false;
    }
    if (m_inTransaction) {
        if (m_valid) {
            m_wakePending = false;
            if (m_txnCount >= 256) {
                m_txnCount = 0;
                std::memset(m_txn, 0, sizeof m_txn);
            } else {
                m_txn[m_txnCount++] = quint8(m_byte);
            }
        }
        if (m_end) {
            m_inTransaction = false;
            m_txnEnd = now;
            endTransaction();
        }
    }
    // HPD: an edge, or a low phase long enough to be an unplug.
    if (m_hpdEnabled && (m_hpdEdge || !m_hpdHigh))
        hpdStep();
    return true;
}

// Picks the handler by phase and, for a request, by bit 7 of the first byte, which marks a native
// command. A 48-byte transaction whose first 40 bytes are all 00h or F5h counts as filler and
// makes no row.
void cPADP_AUX_FWData::endTransaction()
{
    bool write = m_txnCount > 0;
    if (m_txnCount == 48) {
        bool filler = true;
        for (int i = 0; i < 40 && filler; ++i)
            filler = m_txn[i] == 0x00 || m_txn[i] == 0xF5;
        write = !filler;
    }
    if (write) {
        if (m_replyPhase)
            reply();
        else if (m_txn[0] & 0x80)
            nativeRequest();
        else
            i2cRequest();
    }
    // The phase changes even when no row was made; otherwise the next transaction would be taken
    // for the wrong half of its pair.
    m_replyPhase = !m_replyPhase;
}

void cPADP_AUX_FWData::nativeRequest()
{
    const int n = m_txnCount;
    const quint8 *b = m_txn;
    m_lastRequestWasI2c = false;
    m_requestCommand = b[0] >> 4;
    // The address is 20 bits, the top four in the command byte: 90h 02h 02h 00h is command 9 at
    // 00202h. Bytes missing from a short request count as 0, and the flags set below keep such an
    // address or length from being shown.
    m_requestAddress = ((b[0] & 0xF) << 16) | (n >= 2 ? b[1] << 8 : 0) | (n >= 3 ? b[2] : 0);
    // The length byte holds the count less one, so 0Fh means 16 bytes.
    m_requestLength = (n >= 4 ? b[3] : 0) + 1;
    int code;
    if (m_requestCommand == 8) {
        code = CmdNativeWrite;
        m_requestKind = 0;
    } else if (m_requestCommand == 9) {
        code = CmdNativeRead;
        m_requestKind = 1;
    } else {
        code = CmdUnknownFirst + m_requestCommand;
        m_requestKind = -1;
    }
    setLast(b, n);
    m_rowTime = m_txnStart;
    m_rowFlag = 2;
    quint64 f = quint64(code) << DpAuxCodeShift | DpAuxOwnCommand;
    if (n >= 3)
        f |= quint64(m_requestAddress) << DpAuxAddressShift | DpAuxAddressShown | DpAuxAddressKnown;
    if (n >= 4)
        f |= quint64(m_requestLength) << DpAuxLenShift | DpAuxLenShown;
    m_afterI2cRequest = false;
    // The DOWN_REP rows come before this request and share the verdicts of the rows before them.
    sidebandFlushDownReply();
    // Rows made from this transaction later take its command and address from here. The flags for
    // showing them are left out, so those rows carry the values while their own cells stay empty.
    m_inherit = f & ((0x3Full << DpAuxCodeShift) | (0xFFFFFull << DpAuxAddressShift) | DpAuxAddressKnown);
    Pending &row = newRow(RowNativeRequest, m_txnStart, 2);
    row.fields |= f;
    row.statKind = 0;
    row.statA = m_requestAddress;
    row.statB = m_requestKind == 0 ? 0 : m_requestKind == 1 ? 1 : 10;
    emitPending();
    // Comes after the request's row, so that the rows describing its bytes follow it.
    dpcdHandOff();
    m_txnCount = 0;
}

// The I2C address is in the low seven bits of byte 2 and data starts at byte 4. A request too
// short to have an address cancels the one the EDID tracker waits on, so that a later reply is not
// matched with it.
void cPADP_AUX_FWData::i2cRequest()
{
    const int n = m_txnCount;
    const quint8 *b = m_txn;
    m_lastRequestWasI2c = true;
    if (n >= 3)
        m_edid.request(b[2] & 0x7F, b[0] >> 4, b + 4, n > 4 ? n - 4 : 0);
    else
        m_edid.cancel();
    // 8 means that the first byte is none of the six known request codes; the command text is then
    // chosen by the high nibble.
    int entry = 8;
    for (int e = 0; e < 6; ++e)
        if (b[0] == kAuxRequestCodes[e])
            entry = e;
    const int code = entry < 6 ? CmdI2cFirst + entry : CmdUnknownFirst + (b[0] >> 4);
    setLast(b, n);
    m_rowTime = m_txnStart;
    m_rowFlag = 2;
    const quint64 f = quint64(code) << DpAuxCodeShift | DpAuxOwnCommand;
    m_inherit = f & (0x3Full << DpAuxCodeShift);
    // Clears the kind of the last native request, so that the I2C reply is not taken for DPCD
    // data.
    m_requestKind = -1;
    Pending &row = newRow(RowI2cRequest, m_txnStart, 2);
    row.fields |= f;
    row.statKind = 1;
    row.statA = entry;
    emitPending();
    m_txnCount = 0;
    m_afterI2cRequest = true;
}

void cPADP_AUX_FWData::reply()
{
    const int n = m_txnCount;
    const quint8 *b = m_txn;
    // Bits 4 and 5 are the native part and bits 6 and 7 the I2C part. After an I2C request 80h is
    // an I2C DEFER (native 0, I2C 2), while 20h is a native DEFER whose I2C part is not looked at.
    const int nat = (b[0] >> 4) & 3, i2c = b[0] >> 6;
    const bool afterI2c = m_lastRequestWasI2c;
    const int code = (afterI2c && nat == 0) ? CmdI2cReplyFirst + i2c : CmdNativeReplyFirst + nat;
    int edidFlags = 0;
    if (afterI2c)
        edidFlags = m_edid.reply(b[0] >> 4, b + 1, std::min(n - 1, 255));
    setLast(b, n);
    m_rowTime = m_txnStart;
    m_rowFlag = 4;
    quint64 f = quint64(code) << DpAuxCodeShift | DpAuxOwnCommand;
    // The reply shares the request's address (for the filter; it shows none).
    if (!afterI2c && (m_inherit & DpAuxAddressKnown))
        f |= m_inherit & ((0xFFFFFull << DpAuxAddressShift) | DpAuxAddressKnown);
    sidebandFlushDownReply();
    m_inherit = f & ((0x3Full << DpAuxCodeShift) | (0xFFFFFull << DpAuxAddressShift) | DpAuxAddressKnown);
    Pending &row = newRow(RowReply, m_txnStart, 4);
    row.fields |= f;
    row.statKind = 2;
    row.statA = afterI2c ? b[0] : nat;
    row.statB = afterI2c ? 1 : 0;
    emitPending();
    dpcdHandOff();
    // Comes after the reply's row, so the EDID rows stand below the reply that completed the
    // block.
    if (edidFlags & 4)
        edidRows(1, 0);
    if (edidFlags & 1)
        edidRows(0, 0);
    for (const auto &q : m_edid.queue())
        edidRows(q.first, q.second);
    m_txnCount = 0;
}

// A native write has its data in the request, a native read in the reply. This relies on
// m_replyPhase still naming the current half, as endTransaction changes it after the handlers have
// run.
bool cPADP_AUX_FWData::dataCarryingHalf() const
{
    return (!m_replyPhase && m_requestKind == 0) || (m_replyPhase && m_requestKind == 1);
}

void cPADP_AUX_FWData::dpcdHandOff()
{
    if (m_afterI2cRequest || !m_showDetail || !dataCarryingHalf())
        return;
    // A reply has one byte ahead of its data, a request four. A one-byte reply therefore has a
    // count of 0 and is left here.
    const int header = m_replyPhase ? 1 : 4;
    const int count = std::min(m_txnCount - header, 256);
    if (count < 1)
        return;
    const quint8 *data = m_txn + header;
    const int a = m_requestAddress;
    // A down reply is read in pieces, each beginning where the last one ended: 16 bytes at 01400h,
    // then 01410h. The bytes are just gathered here, 64 at most, and sidebandFlushDownReply is
    // called before the row of a later native request or reply.
    if (a == 0x01400 || (m_downRepCount > 0 && a == 0x01400 + m_downRepCount && a <= 0x015FF)) {
        const int room = std::min(count, 64 - m_downRepCount);
        if (room > 0) {
            std::memcpy(m_downRep + m_downRepCount, data, size_t(room));
            m_downRepCount += room;
        }
        return;
    }
    if (a == 0x01000 && !m_replyPhase) {
        stepKeyStart(3);
        stepKeyPut(m_rowFlag);
        stepKeyPut(data, size_t(count));
        memoStep(
            [&] {
                sidebandDownRequest(data, count);
                return 0;
            },
            [](std::vector<quint8> &) {}, [](const quint8 *) {});
        return;
    }
    // An UP_REQ read or UP_REP write: its bytes go on in the packet being
    // collected (a step of its own with that packet's bytes and checks).
    auto collect = [&](int which, int offset, bool isReply) {
        Collector &col = m_collectors[which];
        // Lists the collector's state in one place for both the key and the saved copy. The
        // position comes first because `load` needs it to know how many packet bytes follow, and
        // the clamp holds that number to 0..73.
        auto putState = [&col](auto &&put) {
            put(&col.position, sizeof col.position);
            put(col.bytes, size_t(std::clamp(col.position, 0, 73)));
            put(&col.inMessage, sizeof col.inMessage);
            put(&col.firstSequenceNo, sizeof col.firstSequenceNo);
        };
        // The result depends on the collector as well as on the new bytes, so the state before the
        // step is part of the key. The first number keeps the two directions apart.
        stepKeyStart(isReply ? 7 : 6);
        stepKeyPut(m_rowFlag);
        stepKeyPut(offset);
        putState([this](const void *p, size_t n) { stepKeyPut(p, n); });
        stepKeyPut(data, size_t(count));
        auto save = [&](std::vector<quint8> &out) {
            putState([&out](const void *p, size_t n) {
                const auto *b = static_cast<const quint8 *>(p);
                out.insert(out.end(), b, b + n);
            });
        };
        auto load = [&col](const quint8 *in) {
            std::memcpy(&col.position, in, sizeof col.position);
            in += sizeof col.position;
            const size_t n = size_t(std::clamp(col.position, 0, 73));
            std::memcpy(col.bytes, in, n);
            in += n;
            std::memcpy(&col.inMessage, in, sizeof col.inMessage);
            in += sizeof col.inMessage;
            std::memcpy(&col.firstSequenceNo, in, sizeof col.firstSequenceNo);
        };
        return memoStep([&] { return int(sidebandCollectUp(which, offset, data, count, isReply)); }, save, load) != 0;
    };
    // Up requests are read, so their bytes come in replies, while up replies are written and come
    // in requests. The offset counts from the start of the window: 01610h gives 10h.
    if (a >= 0x01600 && a <= 0x017FF && m_replyPhase) {
        if (collect(0, a - 0x01600, false))
            describeBytes(a, data, count, true);
        return;
    }
    if (a >= 0x01200 && a <= 0x013FF && !m_replyPhase) {
        if (collect(1, a - 0x01200, true))
            describeBytes(a, data, count, true);
        return;
    }
    describeBytes(a, data, count, false);
}

void cPADP_AUX_FWData::describeBytes(int address, const quint8 *bytes, int count, bool plain)
{
    static_assert(std::is_trivially_copyable<DpcdDecodeState>::value, "the decoding state is kept as its bytes");
    stepKeyStart(plain ? 2 : 1);
    stepKeyPut(m_rowFlag);
    stepKeyPut(address);
    // The whole decoding state is part of the key, because the same bytes can give other lines
    // under another state. It is saved after the step and loaded back by `load`, so later bytes
    // see the state this step left.
    stepKeyPut(m_dpcd);
    stepKeyPut(bytes, size_t(count));
    auto run = [&] {
        auto out = [this](const DpcdLine &line) { dpcdLine(line); };
        // Byte k belongs to address + k; the bytes go in order because each call may depend on the
        // state left by the one before.
        for (int k = 0; k < count; ++k) {
            const int a = address + k;
            if (plain)
                DpcdDescribeOne(m_dpcd, a, bytes[k], 0, 0, out);
            else
                DpcdDispatchByte(m_dpcd, a, bytes[k], false, out);
        }
        return 0;
    };
    auto save = [this](std::vector<quint8> &out) {
        const auto *p = reinterpret_cast<const quint8 *>(&m_dpcd);
        out.insert(out.end(), p, p + sizeof m_dpcd);
    };
    auto load = [this](const quint8 *in) { std::memcpy(static_cast<void *>(&m_dpcd), in, sizeof m_dpcd); };
    memoStep(run, save, load);
}

void cPADP_AUX_FWData::SetStepMemo(bool on)
{
    m_stepMemo = on;
}

void cPADP_AUX_FWData::replayStep(const StepEntry &e)
{
    // The rows newRow would make (a step is kept only while no step is
    // being recorded and the latest transaction's bytes are pooled), all of
    // one time, each with its own reference after the transaction's.
    const qint64 time = m_rowTime;
    // Keeps the oldest waiting time true for these rows as well; without it WalkBlock could look
    // for aged rows too late.
    m_ageFrom = std::min(m_ageFrom, time);
    quint64 fields = DpAuxPooled | m_inherit;
    quint8 at = 0;
    if (m_lastCount != 0) {
        fields |= quint64(m_lastCount) << DpAuxCountShift;
        at = 4;
    }
    for (const StepRow &r : e.rows) {
        Pending &row = m_pending.append();
        row.time = time;
        row.flag = r.flag;
        row.statKind = -1;
        row.fields = quint64(r.kind) | fields;
        // Copied even when there is no transaction reference: `at` is then 0 and the next copy
        // overwrites it. The place count comes out as 8 with the reference and 4 without.
        std::memcpy(row.place, &m_lastRef, 4);
        std::memcpy(row.place + at, &r.ref, 4);
        row.placeCount = quint8(at + 4);
        emitPending();
    }
}

void cPADP_AUX_FWData::hpdStep()
{
    if (!m_hpdEnabled)
        return;
    const qint64 now = m_runningTime;
    // Reports the unplug once 2 ms have passed, without waiting for the rise. Fall at 10 ms, rise
    // at 15 ms: the row is made from 12 ms on with time 10 ms, and the rise then adds a plug row.
    // Setting m_hpdHigh marks this low phase as reported, so it is not repeated.
    if (!m_hpdHigh && now - m_hpdEdgeTime >= kUnplugPs) {
        eventRow(m_hpdEdgeTime, CmdUnplug, 6);
        m_hpdStartPending = false;
        m_hpdHigh = true;
    }
    if (!m_hpdEdge)
        return;
    if (!m_hpdLevel) {
        m_hpdEdgeTime = now;
        m_hpdStartPending = false;
        m_hpdHigh = false;
        return;
    }
    const qint64 d = now - m_hpdEdgeTime;
    // A pulse of 1 ms gives an IRQ_HPD row at its falling edge with its length; one of 0.1 ms
    // gives a plug row at the rise.
    if (d > kIrqHpdMinPs && d < kUnplugPs) {
        eventRow(m_hpdEdgeTime, CmdIrqHpd, 13, quint64(d));
    } else {
        // Applies to a first edge that rises, when the line had been low since time 0: a rise at 5
        // ms gives an unplug at 0 and a plug at 5 ms.
        if (m_hpdStartPending && d >= kUnplugPs)
            eventRow(m_hpdEdgeTime, CmdUnplug, 6);
        eventRow(now, CmdPlug, 9);
    }
    m_hpdEdgeTime = now;
    m_hpdHigh = true;
    m_hpdStartPending = false;
}

void cPADP_AUX_FWData::edidRows(int which, int block)
{
    if (block < 0 || block > 15)
        return;
    const DpAuxEdidTracker::Buffer &buf = m_edid.buffer(which);
    // The rows depend only on blocks 0..block as read: a sink's EDID read
    // again (at every hot plug) takes the rows made the first time.
    std::vector<quint8> &key = m_edidKey;   // a buffer that only grows
    key.clear();
    // The key is the block number, then for each block up to it a presence byte and, if present,
    // its 128 bytes. A missing block thus cannot be confused with one full of zeros.
    key.push_back(quint8(block));
    for (int k = 0; k <= block; ++k) {
        key.push_back(buf.present[k]);
        if (buf.present[k])
            key.insert(key.end(), buf.blocks[k], buf.blocks[k] + 128);
    }
    const EdidCacheEntry *found = nullptr;
    for (const EdidCacheEntry &e : m_edidCache)
        if (e.key == key)
            found = &e;
    // The groups of the blocks before this one, when their rows were made
    // from the same bytes: the key of blocks 0..block-1 is this key's start.
    int groupsBefore = -1;
    if (!found && block > 0) {
        // Cuts the last block's part off the key. With blocks 0 and 1 present the key has 1 + 129
        // + 129 = 259 bytes and the prefix 130, the size of the key for block 0. The first byte
        // differs by one, so it is compared by itself.
        const size_t prefix = key.size() - (buf.present[block] ? 129 : 1);
        for (const EdidCacheEntry &e : m_edidCache)
            if (e.key.size() == prefix && e.key[0] == quint8(block - 1) &&
                std::memcmp(e.key.data() + 1, key.data() + 1, prefix - 1) == 0)
                groupsBefore = e.groups;
    }
    if (!found) {
        // Decoded from this block on when the groups before it are known,
        // else from block 0 with the rows of the blocks before it left out.
        auto img = std::make_unique<EdidImage>();
        for (int k = 0; k <= block; ++k)
            if (buf.present[k])
                for (int i = 0; i < 128; ++i)
                    img->bytes[128 * k + i] = buf.blocks[k][i];
        img->blockCount = block + 1;
        img->block0Valid = buf.present[0] ? 1 : 0;
        const int from = block > 0 && groupsBefore >= 0 ? block : 0;
        EdidCacheEntry entry;
        EdidPayloadSink sink(entry.payloads, from, block, from > 0 ? groupsBefore : 0);
        EdidDecodeFrom(*img, from, sink);
        entry.key = key;
        entry.groups = std::min(sink.groups(), kMaxEdidGroups);
        for (const QByteArray &text : entry.payloads)
            entry.refs.push_back(m_poolCache.intern(reinterpret_cast<const quint8 *>(text.constData()), quint32(text.size())));
        // Holds four entries at most and drops the oldest one first, not the least used.
        if (m_edidCache.size() >= 4)
            m_edidCache.pop_front();
        m_edidCache.push_back(std::move(entry));
        // Taken after the push, when the entry has its final place in the cache.
        found = &m_edidCache.back();
    }
    // Written EDID bytes travel in requests and read ones in replies, so the rows get the flag of
    // that direction.
    const quint8 flag = which == 1 ? 2 : 4;
    for (size_t i = 0; i < found->payloads.size(); ++i) {
        Pending &row = newRow(RowText, m_rowTime, flag);
        row.fields |= m_inherit;
        const quint32 ref = found->refs[i];
        // A reference of 0 means that the text is not in the pool. Such rows, and rows of a step
        // being recorded, go through appendOwn, which handles both.
        if ((row.fields & DpAuxPooled) && ref && !m_recording) {
            // The usual row: the text's reference beside the transaction's.
            std::memcpy(row.place + row.placeCount, &ref, 4);
            row.placeCount = quint8(row.placeCount + 4);
        } else {
            const QByteArray &text = found->payloads[i];
            const auto *t = reinterpret_cast<const quint8 *>(text.constData());
            appendOwn(row, t, int(text.size()), t, int(text.size()), ref);
        }
        emitPending();
    }
}

// ---- rows ---------------------------------------------------------------------------------

void cPADP_AUX_FWData::holdLast(Pending &row, DpAuxRowKind kind)
{
    // The form without the pool: the transaction's bytes themselves lead the row, as partsOf
    // expects when DpAuxPooled is not set.
    row.fields = quint64(kind) | (quint64(m_lastCount) << DpAuxCountShift);
    row.placeCount = 0;
    row.bytes.assign(m_last, m_last + m_lastCount);
}

void cPADP_AUX_FWData::noteRecorded(DpAuxRowKind kind, quint8 flag)
{
    // The reference starts as 0; appendOwn fills it in once the row's own part is pooled.
    m_recorded.push_back(StepRow{0, flag, quint8(kind)});
}

// Interns the transaction once, so that each row made from it needs four bytes instead of a copy.
// It has to run before the first of those rows is made.
void cPADP_AUX_FWData::setLast(const quint8 *bytes, int count)
{
    std::memcpy(m_last, bytes, size_t(count));
    m_lastCount = count;
    m_lastRef = count > 0 ? m_poolCache.intern(m_last, quint32(count)) : 0;
}

// Turns a pooled row back into one with its bytes in full. It must run before the row's own part
// is added, since it drops all that is in `place`, and while m_last still holds the row's
// transaction.
void cPADP_AUX_FWData::unpool(Pending &row)
{
    if (!(row.fields & DpAuxPooled))
        return;
    row.fields &= ~DpAuxPooled;
    row.placeCount = 0;
    row.bytes.assign(m_last, m_last + m_lastCount);
}

// Adds the row's own part as a pool reference where possible, else as bytes. `pooled` and `raw`
// differ for a DPCD line (packed numbers against the struct) and are the same for a text. A
// nonzero `ref` saves the lookup.
void cPADP_AUX_FWData::appendOwn(Pending &row, const quint8 *pooled, int pooledCount, const quint8 *raw, int rawCount,
                                 quint32 ref)
{
    if (row.fields & DpAuxPooled) {
        if (!ref)
            ref = m_poolCache.intern(pooled, quint32(pooledCount));
        if (ref) {
            std::memcpy(row.place + row.placeCount, &ref, 4);
            row.placeCount = quint8(row.placeCount + 4);
            // The last recorded entry belongs to this row, as no other row is made between newRow
            // and this call.
            if (m_recording)
                m_recorded.back().ref = ref;
            return;
        }
        unpool(row);
    }
    row.bytes.insert(row.bytes.end(), raw, raw + rawCount);
}

// The size starts at 1024 and doubles, staying a power of two, so m_mask can wrap an index. The
// rows are moved in order to the start of the new buffer, which is why the head becomes 0.
void cPADP_AUX_FWData::PendingRing::grow()
{
    const size_t n = std::max<size_t>(1024, 2 * m_slots.size());
    std::vector<Pending> moved(n);
    for (size_t i = 0; i < m_size; ++i)
        moved[i] = std::move(at(i));
    m_slots.swap(moved);
    m_head = 0;
    m_mask = n - 1;
}

// Moves the last row forward past every row that is not earlier, those of equal time included: a
// new 7 behind 5, 7, 7 ends up right after the 5. The ring must hold at least one row.
void cPADP_AUX_FWData::PendingRing::settleLate()
{
    size_t i = m_size - 1;
    const qint64 t = at(i).time;
    while (i > 0 && at(i - 1).time >= t) {
        std::swap(at(i - 1), at(i));
        --i;
    }
}

// The duration is stored even when it is 0, so every event row has the same form; with the
// transaction's reference it takes 4 + 8 = 12 bytes. `time` may lie before rows already waiting,
// and emitPending then sorts the row in.
void cPADP_AUX_FWData::eventRow(qint64 time, int code, quint8 flag, quint64 duration)
{
    Pending &row = newRow(RowEvent, time, flag);
    row.fields |= quint64(code) << DpAuxCodeShift | DpAuxOwnCommand;
    if (row.fields & DpAuxPooled) {
        std::memcpy(row.place + row.placeCount, &duration, 8);
        row.placeCount = quint8(row.placeCount + 8);
    } else {
        const auto *d = reinterpret_cast<const quint8 *>(&duration);
        row.bytes.insert(row.bytes.end(), d, d + 8);
    }
    emitPending();
}

namespace {
// The most bytes a text takes as UTF-8.
size_t utf8Bound(const DpAuxText &text)
{
    // A UTF-16 unit takes at most three bytes in UTF-8 and a Latin-1 character at most two.
    return text.string ? size_t(text.string->size()) * 3 : size_t(text.latin1.size()) * 2;
}

// Writes a text as UTF-8 at `out` (room for utf8Bound bytes) and answers its
// length: ASCII (every text the rows make) byte by byte, anything else
// through the converter.
size_t putText(quint8 *out, const DpAuxText &text)
{
    if (text.string) {
        const QChar *c = text.string->constData();
        const int n = text.string->size();
        ushort any = 0;   // the characters' bits together (a loop the compiler can widen)
        for (int i = 0; i < n; ++i) {
            const ushort u = c[i].unicode();
            any |= u;
            out[i] = quint8(u);
        }
        if (any < 0x80)
            return size_t(n);
        // The low bytes written by the loop are no use once a character is beyond ASCII; the
        // converted text overwrites them from the start.
        const QByteArray utf8 = text.string->toUtf8();
        std::memcpy(out, utf8.constData(), size_t(utf8.size()));
        return size_t(utf8.size());
    }
    const char *p = text.latin1.data();
    const int n = text.latin1.size();
    quint8 any = 0;
    for (int i = 0; i < n; ++i)
        any |= quint8(p[i]);
    if (any < 0x80) {
        if (n > 0)
            std::memcpy(out, p, size_t(n));
        return size_t(n);
    }
    size_t k = 0;
    for (int i = 0; i < n; ++i) {
        const quint8 c = quint8(p[i]);
        if (c < 0x80) {
            out[k++] = c;
        } else {
            out[k++] = quint8(0xC0 | (c >> 6));
            out[k++] = quint8(0x80 | (c & 0x3F));
        }
    }
    return k;
}
} // namespace

// Writes the digits from the last to the first and then turns them round; the loop runs at least
// once, so 0 gives "0". `u` is the magnitude and the sign comes on top of the width: 5 in base 10
// with width 2 gives "05", or "-05" when nonNegative is false.
DpAuxNumber::DpAuxNumber(quint64 u, int base, int width, bool nonNegative)
{
    char digits[24];
    int n = 0;
    do {
        const int d = int(u % quint64(base));
        digits[n++] = char(d < 10 ? '0' + d : 'A' + d - 10);
        u /= quint64(base);
    } while (u && n < 22);
    while (n < width && n < 22)
        digits[n++] = '0';
    if (!nonNegative)
        text[length++] = '-';
    while (n > 0)
        text[length++] = digits[--n];
}

void cPADP_AUX_FWData::textRow(DpAuxText address, DpAuxText label, DpAuxText value, int flag)
{
    // The texts, separated by 1Fh, in a buffer that only grows.
    const size_t bound = utf8Bound(address) + utf8Bound(label) + utf8Bound(value) + 2;
    if (m_textScratch.size() < bound)
        m_textScratch.resize(std::max<size_t>(bound, 1024));
    // Taken after the resize, which may move the buffer.
    quint8 *text = m_textScratch.data();
    size_t n = putText(text, address);
    text[n++] = 0x1F;
    n += putText(text + n, label);
    text[n++] = 0x1F;
    n += putText(text + n, value);
    // A negative `flag` stands for the flag of the current transaction's rows.
    Pending &row = newRow(RowText, m_rowTime, quint8(flag >= 0 ? flag : m_rowFlag));
    row.fields |= m_inherit;
    appendOwn(row, text, int(n), text, int(n));
    emitPending();
}

void cPADP_AUX_FWData::dpcdLine(const DpcdLine &line)
{
    Pending &row = newRow(RowDpcdLine, m_rowTime, m_rowFlag);
    row.fields |= m_inherit;
    quint8 key[kLineKeyBytes];
    packLine(line, key);
    // Passes both forms: the packed one for the pool, where equal lines have to be equal bytes,
    // and the struct for a row that cannot be pooled.
    appendOwn(row, key, kLineKeyBytes, reinterpret_cast<const quint8 *>(&line), int(sizeof line));
    emitPending();
}

__attribute__((noinline)) void cPADP_AUX_FWData::toTable(Pending &p)
{
    // Only a flood of rows past kHoldRowsMost can leave a late row behind
    // those already shown: it then takes the time of the last one.
    if (p.time < m_lastTableTime)
        p.time = m_lastTableTime;
    m_lastTableTime = p.time;
    // Read before BeginRow, so that it is the number the new row will get; the statistics refer to
    // the row by it.
    const qint32 index = p.statKind >= 0 ? qint32(RowCount()) : 0;
    PAReportRecord &row = BeginRow();
    row.time = p.time;
    row.flags = p.flag;
    if (p.fields & DpAuxPooled) {
        quint8 *dst = row.cells.SetCompact(&kCompactRow, p.fields, p.placeCount);
        switch (p.placeCount) {
        case 12: std::memcpy(dst, p.place, 12); break;
        case 8: std::memcpy(dst, p.place, 8); break;
        case 4: std::memcpy(dst, p.place, 4); break;
        default: std::memcpy(dst, p.place, p.placeCount); break;
        }
    } else {
        quint8 *dst = row.cells.SetCompact(&kCompactRow, p.fields, quint32(p.bytes.size()));
        if (!p.bytes.empty())
            std::memcpy(dst, p.bytes.data(), p.bytes.size());
    }
    EndRow(row);
    if (p.statKind >= 0)
        countRow(p, index);
}

// Notes a request or reply for the statistics as its row goes to the table, since its number is
// not known earlier. Rows of other kinds have a negative statKind.
void cPADP_AUX_FWData::countRow(const Pending &p, qint32 index)
{
    switch (p.statKind) {
    case 0: m_counts.push_back(cDP_AUXStat::NativeRequestCount(p.statA, p.statB, index)); break;
    case 1: m_counts.push_back(cDP_AUXStat::I2cRequestCount(p.statA, index)); break;
    case 2: m_counts.push_back(cDP_AUXStat::ReplyCount(p.statA, p.statB != 0, index)); break;
    default: return;
    }
    if (m_counts.size() >= kCountsHeld)
        handCounts();
}

void cPADP_AUX_FWData::handCounts()
{
    if (m_counts.empty())
        return;
    if (auto *st = m_ctx ? static_cast<cDP_AUXStat *>(m_ctx->stat) : nullptr)
        st->NoteCounts(m_counts.data(), int(m_counts.size()));
    // Cleared even when there is no statistics object, so the list stays within the capacity
    // reserved in the constructor.
    m_counts.clear();
}

void cPADP_AUX_FWData::flushAged()
{
    // A long low phase reports its unplug before the rows after it age out.
    if (m_hpdEnabled && !m_hpdHigh && m_runningTime - m_hpdEdgeTime >= kUnplugPs) {
        eventRow(m_hpdEdgeTime, CmdUnplug, 6);
        m_hpdStartPending = false;
        m_hpdHigh = true;
    }
    if (m_pending.empty() || m_runningTime - m_pending.front().time < kAgePs)
        return;
    // The horizon is taken after the unplug check, which may have ended the low phase. An aged row
    // past it still waits, unless the ring holds kHoldRowsMost rows.
    const qint64 h = horizon();
    while (!m_pending.empty() && m_runningTime - m_pending.front().time >= kAgePs &&
           (m_pending.front().time <= h || m_pending.size() >= kHoldRowsMost)) {
        popToTable();
    }
}

void cPADP_AUX_FWData::flushAll()
{
    // No horizon is needed here: at the end of the decode no further row can come before those
    // waiting.
    while (!m_pending.empty())
        popToTable();
}

} // namespace pa::modules::dpaux
