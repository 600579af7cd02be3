/*
 * Turns a stream of bit pairs, the master's CDM and the slave's CDS, into one report row per
 * control frame. OnEvent waits for a CDM of 1, then shifts both bits into m_m and m_s while m_n
 * and m_k count them. Phase 0 reads the header through masterStep and slaveStep, and phase 1 reads
 * data bytes or the end of a command through dataStep. The steps collect tagged items, which
 * EmitRow turns into cells. The statistics get their counts along the way and need the row number
 * set before a frame starts.
 */
#include "pa/modules/bissc/BissCModule.h"

#include <cstring>
#include <iterator>
#include <limits>

namespace pa::modules::bissc {

cPABissC_FWData::cPABissC_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx)
{
    SetEventFields(this, kEventFields);
    m_columnCount = columnCount;
    std::memset(m_items, 0, sizeof(m_items));
    std::memset(m_dataBytes, 0, sizeof(m_dataBytes));
}

// Null without a context or a statistics object, so callers test the result.
cBissCStat *cPABissC_FWData::stat() const { return m_ctx ? static_cast<cBissCStat *>(m_ctx->stat) : nullptr; }

void cPABissC_FWData::clearFrame()
{
    m_active = m_endPending = false;
    m_phase = 0;
    // -1 means the control type is not known yet; the first bit after the start bit sets it to 0
    // (command) or 1 (register access).
    m_controlType = -1;
    m_read = false;
    m_n = m_k = 0;
    m_m = m_s = 0;
    m_wait1 = m_wait2 = false;
    m_itemCount = 0;
    m_dataCount = 0;
    m_errorCode = 0;
}

void cPABissC_FWData::BeginDecode(int bytes, bool trace)
{
    BeginCapture(bytes, trace);
    // Lets FinishDecode do its work once; it clears the flag again, so a second call returns at
    // once.
    m_started = true;
    clearFrame();
    if (cBissCStat *st = stat())
        st->SetRow(qint32(RowCount()));
}

void cPABissC_FWData::addItem(quint32 item)
{
    // Items past the limit are ignored here. OnEvent then finds the count at the limit and drops
    // the whole frame, so no row is made from a cut list.
    if (m_itemCount < BissCItemLimit)
        m_items[m_itemCount++] = item;
}

void cPABissC_FWData::masterStep()
{
    // m_n counts the control type bit as 1. In a command, bits 2 to 9 are the IDS value, 10 and 11
    // the command, 12 to 15 the CRC. In a register access, bits 2 to 4 are the ID, 5 to 11 the
    // address and 12 to 15 the CRC.
    if (m_controlType == 0) {
        if (m_n == 9) {
            addItem(BissCItemIds | (m_m & 0xFF));
        } else if (m_n == 11) {
            addItem(BissCItemCommand | (m_m & 3));
        } else if (m_n == 15) {
            addItem(BissCItemCrc4 | (m_m & 15));
            m_phase = 1;
        }
        return;
    }
    switch (m_n) {
    case 4:
        addItem(BissCItemId | (m_m & 7));
        break;
    case 11:
        addItem(BissCItemAddress | (m_m & 0x7F));
        // The address has to be counted before the data bytes, which CountData books on the
        // address chosen last.
        if (cBissCStat *st = stat())
            st->CountAddress(m_m & 0x7F);
        break;
    case 15:
        addItem(BissCItemCrc4 | (m_m & 15));
        break;
    case 16:
        addItem(BissCItemWriteBit | (m_m & 1));
        break;
    case 17:
        addItem(BissCItemReadBit | (m_m & 1));
        break;
    default:
        break;
    }
}

