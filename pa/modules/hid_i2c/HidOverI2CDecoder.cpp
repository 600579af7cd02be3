// The HID over I2C decoder: whole transactions from the I2C event words,
// classified and emitted one row per field.

#include "pa/modules/hid_i2c/HidOverI2CModule.h"

#include "core/logging/cSystemLog.h"
#include "pa/modules/hid_i2c/HidReportItems.h"
#include "pa/modules/hid_i2c/HidRowFields.h"
#include "pa/modules/i2c/I2CModule.h"

#include <algorithm>
#include <iterator>

namespace pa::modules::hid_i2c {

using namespace HidFields;

namespace {
constexpr int ReservedHsMasterCode = 5;
constexpr int ReservedTenBit = 7;

bool isTenBitHeader(quint8 b) { return i2c::ClassifyReservedAddress(b) == ReservedTenBit; }
bool isMasterCode(quint8 b) { return i2c::ClassifyReservedAddress(b) == ReservedHsMasterCode; }
} // namespace

cPAHIDOverI2C_FWData::cPAHIDOverI2C_FWData(PAModuleCtx *ctx, int columnCount) : cI2CByteWalker(ctx)
{
    SetEventFields(this, kEventFields);
    m_columnCount = columnCount;
    std::fill(std::begin(m_outputRegister), std::end(m_outputRegister), -1);
}

inline cHIDOverI2CParam *cPAHIDOverI2C_FWData::param() const
{
    return m_ctx ? static_cast<cHIDOverI2CParam *>(m_ctx->param) : nullptr;
}

inline cHIDOverI2CStat *cPAHIDOverI2C_FWData::stat() const
{
    return m_ctx ? static_cast<cHIDOverI2CStat *>(m_ctx->stat) : nullptr;
}

bool cPAHIDOverI2C_FWData::tenBitTransaction() const
{
    // A 10-bit address is two bytes: a write header and the address's low byte.
    const cHIDOverI2CParam *pr = param();
    return pr && pr->AddressMode() == 2 && m_count > 0 && isTenBitHeader(m_bytes[0]) && !(m_bytes[0] & 1);
}

int cPAHIDOverI2C_FWData::deviceKey() const
{
    if (m_count <= 0)
        return -1;
    if (tenBitTransaction())
        return m_count > 1 ? 128 + (((m_bytes[0] & 0x06) << 7) | m_bytes[1]) : -1;
    return m_bytes[0] >> 1;
}

void cPAHIDOverI2C_FWData::addEvent(HidStatEvent::Kind kind, int ack, qint32 value, quint8 header, bool tenBit)
{
    if (m_eventSteps == EventCapacity)
        flushEvents(false);
    ++m_eventSteps;
    endByteRun();
    m_events[m_eventCount++] = HidStatEvent{kind, quint8(ack), value, header, tenBit};
}

void cPAHIDOverI2C_FWData::flushEvents(bool close)
{
    endByteRun();
    if (cHIDOverI2CStat *st = stat())
        st->CountTransaction(m_events, m_eventCount, qint32(RowCount()), close);
    m_eventCount = 0;
    m_eventSteps = 0;
}

bool cPAHIDOverI2C_FWData::tenBitSecondNext() const
{
    return m_tenBitSecond == 0 && m_prevByte >= 0 && isTenBitHeader(quint8(m_prevByte)) && !(m_prevByte & 1);
}

bool cPAHIDOverI2C_FWData::plainBytesNext() const
{
    const cHIDOverI2CParam *pr = param();
    return m_inTransaction && m_count > 0 && !m_addressPhase && !(pr && pr->AddressMode() == 2 && tenBitSecondNext());
}

void cPAHIDOverI2C_FWData::WalkBlockEvents()
{
    const cHIDOverI2CParam *pr = param();
    m_walkTenBit = pr && pr->AddressMode() == 2;
    m_plainBytes = plainBytesNext();
    WalkByteRuns<cPAHIDOverI2C_FWData, kEventFields>(*this);
}

void cPAHIDOverI2C_FWData::clearTransaction()
{
    m_inTransaction = m_repeatedStart = m_stopSeen = m_addressPhase = false;
    m_count = 0;
    m_writeLength = 0;
    m_srPos = -1;
    m_tenBitSecond = 0;
}

bool cPAHIDOverI2C_FWData::OnEvent()
{
    const bool taken = onEvent();
    m_plainBytes = plainBytesNext();
    return taken;
}

bool cPAHIDOverI2C_FWData::onEvent()
{
    cHIDOverI2CParam *pr = param();
    if (!pr || !stat())
        return false;

    if (m_start || m_restart) {
        m_inTransaction = true;
        m_stopSeen = false;
        m_repeatedStart = m_restart != 0;
        if (m_count > 0) {
            if (m_start) {
                m_addressPhase = false;
            } else {
                if (isMasterCode(m_bytes[0])) {
                    // The Hs-mode master code before the transaction proper: dropped.
                    m_count = 0;
                    m_writeLength = 0;
                    m_srPos = -1;
                } else {
                    m_srPos = m_count;
                    m_writeLength = m_count - (tenBitTransaction() ? 2 : 1);
                }
                m_addressPhase = true;
            }
        }
    }

    if (m_stop) {
        m_stopSeen = true;
        m_addressPhase = false;
    }

    if (m_count >= HidMaxTransaction) {
        ++m_dropped;
        flushEvents(false);
        clearTransaction();
        return false;
    }

    // Bytes outside a transaction (after one was dropped) belong to none.
    if (m_byteDone && m_inTransaction) {
        const quint8 b = quint8(m_data);
        const int k = m_ack & 1;
        const int mode = pr->AddressMode();
        m_acks[m_count] = quint8(k);
        if (m_count > 0) {
            if (mode == 2 && m_tenBitSecond == 0 && m_prevByte >= 0 && isTenBitHeader(quint8(m_prevByte)) &&
                !(m_prevByte & 1)) {
                m_address10Shifted = ((((m_prevByte & 0x06) << 7) | b) << 1);
                addEvent(HidStatEvent::Address, k, m_address10Shifted, 0, true);
                addByteEvent(k, false);
                ++m_tenBitSecond;
            } else if (m_addressPhase) {
                // The read header of a 10-bit address after the repeated START
                // names the address its write part gave.
                if (mode == 2 && m_tenBitSecond && isTenBitHeader(b) && (b & 1))
                    addEvent(HidStatEvent::Address10Read, k, m_address10Shifted, b);
                else
                    addEvent(HidStatEvent::Address, k, b);
                m_addressPhase = false;
            } else {
                addByteEvent(k);
            }
        } else {
            if (mode == 2 && isTenBitHeader(b)) {
                if (m_inTransaction && m_repeatedStart && (b & 1) && m_tenBitSecond)
                    addEvent(HidStatEvent::Address10Read, k, m_address10Shifted, b);
            } else {
                addEvent(HidStatEvent::Address, k, b);
            }
            m_addressPhase = false;
        }
        m_packetStart = m_runningTime;
        m_times[m_count] = m_runningTime;
        m_bytes[m_count] = b;
        ++m_count;
        m_prevByte = b;
    }

    if (m_stopSeen && m_inTransaction)
        closeTransaction();
    return true;
}

int cPAHIDOverI2C_FWData::ClassifyTransaction() const
{
    const int n = m_count;
    if (n <= 0)
        return HidClassNone;
    const quint8 b0 = m_bytes[0];
    const bool tenBit = tenBitTransaction();
    if (!tenBit && isMasterCode(b0))
        return HidClassHsMasterCode;
    const int a = tenBit ? 2 : 1;   // the address bytes
    if (tenBit && m_srPos == 2)
        return classifyRead(3);   // a read of a 10-bit device: its address written first
    if (m_srPos >= 0) {
        const int readBytes = n - m_srPos - 1;
        if (m_writeLength == 2 && readBytes > 0) {
            if (readBytes < 3)
                return HidClassNone;
            const quint8 *c = m_bytes + m_srPos + 1;
            if (readBytes >= 4 && c[0] == 0x1E && c[1] == 0x00 && c[2] == 0x00 && c[3] == 0x01)
                return HidClassHidDescriptor;
            return HidClassReportDescriptor;
        }
        return HidClassCommand;
    }
    if (b0 & 1)
        return classifyRead(1);
    if (n - a < 3)
        return HidClassNone;
    // An output report goes to the output register the device's HID
    // descriptor, read earlier in the capture, named; without one, a write
    // whose length field (bytes 3-4 after the address) counts itself and
    // every byte after it.
    const int key = deviceKey();
    const qint32 outputRegister = key >= 0 ? m_outputRegister[key] : -1;
    if (outputRegister >= 0) {
        if (pairAt(a) == quint32(outputRegister))
            return HidClassOutputReport;
    } else if (n - a >= 4 && pairAt(a + 2) == quint32(n - a - 2)) {
        return HidClassOutputReport;
    }
    return HidClassCommand;
}

int cPAHIDOverI2C_FWData::classifyRead(int from) const
{
    const int n = m_count;
    if (n - from < 1)
        return HidClassNone;
    // An input report: its length field counts itself and the report; 0 is
    // the reset's (or an empty queue's) answer.
    if (n - from >= 2 && m_prevClass != HidClassHidDescriptor) {
        const quint32 length = pairAt(from);
        if (length == 0 || (length >= 2 && length <= quint32(n - from)))
            return HidClassInputReport;
    }
    return HidClassUnclassified;
}

void cPAHIDOverI2C_FWData::closeTransaction()
{
    const int cls = ClassifyTransaction();
    flushEvents(true);
    if (cls != HidClassNone)
        emitTransaction(cls);
    m_prevClass = cls;
    clearTransaction();
}

void cPAHIDOverI2C_FWData::addRow(HidRowKind kind, int sub, quint32 value, const quint8 *bytes, int n, int timeAt,
                                  HeadUse use, int entry)
{
    if (use == ClearFirst || (use == KeepIfJustSet && !m_headJustSet))
        m_head = Head{};
    quint64 f = quint64(int(kind) & KindMask);
    if (m_head.status >= 0)
        f |= quint64(m_head.status == HidRepeatStart ? 2 : 1) << StatusShift;
    if (m_head.hasAddress) {
        f |= HasAddress | (quint64(m_head.address & 0x3FF) << AddressShift);
        if (m_head.nack)
            f |= Nack;
    }
    f |= quint64(m_head.rw & 3) << RwShift;
    if (m_segmentRead)
        f |= SegmentRead;
    f |= quint64(sub & 0xF) << SubShift;
    f |= quint64(entry & 0x3F) << EntryShift;
    f |= quint64(value) << ValueShift;

    const qint64 time = m_times[qBound(0, timeAt, m_count - 1)];
    if (quint8 *out = StageCompactRow(HidCompactLayout(), f, quint32(qMax(n, 0)), time, m_colour)) {
        for (int i = 0; i < n; ++i)
            out[i] = bytes[i];
    } else {
        PAReportRecord &row = BeginRow();
        row.time = time;
        row.flags = m_colour;
        HidSetCompactRow(row, f, bytes, n);
        EndRow(row);
    }
    if (use == KeepThenClear)
        m_head = Head{};
    m_headJustSet = false;
}

void cPAHIDOverI2C_FWData::repeatedStartHead()
{
    if (m_srPos < 0 || m_srPos >= m_count)
        return;
    const quint8 b = m_bytes[m_srPos];
    const cHIDOverI2CParam *pr = param();
    m_head.status = HidRepeatStart;
    m_head.hasAddress = true;
    if (tenBitTransaction())
        m_head.address = quint32(((m_bytes[0] & 0x06) << 7) | m_bytes[1]);   // the read header names the written address
    else
        m_head.address = (pr && pr->AddressMode() == 1) ? b : quint32(b >> 1);
    m_head.nack = m_acks[m_srPos] != 0;
    m_head.rw = (b & 1) ? HidRead : HidWrite;
    m_headJustSet = true;
    m_segmentRead = (b & 1) != 0;
}

void cPAHIDOverI2C_FWData::emitDescriptorFields(int from)
{
    int pos = from;
    for (int field = 0; field < 14; ++field) {
        const int bytes = HidDescFieldBytes(field);
        if (pos + bytes > m_count)
            return;
        quint32 value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | m_bytes[pos + i];
        if (field == 6) {
            const int key = deviceKey();
            if (key >= 0)
                m_outputRegister[key] = qint32(value & 0xFFFF);
        }
        addRow(HidRowKind::HidDescField, field, value, nullptr, 0, pos + bytes - 1, KeepIfJustSet);
        pos += bytes;
    }
}

void cPAHIDOverI2C_FWData::emitReportItems(int from)
{
    // The item kind of the last item: 0 none yet, 1 an item without data, 2 an item with data.
    int kind = 0;
    int entry = 0;
    bool undecodable = false;
    // The usage page in force (a global item: PUSH and POP keep and restore it).
    quint32 page = 0;
    quint32 pushed[8] = {};
    int depth = 0;
    int p = from;
    while (p < m_count) {
        int size = 0;
        const char *name = nullptr;
        const int found = HidLookupItem(m_bytes[p], &size, &name);
        bool nameless = false;
        if (found >= 0) {
            entry = found;
            kind = size == 1 ? 1 : 2;
        } else if (kind == 1) {
            size = 1;   // after an item without data: a prefix of its own, nameless
            nameless = true;
        } else {
            if (kind == 0) {
                kind = 2;
                undecodable = true;
            }
            size = HidItemSize(entry);   // read as the last item with data
        }
        if (size == 1) {
            if (!nameless && m_bytes[p] == 0xA4) {
                if (depth < int(std::size(pushed)))
                    pushed[depth] = page;
                ++depth;
            } else if (!nameless && m_bytes[p] == 0xB4 && depth > 0) {
                --depth;
                if (depth < int(std::size(pushed)))
                    page = pushed[depth];
            }
            addRow(HidRowKind::ReportItem, nameless ? ItemNameless : 0, page, m_bytes + p, 1, p, ClearFirst, entry);
            ++p;
            continue;
        }
        const int len = qMin(size, m_count - p);
        if (len < 2)
            return;   // a prefix whose data the transaction does not hold
        if (!undecodable && HidItemIsUsagePage(entry)) {
            page = 0;
            for (int i = len - 1; i >= 1; --i)
                page = page << 8 | m_bytes[p + i];
        }
        addRow(HidRowKind::ReportItem, undecodable ? ItemUndecodable : 0, page, m_bytes + p, len, p + len - 1,
               KeepIfJustSet, entry);
        p += len;
    }
}

void cPAHIDOverI2C_FWData::emitData(int from, int info, HeadUse use)
{
    if (from >= m_count)
        return;
    addRow(HidRowKind::DataText, info, 0, m_bytes + from, m_count - from, m_count - 1, use);
}

void cPAHIDOverI2C_FWData::emitCommand(int from)
{
    const bool sr = m_srPos >= 0;
    const int writeEnd = sr ? m_srPos : m_count;
    int p = from;
    if (p + 2 > writeEnd)
        return;
    addRow(HidRowKind::CommandRegister, 0, pairAt(p), nullptr, 0, p + 1, Keep);
    p += 2;
    if (p + 2 <= writeEnd) {
        const quint32 command = pairAt(p);
        addRow(HidRowKind::Command, 0, command, nullptr, 0, p + 1, ClearFirst);
        p += 2;
        // A report ID of 15 or more follows the command in a byte of its own.
        if (p < writeEnd && ((command & 0xF) == 0xF || (sr && (m_writeLength & 1)))) {
            addRow(HidRowKind::ReportId, 0, m_bytes[p], nullptr, 0, p, Keep);
            ++p;
        }
        if (p + 2 <= writeEnd) {
            addRow(HidRowKind::DataRegister, 0, pairAt(p), nullptr, 0, p + 1, ClearFirst);
            p += 2;
        }
    }
    if (sr) {
        repeatedStartHead();
        p = m_srPos + 1;
    } else if (p < writeEnd && p + 2 > writeEnd) {
        p = writeEnd;   // a lone byte left of the write part
    }
    if (p + 2 <= m_count) {
        addRow(HidRowKind::LengthField, HidInfoRequest, pairAt(p), nullptr, 0, p + 1, KeepThenClear);
        p += 2;
    }
    emitData(p, HidInfoInput, ClearFirst);
}

void cPAHIDOverI2C_FWData::emitTransaction(int cls)
{
    cHIDOverI2CParam *pr = param();
    if (!pr || m_count == 0)
        return;
    const quint8 b0 = m_bytes[0];
    const bool read = b0 & 1;
    m_head = Head{};
    m_segmentRead = read;
    if (cls == HidClassHsMasterCode) {
        m_colour = 2;
        m_head.status = HidRepeatStart;
        addRow(HidRowKind::HsMasterCode, 0, b0, nullptr, 0, 0, Keep);
        return;
    }
    if (m_count < 2)
        return;
    const bool tenBit = tenBitTransaction();
    m_head.status = HidStart;
    m_head.hasAddress = true;
    if (tenBit) {
        m_head.address = quint32(((b0 & 0x06) << 7) | m_bytes[1]);
        m_head.nack = m_acks[1] != 0;
    } else {
        m_head.address = pr->AddressMode() == 1 ? b0 : quint32(b0 >> 1);
        m_head.nack = m_acks[0] != 0;
    }
    pr->SetField(HidParamField::LastTenBit, tenBit ? 1 : 0);
    m_head.rw = read ? HidRead : HidWrite;
    m_colour = read ? 2 : 3;
    m_headJustSet = true;
    const int a = tenBit ? 2 : 1;

    switch (cls) {
    case HidClassHidDescriptor:
    case HidClassReportDescriptor: {
        const bool hid = cls == HidClassHidDescriptor;
        addRow(hid ? HidRowKind::HidDescAddress : HidRowKind::ReportDescAddress, 0, pairAt(a), nullptr, 0, a + 1,
               Keep);
        repeatedStartHead();
        if (hid)
            emitDescriptorFields(m_srPos + 1);
        else
            emitReportItems(m_srPos + 1);
        break;
    }
    case HidClassCommand:
        emitCommand(a);
        break;
    case HidClassOutputReport:
        addRow(HidRowKind::OutputRegister, 0, pairAt(a), nullptr, 0, a + 1, Keep);
        if (a + 4 <= m_count)
            addRow(HidRowKind::LengthField, HidInfoOutput, pairAt(a + 2), nullptr, 0, a + 3, ClearFirst);
        emitData(a + 4, HidInfoOutput, ClearFirst);
        break;
    case HidClassInputReport:
    case HidClassUnclassified: {
        // After the written address of a 10-bit device, the read part's own head.
        int from = 1;
        if (tenBit && m_srPos == 2) {
            repeatedStartHead();
            from = 3;
        }
        if (cls == HidClassUnclassified) {
            emitData(from, HidInfoInput, Keep);
            break;
        }
        addRow(HidRowKind::LengthField, HidInfoInput, pairAt(from), nullptr, 0, from + 1, Keep);
        emitData(from + 2, HidInfoInput, ClearFirst);
        break;
    }
    default:
        break;
    }
}

void cPAHIDOverI2C_FWData::BeginDecode(int bytes, bool trace)
{
    if (m_started)
        FinishDecode();
    cHIDOverI2CParam *pr = param();
    if (pr) {
        pr->Validate();
        pr->SetField(HidParamField::LastTenBit, 0);
        HidSelectColumnLayout(m_ctx, pr->AddressMode());
    }
    BeginCapture(bytes, trace);
    m_started = true;
    clearTransaction();
    m_prevByte = -1;
    m_prevClass = HidClassNone;
    std::fill(std::begin(m_outputRegister), std::end(m_outputRegister), -1);
    m_address10Shifted = 0;
    m_dropped = 0;
    m_eventCount = 0;
    m_eventSteps = 0;
    m_run = HidStatEvent{HidStatEvent::Bytes, 0, 0, 0, false};
    m_plainBytes = false;
    m_head = Head{};
    m_colour = 15;
    if (cHIDOverI2CStat *st = stat())
        st->SetPendingRow(qint32(RowCount()));
}

void cPAHIDOverI2C_FWData::FinishDecode()
{
    if (!m_started)
        return;
    // A transaction still open is not emitted; what its bytes counted stays counted.
    if (m_eventCount || m_run.data || m_run.uncounted)
        flushEvents(false);
    if (cHIDOverI2CStat *st = stat())
        st->SetPendingRow(0);
    RunEventCallback();
    FlushTrace();
    if (m_dropped > 0)
        writeSystemLog(1, QStringLiteral("HID over I2C: %1 transaction(s) of 1,024 bytes or more dropped")
                              .arg(m_dropped));
    m_started = false;
}

} // namespace pa::modules::hid_i2c
