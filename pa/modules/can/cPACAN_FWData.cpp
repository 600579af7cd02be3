#include "pa/modules/can/CANModule.h"

#include <cstring>

namespace pa::modules::can {

namespace {

// Thresholds of the frame states 0..6 (the byte index a state acts from), base
// and extended format; state 7 acts on the next byte, 8 never.
const int kBaseSteps[7] = {1, 3, 3, 4, 4, 4, 4};
const int kExtendedSteps[7] = {1, 4, 5, 6, 6, 6, 6};
const int kGray[8] = {0, 1, 3, 2, 7, 6, 4, 5};

} // namespace

cPACAN_FWData::cPACAN_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx)
{
    SetEventFields(this, kEventFields);
    m_columnCount = columnCount;
    std::memset(m_buf, 0, sizeof(m_buf));
}

void cPACAN_FWData::BeginDecode(int bytes, bool trace)
{
    BeginCapture(bytes, trace);
    m_started = true;
    m_active = m_endPending = false;
    m_fd = false;
    m_id = 0;
    m_state = 8;
    m_stepAt = kNever;
    m_count = m_acted = 0;
    m_buf[0] = 0;
    m_iso = true;
    if (auto *param = m_ctx ? static_cast<cCANParam *>(m_ctx->param) : nullptr) {
        param->Validate();
        m_iso = param->IsoCrc();
    }
    if (auto *st = m_ctx ? static_cast<cCANStat *>(m_ctx->stat) : nullptr)
        st->NoteErrorState(qint32(RowCount()));
}

inline void cPACAN_FWData::openFrame()
{
    m_count = 0;
    m_acted = 0;
    m_active = true;
    m_endPending = false;
    m_error = 0;
    m_firstError = 0;
    m_extendedSteps = false;
    m_typed = false;
    m_state = 0;
    m_stepAt = kBaseSteps[0];
    m_crc = 0;
    m_ack = false;
    m_ide = false;
    m_rtr = false;
    m_fd = false;
    m_stuff = 0;
    m_length = 0;
    m_index = 0;
    m_crcBits = 0;
    m_crcWidth = 0;
    m_frameTime = m_runningTime;
}

bool cPACAN_FWData::OnEvent()
{
    catchUp();
    if (m_startFlag) {
        if (m_count > 0)
            EmitRow();
        openFrame();
    }
    if (m_endFlag && m_active)
        m_endPending = true;
    if (m_code && m_active) {
        m_error = m_code;
        if (m_code < 8 && !m_firstError)
            m_firstError = m_code;
        // An overload or error frame is typed by its code, once.
        if ((m_code == 8 || m_code == 9) && m_state == 0 && !m_typed) {
            m_type = quint32(m_code - 4);
            m_typed = true;
            m_fd = false;
        }
    }
    if (m_count >= CANFrameBufferSize) {
        // An endless frame is dropped without a row.
        m_active = m_endPending = false;
        m_count = m_acted = 0;
        return false;
    }
    if (m_active && m_valid)
        take(quint8(m_byte));
    if (m_endPending && m_active) {
        EmitRow();
        m_active = m_endPending = false;
        m_count = m_acted = 0;
    }
    return true;
}

