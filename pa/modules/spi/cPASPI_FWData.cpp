/*
 * Collects the words of SPI frames and turns them into pairs of SDI and SDO rows. BeginDecode sets
 * the word mask and the wrap length from the settings; OnEvent and WalkBlockEvents apply the same
 * rules, one to decoded event fields and one to raw event words. Both fill the two line buffers
 * and call Flush at a frame's start or end or at the wrap length. Flush passes the words to the
 * statistics, then adds the rows through EmitRow. FinishDecode flushes what is left.
 */
#include "pa/modules/spi/SPIModule.h"

#include <cstring>

namespace pa::modules::spi {

namespace F = SPIParamField;

namespace {

// A row in its compact form: the line and the word count in the field word,
// the words' bytes after it.
enum : quint64 { FieldSdo = 1, FieldCountShift = 1 };

// Produces a cell from the packed row when it is asked for. The Information column has no content
// and gives an invalid value.
QVariant compactCell(const PACells &cells, int i)
{
    const int n = int(cells.Fields() >> FieldCountShift);
    switch (i) {
    case SPICell::State:
        return QVariant(qint64(cells.Fields() & FieldSdo));
    case SPICell::Data:
        return MakeRawBytesBlob(cells.Bytes(), n);
    case SPICell::Ascii:
        return SpiAsciiText(cells.Bytes(), n);
    default:
        return QVariant();
    }
}

const PACompactLayout kCompactRow{&compactCell};

} // namespace

// Reads a row in either form. A compact row is known by the address of its layout and its bytes
// are used in place; a plain row's bytes are copied into `scratch`, so `bytes` is valid as long as
// the row and `scratch` are.
bool SPIRowFields(const PAReportRecord &row, qint64 &line, const quint8 *&bytes, int &count, QByteArray &scratch)
{
    if (row.cells.Layout() == &kCompactRow) {
        line = qint64(row.cells.Fields() & FieldSdo);
        bytes = row.cells.Bytes();
        count = int(row.cells.Fields() >> FieldCountShift);
        return true;
    }
    const QVariant state = row.cells[SPICell::State];
    if (!state.isValid())
        return false;
    line = state.toLongLong() != 0 ? 1 : 0;
    scratch = row.cells[SPICell::Data].toByteArray();
    // The cell's first byte is its layout byte.
    bytes = reinterpret_cast<const quint8 *>(scratch.constData()) + (scratch.isEmpty() ? 0 : 1);
    // The layout byte is not a word, and an empty cell gives 0 rather than -1.
    count = qMax(0, int(scratch.size()) - 1);
    return true;
}

cPASPI_FWData::cPASPI_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx)
{
    SetEventFields(this, kEventFields);
    m_columnCount = columnCount;
    // The fixed-size copies in EmitRow and CountRows read past the words received, so the buffers
    // need defined contents from the start.
    std::memset(m_sdi, 0, sizeof(m_sdi));
    std::memset(m_sdo, 0, sizeof(m_sdo));
}

void cPASPI_FWData::BeginDecode(int bytes, bool trace)
{
    BeginCapture(bytes, trace);
    m_started = true;
    m_count = 0;
    m_frameSeen = false;
    m_rowStart = 0;
    qint32 bits = 8, wrap = 0;
    if (auto *param = m_ctx ? static_cast<cSPIParam *>(m_ctx->param) : nullptr) {
        param->Validate();
        bits = param->Field(F::DataBits);
        wrap = param->Field(F::WordWrap);
        m_lsbFirst = param->Field(F::BitOrder) == 1;
    }
    // Validate keeps the width in 1..16, so the shift is in range: 4 bits give 0x0F, 8 bits 0xFF.
    m_mask = (1u << bits) - 1;
    m_wide = bits > 8;
    // Both lengths are below SPIBufferSize. As a row is flushed on reaching the wrap length, this
    // is what keeps m_count inside the line buffers.
    m_wrap = wrap == 1 ? 1024 : 8;
}