void cPABissC_FWData::slaveStep()
{
    const quint32 cds = quint32(m_pair) & 1;
    // In phase 0 m_k equals m_n, so the identifier starts with the slave bit that came with the
    // control type. With slave bits 00000001 the item is IDL8 01; a ninth bit of 1 makes it IDL9
    // 003, while a ninth bit of 0 leaves it as it is.
    if (m_k == 8) {
        addItem(BissCItemIdl8 | (m_s & 0xFF));
    } else if (m_k == 9 && cds) {
        // A ninth identifier bit: the 8-bit IDL item becomes the 9-bit one.
        for (int i = m_itemCount - 1; i >= 0; --i) {
            // The search is needed because in a command frame masterStep has already added the IDS
            // item during this same event, so the IDL item is not the last one.
            if (m_items[i] & BissCItemIdl8) {
                m_items[i] = BissCItemIdl9 | (m_s & 0x1FF);
                break;
            }
        }
    }
    if (m_controlType != 1)
        return;
    if (m_k == 17) {
        addItem(BissCItemStatus1 | (m_s & 1));
    } else if (m_k == 18) {
        addItem(BissCItemStatus2 | (m_s & 1));
        const quint32 status = m_s & 3;
        // The first status bit is the high one: 01 is a write and 10 a read, and both go on to the
        // data phase. 00 and 11 end the frame without data.
        if (status == 1 || status == 2) {
            m_phase = 1;
            // The CDM bit of this event is kept as the first bit of the data phase, hence m_n = 1
            // with m_k = 0. During the first byte m_n therefore runs one ahead of m_k; from the
            // second byte on they are equal.
            m_n = 1;
            m_k = 0;
            m_wait1 = true;
            m_read = status == 2;
            m_s = 0;
            m_m = (quint32(m_pair) >> 1) & 1;
        } else {
            m_endPending = true;
        }
    }
}

void cPABissC_FWData::dataStep()
{
    const quint32 cdm = (quint32(m_pair) >> 1) & 1;
    if (m_controlType == 0) {
        // Commands do not restart their counters, so bit 17 is the second one after the 15 header
        // bits. Two ones there mean a broadcast.
        if (m_n == 17 && (m_m & 3) == 3) {
            addItem(BissCItemBroadcast);
            m_endPending = true;
        } else if (m_n == BissCLongestCommand && (m_m & 0x3FF) == 0x201) {
            addItem(BissCItemAddressed);
            addItem(BissCItemIda | ((m_s >> 1) & 0xFF));
            m_endPending = true;
        } else if (m_n >= BissCLongestCommand) {
            // Neither pattern: the frame ends where the longest command would,
            // so the next start bit begins a frame of its own.
            if (m_errorCode == 0)
                m_errorCode = BissCFields::ErrorUnknownCommand;
            m_endPending = true;
        }
        return;
    }
    // A byte takes 14 slave cycles, and the master bit in the last one tells whether another byte
    // follows. The cycles between the byte and this one add no item.
    if (m_k == 14) {
        m_n = m_k = 0;
        m_m = m_s = 0;
        if (cdm)
            m_wait2 = true;   // another byte follows
        else
            m_endPending = true;
        return;
    }
    if (m_read) {
        // Slave bit 1 is the start of the answer and bits 2 to 9 are the byte, so the low eight
        // bits of m_s are complete at 9.
        if (m_k == 9) {
            const quint8 byte = quint8(m_s & 0xFF);
            addItem(BissCItemReadData | byte);
            // CountData tells the directions apart by bit 0x8000: set for a written byte, clear
            // for a read one.
            if (cBissCStat *st = stat())
                st->CountData(0x4000u | byte);
        }
    } else if (m_n == 9) {
        const quint8 byte = quint8(m_m & 0xFF);
        addItem(BissCItemWriteData | byte);
        if (cBissCStat *st = stat())
            st->CountData(0x8000u | byte);
    }
}

void cPABissC_FWData::WalkBlockEvents()
{
    // A valid cycle between frames whose master control bit (CDM) is 0 and
    // that carries no code changes nothing (OnEvent only checks it): taken
    // here, with the (time word, such cycle) pairs after it.
    constexpr int levelShift = PALineLevels<kEventFields>::shift;
    constexpr quint32 levelMask = PALineLevels<kEventFields>::mask;
    const bool trace = m_trace && m_traceStore;
    // Bits 31, 30, 7..4 and 1 of such an event word.
    const auto idle = [](quint32 e) { return (e & 0xC00000F2u) == 0x80000010u; };
    WalkEvents<cPABissC_FWData, kEventFields>(*this, [&](quint32 w, qint64 &i) -> quint32 {
        // The shortcut holds between frames alone. Inside a frame a CDM of 0 is a bit to be
        // shifted in, and a pending end or a full item list needs OnEvent to act on it.
        if (!idle(w) || m_active || m_endPending || m_itemCount >= BissCItemLimit)
            return 0;
        quint32 last = w;
        i = TakeEventPairs<levelShift, levelMask>(
            i, std::numeric_limits<int>::max(), trace, last, [&idle](quint32 e, qint64) { return idle(e); },
            [](quint32) { return true; });
        return last;
    });
}

