#include "pa/modules/can/CANModule.h"

#include "pa/framework/PADetailText.h"
#include "pa/modules/common/ModuleKit.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace pa::modules::can {

namespace F = CANParamField;
namespace FF = CANFilterField;

namespace {

#define CAN_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
const PAColumnDesc kCols[] = {
    CAN_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0), CAN_COL(10, 9, "Frame Types", 120, 0),
    CAN_COL(11, 2, "ID", 100, 0),     CAN_COL(1, 3, "DLC", 50, 0),       CAN_COL(3, 4, "Data", 300, 1),
    CAN_COL(14, 2, "CRC", 80, 0),     CAN_COL(11, 3, "ACK", 30, 0),      CAN_COL(2, 1, "Error", 200, 0),
    CAN_COL(2, 1, "Information", 200, 0), PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
#undef CAN_COL

} // namespace

QString CanErrorText(int code)
{
    static const char *const texts[8] = {"", "Stuffing", "Error Flag", "SRR", "Delimiter", "CRC", "ACK", "EOF"};
    return (code >= 0 && code < 8) ? QString::fromLatin1(texts[code]) : QString();
}

QString CanFrameTypeText(qint64 type)
{
    QString text;
    common::ModuleAdapter<CANTraits>::StatusText(text, nullptr, type);
    return text;
}

namespace {
QVariant compactCell(const PACells &cells, int i)
{
    const quint64 f = cells.Fields();
    const bool decoded = f & CANFieldDecoded;
    switch (i) {
    case CANCell::Type:
        return QVariant(qint64(f & CANFieldTypeMask));
    case CANCell::Id:
        return QVariant(qint64((f >> CANFieldIdShift) & 0x1FFFFFFFu));
    case CANCell::Length:
        return (f & CANFieldHasLength) ? QVariant(qint64((f >> CANFieldLengthShift) & 0x7F)) : QVariant();
    case CANCell::Data:
        return (f & CANFieldData) ? QVariant(MakeRawBytesBlob(cells.Bytes() + 4, int(cells.ByteCount()) - 4))
                                  : QVariant();
    case CANCell::Crc:
        return decoded ? QVariant(qint64(PAGetLE<quint32>(cells.Bytes(), 0))) : QVariant();
    case CANCell::Ack:
        return decoded ? QVariant(bool(f & CANFieldAck)) : QVariant();
    case CANCell::Error: {
        if (!decoded)
            return QVariant();
        const int code = int((f >> CANFieldErrorShift) & 7);
        return code ? CanErrorText(code) : QString();
    }
    case CANCell::Information:
        return (decoded && (f & CANFieldStuffCount)) ? QVariant(QStringLiteral("SC:%1").arg((f >> CANFieldStuffShift) & 7))
                                                     : QVariant();
    default:
        return QVariant();
    }
}

const PACompactLayout kCompactRow{&compactCell};
} // namespace

const PACompactLayout *CanCompactRow() { return &kCompactRow; }

int CanDataLength(int dlc, bool fd)
{
    static const int fdLengths[8] = {8, 12, 16, 20, 24, 32, 48, 64};
    dlc &= 0xF;
    return (fd && (dlc & 8)) ? fdLengths[dlc & 7] : dlc;
}

namespace {

constexpr quint32 canCrcPoly(int width) { return width == 15 ? 0x4599u : width == 17 ? 0x1685Bu : 0x102899u; }

// A CAN CRC register of Width bits takes a run of c bits (1 <= c <= 10, the
// first in the top place) in one step: shifted c places, it takes the
// remainder of (its top c bits ^ the run) * x^Width, which is the same for
// every c. The table holds that remainder for each 10-bit value.
template <int Width> struct CanCrcRuns {
    static constexpr quint32 Top = 1u << (Width - 1), Mask = (1u << Width) - 1;
    quint32 remainder[1024];
    CanCrcRuns()
    {
        for (quint32 v = 0; v < 1024; ++v) {
            quint32 crc = v << (Width - 10);
            for (int i = 0; i < 10; ++i)
                crc = ((crc << 1) & Mask) ^ ((crc & Top) ? canCrcPoly(Width) : 0u);
            remainder[v] = crc;
        }
    }
    quint32 take(quint32 crc, quint32 bits, int c) const
    {
        return ((crc << c) & Mask) ^ remainder[(crc >> (Width - c)) ^ bits];
    }
};

const CanCrcRuns<17> kCrc17Runs;
const CanCrcRuns<21> kCrc21Runs;

template <int Width> const CanCrcRuns<Width> &canCrcRuns()
{
    if constexpr (Width == 17)
        return kCrc17Runs;
    else
        return kCrc21Runs;
}

} // namespace

