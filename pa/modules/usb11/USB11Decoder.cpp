#include "pa/modules/usb11/USB11Module.h"

#include "pa/modules/usb11/USB11RowFields.h"

#include <cstring>
#include <iterator>

namespace pa::modules::usb11 {

using namespace USB11Fields;

namespace {

// Usb11PidIndex of every byte, looked up once.
struct PidIndexTable {
    qint8 index[256];
    PidIndexTable()
    {
        for (int b = 0; b < 256; ++b)
            index[b] = qint8(Usb11PidIndex(quint8(b)));
    }
};
const PidIndexTable &pidIndex()
{
    static const PidIndexTable table;
    return table;
}

QVariant compactCell(const PACells &cells, int i)
{
    const quint64 f = cells.Fields();
    switch (i) {
    case USB11Cell::Pid:
        return QVariant(qint64(f & PidMask));
    case USB11Cell::Address:
        return (f & HasAddress) ? QVariant(qint64((f >> AddressShift) & 0x7F)) : QVariant();
    case USB11Cell::Endpoint:
        return (f & HasAddress) ? QVariant(qint64((f >> EndpointShift) & 0x0F)) : QVariant();
    case USB11Cell::Data:
        if (!(f & HasData))
            return QVariant();
        return QByteArray(reinterpret_cast<const char *>(cells.Bytes()), int(cells.ByteCount()));
    case USB11Cell::Error: {
        const int e = int((f >> ErrorShift) & 7);
        return e > 0 && e < Usb11ErrorTextCount ? QVariant(QString::fromLatin1(Usb11ErrorText[e])) : QVariant();
    }
    case USB11Cell::Information: {
        const int crc = int((f >> CrcShift) & 0xFFFF);
        switch (int((f >> InfoShift) & 3)) {
        case InfoFrame:
            return QString::asprintf("Frame No.:%d;CRC5:%02X", int((f >> FrameShift) & 0x7FF), crc);
        case InfoCrc5:
            return QString::asprintf("CRC5:%02X", crc);
        case InfoCrc16:
            return QString::asprintf("CRC16:%04X", crc);
        default:
            return QVariant();
        }
    }
    default:
        return QVariant();
    }
}

int compactNumber(const PACells &cells, int i, qint64 &value)
{
    const quint64 f = cells.Fields();
    switch (i) {
    case USB11Cell::Pid:
        value = qint64(f & PidMask);
        return 1;
    case USB11Cell::Address:
    case USB11Cell::Endpoint:
        if (!(f & HasAddress))
            return 0;
        value = qint64((f >> (i == USB11Cell::Address ? AddressShift : EndpointShift)) & (i == USB11Cell::Address ? 0x7F : 0x0F));
        return 1;
    default:
        return -1;
    }
}

quint32 wordCells(const PACells &cells)
{
    // Everything but the data blob follows from the word.
    return (cells.Fields() & HasData) ? 0x37u : 0x3Fu;
}

} // namespace

const PACompactLayout kUsb11CompactRow{&compactCell, nullptr, &compactNumber, nullptr, &wordCells};

USB11RowView USB11ReadRow(const PAReportRecord &row)
{
    USB11RowView v;
    const QVariant pid = row.cells[USB11Cell::Pid];
    if (!pid.isValid())
        return v;
    v.pid = int(pid.toLongLong());
    const QVariant a = row.cells[USB11Cell::Address], e = row.cells[USB11Cell::Endpoint];
    if (a.isValid())
        v.address = int(a.toLongLong());
    if (e.isValid())
        v.endpoint = int(e.toLongLong());
    v.data = row.cells[USB11Cell::Data].toByteArray();
    v.error = row.cells[USB11Cell::Error].toString();
    v.information = row.cells[USB11Cell::Information].toString();
    return v;
}

cPAUSB11_FWData::cPAUSB11_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx)
{
    SetEventFields(this, kEventFields);
    m_columnCount = columnCount;
    std::memset(m_packet, 0, sizeof(m_packet));
}

void cPAUSB11_FWData::BeginDecode(int bytes, bool trace)
{
    BeginCapture(bytes, trace);
    m_started = true;
    m_inPacket = m_endSeen = false;
    m_length = 0;
    m_lastPid = 0;
    m_stage = 0;
    m_controlAddress = m_tokenAddress = m_tokenEndpoint = -1;
    m_controlIn = m_inDataStage = false;
    m_byteCounted = 0;
}

void cPAUSB11_FWData::FinishDecode()
{
    if (!m_started)
        return;
    // A packet still open has seen no end: it stays without a row.
    RunEventCallback();
    FlushTrace();
    m_started = false;
}

void cPAUSB11_FWData::endPacket()
{
    m_inPacket = m_endSeen = false;
    m_length = 0;
    if (m_byteCounted) {
        if (cUSB11Stat *s = stat())
            statHeld(s) ? s->CountBytesHeld(m_byteCounted) : s->CountBytes(m_byteCounted);
        m_byteCounted = 0;
    }
}

