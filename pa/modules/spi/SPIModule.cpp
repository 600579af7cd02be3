/*
 * Holds the SPI module's settings, value statistics, row filter and column table. The settings are
 * bounded by Validate and then packed into the analyzer record or the firmware block. The decoder
 * hands each flushed row pair to CountRows, which logs it cheaply; the log is counted into the SDI
 * and SDO trees when it fills, when a single value is counted or when the tree is settled. Cached
 * item pointers and the log belong to one tree generation, so settleItems must run before anything
 * is counted. The filter turns its blob into conditions on a row's line and bytes.
 */
#include "pa/modules/spi/SPIModule.h"

#include <QMutexLocker>

#include "pa/modules/common/ModuleKit.h"
#include "pa/modules/common/ProtocolHelpers.h"

#include <cstring>

namespace pa::modules::spi {

namespace F = SPIParamField;
namespace FF = SPIFilterField;

const quint64 SpiSampleRates[6] = {10000000ull, 20000000ull, 50000000ull, 100000000ull, 200000000ull, 0};

namespace {

#define SPI_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
const PAColumnDesc kCols[] = {
    SPI_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0), SPI_COL(10, 9, "State", 60, 0),
    SPI_COL(3, 4, "Data(h)", 250, 1), SPI_COL(2, 1, "ASCII", 100, 0), SPI_COL(2, 1, "Information", 200, 0),
    PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
#undef SPI_COL

} // namespace

QString SpiAsciiText(const quint8 *bytes, int count) { return common::PrintableText(bytes, count); }

void SpiReverseBytes(quint8 *bytes, int count)
{
    for (int i = 0; i < count; ++i) {
        quint8 b = bytes[i];
        // Swaps nibbles, then bit pairs, then neighbouring bits: 0x01 becomes 0x10, then 0x40,
        // then 0x80.
        b = quint8((b & 0xF0) >> 4 | (b & 0x0F) << 4);
        b = quint8((b & 0xCC) >> 2 | (b & 0x33) << 2);
        b = quint8((b & 0xAA) >> 1 | (b & 0x55) << 1);
        bytes[i] = b;
    }
}

// ---- settings ---------------------------------------------------------------------------

cSPIParam::cSPIParam()
{
    SetDefaults();
}

void cSPIParam::SetDefaults()
{
    ResetBlob();
    common::SetCaptureDefaults(m_data, 0, 1600, 0x1FF);
    SetField(F::Interface, 3);
    SetField(F::ClkChannel, 0);
    SetField(F::CsChannel, 1);
    SetField(F::SdiChannel, 2);
    SetField(F::SdoChannel, 3);
    SetField(F::DataBits, 8);
    SetField(F::IdleTime, 50);
    SetField(F::SampleRateIndex, 2);
    SetSampleRate(10000000);
}

// The fallback values repeat those of SetDefaults; keep the two in step.
void cSPIParam::Validate()
{
    BoundField(F::Interface, 0, 7, 3);
    BoundField(F::ClkChannel, 0, 15, 0);
    BoundField(F::CsChannel, 0, 15, 1);
    BoundField(F::SdiChannel, 0, 15, 2);
    BoundField(F::SdoChannel, 0, 15, 3);
    BoundField(F::BitOrder, 0, 1, 0);
    BoundField(F::CsPolarity, 0, 1, 0);
    BoundField(F::LatchEdge, 0, 1, 0);
    // The word field carries 16 bits; each line keeps one byte of it.
    BoundField(F::DataBits, 1, 16, 8);
    BoundField(F::IdleTime, 0, 0x3FFFF, 50);
    // The upper bound is 4 because entry 5 of SpiSampleRates is the closing 0, not a rate.
    BoundField(F::SampleRateIndex, 0, 4, 2);
    BoundField(F::WordWrap, 0, 1, 0);
}

// Builds one analyzer record in a local buffer and copies it out whole. The result is the number
// of records written: 1, or 0 when the buffer is null or has fewer than PADecodeSettingSize bytes.
// The display text is written in either case and needs room for four bytes, the terminator
// included.
qint32 cSPIParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **names, char *display)
{
    Validate();
    quint8 rec[PADecodeSettingSize];
    std::memset(rec, 0, sizeof(rec));
    rec[0] = 1;
    PASetLE<quint32>(rec, 1, 0x5300u);
    // The word length goes in as its distance from 4: 8 data bits give 4, so the field becomes
    // 0x20064.
    PASetLE<quint32>(rec, 5, quint32(Field(F::DataBits) - 4) | 0x20060u);
    PASetLE<quint32>(rec, 9, 0x8008u);
    rec[129] = 1;
    // With active-low select, rising edge and MSB first the flags are 0x903 | 0x40 = 0x943; a
    // falling edge adds 0xC and makes it 0x94F.
    quint16 flags = Field(F::CsPolarity) == 0 ? 0x903 : 0x901;
    if (Field(F::LatchEdge) == 1)
        flags |= 0xC;
    if (Field(F::BitOrder) == 0)
        flags |= 0x40;
    PASetLE<quint16>(rec, 130, flags);
    PASetLE<quint16>(rec, 134, quint16(Field(F::CsChannel)));
    PASetLE<quint16>(rec, 136, quint16(Field(F::SdiChannel)));
    PASetLE<quint16>(rec, 138, quint16(Field(F::SdoChannel)));
    PASetLE<quint16>(rec, 140, quint16(Field(F::ClkChannel)));
    PASetLE<quint16>(rec, 390, 4);
    (void)names;   // no channel labels
    if (display)
        std::memcpy(display, "SPI", 4);
    if (!buffer || capacity < PADecodeSettingSize)
        return 0;
    std::memcpy(buffer, rec, sizeof(rec));
    return 1;
}