bool cPABissC_FWData::OnEvent()
{
    if (m_valid) {
        const quint32 cdm = (quint32(m_pair) >> 1) & 1, cds = quint32(m_pair) & 1;
        if (!m_active) {
            if (cdm) {
                if (m_itemCount > 0) {
                    if (cBissCStat *st = stat())
                        st->CountFrameLength();
                    EmitRow();
                }
                clearFrame();
                m_active = true;
                m_frameTime = m_runningTime;
                // Counts made during the frame are stored with the number of the row it is going
                // to get.
                if (cBissCStat *st = stat())
                    st->SetRow(qint32(RowCount()));
            }
        } else {
            const bool idle = cdm == 1 && cds == 0;
            // While waiting, cycles with CDM 1 and CDS 0 are skipped without counting, however
            // many there are. The first other pair ends the wait, and from then on the same 1/0
            // pair is ordinary data.
            if (idle && ((m_wait1 && m_n == 1) || (m_wait2 && m_n == 0))) {
                // the slave has not started its answer yet
            } else {
                m_wait1 = m_wait2 = false;
                ++m_n;
                ++m_k;
                m_m = (m_m << 1) | cdm;
                m_s = (m_s << 1) | cds;
                if (m_phase == 0) {
                    if (m_n == 1) {
                        m_controlType = qint32(cdm);
                        addItem(BissCItemCts | cdm);
                    } else {
                        masterStep();
                        slaveStep();
                    }
                } else {
                    dataStep();
                }
            }
        }
    }
    if (m_code != 0 && m_active) {
        // The first error of a frame stays; codes of 5 and above are not recorded.
        if (m_code < 5 && m_errorCode == 0)
            m_errorCode = m_code;
    }
    if (m_itemCount >= BissCItemLimit) {
        clearFrame();   // an endless frame is dropped without a row
        return false;
    }
    // The steps only set m_endPending, so a code that arrives with the frame's last bit is still
    // taken into its row.
    if (m_endPending) {
        // The length has to be counted before EmitRow, which moves the statistics on to the next
        // row number. Command frames have no address entry and are left out.
        if (m_controlType != 0)
            if (cBissCStat *st = stat())
                st->CountFrameLength();
        EmitRow();
        clearFrame();
    }
    return true;
}