void cPAUSB11_FWData::countPid()
{
    if (cUSB11Stat *s = stat())
        statHeld(s) ? s->CountPidHeld(m_first, qint32(RowCount())) : s->CountPid(m_first, qint32(RowCount()));
}

void cPAUSB11_FWData::closePacket()
{
    const bool any = m_length > 0;
    EmitPacket();
    const quint8 first = m_first;
    endPacket();
    if (any)
        if (cUSB11Stat *s = stat())
            statHeld(s) ? s->CountPacketHeld(first, qint32(RowCount() - 1))
                        : s->CountPacket(first, qint32(RowCount() - 1));
}

bool cPAUSB11_FWData::OnEvent()
{
    // A packet that reached the buffer's size ends with the next word, without a row.
    if (m_length >= USB11PacketLimit) {
        endPacket();
        if (!m_start)
            return true;
    }
    if (m_start) {
        if (m_length > 0) {
            EmitPacket();
            endPacket();
        }
        m_inPacket = true;
        m_endSeen = false;
        m_errorText = 0;
        m_rowTime = m_runningTime;
    }
    if (m_inPacket && m_end)
        m_endSeen = true;
    if (m_error) {
        m_lastError = quint8(m_error);
        if (m_error < Usb11ErrorTextCount && m_errorText == 0)
            m_errorText = quint8(m_error);
    }
    if (!m_inPacket)
        return true;
    if (m_valid) {
        if (m_length == 0) {
            m_first = quint8(m_byte);
            countPid();
        } else {
            ++m_byteCounted;
        }
        m_packet[m_length++] = quint8(m_byte);
    }
    if (m_endSeen)
        closePacket();
    return true;
}

namespace {
// The start, end and error bits and the valid bit of an event word; the
// words that are so common that the walk takes them: a data byte of a
// packet under way (the valid bit alone), a packet's PID byte (start and
// valid) and a packet's end (the end bit alone).
constexpr quint32 PlainByteMask = 0x3F00u, PlainByteBits = 0x0400u, StartByteBits = 0x0600u, EndBits = 0x0100u;

// Whether words t, e are a time word of ticks (0xC0000001 .. 0xDFFFFFFF)
// and an event word of a plain byte.
inline bool pairAt(quint32 t, quint32 e)
{
    return t - 0xC0000001u <= 0x1FFFFFFEu && (e & (0xC0000000u | PlainByteMask)) == (0x80000000u | PlainByteBits);
}
} // namespace

void cPAUSB11_FWData::WalkBlockEvents()
{
    // The common words are taken in the walk as OnEvent would take them, and
    // the (time word, plain byte) pairs after a packet's byte in one loop.
    WalkEvents<cPAUSB11_FWData, kEventFields>(*this, [this](quint32 w, qint64 &i) -> quint32 {
        const quint32 kind = w & PlainByteMask;
        if (kind == PlainByteBits) {
            if (!m_inPacket || m_length == 0 || m_length >= USB11PacketLimit)
                return 0;
            m_packet[m_length++] = quint8(w);
            ++m_byteCounted;
        } else if (kind == StartByteBits) {
            if (m_length != 0)
                return 0;
            m_inPacket = true;
            m_endSeen = false;
            m_errorText = 0;
            m_rowTime = m_runningTime;
            m_first = quint8(w);
            countPid();
            m_packet[m_length++] = m_first;
        } else if (kind == EndBits) {
            if (!m_inPacket || m_length == 0 || m_length >= USB11PacketLimit)
                return 0;
            closePacket();
            return w;
        } else {
            return 0;
        }
        quint32 last = w;
        if (i + 1 < m_wordCount && pairAt(m_words[i], m_words[i + 1]))
            i = byteRun(i, last);
        return last;
    });
}

qint64 cPAUSB11_FWData::byteRun(qint64 i, quint32 &lastTaken)
{
    // The pairs from word i on while the packet has room: a time word of
    // ticks, then a plain byte. The running time is below 2^62 and the tick
    // below 2^30 at each pair, so a pair's time adds less than 2^59 and never
    // saturates, and it is later than the one before: every byte is sampled.
    constexpr auto &levels = kEventFields[std::size(kEventFields) - 1];
    constexpr int levelShift = levels.msb - levels.width + 1;
    constexpr quint32 levelMask = (1u << levels.width) - 1;
    const quint64 tick = m_tick;
    if (tick == 0 || tick >= (quint64(1) << 30))
        return i;
    const bool trace = m_trace && m_traceStore;
    int room = USB11PacketLimit - m_length;
    if (trace)
        room = qMin(room, kTraceBatch - m_traceCount);
    const quint32 *words = m_words;
    const qint64 last = m_wordCount - 1;
    qint64 now = m_runningTime;
    qint64 delta = m_lastDelta;
    int length = m_length;
    const int from = length;
    while (room > 0 && i < last && now < (qint64(1) << 62)) {
        const quint32 t = words[i], e = words[i + 1];
        if (!pairAt(t, e))
            break;
        delta = qint64(quint64(t & 0x1FFFFFFFu) * tick);
        now += delta;
        if (trace) {
            m_traceTimes[m_traceCount] = now;
            m_traceLevels[m_traceCount] = quint16((e >> levelShift) & levelMask);
            ++m_traceCount;
        }
        m_packet[length++] = quint8(e);
        lastTaken = e;
        i += 2;
        --room;
    }
    if (length != from) {
        m_runningTime = now;
        m_lastDelta = delta;
        m_dataLost = 0;
        m_byteCounted += length - from;
        m_length = length;
    }
    return i;
}

