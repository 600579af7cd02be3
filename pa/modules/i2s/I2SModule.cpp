#include "pa/modules/i2s/I2SModule.h"

#include "pa/modules/common/ModuleKit.h"

#include <QMutexLocker>

#include <cmath>
#include <cstring>

namespace pa::modules::i2s {

namespace F = I2SParamField;

const quint32 I2SClockRangeRates[4] = {20000000u, 100000000u, 200000000u, 0u};

namespace {

#define I2S_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
const PAColumnDesc kCols[] = {
    I2S_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0), I2S_COL(10, 9, "Status", 130, 0),
    I2S_COL(2, 1, "Data(h)", 450, 1), I2S_COL(2, 1, "Information", 200, 0), PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
#undef I2S_COL

// A row in its compact form: the word in the low 32 bits of the field word,
// the channel bit at 32 and the word length - 1 at 33..37; no bytes.
// A word row: the word in bits 0..31, its channel and length. A lost-word
// row (the guard dropped a word in progress): the bits it had received.
enum : int { FieldChannelShift = 32, FieldBitsShift = 33, FieldLostShift = 38, FieldReceivedShift = 39 };

QVariant compactCell(const PACells &cells, int i)
{
    const quint64 f = cells.Fields();
    switch (i) {
    case I2SCell::Status:
        return QVariant(qint64((f >> FieldChannelShift) & 1));
    case I2SCell::Data:
        if ((f >> FieldLostShift) & 1)
            return QVariant();
        return I2SWordText(quint32(f), int((f >> FieldBitsShift) & 31) + 1);
    case I2SCell::Information:
        if (!((f >> FieldLostShift) & 1))
            return QVariant();
        return QStringLiteral("Word lost (%1 of %2 bits, resynchronised)")
            .arg(int((f >> FieldReceivedShift) & 63))
            .arg(int((f >> FieldBitsShift) & 31) + 1);
    default:
        return QVariant();
    }
}

int compactNumber(const PACells &cells, int i, qint64 &value)
{
    if (i != I2SCell::Status)
        return 0;
    value = qint64((cells.Fields() >> FieldChannelShift) & 1);
    return 1;
}

const PACompactLayout kCompactRow{&compactCell, nullptr, &compactNumber};

} // namespace

QString I2SWordText(quint32 word, int bits)
{
    const int digits = qBound(0, bits, 32) / 4;
    return QStringLiteral("%1").arg(word, digits, 16, QLatin1Char('0'));
}

quint32 I2SReverseBits(quint32 v, int bits)
{
    quint32 r = 0;
    for (int i = 0; i < bits; ++i)
        if (v & (1u << i))
            r |= 1u << (bits - 1 - i);
    return r;
}

bool I2SRowChannel(const PAReportRecord &row, qint64 &channel)
{
    if (row.cells.Layout() == &kCompactRow) {
        channel = qint64((row.cells.Fields() >> FieldChannelShift) & 1);
        return true;
    }
    const QVariant status = row.cells[I2SCell::Status];
    if (!status.isValid())
        return false;
    channel = status.toLongLong() == 1 ? 1 : 0;
    return true;
}

// ---- settings ---------------------------------------------------------------------------

cI2SParam::cI2SParam()
{
    SetDefaults();
}

void cI2SParam::SetDefaults()
{
    ResetBlob();
    common::SetCaptureDefaults(m_data, 0, 1600, 0xFFFF);
    SetField(F::Interface, 6);
    SetField(F::ClkChannel, 0);
    SetField(F::WsChannel, 1);
    SetField(F::DataChannel, 2);
    SetField(F::AlwaysOne, 1);
    SetField(F::WordLength, 15);
    SetSampleRate(10000000);
}

void cI2SParam::Validate()
{
    BoundField(F::Interface, 6, 6, 6);
    BoundField(F::ClkChannel, 0, 15, 0);
    BoundField(F::WsChannel, 0, 15, 1);
    BoundField(F::DataChannel, 0, 15, 2);
    BoundField(F::BitOrder, 0, 1, 0);
    BoundField(F::LatchEdge, 0, 1, 0);
    BoundField(F::AlwaysOne, 1, 1, 1);
    BoundField(F::Format, 0, 3, 0);
    BoundField(F::WordLength, 0, 31, 15);
    BoundField(F::ClockRange, 0, 2, 0);
}

qint32 cI2SParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **, char *display)
{
    Validate();
    quint8 rec[I2SLaConfigSize];
    std::memset(rec, 0, sizeof(rec));
    static const quint8 formatCodes[4] = {0, 1, 4, 3};
    rec[0] = 1;
    rec[1] = quint8(WordBits());
    rec[2] = 0;
    rec[3] = 0x12;
    rec[4] = formatCodes[Field(F::Format)];
    rec[129] = 1;
    PASetLE<quint16>(rec, 130, 1);
    PASetLE<quint16>(rec, 134, quint16(Field(F::ClkChannel)));
    PASetLE<quint16>(rec, 136, quint16(Field(F::WsChannel)));
    PASetLE<quint16>(rec, 138, quint16(Field(F::DataChannel)));
    PASetLE<quint16>(rec, 390, 3);
    if (display)
        std::memcpy(display, "I2S", 4);
    if (!buffer || capacity < I2SLaConfigSize)
        return 0;
    std::memcpy(buffer, rec, sizeof(rec));
    return 1;
}

