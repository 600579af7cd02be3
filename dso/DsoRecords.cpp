/*
 * Describes the supported oscilloscope brands in one constant table and turns connection data into
 * VISA text. The name and connection-kind lookups both go through dsoBrandInfo, so an id with no
 * row ends as a null pointer, kind 0 or an empty name. The functions keep no state of their own,
 * and an empty string means that no VISA text can be formed.
 */
#include "dso/DsoRecords.h"

namespace DsoStackV2 {

namespace {

// Each list must end in nullptr, because the table stores a bare pointer without a length.
const char *const kTavikLibs[] = {"KvVisa64.dll", "KvVisa.DLL", nullptr};
const char *const kTekLibs[] = {"tkVISA64.dll", "tkVisa32.dll", "VISA32.DLL", nullptr};
const char *const kKeysightLibs[] = {"ktvisa32.dll", "AGVISA32.DLL", "VISA32.DLL", nullptr};
const char *const kGenericLibs[] = {"VISA32.DLL", nullptr};
const char *const kNoLibs[] = {nullptr};

// Rows are not in id order, so look them up by id, not by index. Mask 0x03 sets bits 0 and 1,
// which allows kinds 1 and 2 (Usb, TcpipInstr); 0x20 allows kind 6 alone.
const DsoBrandInfo kBrands[] = {
    {BrandTavik, "Tavik", 0x20, OwnClient, kTavikLibs, false},
    {BrandTektronix, "Tektronix", 0x03, Usb, kTekLibs, true},
    {BrandAgilent, "Agilent", 0x03, Usb, kKeysightLibs, false},
    {BrandKeysight, "Keysight", 0x03, Usb, kKeysightLibs, false},
    {BrandLeCroy, "LeCroy", 0x03, Usb, kGenericLibs, false},
    {BrandHameg, "HAMEG", 0x03, Usb, kGenericLibs, true},
    {BrandRohdeSchwarz, "Rohde & Schwarz", 0x03, TcpipInstr, kGenericLibs, true},
    {BrandGwInstek, "GwInstek", 0x10, ComPort, kNoLibs, false},
};

} // namespace

const DsoBrandInfo *dsoBrandTable(int *count)
{
    if (count)
        *count = int(sizeof(kBrands) / sizeof(kBrands[0]));
    return kBrands;
}

const DsoBrandInfo *dsoBrandInfo(qint32 brandId)
{
    for (const DsoBrandInfo &b : kBrands) {
        if (b.id == brandId)
            return &b;
    }
    return nullptr;
}

qint32 dsoBrandConnectionKind(qint32 brandId, qint32 askedKind)
{
    const DsoBrandInfo *b = dsoBrandInfo(brandId);
    if (!b)
        return 0;
    // The range test comes first because a shift by a negative count is undefined. Kind 3 for
    // Tektronix tests 0x03 & 4, which is 0, so the default Usb is returned.
    if (askedKind >= 1 && askedKind <= 6 && (b->allowedKinds & (1 << (askedKind - 1))))
        return askedKind;
    return b->defaultKind;
}

QString dsoBrandName(qint32 brandId)
{
    const DsoBrandInfo *b = dsoBrandInfo(brandId);
    return b ? QString::fromLatin1(b->name) : QString();
}

bool hasExplicitSettings(const DsoCaptureSetup &s)
{
    // Zero means "not set"; offsets, sampleRate and the trigger fields do not count as explicit
    // settings.
    if (s.recordLength || s.dsoSampleRate || s.channelMask || s.resolutionBits)
        return true;
    for (qint32 v : s.voltsPerDiv) {
        if (v)
            return true;
    }
    return false;
}

QString dsoBoardText(qint32 board)
{
    // A negative board leaves the number out, giving "TCPIP::" instead of "TCPIP0::".
    return board < 0 ? QString() : QString::number(board);
}

QString dsoIpText(const qint32 ip[4])
{
    // Masking keeps each part within 0..255; 300 becomes 44.
    return QStringLiteral("%1.%2.%3.%4").arg(ip[0] & 0xFF).arg(ip[1] & 0xFF).arg(ip[2] & 0xFF).arg(ip[3] & 0xFF);
}

QString dsoResourceString(const DsoResource &r)
{
    // A ready-made resource string wins over all the other fields.
    if (!r.resourceString.isEmpty())
        return r.resourceString;
    const QString ip = dsoIpText(r.ip);
    switch (r.kind) {
    case TcpipInstr: {
        if (ip == QLatin1String("0.0.0.0"))
            return QString();
        QString s = QStringLiteral("TCPIP%1::%2").arg(dsoBoardText(r.board), ip);
        if (!r.deviceName.isEmpty())
            s += QStringLiteral("::") + r.deviceName;
        return s + QStringLiteral("::INSTR");
    }
    case TcpipSocket:
        if (ip == QLatin1String("0.0.0.0") || r.port == 0)
            return QString();
        return QStringLiteral("TCPIP%1::%2::%3::SOCKET").arg(dsoBoardText(r.board), ip).arg(r.port);
    case Serial:
        return QStringLiteral("ASRL%1::INSTR").arg(r.serialPort);
    // The other kinds cannot be spelled from these fields, so they yield an empty string.
    default:
        return QString();
    }
}

QString dsoScanPattern(qint32 kind)
{
    // In a VISA search expression "?*" matches any run of characters.
    switch (kind) {
    case Usb: return QStringLiteral("USB?*INSTR");
    case TcpipInstr: return QStringLiteral("TCPIP?*INSTR");
    case TcpipSocket: return QStringLiteral("TCPIP?*SOCKET");
    case Serial: return QStringLiteral("ASRL?*INSTR");
    default: return QString();
    }
}

} // namespace DsoStackV2
