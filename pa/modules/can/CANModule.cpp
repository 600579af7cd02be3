#include "pa/modules/can/CANModule.h"

#include "pa/modules/common/ModuleKit.h"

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
// The CRC-15 register after eight bits, from each value of its top eight bits
// xor the bits.
struct CanCrc15Table {
    quint16 step[256];
    CanCrc15Table()
    {
        for (quint32 v = 0; v < 256; ++v) {
            quint32 crc = v << 7;
            for (int i = 0; i < 8; ++i)
                crc = ((crc << 1) & 0x7FFF) ^ ((crc & 0x4000) ? 0x4599u : 0u);
            step[v] = quint16(crc);
        }
    }
};
} // namespace

quint16 CanCrc15(quint32 id, bool extended, bool remote, bool srr, quint8 reservedBits, quint8 dlc, const quint8 *data,
                 int count)
{
    static const CanCrc15Table table;
    quint16 crc = 0;
    // Whole bytes of the field go through the table, the bits left one by one.
    auto bits = [&crc](quint32 value, int n) {
        for (; n >= 8; n -= 8)
            crc = quint16(((crc << 8) ^ table.step[((crc >> 7) ^ (value >> (n - 8))) & 0xFFu]) & 0x7FFF);
        for (int i = n - 1; i >= 0; --i) {
            const bool next = (((value >> i) & 1u) != 0) != (((crc >> 14) & 1u) != 0);
            crc = quint16((crc << 1) & 0x7FFF);
            if (next)
                crc ^= 0x4599;
        }
    };
    bits(0, 1);   // start of frame
    if (extended) {
        bits(id >> 18, 11);
        bits(srr ? 1 : 0, 1);
        bits(1, 1);   // IDE
        bits(id & 0x3FFFF, 18);
        bits(remote ? 1 : 0, 1);
        bits(reservedBits & 3, 2);
    } else {
        bits(id, 11);
        bits(remote ? 1 : 0, 1);
        bits(0, 1);   // IDE
        bits(reservedBits & 1, 1);
    }
    bits(dlc & 0xF, 4);
    for (int i = 0; i < count; ++i)
        bits(data[i], 8);
    return crc;
}

namespace {

// Per byte value, for stuffing a byte at once: the length of its first run of
// equal bits (from bit 7), of its longest other run and of its last run.
struct CanByteRuns {
    quint8 first[256], inner[256], last[256];
    CanByteRuns()
    {
        for (int v = 0; v < 256; ++v) {
            int runs[8], n = 0, len = 1;
            for (int i = 6; i >= 0; --i) {
                if (((v >> i) & 1) == ((v >> (i + 1)) & 1)) {
                    ++len;
                } else {
                    runs[n++] = len;
                    len = 1;
                }
            }
            runs[n++] = len;
            first[v] = quint8(runs[0]);
            inner[v] = 0;
            for (int k = 1; k < n; ++k)
                inner[v] = quint8(std::max(int(inner[v]), runs[k]));
            last[v] = quint8(runs[n - 1]);
        }
    }
};

// The CRC register after eight zero bits, from each value of its top eight bits.
struct CanCrcTable {
    quint32 step[256];
    explicit CanCrcTable(int width)
    {
        const quint32 top = 1u << (width - 1), mask = (1u << width) - 1;
        const quint32 poly = width == 17 ? 0x1685Bu : 0x102899u;
        for (quint32 v = 0; v < 256; ++v) {
            quint32 crc = v << (width - 8);
            for (int i = 0; i < 8; ++i)
                crc = ((crc << 1) & mask) ^ ((crc & top) ? poly : 0u);
            step[v] = crc;
        }
    }
};

// A CRC register fed with the bits of a CAN FD frame as they are on the wire:
// a bit of the other level follows every five equal ones (dynamic stuffing),
// and those stuff bits are part of the CRC. A byte that needs no stuff bit
// goes through the register at once.
struct CanFdCrcRegister {
    CanFdCrcRegister(int width, bool iso)
        : width(width), top(1u << (width - 1)), mask((1u << width) - 1), poly(width == 17 ? 0x1685Bu : 0x102899u),
          crc(iso ? top : 0u)
    {
    }
    void plain(quint32 bit)
    {
        const bool next = (bit != 0) != ((crc & top) != 0);
        crc = (crc << 1) & mask;
        if (next)
            crc ^= poly;
    }
    void stuffed(quint32 value, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            const quint32 bit = (value >> i) & 1u;
            plain(bit);
            run = bit == last ? run + 1 : 1;
            last = bit;
            if (run == 5) {
                plain(bit ^ 1u);
                last = bit ^ 1u;
                run = 1;
                ++stuffBits;
            }
        }
    }
    // The n bits of value (n <= 64, the first in the top place), a byte at a time where no stuff bit falls.
    void stuffedBits(quint64 value, int n)
    {
        for (; n >= 8; n -= 8)
            stuffedByte(quint8(value >> (n - 8)));
        stuffed(quint32(value & ((1u << n) - 1)), n);
    }
    void stuffedByte(quint8 v)
    {
        static const CanByteRuns runs;
        static const CanCrcTable table17(17), table21(21);
        const int lead = runs.first[v] + (quint32(v >> 7) == last ? run : 0);
        if (lead >= 5 || runs.inner[v] >= 5) {
            stuffed(v, 8);
            return;
        }
        const CanCrcTable &t = width == 17 ? table17 : table21;
        crc = ((crc << 8) ^ t.step[((crc >> (width - 8)) ^ v) & 0xFFu]) & mask;
        run = runs.last[v];
        last = v & 1u;
    }
    int width;
    quint32 top, mask, poly, crc;
    quint32 last = 2;
    int run = 0, stuffBits = 0;
};

} // namespace

quint32 CanFdCrc(quint32 id, bool extended, bool rrs, bool srr, quint8 control, quint8 dlc, const quint8 *data,
                 int count, int stuffField, int *stuffCount)
{
    CanFdCrcRegister r(count <= 16 ? 17 : 21, stuffField >= 0);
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
    r.stuffedBits(head, n);
    for (int i = 0; i < count; ++i)
        r.stuffedByte(data[i]);
    if (stuffCount)
        *stuffCount = r.stuffBits % 8;
    if (stuffField >= 0)
        for (int i = 3; i >= 0; --i)
            r.plain((quint32(stuffField) >> i) & 1u);
    return r.crc;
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

PA_MODULE_REGISTRATION(CANTraits)

} // namespace pa::modules::can
