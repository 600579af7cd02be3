#include "pa/modules/t1s/T1SModule.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace pa::modules::t1s {

namespace {

void addressText(const quint8 *b, char out[18])
{
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 6; ++i) {
        out[3 * i] = digits[b[i] >> 4];
        out[3 * i + 1] = digits[b[i] & 15];
        out[3 * i + 2] = '-';
    }
    out[17] = 0;
}

} // namespace

cPAXBaseT1S_FWData::cPAXBaseT1S_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx)
{
    const PABitField fields[] = {
        {&m_eventCode, 17, 4, 0, 0}, {&m_errorCode, 13, 3, 0, 0}, {&m_dataValid, 10, 1, 0, 0},
        {&m_frameStart, 9, 1, 0, 0}, {&m_frameEnd, 8, 1, 0, 0},   {&m_dataByte, 7, 8, 0, 0},
        {nullptr, 0, 0, 0, 0},
    };
    SetBitFields(fields);
    m_columnCount = columnCount;
    std::memset(m_frameData, 0, sizeof(m_frameData));
    std::memset(m_addresses, 0, sizeof(m_addresses));
}

cXBaseT1SStat *cPAXBaseT1S_FWData::stat() const
{
    return m_ctx ? static_cast<cXBaseT1SStat *>(m_ctx->stat) : nullptr;
}

void cPAXBaseT1S_FWData::BeginDecode(int bytes, bool trace)
{
    // The event words carry no line levels: the trace stays empty.
    (void)trace;
    BeginCapture(bytes, false);
    m_started = true;
    m_inFrame = m_frameEndSeen = m_beaconRowDone = false;
    m_syncSeen = m_ssdSeen = m_beaconSeen = m_esdErrSeen = m_esdHbSeen = m_esdOkSeen = m_esdBrsSeen =
        m_esdJabSeen = false;
    m_frameByteCount = 0;
    m_frameErrors = 0;
    m_frameDataCount = 0;
    m_frameEtherType = 0;
    std::memset(m_addresses, 0, sizeof(m_addresses));
}

void cPAXBaseT1S_FWData::FinishDecode()
{
    // A frame still open at the end never ended: it has no row.
    m_started = false;
}

void cPAXBaseT1S_FWData::startFrame()
{
    m_inFrame = true;
    m_frameEndSeen = false;
    m_frameDataCount = 0;
    m_frameEtherType = 0;
    m_frameByteCount = 0;
    m_frameErrors = 0;
    std::memset(m_addresses, 0, sizeof(m_addresses));
    std::memset(m_frameData, 0, sizeof(m_frameData));
    m_rowTime = m_runningTime;
    m_packetStart = m_rowTime;   // the key of a data-lost row inside the frame
}

void cPAXBaseT1S_FWData::resetFrameState()
{
    m_syncSeen = m_ssdSeen = m_beaconSeen = m_esdErrSeen = m_esdHbSeen = m_esdOkSeen = m_esdBrsSeen =
        m_esdJabSeen = false;
    m_inFrame = m_frameEndSeen = m_beaconRowDone = false;
    m_frameByteCount = 0;
    m_frameEtherType = 0;
}

void cPAXBaseT1S_FWData::addFrameByte()
{
    const quint8 b = quint8(m_dataByte);
    if (m_frameByteCount < 12) {
        m_addresses[m_frameByteCount] = b;
    } else if (m_frameByteCount < 14) {
        m_frameEtherType = quint16((m_frameEtherType << 8) | b);
    } else {
        if (m_frameDataCount < XBaseT1SFrameDataSize)
            m_frameData[m_frameDataCount] = b;
        if (m_frameDataCount < std::numeric_limits<qint32>::max())
            ++m_frameDataCount;
    }
    if (m_frameByteCount < std::numeric_limits<quint32>::max())
        ++m_frameByteCount;
}

