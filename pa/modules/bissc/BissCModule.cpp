#include "pa/modules/bissc/BissCModule.h"

#include "pa/modules/common/ModuleKit.h"

#include <cstring>

namespace pa::modules::bissc {

namespace F = BissCParamField;
namespace FF = BissCFilterField;

namespace {

#define BISSC_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
const PAColumnDesc kCols[] = {
    BISSC_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0), BISSC_COL(6, 3, "CTS", 80, 0),
    BISSC_COL(6, 3, "ID/IDS", 80, 0),     BISSC_COL(6, 3, "Address/Command", 140, 0),
    BISSC_COL(10, 9, "Status", 130, 0),   BISSC_COL(3, 4, "Data", 230, 1),
    BISSC_COL(2, 1, "Error", 100, 0),     BISSC_COL(2, 1, "Information", 300, 0),
    PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
#undef BISSC_COL

} // namespace

QString BissCErrorText(int code)
{
    static const char *const texts[5] = {"", "Read/Write", "IDA != IDS", "CRC-6", "CRC-4"};
    return (code >= 0 && code < 5) ? QString::fromLatin1(texts[code]) : QString();
}

QString BissCUnknownCommandText() { return QStringLiteral("Unknown Command"); }

// ---- rows -----------------------------------------------------------------------------------

namespace {

namespace RF = BissCFields;

int infoKind(quint64 w, int slot) { return int((w >> (RF::InfoShift + 3 * slot)) & 7); }

QString infoText(quint64 w)
{
    QString info;
    for (int k = 0; k < RF::InfoSlots; ++k) {
        switch (infoKind(w, k)) {
        case BissCInfoIdl8:
            info += QString::asprintf("IDL = %02X;", unsigned((w >> RF::IdlShift) & 0x1FF));
            break;
        case BissCInfoIdl9:
            info += QString::asprintf("IDL = %03X;", unsigned((w >> RF::IdlShift) & 0x1FF));
            break;
        case BissCInfoIda:
            info += QString::asprintf("IDA = %02X;", unsigned((w >> RF::IdaShift) & 0xFF));
            break;
        case BissCInfoBroadcast:
            info += QStringLiteral(" Broadcast Command; ");
            break;
        case BissCInfoAddressed:
            info += QStringLiteral(" Addressed Command; ");
            break;
        default:
            break;
        }
    }
    return info;
}

QVariant byteField(quint64 w, quint64 has, int shift)
{
    return (w & has) ? QVariant(qint64((w >> shift) & 0xFF)) : QVariant();
}

QVariant compactCell(const PACells &cells, int i)
{
    const quint64 w = cells.Fields();
    switch (i) {
    case BissCCell::Cts:
        return byteField(w, RF::HasCts, RF::CtsShift);
    case BissCCell::Id:
        return byteField(w, RF::HasId, RF::IdShift);
    case BissCCell::Address:
        return byteField(w, RF::HasAddress, RF::AddressShift);
    case BissCCell::Status:
        return (w & RF::HasStatus) ? QVariant(qint64((w >> RF::StatusShift) & 3)) : QVariant();
    case BissCCell::Data: {
        // The raw-bytes cell of two channels: the bytes, then as many zero marks.
        const int n = int(cells.ByteCount());
        QByteArray b(1 + 2 * n, '\0');
        b[0] = 2;
        if (n)
            std::memcpy(b.data() + 1, cells.Bytes(), size_t(n));
        return b;
    }
    case BissCCell::Error: {
        const int code = int((w >> RF::ErrorShift) & 7);
        if (code == RF::ErrorUnknownCommand)
            return BissCUnknownCommandText();
        return code ? BissCErrorText(code) : QString();
    }
    case BissCCell::Information:
        return infoText(w);
    default:
        return QVariant();
    }
}

const PACompactLayout kCompactRow{&compactCell};

} // namespace

const PACompactLayout &BissCCompactLayout() { return kCompactRow; }

// ---- settings ---------------------------------------------------------------------------

cBissCParam::cBissCParam() { SetDefaults(); }

void cBissCParam::SetDefaults()
{
    ResetBlob();
    common::SetCaptureDefaults(m_data, 0, 2500, 0xFFFF);
    SetSampleRate(50000000);
    SetField(F::TimingShift, 6);
    SetField(F::MaChannel, 0);
    SetField(F::SloChannel, 1);
    SetField(F::DataLength, 12);
}

void cBissCParam::Validate()
{
    BoundField(F::TimingShift, 0, 7, 6);
    BoundField(F::MaChannel, 0, 15, 0);
    BoundField(F::SloChannel, 0, 15, 1);
    BoundField(F::DataLength, 0, 255, 12);
}

const quint8 *cBissCParam::BuildFwBlock()
{
    Validate();
    std::memset(m_fw, 0, sizeof(m_fw));
    auto *masks = reinterpret_cast<quint16 *>(m_fw);
    AddChannelMask(MaChannel(), masks);
    AddChannelMask(SloChannel(), nullptr);
    PASetLE<quint16>(m_fw, 109, 2000);
    PASetLE<quint16>(m_fw, 111, 100);
    m_fw[113] = quint8(DataLength());
    m_fw[114] = quint8(1u << Field(F::TimingShift));
    m_fw[115] = 0x80;
    return m_fw;
}

qint32 cBissCParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **names, char *display)
{
    Validate();
    static const char *const decoders[BissCLaBlockCount] = {"Decode-SCD", "Decode-CDM", "Decode-CDS"};
    static const quint32 kinds[BissCLaBlockCount] = {0x200, 0, 0x100};
    quint8 rec[BissCLaBlockCount * PADecodeSettingSize];
    std::memset(rec, 0, sizeof(rec));
    for (int k = 0; k < BissCLaBlockCount; ++k) {
        quint8 *r = rec + k * PADecodeSettingSize;
        r[0] = 1;
        PASetLE<quint32>(r, 1, (quint32(DataLength()) << 12) | kinds[k]);
        PASetLE<quint32>(r, 5, 0x76543210u);
        PASetLE<quint32>(r, 9, 8);
        r[129] = 1;
        PASetLE<quint16>(r, 130, 1);
        PASetLE<quint16>(r, 134, quint16(MaChannel()));
        PASetLE<quint16>(r, 136, quint16(SloChannel()));
        PASetLE<quint16>(r, 390, 2);
        if (names && names[k])
            std::memcpy(names[k], decoders[k], std::strlen(decoders[k]) + 1);
        if (display)
            std::memcpy(display + 32 * k, "BiSS-C", 7);
    }
    if (!buffer || capacity < int(sizeof(rec)))
        return 0;
    std::memcpy(buffer, rec, sizeof(rec));
    return BissCLaBlockCount;
}