void cPAUSB11_FWData::EmitPacket()
{
    if (m_length <= 0)
        return;
    const quint8 *p = m_packet;
    const int len = m_length;
    const quint8 b1 = len > 1 ? p[1] : 0, b2 = len > 2 ? p[2] : 0;
    const int index = pidIndex().index[p[0]];
    quint64 f = quint64(m_errorText) << ErrorShift;
    int blob = 0;
    bool controlData = true;   // a SETUP's data or its data stage
    if (index < 0) {
        f |= Usb11InvalidPidIndex;
    } else {
        f |= quint64(index);
        switch (Usb11PidTable[index].kind) {
        case Usb11PacketKind::Token:
            if (p[0] == Usb11PidSof) {
                f |= quint64(InfoFrame) << InfoShift | quint64(((b2 << 8) | b1) & 0x7FF) << FrameShift;
            } else {
                const int address = b1 & 0x7F, endpoint = ((b2 << 1) | (b1 >> 7)) & 0x0F;
                f |= HasAddress | quint64(address) << AddressShift | quint64(endpoint) << EndpointShift |
                     quint64(InfoCrc5) << InfoShift;
                if (p[0] == Usb11PidSetup) {
                    m_controlAddress = address;
                    m_inDataStage = false;
                } else if (m_inDataStage && endpoint == 0 && address == m_controlAddress &&
                           (p[0] == Usb11PidIn) != m_controlIn) {
                    m_inDataStage = false;   // the status stage
                }
                m_tokenAddress = address;
                m_tokenEndpoint = endpoint;
            }
            f |= quint64(Usb11Crc5Field(b2)) << CrcShift;
            break;
        case Usb11PacketKind::Data: {
            quint32 crc = 0;
            if (len > 3) {
                if (m_lastPid == Usb11PidSetup) {
                    m_setupContext = quint8((b2 << 4) | ((len > 4 ? p[4] : 0) & 0x0F));
                    m_stage = 0;
                    m_controlIn = b1 & 0x80;
                    m_inDataStage = true;
                } else {
                    // Only the data stage of the control transfer carries its
                    // request's data (descriptors); other data stays data.
                    controlData = m_inDataStage && m_tokenEndpoint == 0 && m_tokenAddress == m_controlAddress &&
                                  m_lastPid == (m_controlIn ? Usb11PidIn : Usb11PidOut);
                }
                blob = 6 + (len - 3);
                crc = quint32(Usb11Reverse8(p[len - 2])) << 8 | Usb11Reverse8(p[len - 1]);
            }
            f |= quint64(InfoCrc16) << InfoShift | quint64(crc) << CrcShift;
            break;
        }
        case Usb11PacketKind::Handshake:
            // A STALL on the control pipe ends its transfer.
            if (p[0] == Usb11PidStall && m_tokenEndpoint == 0 && m_tokenAddress == m_controlAddress)
                m_inDataStage = false;
            break;
        case Usb11PacketKind::Special:
            break;
        }
    }
    const quint8 flags = m_errorText ? 0 : 15;
    if (blob)
        f |= HasData;
    // Staged whole in the store inside a block, else built and added.
    PAReportRecord *row = nullptr;
    quint8 *out = StageCompactRow(&kUsb11CompactRow, f, quint32(blob), m_rowTime, flags);
    if (!out) {
        row = &BeginRow();
        row->time = m_rowTime;
        row->flags = flags;
        out = row->cells.SetCompact(&kUsb11CompactRow, f, quint32(blob));
    }
    if (blob) {
        const int n = len - 3;
        out[0] = 3;
        out[1] = controlData ? m_setupContext : 0;
        out[2] = m_lastPid;
        out[3] = quint8(((n >> 8) & 0x0F) | (controlData ? m_stage << 4 : 0));
        out[4] = quint8(n & 0xFF);
        out[5] = 1;
        std::memcpy(out + 6, p + 1, size_t(n));
        if (controlData)
            ++m_stage;
    }
    if (index >= 0)
        m_lastPid = p[0];
    if (row)
        EndRow(*row);
}

} // namespace pa::modules::usb11