void cPACAN_FWData::catchUp()
{
    // The states follow each other in order (0, 1, 2, 3, 4 or 5 then 6, 7,
    // 8): each acts from its byte index (m_stepAt) and the next takes over
    // from the byte after, so the bytes taken since the last catch-up run
    // through the states as one pass. From the CRC field on, a state acts on
    // every byte and byte k is the one it reads (m_index + base).
    const int count = m_count;
    int k = m_stepAt > m_acted ? m_stepAt : m_acted;
    m_acted = count;
    if (k >= count)
        return;
    // The next byte a state acts on after one that acted on byte k.
    auto next = [this](int k) { return m_stepAt > k + 1 ? m_stepAt : k + 1; };
    if (m_state == 0) {
        if (m_error == 8 || m_error == 9)
            return;   // typed when the code came; the frame's bytes are not decoded
        m_ide = (m_buf[1] & 1) != 0;
        m_id = ((quint32(m_buf[0]) << 6) | (quint32(m_buf[1]) >> 2)) & 0x7FF;
        m_fd = false;
        if (m_ide) {
            m_extendedSteps = true;
            m_state = 1;
            m_stepAt = kExtendedSteps[1];
        } else {
            m_rtr = (m_buf[1] & 2) != 0;
            m_type = m_rtr ? CANRemoteBase : CANDataBase;
            m_typed = true;
            m_state = 2;
            m_stepAt = kBaseSteps[2];
        }
        if ((k = next(k)) >= count)
            return;
    }
    if (m_state == 1) {
        // The low two identifier bits sit in bits 4-3 of b4; bits 7-5 are not identifier bits.
        m_id = (m_id << 18) | (quint32(m_buf[2]) << 10) | (quint32(m_buf[3]) << 2) | ((quint32(m_buf[4]) >> 3) & 3);
        m_rtr = (m_buf[4] & 4) != 0;
        m_type = m_rtr ? CANRemoteExtended : CANDataExtended;
        m_typed = true;
        m_state = 2;
        m_stepAt = kExtendedSteps[2];
        if ((k = next(k)) >= count)
            return;
    }
    const int base = baseOffset();
    if (m_state == 2) {
        const bool ext = base == 6;
        m_fd = ((ext ? m_buf[4] : m_buf[2]) & 1) != 0;
        const int dlc = (ext ? m_buf[5] : m_buf[3]) & 0xF;
        m_length = CanDataLength(dlc, m_fd);
        m_index = 0;
        m_state = (m_rtr || m_length == 0) ? 4 : 3;
        if (m_state == 4 && m_fd)
            m_state = m_iso ? 5 : 6;   // a remote or empty FD frame goes straight to its CRC
        // The data bytes stay where they came (from m_buf[base]): state 3
        // acts with the last of them.
        m_stepAt = m_state == 3 ? base + m_length - 1 : 0;
        m_crcWidth = 17;
        if ((k = next(k)) >= count)
            return;
    }
    if (m_state == 3) {
        m_index = m_length;
        m_stepAt = 0;
        if (m_fd) {
            m_crcWidth = m_length <= 16 ? 17 : 21;
            m_crcBits = 0;
            m_state = m_iso ? 5 : 6;
        } else {
            m_state = 4;
        }
        if (++k >= count)
            return;
    }
    if (m_state == 4) {
        const int dataEnd = m_rtr ? 0 : m_length;
        for (;;) {
            m_crc = (m_crc << 8) | at(m_index + base);
            ++m_index;
            if (m_index - dataEnd >= 2) {
                m_crc >>= 1;
                m_crc &= 0x7FFF;
                m_state = 7;
            }
            if (++k >= count)
                return;
            if (m_state != 4)
                break;
        }
    }
    if (m_state == 5) {
        m_stuff = kGray[(at(m_index + base) >> 1) & 7];
        m_crcBits = 0;
        ++m_index;
        m_state = 6;
        if (++k >= count)
            return;
    }
    if (m_state == 6) {
        for (;;) {
            const quint8 last = at(m_index + base);
            m_crc = (m_crc << 8) | last;
            m_crcBits += 8;
            ++m_index;
            if (m_crcBits >= m_crcWidth) {
                if (m_crcWidth == 17)
                    m_crc = ((m_crc & ~0xFFu) >> 7) | ((last & 0x02u) >> 1);
                else
                    m_crc = ((m_crc & ~0xFFu) >> 3) | ((last & 0x3Eu) >> 1);
                m_state = 7;
            }
            if (++k >= count)
                return;
            if (m_state != 6)
                break;
        }
    }
    if (m_state == 7) {
        m_ack = (at(m_index + base) & 0x80) != 0;
        m_state = 8;
        m_stepAt = kNever;
    }
}

bool cPACAN_FWData::crcMatches() const
{
    // The byte after the identifier holds FDF in bit 0 and r0/res in bit 1;
    // the length byte the DLC, and in a CAN FD frame BRS (bit 5) and ESI (bit 4).
    const bool ext = m_type == CANDataExtended || m_type == CANRemoteExtended;
    const quint8 control = ext ? m_buf[4] : m_buf[2];
    const quint8 length = ext ? m_buf[5] : m_buf[3];
    const bool srr = ext && (m_buf[1] & 2);
    const int n = m_rtr ? 0 : m_length;
    if (!m_fd) {
        // Extended format: r1 (where FDF is), then r0; base format: r0 (where FDF is).
        const quint8 reserved = ext ? quint8(((control & 1) << 1) | ((control >> 1) & 1)) : quint8(control & 1);
        return CanCrc15(m_id, ext, m_rtr, srr, reserved, length, m_buf + baseOffset(), n,
                        CANFrameBufferSize - baseOffset()) == quint16(m_crc);
    }
    const quint8 fdControl = quint8((((control >> 1) & 1) << 2) | ((length >> 5) & 1) << 1 | ((length >> 4) & 1));
    const int stuffField = m_iso ? at(baseOffset() + n) & 0xF : -1;
    int stuffCount = 0;
    const quint32 crc = CanFdCrc(m_id, ext, m_rtr, srr, fdControl, length, m_buf + baseOffset(), n, stuffField, &stuffCount);
    // A stuff count other than the receiver's own is a CRC error too.
    return crc == m_crc && (!m_iso || stuffCount == m_stuff);
}