// Rebuilds the block on each call and returns the member buffer, so the pointer belongs to this
// object and its contents change with the next call.
const quint8 *cSPIParam::BuildFwBlock()
{
    Validate();
    std::memset(m_fw, 0, sizeof(m_fw));
    AddChannelMask(Field(F::ClkChannel), reinterpret_cast<quint16 *>(m_fw));
    AddChannelMask(Field(F::CsChannel), nullptr);
    AddChannelMask(Field(F::SdiChannel), nullptr);
    AddChannelMask(Field(F::SdoChannel), nullptr);
    const qint32 idle = Field(F::IdleTime);
    // Bit 5 tells whether an idle time is set at all; with active-low select, rising edge and an
    // idle time of 50 the byte is 0x20.
    m_fw[109] = quint8((Field(F::CsPolarity) ? 0x80 : 0) | (Field(F::LatchEdge) ? 0x40 : 0) | (idle ? 0x20 : 0));
    // Validate does not bound the two options, so each is cut to three bits here to keep it out of
    // its neighbour's bits.
    m_fw[110] = quint8(((Field(F::OptionA) & 7) << 4) | (Field(F::OptionB) & 7));
    const quint32 idleField = quint32(idle) & 0x3FFFFu;
    // The 18-bit idle time goes out low byte first: 50 gives 0x32, 0, 0.
    for (int i = 0; i < 3; ++i)
        m_fw[111 + i] = quint8(idleField >> (8 * i));
    m_fw[114] = quint8(Field(F::DataBits) & 0x3F);
    // The interface is sent as a single bit: code 3 gives 0x08. Validate keeps the code in 0..7,
    // so the bit fits the byte.
    m_fw[135] = quint8(1u << Field(F::Interface));
    return m_fw;
}

// ---- statistics ---------------------------------------------------------------------------

cSPIStat::cSPIStat(PAModuleCtx *ctx) : cProtocolStat(ctx), m_rowLog(new quint32[kRowLogRoom])
{
    ResetTree();
}

cSPIStat::~cSPIStat()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
}

// Takes no lock itself: ResetTree holds the mutex around it, and settleItems reaches it under its
// caller's StatLock.
void cSPIStat::buildTree()
{
    FreeStatTree(m_working);
    // Makes the generations differ, so the next settleItems looks up the item pointers again
    // instead of using those of the freed tree.
    m_itemGeneration = m_treeGeneration - 1;
    for (int line = 0; line < 2; ++line) {
        PTC_STAT top = common::MakeStatItem(qint16(line + 2), line ? "SDO" : "SDI", 0, 0, 0);
        top.subList = new PTC_STAT_LIST;
        m_working.append(top);
    }
}

void cSPIStat::ResetTree()
{
    QMutexLocker lock(&m_mutex);
    buildTree();
}

// A linear search returning the first match. An unknown line or a missing tree gives 0, which is
// also the answer for an empty list, so a caller must compare the index with the child count
// before using it.
int cSPIStat::FindValueNode(quint32 value, int line) const
{
    if (line < 0 || line > 1 || m_working.size() < 2 || !m_working.at(line).subList)
        return 0;
    const PTC_STAT_LIST &children = *m_working.at(line).subList;
    for (int i = 0; i < children.size(); ++i) {
        if (quint32(children.at(i).v1) == value)
            return i;
    }
    return children.size();
}