bool cPAXBaseT1S_FWData::OnEvent()
{
    switch (m_eventCode) {
    case T1SEventSyncCommit: m_syncSeen = true; break;
    case T1SEventEsdErr: m_esdErrSeen = true; break;
    case T1SEventEsdHb: m_esdHbSeen = true; break;
    case T1SEventEsdOkBrs:
        if (m_esdHbSeen)
            m_esdOkSeen = true;
        else
            m_esdBrsSeen = true;
        break;
    case T1SEventSsd: m_ssdSeen = true; break;
    case T1SEventBeacon: m_beaconSeen = true; break;
    case T1SEventEsdJab: m_esdJabSeen = true; break;
    default: break;
    }
    if (m_beaconSeen) {
        if (!m_beaconRowDone)
            buildBeaconRow();
        m_beaconRowDone = true;
    }
    if (m_frameStart) {
        m_beaconRowDone = m_beaconSeen = false;
        if (m_frameByteCount > 0 || (m_inFrame && !m_frameEndSeen)) {
            // The frame before never ended: a row of its own, only its errors counted.
            if (cXBaseT1SStat *st = stat())
                st->CountErrors(qint32(RowCount()), m_frameErrors);
            EmitRow();
        }
        startFrame();
    }
    if (m_errorCode >= T1SErrorPreamble && m_errorCode <= T1SErrorFcs)
        m_frameErrors |= quint8(1u << (m_errorCode - 1));
    if (m_frameEnd)
        m_frameEndSeen = true;
    if (m_inFrame && !m_frameEndSeen && m_dataValid)
        addFrameByte();
    if (m_inFrame && m_frameEndSeen) {
        if (cXBaseT1SStat *st = stat()) {
            char destination[18], source[18];
            addressText(m_addresses, destination);
            addressText(m_addresses + 6, source);
            st->CountFrame(qint32(RowCount()), m_frameErrors, destination, source, m_frameDataCount - 4);
        }
        EmitRow();
        resetFrameState();
    }
    return true;
}

void cPAXBaseT1S_FWData::buildBeaconRow()
{
    PAReportRecord &row = BeginRow();
    // A BEACON row has the time of its BEACON.
    row.time = m_runningTime;
    row.flags = 1;
    row.cells.SetCompact(T1SCompactRow(), T1SFieldBeacon, 0);
    EndRow(row);
}

void cPAXBaseT1S_FWData::EmitRow() { buildFrameRow(); }

void cPAXBaseT1S_FWData::buildFrameRow()
{
    quint64 f = quint64(m_frameEtherType) | (quint64(m_frameErrors & 0xF) << T1SFieldErrorShift) |
                (quint64(quint32(m_frameDataCount)) << T1SFieldCountShift);
    if (m_esdHbSeen)
        f |= T1SFieldHb;
    if (m_esdBrsSeen)
        f |= T1SFieldBrs;
    if (m_esdOkSeen)
        f |= T1SFieldOk;
    if (m_esdErrSeen)
        f |= T1SFieldErr;
    if (m_esdJabSeen)
        f |= T1SFieldJab;
    if (m_frameEndSeen)
        f |= T1SFieldEnded;
    const int stored = std::min(m_frameDataCount, XBaseT1SFrameDataSize);
    PAReportRecord &row = BeginRow();
    row.time = m_rowTime;
    row.flags = T1SRowFlags(f);
    quint8 *bytes = row.cells.SetCompact(T1SCompactRow(), f, quint32(12 + stored));
    std::memcpy(bytes, m_addresses, 12);
    if (stored > 0)
        std::memcpy(bytes + 12, m_frameData, size_t(stored));
    EndRow(row);
}

void cPAXBaseT1S_FWData::WalkBlock()
{
    const quint32 *words = m_words;
    const qint64 n = m_wordCount;
    {
        // The block's rows are built in place and counted at its end under one
        // hold of the table's mutex, after its statistics, counted under one
        // hold of theirs, were let go: the two are never held together.
        struct Rows {
            cPAXBaseT1S_FWData *d;
            ~Rows() { d->FlushRows(); }
        } rows{this};
        struct Batch {
            cXBaseT1SStat *st;
            ~Batch()
            {
                if (st)
                    st->EndBatch();
            }
        } batch{stat()};
        BeginStaging();
        if (batch.st)
            batch.st->BeginBatch();
        qint64 i = m_pos;
        while (i < n) {
            const quint32 w = words[i++];
            if (!(w & 0x80000000u))
                continue;   // filler
            if ((w & 0xE0000000u) == 0xC0000000u) {
                AdvanceTime(w);
                continue;
            }
            if (w & 0x40000000u) {
                m_word = w;
                OnTimeWord(w);   // data lost
                continue;
            }
            // A data byte after the EtherType of a frame being collected, with
            // no event or error: stored in the loop itself.
            if ((w & 0x3FF00u) == 0x400u && m_inFrame && !m_frameEndSeen && m_frameByteCount >= 14 &&
                m_frameDataCount < XBaseT1SFrameDataSize) {
                m_frameData[m_frameDataCount++] = quint8(w);
                ++m_frameByteCount;
                continue;
            }
            m_word = w;
            m_eventFlags[1] = quint8((w >> 28) & 1);
            m_dataByte = qint32(w & 0xFF);
            m_frameEnd = qint32((w >> 8) & 1);
            m_frameStart = qint32((w >> 9) & 1);
            m_dataValid = qint32((w >> 10) & 1);
            m_errorCode = qint32((w >> 11) & 7);
            m_eventCode = qint32((w >> 14) & 0xF);
            OnEvent();
        }
        m_pos = n;
    }
}

} // namespace pa::modules::t1s