namespace {

// The CRC-15 as a 16-bit register (the CRC in its top 15 bits, the
// polynomial shifted alike), eight or four bytes at a time: slice k holds
// what a byte value does to the register when k zero bytes follow it.
struct CanCrc15Slices {
    quint16 slice[8][256];
    CanCrc15Slices()
    {
        for (quint32 v = 0; v < 256; ++v) {
            quint32 crc = v << 8;
            for (int i = 0; i < 8; ++i)
                crc = ((crc << 1) & 0xFFFFu) ^ ((crc & 0x8000u) ? (canCrcPoly(15) << 1) : 0u);
            slice[0][v] = quint16(crc);
        }
        for (int k = 1; k < 8; ++k)
            for (int v = 0; v < 256; ++v) {
                const quint32 x = slice[k - 1][v];
                slice[k][v] = quint16((x << 8) ^ slice[0][x >> 8]);
            }
    }
    // Eight bytes, the first in the top place.
    quint32 eight(quint32 r, quint64 x) const
    {
        x ^= quint64(r) << 48;
        return quint32(slice[7][x >> 56] ^ slice[6][(x >> 48) & 0xFFu] ^ slice[5][(x >> 40) & 0xFFu] ^
                       slice[4][(x >> 32) & 0xFFu] ^ slice[3][(x >> 24) & 0xFFu] ^ slice[2][(x >> 16) & 0xFFu] ^
                       slice[1][(x >> 8) & 0xFFu] ^ slice[0][x & 0xFFu]);
    }
    quint32 bytes(quint32 r, const quint8 *p, int n) const
    {
        for (; n >= 4; n -= 4, p += 4) {
            const quint32 x = (r << 16) ^ ((quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]);
            r = quint32(slice[3][x >> 24] ^ slice[2][(x >> 16) & 0xFFu] ^ slice[1][(x >> 8) & 0xFFu] ^ slice[0][x & 0xFFu]);
        }
        for (; n > 0; --n, ++p)
            r = ((r << 8) ^ slice[0][((r >> 8) ^ *p) & 0xFFu]) & 0xFFFFu;
        return r;
    }
};

const CanCrc15Slices kCrc15Slices;

} // namespace

quint16 CanCrc15(quint32 id, bool extended, bool remote, bool srr, quint8 reservedBits, quint8 dlc, const quint8 *data,
                 int count, int readable)
{
    // The fields up to the data as one run of bits, then the data bytes.
    quint64 head = 0;   // start of frame: a zero
    int n = 1;
    auto put = [&](quint32 value, int bits) {
        head = (head << bits) | (value & ((1u << bits) - 1));
        n += bits;
    };
    if (extended) {
        put(id >> 18, 11);
        put(srr ? 1 : 0, 1);
        put(1, 1);   // IDE
        put(id & 0x3FFFF, 18);
        put(remote ? 1 : 0, 1);
        put(reservedBits & 3, 2);
    } else {
        put(id, 11);
        put(remote ? 1 : 0, 1);
        put(0, 1);   // IDE
        put(reservedBits & 1, 1);
    }
    put(dlc & 0xF, 4);
    // The register starts at zero, which leading zero bits keep. Up to eight
    // data bytes: the head and the data as one number of at most 13 bytes,
    // which goes in as one or two words of eight.
    if (count >= 0 && count <= 8) {
        quint64 d = 0;
        if (count) {
            if (readable >= 8) {
                d = qFromBigEndian<quint64>(data) >> (64 - 8 * count);
            } else {
                quint8 bytes[8] = {};
                std::memcpy(bytes + 8 - count, data, size_t(count));
                d = qFromBigEndian<quint64>(bytes);
            }
        }
        const unsigned __int128 message = ((unsigned __int128)head << (8 * count)) | d;
        const quint64 high = quint64(message >> 64), low = quint64(message);
        quint32 r = 0;
        if (n + 8 * count > 64)
            r = kCrc15Slices.eight(0, high);
        r = kCrc15Slices.eight(r, low);
        return quint16(r >> 1);
    }
    // The head as whole bytes, then the data.
    const int headBytes = (n + 7) / 8;
    quint8 bytes[8];
    for (int i = 0; i < headBytes; ++i)
        bytes[i] = quint8(head >> (8 * (headBytes - 1 - i)));
    quint32 r = kCrc15Slices.bytes(0, bytes, headBytes);
    r = kCrc15Slices.bytes(r, data, qMax(count, 0));
    return quint16(r >> 1);
}