// A start is handled before a word of the same event, so that word opens the new row. The end flag
// counts only in an event with neither of the two.
bool cPASPI_FWData::OnEvent()
{
    if (m_start || m_hasWord) {
        if (m_start) {
            m_frameSeen = true;
            // A new start also closes a row whose frame end was not seen.
            if (m_count > 0)
                Flush();
            m_count = 0;
        }
        // Words before the first frame start are dropped, as a capture may begin in the middle of
        // a frame.
        if (m_hasWord && m_frameSeen) {
            if (m_count == 0)
                m_rowStart = m_runningTime;
            const quint32 d = quint32(m_data);
            m_sdi[m_count] = quint8(d & m_mask);
            m_sdo[m_count] = quint8((d >> 8) & m_mask);
            ++m_count;
            if (m_count >= m_wrap) {
                Flush();
                m_rowStart = m_runningTime;
            }
        }
    } else if (m_end && m_count > 0) {
        Flush();
    }
    return true;
}

// The statistics come before EmitRow because RowCount() then still gives the index of the coming
// SDI row; the SDO row is the one after it.
void cPASPI_FWData::Flush()
{
    if (m_count > 0) {
        // The statistics count the words as captured, before any bit reversal;
        // each line's words point at that line's row.
        if (auto *st = m_ctx ? static_cast<cSPIStat *>(m_ctx->stat) : nullptr)
            st->CountRows(m_sdi, m_sdo, m_count, qint32(RowCount()), m_wide);
        if (m_lsbFirst) {
            SpiReverseBytes(m_sdi, m_count);
            SpiReverseBytes(m_sdo, m_count);
        }
    }
    EmitRow();
    m_count = 0;
}

// Adds the SDI row, then the SDO row, both with the time of the first word. The order matters,
// since the statistics point SDO words at the second row. m_count is left for Flush to clear.
void cPASPI_FWData::EmitRow()
{
    if (m_count <= 0)
        return;
    for (int line = 0; line < 2; ++line) {
        PAReportRecord &row = BeginRow();
        row.time = m_rowStart;
        row.flags = 15;
        // The word count sits above the line bit: an SDO row of 8 words gives 8 << 1 | 1 = 17.
        const quint64 f = quint64(line ? quint64(FieldSdo) : 0) | (quint64(m_count) << FieldCountShift);
        quint8 *out = row.cells.SetCompact(&kCompactRow, f, quint32(m_count));
        // A row's words fit in place mostly: a copy of the fixed size is a few moves.
        static_assert(SPIBufferSize >= int(PACells::InlineBytes), "the line buffers hold the in-place size");
        const quint8 *words = line ? m_sdo : m_sdi;
        if (quint32(m_count) <= PACells::InlineBytes)
            std::memcpy(out, words, PACells::InlineBytes);
        else
            std::memcpy(out, words, size_t(m_count));
        EndRow(row);
    }
}

// Must stay in step with OnEvent, or the same capture would decode differently on the two paths.
void cPASPI_FWData::WalkBlockEvents()
{
    // Every event as OnEvent takes it, from its word: a frame's start (bit
    // 17), a word (bit 18, the SDI byte below the SDO byte) and a frame's end
    // (bit 16).
    const quint32 mask = m_mask;
    const int wrap = m_wrap;
    // For example 0x6A55A has start and word set: the pending row is flushed, then with an 8-bit
    // mask 0x5A goes to SDI and 0xA5 to SDO as the first word of a new row.
    WalkEvents<cPASPI_FWData, kEventFields>(*this, [&](quint32 w) {
        const bool start = (w & 0x20000u) != 0, word = (w & 0x40000u) != 0;
        if (start || word) {
            if (start) {
                m_frameSeen = true;
                if (m_count > 0)
                    Flush();
                m_count = 0;
            }
            if (word && m_frameSeen) {
                const int count = m_count;
                if (count == 0)
                    m_rowStart = m_runningTime;
                m_sdi[count] = quint8(w & mask);
                m_sdo[count] = quint8((w >> 8) & mask);
                m_count = count + 1;
                if (count + 1 >= wrap) {
                    Flush();
                    m_rowStart = m_runningTime;
                }
            }
        } else if ((w & 0x10000u) && m_count > 0) {
            Flush();
        }
        return true;
    });
}

// Does nothing without a BeginDecode before it, and a second call has no effect. Words still
// pending when the capture stops inside a frame become a last, shorter row pair.
void cPASPI_FWData::FinishDecode()
{
    if (!m_started)
        return;
    RunEventCallback();
    if (m_count > 0)
        Flush();
    FlushTrace();
    m_started = false;
}

} // namespace pa::modules::spi