// Makes m_top and m_child valid for the current tree and returns at once when they already are.
// The counting methods use these raw pointers unchecked, so it has to run first, under the lock.
void cSPIStat::settleItems()
{
    if (m_itemGeneration == m_treeGeneration)
        return;
    if (m_working.size() < 2 || !m_working.at(0).subList || !m_working.at(1).subList)
        buildTree();   // the page asked for a reset while the capture runs
    // The items of a QList of large types live in blocks of their own: their
    // addresses stay while items are appended.
    for (int line = 0; line < 2; ++line) {
        m_top[line] = &m_working[line];
        std::fill(std::begin(m_child[line]), std::end(m_child[line]), nullptr);
        PTC_STAT_LIST &children = *m_working[line].subList;
        // Runs backwards so that the first item of a value is the one left in the table, the same
        // one FindValueNode would find.
        for (int i = children.size() - 1; i >= 0; --i) {
            const quint32 v = quint32(children.at(i).v1);
            if (v < 256)
                m_child[line][v] = &children[i];
        }
    }
    m_rowLogSize = 0;   // rows of a tree the page emptied
    m_itemGeneration = m_treeGeneration;
}

// Counts the waiting rows if the tree they were logged for is still current; after a reset they
// are dropped, so the new tree does not start with old rows.
void cSPIStat::Settle()
{
    if (m_itemGeneration == m_treeGeneration)
        applyRowLog();
    else
        m_rowLogSize = 0;
}

// Walks the log entry by entry. Each entry is two header words and two byte blocks padded to whole
// words: 5 words per line take 2 slots each, so the next entry starts 2 + 2 * 2 = 6 slots on.
void cSPIStat::applyRowLog()
{
    const quint32 *p = m_rowLog.get();
    const quint32 *const end = p + m_rowLogSize;
    while (p < end) {
        const qint32 row = qint32(p[0]);
        const int n = int(p[1] & 0x7FFFFFFFu);
        const bool wide = (p[1] >> 31) != 0;
        const size_t words = (size_t(n) + 3) / 4;
        // The lines' lists are their own: SDI's words, then SDO's, count as word by word.
        countLine(reinterpret_cast<const quint8 *>(p + 2), n, 0, row, wide);
        countLine(reinterpret_cast<const quint8 *>(p + 2 + words), n, 1, row + 1, wide);
        p += 2 + 2 * words;
    }
    m_rowLogSize = 0;
}

void cSPIStat::CountValue(quint32 value, int position, int line, qint32 row, bool wide)
{
    if (line < 0 || line > 1)
        return;
    StatLock lock(this);
    settleItems();
    applyRowLog();   // the rows before it first
    countValue(value, position, line, row, wide);
}

// Logs the pair under the lock without touching the tree's counts. Sizes outside 1..SPIBufferSize
// are ignored, which also keeps an entry within the spare room past kRowLogLimit.
void cSPIStat::CountRows(const quint8 *sdi, const quint8 *sdo, int n, qint32 row, bool wide)
{
    if (n <= 0 || n > SPIBufferSize)
        return;
    StatLock lock(this);
    settleItems();
    // Taken after settleItems, which may have emptied the log and so moved the place to write.
    quint32 *p = m_rowLog.get() + m_rowLogSize;
    const size_t words = (size_t(n) + 3) / 4;
    p[0] = quint32(row);
    p[1] = quint32(n) | (wide ? 0x80000000u : 0u);
    // A pair of the in-place size or less: copies of that fixed size (the
    // line buffers hold it; the SDO copy overwrites what the SDI copy wrote past its words).
    static_assert(SPIBufferSize >= int(PACells::InlineBytes), "the line buffers hold the in-place size");
    if (quint32(n) <= PACells::InlineBytes) {
        std::memcpy(p + 2, sdi, PACells::InlineBytes);
        std::memcpy(p + 2 + words, sdo, PACells::InlineBytes);
    } else {
        std::memcpy(p + 2, sdi, size_t(n));
        std::memcpy(p + 2 + words, sdo, size_t(n));
    }
    m_rowLogSize += 2 + 2 * words;
    // Checked after each pair, so the next one starts below the limit and fits in the room kept
    // beyond it.
    if (m_rowLogSize >= kRowLogLimit)
        applyRowLog();
}

// Appends an item that already has its first occurrence counted and its row noted, so callers must
// not count that word again. For a value below 256 the caller also stores the returned pointer in
// m_child.
PTC_STAT *cSPIStat::newChild(quint32 value, int line, qint32 row, bool wide)
{
    PTC_STAT_LIST &children = *m_top[line]->subList;
    // Made in its place in the list (a new item is all empty).
    children.append(PTC_STAT());
    PTC_STAT &node = children.last();
    node.id = 1;
    node.v1 = qint32(value);
    node.v2 = 1;
    node.v3 = -1;
    common::SetHexName(node, "Data: ", value, wide ? 4 : 2);
    node.rows.append(row);
    // The values stay in the line's sub-list: no child count (see UART).
    return &node;
}