namespace {

// Dynamic stuffing of a CAN FD frame's bits as a table: after five equal bits
// a bit of the other level follows. The stuffer's state is the level of the
// last bit sent and how many equal bits end the stream (1 to 4; after a stuff
// bit its own level, once): state 0 before the first bit, 1 + 4 * level +
// (run - 1) after it. Per state and byte value: the byte's bits as they are
// sent (up to two stuff bits among them), how many, and the state after them.
// The first bits of a frame short of a byte (1 to 7 from state 0) have their
// entries too, at (1 << bits) | value.
struct CanStuffTable {
    struct Entry {
        quint16 bits;
        quint8 count;
        quint8 state;
    };
    static constexpr int States = 9;
    // The state after bit b from state s, and whether a stuff bit follows it.
    static int next(int s, int b, bool &stuff)
    {
        const int level = s == 0 ? 2 : (s - 1) / 4, run = s == 0 ? 0 : (s - 1) % 4 + 1;
        const int r = b == level ? run + 1 : 1;
        stuff = r == 5;
        return stuff ? 1 + 4 * (b ^ 1) : 1 + 4 * b + (r - 1);
    }
    static Entry stuffed(int state, int v, int width)
    {
        quint32 out = 0;
        int count = 0;
        for (int i = width - 1; i >= 0; --i) {
            const int b = (v >> i) & 1;
            bool stuff = false;
            state = next(state, b, stuff);
            out = (out << 1) | quint32(b);
            ++count;
            if (stuff) {
                out = (out << 1) | quint32(b ^ 1);
                ++count;
            }
        }
        return Entry{quint16(out), quint8(count), quint8(state)};
    }
    Entry entry[States][256];
    Entry first[256];
    CanStuffTable()
    {
        for (int s = 0; s < States; ++s)
            for (int v = 0; v < 256; ++v)
                entry[s][v] = stuffed(s, v, 8);
        first[0] = first[1] = Entry{0, 0, 0};
        for (int width = 1; width < 8; ++width)
            for (int v = 0; v < (1 << width); ++v)
                first[(1 << width) | v] = stuffed(0, v, width);
    }
};

const CanStuffTable kStuffTable;

// The CRC of a CAN FD frame's bits as they are on the wire, dynamic stuff
// bits included: the head's n bits (the first in the top place), then the data
// bytes. Each byte goes through the stuffing table, and the 8 to 10 bits it
// sends go into the register in one step.
template <int Width>
quint32 canFdCrc(quint64 head, int n, const quint8 *data, int count, int stuffField, int *stuffCount)
{
    const CanCrcRuns<Width> &runs = canCrcRuns<Width>();
    quint32 crc = stuffField >= 0 ? CanCrcRuns<Width>::Top : 0u;
    int state = 0, stuffBits = 0;
    // A run of `width` bits sent as the table entry says.
    auto send = [&](const CanStuffTable::Entry e, int width) {
        state = e.state;
        stuffBits += e.count - width;
        crc = runs.take(crc, e.bits, e.count);
    };
    // The head's bits short of a byte first (the frame's first bits).
    if (const int lead = n % 8) {
        n -= lead;
        send(kStuffTable.first[(1u << lead) | quint32(head >> n)], lead);
    }
    for (; n >= 8; n -= 8)
        send(kStuffTable.entry[state][(head >> (n - 8)) & 0xFFu], 8);
    for (int i = 0; i < count; ++i)
        send(kStuffTable.entry[state][data[i]], 8);
    if (stuffCount)
        *stuffCount = stuffBits % 8;
    // The stuff count's bits are not part of the dynamic stuffing.
    if (stuffField >= 0)
        crc = runs.take(crc, quint32(stuffField) & 0xFu, 4);
    return crc;
}

} // namespace