const quint8 *cI2SParam::BuildFwBlock()
{
    Validate();
    std::memset(m_fw, 0, sizeof(m_fw));
    AddChannelMask(Field(F::ClkChannel), reinterpret_cast<quint16 *>(m_fw));
    AddChannelMask(Field(F::WsChannel), nullptr);
    AddChannelMask(Field(F::DataChannel), nullptr);
    const qint32 format = Field(F::Format);
    m_fw[20] = quint8((Field(F::LatchEdge) << 3) | 0x04 | (format == 3 ? 0x02 : 0));
    PASetLE<quint16>(m_fw, 21, (format == 1 || format == 2) ? 0xFFFF : 0);
    m_fw[23] = quint8(Field(F::WordLength));
    m_fw[40] = quint8(1u << Field(F::Interface));
    return m_fw;
}

// ---- statistics ---------------------------------------------------------------------------

cI2SStat::cI2SStat(PAModuleCtx *ctx) : cProtocolStat(ctx)
{
    ResetTree();
}

cI2SStat::~cI2SStat()
{
    QMutexLocker lock(&m_mutex);
    FreeStatTree(m_working);
}

void cI2SStat::buildTree()
{
    FreeStatTree(m_working);
    for (int c = 0; c < 2; ++c) {
        PTC_STAT root = common::MakeStatItem(qint16(c + 1), c ? "Left" : "Right", 0, 0, 0);
        // The header and value children are the root's sub-list (the
        // statistics pane): its size is the root's child count. The item's
        // own child count stays 0, or the navigator would take the next
        // root for a child.
        root.subList = new PTC_STAT_LIST;
        root.subList->append(common::MakeStatItem(3, "Data", 0, 0, 0));
        m_working.append(root);
        m_index[c].clear();
    }
    m_batch.clear();
    m_generation = m_treeGeneration;
}

void cI2SStat::ResetTree()
{
    QMutexLocker lock(&m_mutex);
    buildTree();
}

bool cI2SStat::stale() const
{
    return m_generation != m_treeGeneration || m_working.size() != 2 || !m_working.at(0).subList ||
           !m_working.at(1).subList;
}

void cI2SStat::putBatch()
{
    if (stale()) {
        m_batch.clear();   // the items these words counted in are gone
        return;
    }
    m_batch.put([this](quint32 list, const qint32 *rows, int n) {
        PTC_STAT &child = (*m_working[int(list & 1)].subList)[int(list >> 1)];
        child.v2 += n;
        child.rows.append(rows, n);
    });
}

void cI2SStat::Settle() { putBatch(); }

void cI2SStat::ValueIndex::insert(quint32 value, int place)
{
    if (2 * (m_used + 1) > int(m_slots.size())) {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.resize(old.empty() ? 256 : 2 * old.size());
        m_shift = 32 - __builtin_ctz(quint32(m_slots.size()));
        m_used = 0;
        for (const Slot &s : old) {
            if (s.place1)
                insert(s.value, s.place1 - 1);
        }
    }
    const quint32 mask = quint32(m_slots.size() - 1);
    quint32 at = hash(value);
    while (m_slots[at].place1 != 0)
        at = (at + 1) & mask;
    m_slots[at] = Slot{value, place + 1};
    ++m_used;
}

int cI2SStat::addValue(quint32 value, int channel, qint32 row, bool wide)
{
    if (stale())
        buildTree();
    PTC_STAT &root = m_working[channel];
    PTC_STAT_LIST &children = *root.subList;
    PTC_STAT child = common::MakeStatItem(3, "", qint32(value), 0, -1);
    common::SetHexName(child, "Data: ", value, wide ? 4 : 2);
    children.append(child);
    const int index = children.size() - 1;
    m_index[channel].insert(value, index);
    root.v2 += 1;
    root.rows.append(row);
    return index;
}

// ---- filter -------------------------------------------------------------------------------

bool cI2SFilter::ReadFields(const PARowStore &store, qint64 r, PARowFields &out, QByteArray &) const
{
    qint64 channel = 0;
    if (!I2SRowChannel(*store.At(quint64(r)), channel))
        return false;
    out.Set(FieldChannel, channel);
    return true;
}

void cI2SFilter::Compile(PAFieldFilter &out) const
{
    const qint32 hidden = PAGetLE<qint32>(m_data, I2SFilterField::HiddenChannel);
    if (hidden == 1 || hidden == 2)
        out.Add(PAFieldCondition::Equals(FieldChannel, hidden - 1));
}

// ---- decoder ------------------------------------------------------------------------------

cPAI2S_FWData::cPAI2S_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx)
{
    SetEventFields(this, kEventFields);
    m_columnCount = columnCount;
}