// ---- filter -------------------------------------------------------------------------------

bool cBissCFilter::ReadFields(const PARowStore &store, qint64 r, PARowFields &out, QByteArray &) const
{
    const PAReportRecord *row = store.At(quint64(r));
    if (row->cells.Layout() == &kCompactRow) {
        const quint64 w = row->cells.Fields();
        if (!(w & RF::HasCts))
            return false;
        out.Set(FieldCts, qint64((w >> RF::CtsShift) & 0xFF));
        out.Set(FieldAddress, qint64((w >> RF::AddressShift) & 0xFF));
        if (w & RF::HasStatus)
            out.Set(FieldStatus, qint64((w >> RF::StatusShift) & 3));
        bool broadcast = false, addressed = false;
        for (int k = 0; k < RF::InfoSlots; ++k) {
            broadcast = broadcast || infoKind(w, k) == BissCInfoBroadcast;
            addressed = addressed || infoKind(w, k) == BissCInfoAddressed;
        }
        out.Set(FieldCommand, broadcast ? 1 : addressed ? 2 : 0);
        return true;
    }
    const QVariant cts = row->cells[BissCCell::Cts];
    if (!cts.isValid())
        return false;   // a row of the framework's own ("*** Data Lost")
    out.Set(FieldCts, cts.toLongLong());
    out.Set(FieldAddress, row->cells[BissCCell::Address].toLongLong() & 0xFF);
    const QVariant status = row->cells[BissCCell::Status];
    if (status.isValid())
        out.Set(FieldStatus, status.toLongLong());
    const QString info = row->cells[BissCCell::Information].toString();
    out.Set(FieldCommand, info.contains(QLatin1String("Broadcast")) ? 1 : info.contains(QLatin1String("Addressed")) ? 2 : 0);
    return true;
}

void cBissCFilter::Compile(PAFieldFilter &out) const
{
    if (m_data[FF::AddressOn]) {
        const int n = qBound(0, PAGetLE<qint32>(m_data, FF::AddressCount), 8);
        if (n == 0) {
            // No address listed: register accesses are shown.
            out.Add(PAFieldCondition::Equals(FieldCts, 1).Then(PAFieldCondition::Show, PAFieldCondition::Next));
        } else {
            std::bitset<256> set;
            for (int i = 0; i < n; ++i)
                set.set(size_t(PAGetLE<qint32>(m_data, FF::Addresses + 4 * i) & 0xFF));
            // The address decides a register access: without "Not" a listed
            // address is hidden, with "Not" only the listed ones are shown.
            const bool invert = PAGetLE<qint32>(m_data, FF::AddressNot) != 0;
            out.Add(PAFieldCondition::ValueOf(FieldAddress, set)
                        .When(FieldCts, 1)
                        .Then(invert ? PAFieldCondition::Show : PAFieldCondition::Hide,
                              invert ? PAFieldCondition::Hide : PAFieldCondition::Show));
        }
    }
    for (int offset : {int(FF::WriteCode), int(FF::ReadCode), int(FF::NonImplCode)}) {
        const qint32 code = PAGetLE<qint32>(m_data, offset);
        if (code != 0)
            out.Add(PAFieldCondition::Equals(FieldStatus, code));
    }
    // Status 0 reads "Non-implement" as 3 does: the box hides both.
    if (PAGetLE<qint32>(m_data, FF::NonImplCode) == 3)
        out.Add(PAFieldCondition::Equals(FieldStatus, 0));
    if (PAGetLE<qint32>(m_data, FF::HideAddressed) == 1)
        out.Add(PAFieldCondition::Equals(FieldCommand, 2));
    if (PAGetLE<qint32>(m_data, FF::HideBroadcast) == 1)
        out.Add(PAFieldCondition::Equals(FieldCommand, 1));
}

// ---- registry entry ------------------------------------------------------------------------

const PAColumnDesc *BissCTraits::Columns() { return kCols; }

PA_MODULE_REGISTRATION(BissCTraits)

} // namespace pa::modules::bissc