quint32 CanFdCrc(quint32 id, bool extended, bool rrs, bool srr, quint8 control, quint8 dlc, const quint8 *data,
                 int count, int stuffField, int *stuffCount)
{
    // The fields up to the data as one run of bits.
    quint64 head = 0;
    int n = 0;
    auto put = [&](quint32 value, int bits) {
        head = (head << bits) | (value & ((1u << bits) - 1));
        n += bits;
    };
    put(0, 1);   // start of frame
    put(extended ? id >> 18 : id, 11);
    if (extended) {
        put(srr ? 1 : 0, 1);
        put(1, 1);   // IDE
        put(id & 0x3FFFF, 18);
        put(rrs ? 1 : 0, 1);
    } else {
        put(rrs ? 1 : 0, 1);
        put(0, 1);   // IDE
    }
    put(1, 1);                        // FDF
    put((control >> 2) & 1, 1);       // res
    put((control >> 1) & 1, 1);       // BRS
    put(control & 1, 1);              // ESI
    put(dlc & 0xF, 4);
    return count <= 16 ? canFdCrc<17>(head, n, data, count, stuffField, stuffCount)
                       : canFdCrc<21>(head, n, data, count, stuffField, stuffCount);
}

// ---- settings ---------------------------------------------------------------------------

cCANParam::cCANParam()
{
    SetDefaults();
}

void cCANParam::SetPortFlag(bool port)
{
    m_data[PAParam::PortFlag] = port ? 1 : 0;
    PASetLE<quint16>(m_data, PAParam::ChannelMask, port ? 0x8000 : 0x7FF);
}

void cCANParam::SetDefaults()
{
    ResetBlob();
    SetPortFlag(true);
    m_data[PAParam::TraceFlag] = 1;
    PASetLE<quint16>(m_data, PAParam::ProbeThreshold, 1900);
    SetSampleRate(100000000);
    SetBitRate(500000);
    SetField(F::Channel, 0);
    SetField(F::TimingShift, 5);
    SetFdEnabled(false);
    SetFdRate(1000);
    SetIsoCrc(true);
    SetSamplePoint(80);
}

void cCANParam::Validate()
{
    BoundField(F::Channel, 0, 15, 0);
    BoundField(F::TimingShift, 0, 7, 5);
    // The data phase runs at most at 15 Mbit/s; the sample point is a percentage.
    BoundField(F::FdRate, 0, 15000, 1000);
    BoundField(F::SamplePoint, 0, 100, 80);
    m_data[F::FdEnabled] = m_data[F::FdEnabled] ? 1 : 0;
    m_data[F::IsoCrc] = m_data[F::IsoCrc] ? 1 : 0;
}

qint32 cCANParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **names, char *display)
{
    Validate();
    (void)names;   // no channel labels
    if (display)
        std::memcpy(display, "CAN", 4);
    if (!buffer || capacity < PADecodeSettingSize)
        return 0;
    quint8 rec[PADecodeSettingSize];
    std::memset(rec, 0, sizeof(rec));
    rec[0] = 1;
    PASetLE<quint32>(rec, 1, (GetBitRate() / 1000u) << 16);
    PASetLE<quint32>(rec, 5, 0x76543210u);
    PASetLE<quint32>(rec, 9, 0x00ECBA98u);
    PASetLE<quint32>(rec, 13, quint32(SamplePoint()));
    rec[129] = 1;
    quint32 mode = 0x25;
    if (FdEnabled())
        mode = 0xA5 | ((quint32(qMax(0, FdRate() - 500) / 500) & 0x3F) << 10);
    if (!IsoCrc())
        mode |= 0x100;
    PASetLE<quint16>(rec, 130, quint16(mode));
    PASetLE<quint16>(rec, 134, quint16(PortFlag() ? 11 : Field(F::Channel)));
    PASetLE<quint16>(rec, 390, 1);
    std::memcpy(buffer, rec, sizeof(rec));
    return 1;
}