inline void cSPIStat::countLine(const quint8 *values, int n, int line, qint32 row, bool wide)
{
    PTC_STAT &top = *m_top[line];
    for (int i = 0; i < n; ++i) {
        // A reference to the table slot, so assigning the new item also registers it for later
        // words. Values are bytes and cannot pass the 256 slots.
        PTC_STAT *&child = m_child[line][values[i]];
        if (!child) {
            child = newChild(values[i], line, row, wide);   // made in the order words come
        } else {
            // A value repeated within a row counts each time and lists the row each time: the
            // words 5, 5 give a count of 2 and the row twice.
            child->v2 += 1;
            if (child->rows.size() < SPIStatRowLimit)
                child->rows.append(row);
        }
    }
    top.v2 += 1;   // the row's first word
    // Adds the row's words at once and stops at the limit; n is at most SPIBufferSize, so the sum
    // stays far inside 32 bits.
    if (top.v3 < SPIStatCountLimit)
        top.v3 = qMin(top.v3 + n, SPIStatCountLimit);
    if (top.rows.size() < SPIStatRowLimit)
        common::AddStatRow(top, row);
}

void cSPIStat::countValue(quint32 value, int position, int line, qint32 row, bool wide)
{
    PTC_STAT &top = *m_top[line];
    if (value < 256) {
        PTC_STAT *&child = m_child[line][value];
        if (!child) {
            child = newChild(value, line, row, wide);
        } else {
            child->v2 += 1;
            if (child->rows.size() < SPIStatRowLimit)
                child->rows.append(row);
        }
    } else {
        // Beyond a byte (no word of a row is): looked up in the list.
        PTC_STAT_LIST &children = *top.subList;
        const int i = FindValueNode(value, line);
        if (i >= children.size()) {
            newChild(value, line, row, wide);
        } else {
            PTC_STAT &child = children[i];
            child.v2 += 1;
            if (child.rows.size() < SPIStatRowLimit)
                child.rows.append(row);
        }
    }
    // Position 0 marks a new row, so v2 counts rows while v3 counts words.
    if (position == 0)
        top.v2 += 1;
    if (top.v3 < SPIStatCountLimit)
        top.v3 += 1;
    if (top.rows.size() < SPIStatRowLimit)
        common::AddStatRow(top, row);
}

// ---- filter -------------------------------------------------------------------------------

PARowStore *cSPIFilter::FilterStore() const
{
    return (m_ctx && m_ctx->decoder) ? m_ctx->decoder->MainSink() : nullptr;
}

// The bytes in `out` can point into `scratch` or into the stored row, so both must outlive the use
// of `out`. A row without a line gives false.
bool cSPIFilter::ReadFields(const PARowStore &store, qint64 r, PARowFields &out, QByteArray &scratch) const
{
    qint64 line = 0;
    if (!SPIRowFields(*store.At(quint64(r)), line, out.bytes, out.byteCount, scratch))
        return false;
    out.Set(FieldLine, line);
    return true;
}

void cSPIFilter::Compile(PAFieldFilter &out) const
{
    const qint32 hidden = PAGetLE<qint32>(m_data, FF::HiddenLine);
    if (hidden == 1 || hidden == 2)
        out.Add(PAFieldCondition::Equals(FieldLine, hidden - 1));
    for (int line = 0; line < 2; ++line) {
        if (!m_data[line ? FF::SdoPresent : FF::SdiPresent])
            continue;
        // The count comes from a stored blob: never past the list.
        const qint32 n = qBound(0, PAGetLE<qint32>(m_data, line ? FF::SdoCount : FF::SdiCount), SPIFilterValueCount);
        const int listAt = line ? FF::SdoValues : FF::SdiValues;
        std::bitset<256> values;
        for (int k = 0; k < n; ++k) {
            const qint32 v = PAGetLE<qint32>(m_data, listAt + 4 * k);
            // Rows keep one byte per word, so a listed value outside 0..255 could match nothing
            // and is left out.
            if (v >= 0 && v < 256)
                values.set(size_t(v));
        }
        // Tied to its own line, so the SDI list is not tested against SDO rows, nor the SDO list
        // against SDI rows.
        out.Add(PAFieldCondition::AnyByte(values, m_data[line ? FF::NotSdo : FF::NotSdi] != 0).When(FieldLine, line));
    }
}

// ---- registry entry ------------------------------------------------------------------------

const PAColumnDesc *SPITraits::Columns() { return kCols; }

PA_MODULE_REGISTRATION(SPITraits)

} // namespace pa::modules::spi