void cPABissC_FWData::EmitRow()
{
    if (m_itemCount <= 0)
        return;
    namespace F = BissCFields;
    PAReportRecord &row = BeginRow();
    row.time = m_frameTime;
    row.flags = m_errorCode ? 0 : 15;
    // The frame's cells as field values; a frame whose Information does not
    // fit the field word (never made by the decoder's frames) keeps plain cells.
    quint64 w = quint64(m_errorCode) << F::ErrorShift;
    int status = 0, statusCell = -1, infoItems = 0;
    bool fits = true, idl = false, ida = false;
    const auto addInfo = [&](int kind) {
        // Each kind takes three bits, the first in the lowest place, so the slots keep the order
        // in which the items arrived.
        if (infoItems < F::InfoSlots)
            w |= quint64(kind) << (F::InfoShift + 3 * infoItems);
        else
            fits = false;
        ++infoItems;
    };
    m_dataCount = 0;
    for (int i = 0; i < m_itemCount; ++i) {
        const quint32 item = m_items[i];
        // Clearing the CRC and the read and write bit flags makes the tag of those items 0, which
        // lands in the default case.
        const quint32 tag = item & 0xFFFFC000u & ~(BissCItemCrc4 | BissCItemWriteBit | BissCItemReadBit);
        const quint32 value = item & 0x1FF;
        switch (tag) {
        case BissCItemCts:
            w = (w & ~(0xFFull << F::CtsShift)) | F::HasCts | (quint64(value & 0xFF) << F::CtsShift);
            break;
        case BissCItemId:
        // The IDS value shares its cell with the ID, as the command does with the address. The old
        // field is cleared first, so a later item replaces an earlier one.
        case BissCItemIds:
            w = (w & ~(0xFFull << F::IdShift)) | F::HasId | (quint64(value & 0xFF) << F::IdShift);
            break;
        case BissCItemAddress:
        case BissCItemCommand:
            w = (w & ~(0xFFull << F::AddressShift)) | F::HasAddress | (quint64(value & 0xFF) << F::AddressShift);
            break;
        case BissCItemIdl8:
        case BissCItemIdl9:
            fits = fits && !idl;
            idl = true;
            addInfo(tag == BissCItemIdl8 ? BissCInfoIdl8 : BissCInfoIdl9);
            w |= quint64(value) << F::IdlShift;
            break;
        case BissCItemIda:
            fits = fits && !ida;
            ida = true;
            addInfo(BissCInfoIda);
            w |= quint64(value & 0xFF) << F::IdaShift;
            break;
        case BissCItemStatus1:
            // The two status items become one number: first bit 1 and second bit 0 give 2, a read.
            status = int(value) * 2;
            break;
        case BissCItemStatus2:
            status |= int(value);
            statusCell = status;
            fits = fits && status <= 3;
            w = (w & ~(3ull << F::StatusShift)) | F::HasStatus | (quint64(status & 3) << F::StatusShift);
            break;
        case BissCItemBroadcast:
            addInfo(BissCInfoBroadcast);
            break;
        case BissCItemAddressed:
            addInfo(BissCInfoAddressed);
            break;
        case BissCItemWriteData:
        case BissCItemReadData:
            if (m_dataCount < BissCItemLimit)
                m_dataBytes[m_dataCount++] = quint8(value);
            break;
        default:
            break;   // the CRC-4 and the read and write bits are not shown
        }
    }
    if (fits) {
        quint8 *bytes = row.cells.SetCompact(&BissCCompactLayout(), w, quint32(m_dataCount));
        if (m_dataCount)
            std::memcpy(bytes, m_dataBytes, size_t(m_dataCount));
    } else {
        // The same cells, written one by one.
        PACells cells;
        quint8 *bytes = cells.SetCompact(&BissCCompactLayout(), w, quint32(m_dataCount));
        if (m_dataCount)
            std::memcpy(bytes, m_dataBytes, size_t(m_dataCount));
        for (int c = BissCCell::Cts; c <= BissCCell::Information; ++c)
            row.cells[c] = cells.At(c);
        QString info;
        for (int i = 0; i < m_itemCount; ++i) {
            const quint32 item = m_items[i];
            const quint32 value = item & 0x1FF;
            switch (item & 0xFFFFC000u & ~(BissCItemCrc4 | BissCItemWriteBit | BissCItemReadBit)) {
            case BissCItemIdl8: info += QString::asprintf("IDL = %02X;", value); break;
            case BissCItemIdl9: info += QString::asprintf("IDL = %03X;", value); break;
            case BissCItemIda: info += QString::asprintf("IDA = %02X;", value); break;
            case BissCItemBroadcast: info += QStringLiteral(" Broadcast Command; "); break;
            case BissCItemAddressed: info += QStringLiteral(" Addressed Command; "); break;
            default: break;
            }
        }
        row.cells[BissCCell::Information] = info;
        // The field word holds just two bits of the status, so the full number is written over the
        // cell copied above.
        if (statusCell >= 0)
            row.cells[BissCCell::Status] = qint64(statusCell);
    }
    m_dataCount = 0;
    EndRow(row);
    // With the list empty, a further EmitRow call returns without a second row for the same frame.
    m_itemCount = 0;
    if (cBissCStat *st = stat())
        st->SetRow(qint32(RowCount()));
}

void cPABissC_FWData::FinishDecode()
{
    if (!m_started)
        return;
    // A frame still open when the capture ends is shown as far as it came.
    if (m_active && m_itemCount > 0) {
        if (m_controlType != 0)
            if (cBissCStat *st = stat())
                st->CountFrameLength();
        EmitRow();
    }
    clearFrame();
    FlushTrace();
    m_started = false;
}

} // namespace pa::modules::bissc