const quint8 *cCANParam::BuildFwBlock()
{
    Validate();
    std::memset(m_fw, 0, sizeof(m_fw));
    AddChannelMask(PortFlag() ? 15 : Field(F::Channel), reinterpret_cast<quint16 *>(m_fw));
    m_fw[109] = quint8(1u << Field(F::TimingShift));
    m_fw[110] = 127;
    const quint64 spb = SamplesPerBit();
    const quint16 arbitration = quint16(spb);
    const quint16 point = quint16(quint64(double(spb) * double(SamplePoint()) / 100.0));
    PASetLE<quint16>(m_fw, 111, arbitration);
    PASetLE<quint16>(m_fw, 113, point);
    if (FdEnabled()) {
        const quint64 rate = GetSampleRate();
        const quint64 divider = rate ? 200000000ull / rate : 0;
        const quint64 bitRate = quint64(FdRate()) * 1000ull;
        const quint16 data = quint16((divider && bitRate) ? (200000000ull / divider) / bitRate : 0);
        PASetLE<quint16>(m_fw, 115, data);
        PASetLE<quint16>(m_fw, 117, quint16(data >> 1));
    } else {
        PASetLE<quint16>(m_fw, 115, arbitration);
        PASetLE<quint16>(m_fw, 117, point);
    }
    m_fw[119] = IsoCrc() ? 0x40 : 0;
    return m_fw;
}

// ---- filter -------------------------------------------------------------------------------

bool cCANFilter::ReadFields(const PARowStore &store, qint64 r, PARowFields &out, QByteArray &) const
{
    const PAReportRecord *row = store.At(quint64(r));
    if (row->cells.Layout() == CanCompactRow()) {
        const quint64 f = row->cells.Fields();
        out.Set(FieldType, qint64(f & CANFieldTypeMask));
        out.Set(FieldId, qint64((f >> CANFieldIdShift) & 0x1FFFFFFFu));
        if (f & CANFieldHasLength)
            out.Set(FieldLength, qint64((f >> CANFieldLengthShift) & 0x7F));
        out.Set(FieldError, (f & CANFieldDecoded) ? qint64((f >> CANFieldErrorShift) & 7) : 0);
        return true;
    }
    const QVariant type = row->cells[CANCell::Type];
    if (!type.isValid())
        return false;   // a row of the framework's own ("*** Data Lost")
    out.Set(FieldType, type.toLongLong());
    out.Set(FieldId, row->cells[CANCell::Id].toLongLong());
    const QVariant length = row->cells[CANCell::Length];
    if (length.isValid())
        out.Set(FieldLength, length.toLongLong());
    out.Set(FieldError, row->cells[CANCell::Error].toString().isEmpty() ? 0 : 1);
    return true;
}

void cCANFilter::Compile(PAFieldFilter &out) const
{
    for (int k = 0; k < 2; ++k) {
        if (m_data[FF::Range1On + k])
            out.Add(PAFieldCondition::InRange(FieldId, PAGetLE<qint32>(m_data, FF::Range1Low + 4 * k),
                                              PAGetLE<qint32>(m_data, FF::Range1High + 4 * k), m_data[FF::Range1Not + k] != 0));
    }
    // A format bit hides the data and the remote frames of its format (types 0, 2 and 1, 3).
    const qint32 formats = PAGetLE<qint32>(m_data, FF::Formats);
    if (formats & 1)
        out.Add(PAFieldCondition::Equals(FieldType, CANDataBase, false, ~qint64(2)));
    if (formats & 2)
        out.Add(PAFieldCondition::Equals(FieldType, CANDataExtended, false, ~qint64(2)));
    if (m_data[FF::LengthOn])
        out.Add(PAFieldCondition::InRange(FieldLength, PAGetLE<qint32>(m_data, FF::LengthLow),
                                          PAGetLE<qint32>(m_data, FF::LengthHigh), m_data[FF::LengthNot] != 0)
                    .Needs(FieldLength));
    if (m_data[FF::ErrorCondition])
        out.Add(PAFieldCondition::Equals(FieldError, 0, true));
}

// ---- registry entry ------------------------------------------------------------------------

const PAColumnDesc *CANTraits::Columns() { return kCols; }