void cPACAN_FWData::EmitRow()
{
    if (m_count <= 0)
        return;
    catchUp();
    auto *st = m_ctx ? static_cast<cCANStat *>(m_ctx->stat) : nullptr;
    const qint32 rowIndex = qint32(RowCount());
    // A complete frame's CRC (and CAN FD stuff count) is checked here; the instrument's own code wins.
    const bool crcDone = m_typed && m_type <= CANRemoteExtended && m_state >= 7;
    if (crcDone && !m_firstError && !crcMatches())
        m_firstError = 5;
    const bool dataFrame = m_type == CANDataBase || m_type == CANDataExtended;
    const bool decoded = m_typed && m_type <= CANRemoteExtended;
    PAReportRecord &row = BeginRow();
    row.time = m_frameTime;
    quint64 f = quint64(m_type & 7) | (quint64(m_id & 0x1FFFFFFFu) << CANFieldIdShift);
    if (decoded && m_state > 2 && dataFrame)
        f |= CANFieldHasLength | (quint64(m_length & 0x7F) << CANFieldLengthShift);
    const bool withData = decoded && m_state > 3 && dataFrame;
    if (decoded && m_state > 3) {
        f |= CANFieldDecoded | (quint64(m_firstError & 7) << CANFieldErrorShift);
        if (m_ack)
            f |= CANFieldAck;
        if (m_fd && m_iso)
            f |= CANFieldStuffCount | (quint64(m_stuff & 7) << CANFieldStuffShift);
        if (withData)
            f |= CANFieldData;
    }
    const int n = withData ? m_length : 0;
    quint8 *out = row.cells.SetCompact(CanCompactRow(), f, quint32(4 + n));
    PASetLE<quint32>(out, 0, m_crc);
    if (n)
        std::memcpy(out + 4, m_buf + baseOffset(), size_t(n));
    // Complete error-free frames keep the default background; frames cut
    // short (also in their CRC), overload and error frames and every frame
    // with an error take colour 0.
    row.flags = (decoded && m_state >= 7 && !m_firstError) ? 15 : 0;
    if (st) {
        // A data frame's bytes are counted with it.
        // A frame cut short in its data counts the data bytes it has.
        const int bytes = (decoded && dataFrame && m_state >= 3)
                              ? (m_state == 3 ? qBound(0, m_count - baseOffset(), m_length) : m_length)
                              : 0;
        st->NoteFrame(rowIndex, m_typed ? m_type : cCANStat::NoFrame, m_type >= CANOverload ? 0 : m_id, bytes,
                      m_firstError);
    }
    EndRow(row);
}

// The walk's loop is most of a capture's time, and its speed moves with
// where its branches fall: the function starts on a 64-byte line, so the
// loop's place does not move when other code of the module grows or shrinks.
__attribute__((aligned(64))) void cPACAN_FWData::WalkBlockEvents()
{
    // The valid bytes without a code are decoded in the walk, as OnEvent
    // does: a byte of an open frame is stored, its last byte also ends it,
    // and a first byte opens a frame when none is open.
    WalkEvents<cPACAN_FWData, kEventFields>(*this, [this](quint32 w) {
        switch (w & 0x7F00u) {   // valid, start, end and the code
        case 0x0400u:
            if (!m_active || m_count >= CANFrameBufferSize)
                return false;
            take(quint8(w));
            return true;
        case 0x0500u:
            if (!m_active || m_count >= CANFrameBufferSize)
                return false;
            take(quint8(w));
            EmitRow();   // catches up with every byte of the frame
            m_active = m_endPending = false;
            m_count = m_acted = 0;
            return true;
        case 0x0600u:
            if (m_active || m_count > 0)
                return false;
            openFrame();
            take(quint8(w));
            return true;
        default:
            return false;
        }
    });
}

void cPACAN_FWData::FinishDecode()
{
    if (!m_started)
        return;
    // A frame still open when the capture ends is shown as far as it came.
    if (m_active && m_count > 0)
        EmitRow();
    m_active = m_endPending = false;
    m_count = m_acted = 0;
    FlushTrace();
    m_started = false;
}

} // namespace pa::modules::can