void cPAI2S_FWData::BeginDecode(int bytes, bool trace)
{
    BeginCapture(bytes, trace);
    m_started = true;
    m_byteCount = 0;
    m_acc = 0;
    m_bits = 0;
    m_prevWordTime = 0;
    setInterval(0);
    m_wordCounter = -1;
    m_rowTime = 0;
    m_wordChannel = 0;
    if (auto *param = m_ctx ? static_cast<cI2SParam *>(m_ctx->param) : nullptr) {
        param->Validate();
        m_wordBits = param->WordBits();
        m_lsbFirst = param->Field(F::BitOrder) == 1;
    }
    m_wordMask = m_wordBits >= 32 ? ~0u : (1u << m_wordBits) - 1;
    m_stat = m_ctx ? static_cast<cI2SStat *>(m_ctx->stat) : nullptr;
    if (m_ctx && m_ctx->stat)
        m_ctx->stat->ResetTree();
}

inline void cPAI2S_FWData::setInterval(qint64 interval)
{
    m_interval = interval;
    m_earlyBelow = 0.7 * double(interval);
    m_earlyAtLeast = qint64(std::ceil(m_earlyBelow));
    m_lateFrom = qint64(quint64(interval) * 5u);
}

inline void cPAI2S_FWData::step(bool marker, bool present, quint32 byte, int channel)
{
    if (marker) {
        // The resynchronisation guard: a word that starts far too early
        // (below 0.7 of the learned word interval) or far too late (five
        // intervals or more) is dropped.
        const qint64 interval = m_rowTime - m_prevWordTime;
        // An interval of at least 0.7 learned intervals as a whole number is
        // so as a double too: the usual word needs no conversion.
        const bool inWindow = interval >= m_earlyAtLeast && interval < m_lateFrom;
        if (m_interval <= 0 && m_wordCounter == 3) {
            setInterval(interval);
            ++m_wordCounter;
        } else if (m_wordCounter > 3 && !inWindow && (m_earlyBelow > double(interval) || interval >= m_lateFrom)) {
            // The word in progress is lost: a row says so.
            if (m_byteCount > 0)
                emitLostWord();
            m_byteCount = 0;
            m_acc = 0;
            m_bits = 0;
            m_prevWordTime = m_rowTime;
            setInterval(0);
            m_wordCounter = 0;
        } else {
            ++m_wordCounter;
        }
    }
    if (present)
        takeByte(byte, channel);
}

bool cPAI2S_FWData::OnEvent()
{
    step(m_marker != 0, m_present != 0, quint32(m_byte), m_channel);
    return true;
}

inline void cPAI2S_FWData::addWordRow()
{
    const quint64 f = quint64(m_acc) | (quint64(m_wordChannel == 1 ? 1 : 0) << FieldChannelShift) |
                      (quint64((m_wordBits - 1) & 31) << FieldBitsShift);
    if (!StageCompactRow(&kCompactRow, f, 0, m_rowTime, 15))
        AddCompactRow(&kCompactRow, f, m_rowTime, 15);
}

inline void cPAI2S_FWData::completeWord(int channel)
{
    const int w = m_wordBits;
    if (m_lsbFirst)
        m_acc = I2SReverseBits(m_acc, w);
    else
        m_acc &= m_wordMask;
    addWordRow();
    if (!m_stat && m_ctx)
        m_stat = static_cast<cI2SStat *>(m_ctx->stat);
    if (cI2SStat *st = m_stat) {
        if (st == m_heldStat)
            st->CountWordHeld(m_acc, channel, qint32(RowCount()), w > 9);
        else
            st->CountWord(m_acc, channel, qint32(RowCount()), w > 9);
    }
    m_prevWordTime = m_rowTime;
    m_byteCount = 0;
    m_acc = 0;
    m_bits = 0;
}

void cPAI2S_FWData::EmitRow()
{
    if (m_byteCount != 0)
        addWordRow();
}

void cPAI2S_FWData::emitLostWord()
{
    const quint64 f = (quint64(m_wordChannel == 1 ? 1 : 0) << FieldChannelShift) |
                      (quint64((m_wordBits - 1) & 31) << FieldBitsShift) | (quint64(1) << FieldLostShift) |
                      (quint64(qBound(0, m_bits, 63)) << FieldReceivedShift);
    AddCompactRow(&kCompactRow, f, m_rowTime, 0);
}

void cPAI2S_FWData::WalkBlockEvents()
{
    // Every event is taken by the walk, its fields read off the word: the
    // byte (bits 0..7), the channel bit (8), the word marker (9) and whether
    // a byte is present (10).
    WalkEventPairs<cPAI2S_FWData, kEventFields>(*this, [this](quint32 w) __attribute__((always_inline)) {
        step((w >> 9) & 1, (w >> 10) & 1, w & 0xFFu, int((w >> 8) & 1));
    });
}

void cPAI2S_FWData::FinishDecode()
{
    if (!m_started)
        return;
    RunEventCallback();
    FlushTrace();
    m_started = false;
}

// ---- registry entry ------------------------------------------------------------------------

const PAColumnDesc *I2STraits::Columns() { return kCols; }

PA_MODULE_REGISTRATION(I2STraits)

} // namespace pa::modules::i2s