namespace {

// What an error code of a frame row means (ISO 11898-1 error kinds).
const char *errorMeaning(int code)
{
    switch (code) {
    case 1: return "stuff error: six equal bits in a row where a stuff bit belonged";
    case 2: return "a node sent an error flag during the frame";
    case 3: return "form error: the substitute remote request bit of the extended frame was dominant";
    case 4: return "form error: a CRC or ACK delimiter was dominant";
    case 5: return "CRC error: the CRC the frame carries does not match its bits";
    case 6: return "ACK error: no receiver acknowledged the frame";
    case 7: return "form error: a dominant bit in the end of frame";
    default: return nullptr;
    }
}

} // namespace

bool CANTraits::RowDetail(PAModuleCtx *, const PAReportRecord &row, int, QString &out)
{
    if (row.cells.Layout() != CanCompactRow())
        return false;   // a row of the framework's own
    const quint64 f = row.cells.Fields();
    const int type = int(f & CANFieldTypeMask);
    QString text;
    if (type == CANOverload) {
        text = QStringLiteral("CAN overload frame\n"
                              "A receiver asked for a delay before the next frame\n"
                              "(overload flag and delimiter).\n");
    } else if (type == CANErrorFrame) {
        text = QStringLiteral("CAN error frame\n"
                              "A node signalled an error (error flag and delimiter):\n"
                              "the frame in transfer is discarded, its sender sends it again.\n");
    } else {
        const bool extended = type == CANDataExtended || type == CANRemoteExtended;
        const bool remote = type == CANRemoteBase || type == CANRemoteExtended;
        const quint32 id = quint32((f >> CANFieldIdShift) & 0x1FFFFFFFu);
        text = QStringLiteral("CAN %1 frame, %2 format\n")
                   .arg(remote ? QStringLiteral("remote") : QStringLiteral("data"),
                        extended ? QStringLiteral("extended") : QStringLiteral("base"));
        text += extended ? QString::asprintf("Identifier = %08Xh (29 bits)\n", id)
                         : QString::asprintf("Identifier = %03Xh (11 bits)\n", id & 0x7FF);
        if (remote)
            text += QStringLiteral("Data = none: a request for the identifier's data\n");
        if (f & CANFieldHasLength) {
            const int length = int((f >> CANFieldLengthShift) & 0x7F);
            text += QStringLiteral("Data length = %1 byte%2%3\n")
                        .arg(length)
                        .arg(length == 1 ? "" : "s")
                        .arg(length > 8 ? QStringLiteral(" (CAN FD)") : QString());
        }
        if (!remote && (f & CANFieldHasLength) && ((f >> CANFieldLengthShift) & 0x7F) == 0)
            text += QStringLiteral("Data = none\n");
        if (f & CANFieldDecoded) {
            text += QString::asprintf("CRC = %Xh\n", PAGetLE<quint32>(row.cells.Bytes(), 0));
            text += (f & CANFieldAck) ? QStringLiteral("ACK = acknowledged\n") : QStringLiteral("ACK = not acknowledged\n");
            if (f & CANFieldStuffCount)
                text += QStringLiteral("Stuff count = %1 (modulo 8, sent before the CRC)\n").arg((f >> CANFieldStuffShift) & 7);
            const int code = int((f >> CANFieldErrorShift) & 7);
            if (const char *meaning = errorMeaning(code))
                text += QStringLiteral("Error = %1: %2\n").arg(CanErrorText(code), QLatin1String(meaning));
            else
                text += QStringLiteral("Error = none\n");
        } else {
            text += (f & CANFieldHasLength) ? QStringLiteral("The frame ended before its CRC field.\n")
                                            : QStringLiteral("The frame ended before its control field.\n");
        }
    }
    text = text.toHtmlEscaped();
    if (f & CANFieldData) {
        const int n = int(row.cells.ByteCount()) - 4;
        if (n > 0)
            text += FormatHexDumpHtml(QByteArray(reinterpret_cast<const char *>(row.cells.Bytes() + 4), n), 8, 0,
                                      QStringLiteral("[Raw Data]"), true, 0);
    }
    out = ToCourierPreHtml(text);
    return true;
}

PA_MODULE_REGISTRATION(CANTraits)

} // namespace pa::modules::can
