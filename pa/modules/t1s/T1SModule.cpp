#include "pa/modules/t1s/T1SModule.h"

#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/dissect/EtherTypeNames.h"
#include "ethernet/dissect/EthPacketHtml.h"
#include "ethernet/dissect/SomeIpServiceTable.h"
#include "la/trigger/FwTrigBuffer.h"
#include "pa/framework/PADetailText.h"
#include "pa/modules/common/ModuleKit.h"

#include <QList>

#include <algorithm>
#include <limits>
#include <memory>

namespace pa::modules::t1s {

namespace F = T1SParamField;

namespace {

#define T1S_COL(kind, fmt, title, width, mark) PAColumnDesc{kind, fmt, title, width, mark, {0, 0, 0}}
const PAColumnDesc kCols[] = {
    T1S_COL(1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0),
    T1S_COL(2, 1, "Destination Address", 150, 0),
    T1S_COL(2, 1, "Source Address", 150, 0),
    T1S_COL(2, 1, "EtherType/Length", 80, 0),
    T1S_COL(2, 1, "IP Destination", 120, 0),
    T1S_COL(2, 1, "IP Source", 120, 0),
    T1S_COL(2, 1, "Protocol", 50, 0),
    T1S_COL(2, 1, "Length", 50, 0),
    T1S_COL(3, 4, "Data", 250, 1),
    T1S_COL(2, 1, "FCS", 80, 0),
    T1S_COL(2, 1, "ESD Code", 80, 0),
    T1S_COL(2, 1, "Information", 200, 0),
    PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};
#undef T1S_COL

// IANA protocol-number keywords 0..145.
const char *const kIpProtocols[] = {
    "HOPOPT", "ICMP", "IGMP", "GGP", "IP-in-IP", "ST", "TCP", "CBT", "EGP", "IGP", "BBN-RCC-MON", "NVP-II", "PUP",
    "ARGUS", "EMCON", "XNET", "CHAOS", "UDP", "MUX", "DCN-MEAS", "HMP", "PRM", "XNS-IDP", "TRUNK-1", "TRUNK-2",
    "LEAF-1", "LEAF-2", "RDP", "IRTP", "ISO-TP4", "NETBLT", "MFE-NSP", "MERIT-INP", "DCCP", "3PC", "IDPR", "XTP",
    "DDP", "IDPR-CMTP", "TP++", "IL", "IPv6", "SDRP", "IPv6-Route", "IPv6-Frag", "IDRP", "RSVP", "GRE", "DSR", "BNA",
    "ESP", "AH", "I-NLSP", "SwIPe", "NARP", "MOBILE", "TLSP", "SKIP", "IPv6-ICMP", "IPv6-NoNxt", "IPv6-Opts",
    "Any host internal protocol", "CFTP", "Any local network", "SAT-EXPAK", "KRYPTOLAN", "RVD", "IPPC",
    "Any distributed file system", "SAT-MON", "VISA", "IPCU", "CPNX", "CPHB", "WSN", "PVP", "BR-SAT-MON", "SUN-ND",
    "WB-MON", "WB-EXPAK", "ISO-IP", "VMTP", "SECURE-VMTP", "VINES", "TTP", "NSFNET-IGP", "DGP", "TCF", "EIGRP", "OSPF",
    "Sprite-RPC", "LARP", "MTP", "AX.25", "OS", "MICP", "SCC-SP", "ETHERIP", "ENCAP", "Any private encryption scheme",
    "GMTP", "IFMP", "PNNI", "PIM", "ARIS", "SCPS", "QNX", "A/N", "IPComp", "SNP", "Compaq-Peer", "IPX-in-IP", "VRRP",
    "PGM", "Any 0-hop protocol", "L2TP", "DDX", "IATP", "STP", "SRP", "UTI", "SMP", "SM", "PTP", "IS-IS over IPv4",
    "FIRE", "CRTP", "CRUDP", "SSCOPMCE", "IPLT", "SPS", "PIPE", "SCTP", "FC", "RSVP-E2E-IGNORE", "Mobility Header",
    "UDPLite", "MPLS-in-IP", "manet", "HIP", "Shim6", "WESP", "ROHC", "Ethernet", "AGGFRAG", "NSH"};
static_assert(std::size(kIpProtocols) == 146, "keywords 0 to 145");

QString hexAddress(const quint8 *b)
{
    static const char digits[] = "0123456789ABCDEF";
    QString s(17, QLatin1Char('-'));
    QChar *out = s.data();
    for (int i = 0; i < 6; ++i) {
        out[3 * i] = QLatin1Char(digits[b[i] >> 4]);
        out[3 * i + 1] = QLatin1Char(digits[b[i] & 15]);
    }
    return s;
}

QString dotted(const quint8 *b)
{
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

} // namespace

T1SRowView T1SRowViewOf(const PACells &cells)
{
    T1SRowView v;
    if (cells.Layout() != T1SCompactRow())
        return v;
    const quint64 f = cells.Fields();
    const int n = int(cells.ByteCount());
    if ((f & T1SFieldBeacon) || n < 12)
        return v;
    const qint64 count = qint64(f >> T1SFieldCountShift);
    v.frame = true;
    v.addresses = cells.Bytes();
    v.type = quint16(f & T1SFieldTypeMask);
    v.data = v.addresses + 12;
    v.wireDataBytes = count >= 4 ? count - 4 : count;
    v.dataBytes = int(std::min<qint64>(v.wireDataBytes, n - 12));
    return v;
}

namespace {

QVariant compactCell(const PACells &cells, int i)
{
    const quint64 f = cells.Fields();
    if (f & T1SFieldBeacon) {
        if (i == T1SCell::Information)
            return QStringLiteral("BEACON (0x08)");
        if (i == T1SCell::EtherType || i == T1SCell::Data || i < 0 || i > T1SCell::Information)
            return QVariant();
        return QString();
    }
    const quint8 *bytes = cells.Bytes();
    const int n = int(cells.ByteCount());
    if (n < 12)
        return QVariant();
    const quint8 *data = bytes + 12;
    const int stored = n - 12;
    const qint64 count = qint64(f >> T1SFieldCountShift);
    const quint16 type = quint16(f & T1SFieldTypeMask);
    switch (i) {
    case T1SCell::Destination:
        return hexAddress(bytes);
    case T1SCell::Source:
        return hexAddress(bytes + 6);
    case T1SCell::EtherType:
        return etherTypeLabel(type);
    case T1SCell::IpDestination:
    case T1SCell::IpSource:
    case T1SCell::Protocol:
    case T1SCell::Length: {
        if (type != 0x0800)
            return QStringLiteral("---");
        T1SIpv4Header h;
        if (count >= 20)
            parseIpv4Header(data, stored, h);
        if (i == T1SCell::IpDestination)
            return dotted(h.destination);
        if (i == T1SCell::IpSource)
            return dotted(h.source);
        if (i == T1SCell::Protocol)
            return ipProtocolKeyword(h.protocol);
        return QString::number(h.totalLength);
    }
    case T1SCell::Data: {
        const int shown = int(std::min<qint64>(count >= 4 ? count - 4 : count, stored));
        QByteArray b;
        b.resize(6 + shown);
        char *p = b.data();
        p[0] = 3;
        p[1] = p[3] = char(type >> 8);
        p[2] = p[4] = char(type);
        p[5] = 1;
        if (shown > 0)
            std::memcpy(p + 6, data, size_t(shown));
        return b;
    }
    case T1SCell::Fcs: {
        const quint32 fcs = (f & T1SFieldEnded) ? T1SFrameFcs(data, int(std::min<qint64>(count, 1 << 30)), stored) : 0;
        QString s = QStringLiteral("%1").arg(fcs, 8, 16, QLatin1Char('0')).toUpper();
        if ((f >> T1SFieldErrorShift) & T1SErrFcs)
            s += QStringLiteral("(FCS Error)");
        return s;
    }
    case T1SCell::Esd:
        return T1SEsdText(f);
    case T1SCell::Information:
        return T1SInformationText(f);
    default:
        return QVariant();
    }
}

int compactFrame(const PACells &cells, quint8 *header, const quint8 *&payload, int &payloadBytes, qint64 &wireBytes)
{
    const T1SRowView v = T1SRowViewOf(cells);
    if (!v.frame)
        return 0;
    std::memcpy(header, v.addresses, 12);
    header[12] = quint8(v.type >> 8);
    header[13] = quint8(v.type);
    payload = v.data;
    payloadBytes = v.dataBytes;
    wireBytes = v.wireDataBytes;
    return 1;
}

const PACompactLayout kCompactRow{&compactCell, nullptr, nullptr, &compactFrame};

} // namespace

const PACompactLayout *T1SCompactRow() { return &kCompactRow; }

QString ipProtocolKeyword(int protocol)
{
    return (protocol >= 0 && protocol < int(std::size(kIpProtocols))) ? QString::fromLatin1(kIpProtocols[protocol])
                                                                      : QString();
}

const QString &T1SEtherTypeName(quint16 value)
{
    // Filled once, then only read (from any thread).
    static const std::unique_ptr<QString[]> names = [] {
        std::unique_ptr<QString[]> table(new QString[kEtherTypeNameCount]);
        fillEtherTypeNames(table.get());
        return table;
    }();
    return names[value];
}

quint32 T1SFrameFcs(const quint8 *data, int count, int stored)
{
    const int k = std::max(0, std::min(count, stored));
    if (k == 0)
        return 0;
    quint32 fcs = 0;
    for (int j = std::max(0, k - 4); j < k; ++j)
        fcs = (fcs >> 8) | (quint32(data[j]) << 24);
    // Fewer than four bytes: the latest is still the most significant.
    if (k < 4)
        fcs >>= 8 * (4 - k);
    return fcs;
}

quint8 T1SRowFlags(quint64 f)
{
    if (f & T1SFieldBeacon)
        return 1;
    const quint8 errors = quint8((f >> T1SFieldErrorShift) & 0xF);
    quint8 flags = 3;
    if (errors & (T1SErrNotInTable | T1SErrFormat))
        flags = 7;
    else if (errors & (T1SErrPreamble | T1SErrFcs))
        flags = 6;
    if (f & T1SFieldHb) {
    } else if (f & T1SFieldBrs) {
        flags = 2;
    }
    if (f & T1SFieldOk) {
    } else if (f & (T1SFieldErr | T1SFieldJab)) {
        flags = 6;
    }
    return flags;
}

QString T1SInformationText(quint64 f)
{
    const quint8 errors = quint8((f >> T1SFieldErrorShift) & 0xF);
    if (errors & T1SErrNotInTable)
        return QStringLiteral("Not In Table ");
    if (errors & T1SErrFormat)
        return QStringLiteral("Format Error ");
    if (errors & (T1SErrPreamble | T1SErrFcs)) {
        QString s;
        if (errors & T1SErrPreamble)
            s += QStringLiteral("Preamble Error ");
        if (errors & T1SErrFcs)
            s += QStringLiteral("FCS Error");
        return s;
    }
    const quint16 type = quint16(f & T1SFieldTypeMask);
    const QString &name = T1SEtherTypeName(type);
    if (name.isEmpty() || (type >= 1 && type <= 1500))
        return etherTypeDescription(type);
    return name;
}

QString T1SEsdText(quint64 f)
{
    QString s;
    if (f & T1SFieldHb)
        s = QStringLiteral("HB ");
    else if (f & T1SFieldBrs)
        s = QStringLiteral("BRS ");
    if (f & T1SFieldOk)
        s += QStringLiteral("OK");
    else if (f & T1SFieldErr)
        s += QStringLiteral("ERR");
    else if (f & T1SFieldJab)
        s += QStringLiteral("JAB");
    return s;
}

void clearIpv4Header(T1SIpv4Header &h) { h = T1SIpv4Header(); }

bool parseIpv4Header(const quint8 *b, int n, T1SIpv4Header &h)
{
    clearIpv4Header(h);
    if (!b || n < 20)
        return false;
    h.totalLength = quint16((b[2] << 8) | b[3]);
    h.protocol = b[9];
    std::memcpy(h.source, b + 12, 4);
    std::memcpy(h.destination, b + 16, 4);
    return true;
}

// ---- settings ---------------------------------------------------------------------------

cXBaseT1SParam::cXBaseT1SParam()
{
    trigger = new PATriggerBuffer(XBaseT1STriggerKind);
    SetDefaults();
}

void cXBaseT1SParam::SetLink(bool port, int channel)
{
    m_data[PAParam::PortFlag] = port ? 1 : 0;
    const int ch = port ? 15 : qBound(0, channel, 15);
    SetField(F::Channel, ch);
    PASetLE<quint16>(m_data, PAParam::ChannelMask, port ? 0xC000 : quint16(1u << ch));
}

void cXBaseT1SParam::SetDefaults()
{
    ResetBlob();
    common::SetCaptureDefaults(m_data, 0, 1600, 0x0FFF);
    SetField(F::FirstPosition, 20000);
    SetField(F::SecondPosition, 60000);
    SetField(F::PreambleMax, 6);
    SetField(F::PreambleMin, 1);
    SetSampleRate(200000000);
}

void cXBaseT1SParam::Validate()
{
    BoundField(F::PreambleMax, 1, 16, 6);
    BoundField(F::PreambleMin, 1, Field(F::PreambleMax), 1);
    BoundField(F::FirstPosition, 0, 1000000, 20000);
    BoundField(F::SecondPosition, 0, 1000000, 60000);
    BoundField(F::Channel, 0, 15, 0);
    PASetLE<quint32>(m_data, F::TriggerSelect, TriggerSelect() & ((1u << T1STriggerBitCount) - 1));
    m_data[F::EventDefined] = m_data[F::EventDefined] ? 1 : 0;
    if (GetSampleRate() == 0)
        SetSampleRate(200000000);
}

qint64 cXBaseT1SParam::TickPs() const
{
    const quint64 rate = GetSampleRate();
    return rate ? qint64(1000000000000ull / rate) : 0;
}

void cXBaseT1SParam::ParameterBytes(quint8 p[11]) const
{
    std::memset(p, 0, 11);
    const quint32 s = TriggerSelect();
    auto set = [&](quint32 bit, int byte, int position) {
        if (s & bit)
            p[byte] |= quint8(1u << position);
    };
    set(T1STrigStartOfFrame, 0, 4);
    set(T1STrigEndOfFrame, 0, 3);
    set(T1STrigBeacon, 0, 0);
    set(T1STrigCommit, 0, 2);
    set(T1STrigSsd, 0, 1);
    set(T1STrigEsdBrs, 1, 2);
    set(T1STrigEsdOk, 1, 4);
    set(T1STrigEsdHb, 1, 3);
    set(T1STrigEsdJab, 1, 1);
    set(T1STrigEsdErr, 1, 0);
    set(T1STrigPreambleError, 2, 3);
    set(T1STrigFrameError, 2, 1);
    set(T1STrigFcsError, 2, 0);
    set(T1STrigNotInTable, 2, 2);
    p[3] = quint8(((Field(F::PreambleMax) & 0xF) << 4) | (Field(F::PreambleMin) & 0xF));
    const qint64 tick = TickPs();
    if (tick > 0) {
        p[4] = quint8(Field(F::FirstPosition) / tick);
        p[5] = quint8(Field(F::SecondPosition) / tick);
        p[6] = quint8(100000 / tick);
        p[7] = quint8(p[5] + 1);
    }
}

qint32 cXBaseT1SParam::FwLength() const
{
    // Every selection bit arms the trigger, the defined event's among them.
    return TriggerSelect() ? XBaseT1SFwParamSize : -XBaseT1SFwParamSize;
}

const quint8 *cXBaseT1SParam::BuildFwBlock()
{
    Validate();
    std::memset(m_fw, 0, sizeof(m_fw));
    quint8 params[11];
    ParameterBytes(params);
    quint8 objects[8 * XBaseT1SEventSize];
    std::memset(objects, 0, sizeof(objects));
    if (TriggerSelect() & T1STrigEventTrigger) {
        std::memcpy(objects, m_data + F::Event, XBaseT1SEventSize);
    } else {
        objects[17] = 1;
        objects[23] = 0;
    }
    const int channel = PortFlag() ? 15 : Field(F::Channel);
    const bool armed = TriggerSelect() != 0;
    trigger->Build(m_fw, QList<int>{channel}, params, objects, armed ? 8 : 0);
    // The builder copies the objects only for an armed program; the block
    // carries them either way.
    std::memcpy(m_fw + kFwTrigFamilyOffset + 11, objects, sizeof(objects));
    return m_fw;
}

void cXBaseT1SParam::BuildLaConfig(quint8 *out) const
{
    std::memset(out, 0, PADecodeSettingSize);
    out[0] = 1;
    PASetLE<quint32>(out, 1, 0x40000u);
    PASetLE<quint64>(out, 5, 157621466ull);
    out[129] = 1;
    PASetLE<quint16>(out, 130, 1);
    PASetLE<quint16>(out, 134, quint16(PortFlag() ? 15 : Field(F::Channel)));
    PASetLE<quint16>(out, 390, 1);
}

qint32 cXBaseT1SParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **names, char *display)
{
    if (names && names[0])
        std::memcpy(names[0], "10Base_T1S", 11);
    if (display)
        std::memcpy(display, "10Base_T1S", 11);
    if (!buffer || capacity < PADecodeSettingSize)
        return 0;
    BuildLaConfig(static_cast<quint8 *>(buffer));
    return 1;
}

// ---- filter -----------------------------------------------------------------------------------

namespace {

namespace FF = T1SFilterField;

quint64 macValue(const quint8 *b)
{
    quint64 v = 0;
    for (int i = 0; i < 6; ++i)
        v = (v << 8) | b[i];
    return v;
}

// An address or type text read as a hexadecimal number ("" and text that is
// no number read 0).
quint64 hexCellValue(QString text)
{
    text.remove(QLatin1Char('-'));
    return text.toULongLong(nullptr, 16);
}

} // namespace

cXBaseT1SFilter::cXBaseT1SFilter(PAModuleCtx *ctx) : cFieldFilterBase(ctx, m_data, XBaseT1SFilterBlobSize)
{
    ClearFilter(XBaseT1SFilterBlobSize);
    m_display.setFromBuffer(ExpressionBuffer(), FF::ExpressionSize);
}

bool cXBaseT1SFilter::LoadFilter(const void *stored, int available)
{
    const bool ok = cFieldFilterBase::LoadFilter(stored, available);
    m_display.setFromBuffer(ExpressionBuffer(), FF::ExpressionSize);
    return ok;
}

bool cXBaseT1SFilter::ReadFields(const PARowStore &store, qint64 r, PARowFields &out, QByteArray &scratch) const
{
    const PAReportRecord &row = *store.At(quint64(r));
    if (row.cells.Layout() == T1SCompactRow()) {
        const T1SRowView v = T1SRowViewOf(row.cells);
        if (!v.frame) {   // a BEACON row: empty cells read 0
            out.Set(FieldDestination, 0);
            out.Set(FieldSource, 0);
            out.Set(FieldEtherType, 0);
            return true;
        }
        out.Set(FieldDestination, qint64(macValue(v.addresses)));
        out.Set(FieldSource, qint64(macValue(v.addresses + 6)));
        out.Set(FieldEtherType, v.type);
        out.bytes = v.data;
        out.byteCount = v.dataBytes;
        return true;
    }
    // Rows of plain cells (a capture file's, the framework's own).
    out.Set(FieldDestination, qint64(hexCellValue(row.cells[T1SCell::Destination].toString())));
    out.Set(FieldSource, qint64(hexCellValue(row.cells[T1SCell::Source].toString())));
    out.Set(FieldEtherType, qint64(hexCellValue(leadingToken(row.cells[T1SCell::EtherType].toString())) & 0xFFFF));
    const QByteArray cell = row.cells[T1SCell::Data].toByteArray();
    scratch = cell.size() > 6 ? cell.mid(6) : QByteArray();
    out.bytes = reinterpret_cast<const quint8 *>(scratch.constData());
    out.byteCount = scratch.size();
    return true;
}

void cXBaseT1SFilter::Compile(PAFieldFilter &out) const
{
    // Without "Not" a row that differs is hidden, with it a row that equals.
    auto address = [&](int on, int value, int negated, int field) {
        if (m_data[on])
            out.Add(PAFieldCondition::Equals(field, qint64(PAGetLE<quint64>(m_data, value)),
                                             PAGetLE<quint32>(m_data, negated) == 0));
    };
    address(FF::DestinationOn, FF::DestinationValue, FF::DestinationNot, FieldDestination);
    address(FF::SourceOn, FF::SourceValue, FF::SourceNot, FieldSource);
    if (m_data[FF::EtherTypeOn])
        out.Add(PAFieldCondition::Equals(FieldEtherType, qint64(PAGetLE<qint32>(m_data, FF::EtherTypeValue)),
                                         PAGetLE<quint32>(m_data, FF::EtherTypeNot) == 0));
    if (m_data[FF::DataOn]) {
        const bool negated = PAGetLE<quint32>(m_data, FF::DataNot) != 0;
        const int k = qBound(0, PAGetLE<qint32>(m_data, FF::DataCount), FF::MaxDataValues);
        std::vector<quint8> pattern;
        bool byteValues = true;
        for (int i = 0; i < k; ++i) {
            const qint32 v = PAGetLE<qint32>(m_data, FF::DataValues + 4 * i);
            byteValues = byteValues && v >= 0 && v <= 0xFF;
            pattern.push_back(quint8(v));
        }
        if (byteValues) {
            // An empty pattern never matches: no values hide every row, or with "Not" none.
            out.Add(PAFieldCondition::BytesBegin(pattern, !negated));
        } else if (!negated) {
            // A value no byte can hold: no row begins with it.
            out.Add(PAFieldCondition::AtLeastBytes(std::numeric_limits<int>::max()).Then(PAFieldCondition::Next,
                                                                                       PAFieldCondition::Hide));
        }
    }
}

bool cXBaseT1SFilter::expressionKeeps(const DisplayFilter &filter, const PAReportRecord &row, Scratch &scratch)
{
    DisplayFilterPacket &packet = scratch.packet;
    if (row.cells.Layout() == T1SCompactRow()) {
        const T1SRowView v = T1SRowViewOf(row.cells);
        if (!v.frame)
            return true;   // BEACON rows stay
        packet.dstMac = macValue(v.addresses);
        packet.srcMac = macValue(v.addresses + 6);
        packet.typeOrLength = v.type;
        if (filter.needsPayload()) {
            packet.payload.resize(v.dataBytes);
            if (v.dataBytes > 0)
                std::memcpy(packet.payload.data(), v.data, size_t(v.dataBytes));
        } else {
            packet.payload.resize(0);
        }
        return filter.matches(packet);
    }
    QVariant cells[PAReportCellCount];
    for (int i = 0; i <= T1SCell::Data; ++i)
        cells[i] = row.cells[i];
    PAEthernetFrame &plain = scratch.plainFrame;
    if (!PARowToEthernetPacket(cells, T1SCell::Destination, T1SCell::Source, T1SCell::EtherType, T1SCell::Data,
                               filter.needsPayload(), plain))
        return true;   // an empty address cell: not judged by the expression
    packet.dstMac = plain.destination;
    packet.srcMac = plain.source;
    packet.typeOrLength = quint16(plain.etherType);
    packet.payload = plain.payload;
    return filter.matches(packet);
}

bool cXBaseT1SFilter::AcceptRow(const PARowStore &store, qint64 r)
{
    if (!IsEnabled() || r < 0 || r >= store.Count())
        return true;
    const std::shared_ptr<const DisplayFilter> expression = m_display.snapshot();
    Scratch scratch;
    if (expression && !expressionKeeps(*expression, *store.At(quint64(r)), scratch))
        return false;
    PARowFields f;
    f.row = r;
    QByteArray bytes;
    return !ReadFields(store, r, f, bytes) || Compiled().Accepts(f);
}

quint8 cXBaseT1SFilter::RowPredicate(qint64 r, int)
{
    const PARowStore *store = FilterStore();
    return (!store || AcceptRow(*store, r)) ? 1 : 0;
}

void cXBaseT1SFilter::RowPredicates(qint64 first, qint64 count, int, quint8 *out)
{
    if (count <= 0 || !out)
        return;
    const PARowStore *store = FilterStore();
    if (!IsEnabled() || !store) {
        std::memset(out, 1, size_t(qMax<qint64>(count, 0)));
        return;
    }
    // One snapshot and one compiled list for the whole batch.
    const std::shared_ptr<const DisplayFilter> expression = m_display.snapshot();
    const PAFieldFilter &conditions = Compiled();
    const qint64 n = store->Count();
    QByteArray bytes;
    Scratch scratch;
    if (expression && expression->needsPayload())
        scratch.packet.payload.reserve(XBaseT1SFrameDataSize);
    for (qint64 i = 0; i < count; ++i) {
        const qint64 r = first + i;
        if (r < 0 || r >= n) {
            out[i] = 1;
            continue;
        }
        if (expression && !expressionKeeps(*expression, *store->At(quint64(r)), scratch)) {
            out[i] = 0;
            continue;
        }
        PARowFields f;
        f.row = r;
        out[i] = (!ReadFields(*store, r, f, bytes) || conditions.Accepts(f)) ? 1 : 0;
    }
}

// ---- frame detail --------------------------------------------------------------------------

bool t1sFrameDetailHtml(const PARowStore *store, quint32 value, const QByteArray &data, const QModelIndex &cell,
                        QString &out)
{
    QByteArray bytes;
    QString destination, source, fcs, esd;
    const int column = cell.column() - 1;
    if (store && cell.row() >= 0 && cell.row() < store->Count() && column >= 0 && column < PAReportCellCount) {
        const PAReportRecord &row = *store->At(quint64(cell.row()));
        bytes = row.cells[column].toByteArray();
        destination = row.cells[T1SCell::Destination].toString();
        source = row.cells[T1SCell::Source].toString();
        fcs = row.cells[T1SCell::Fcs].toString();
        esd = row.cells[T1SCell::Esd].toString();
    } else if (!data.isEmpty()) {
        bytes = QByteArray(6, '\0') + data;   // the cell's bytes as the caller has them
    }
    if (bytes.isEmpty())
        return true;
    const QByteArray frameData = bytes.mid(6);
    out.clear();
    EthPacketDissector dissector;
    dissector.dissect(destination, source, quint16(value & 0xFFFF), frameData);
    out += EthPacketHtml(dissector);
    out += QStringLiteral("<table border='1' cellspacing='0' cellpadding='3' style='border-collapse:collapse; "
                          "font-family:Consolas,monospace; font-size:9pt;'>");
    out += QStringLiteral("<tr style='background:#D4E6F1;color:#1B4F72;'><th width='140' align='left'>Field</th>"
                          "<th width='260' align='left'>Value</th></tr>");
    out += QStringLiteral("<tr><td colspan='2' style='background:#E8E8E8;'><b>10BASE-T1S Frame</b></td></tr>");
    out += QStringLiteral("<tr><td>FCS</td><td>%1</td></tr>").arg(fcs.toHtmlEscaped());
    out += QStringLiteral("<tr><td>ESD</td><td>%1</td></tr>").arg(esd.toHtmlEscaped());
    out += QStringLiteral("</table>");
    out += ToCourierPreHtml(FormatHexDumpHtml(frameData, 8, 0, QStringLiteral("[Raw Data]"), true, 0));
    return true;
}

// ---- registry entry ------------------------------------------------------------------------

namespace {

qint32 fwParam(PAModuleCtx *ctx, quint8 **out)
{
    auto *p = ctx ? static_cast<cXBaseT1SParam *>(ctx->param) : nullptr;
    if (!p || !out)
        return 0;
    const quint8 *block = p->BuildFwBlock();
    if (!common::CopyFwBlock(block, XBaseT1SFwParamSize, out))
        return 0;
    return p->FwLength();
}

void statusText(QString &out, PAModuleCtx *, qint64) { out = QStringLiteral("n"); }

bool detail(PAModuleCtx *ctx, PARowStore *store, quint32 value, const QByteArray &data, const QModelIndex &cell,
            QString &out)
{
    if (!store && ctx && ctx->decoder)
        store = ctx->decoder->RowStore();
    return t1sFrameDetailHtml(store, value, data, cell, out);
}

qint32 capabilities(PAModuleCtx *) { return 2; }

// Each selection points the dissector's data files ("SomeIpServices.json",
// "RcpEndpoints.json") at the program's data folder, where the endpoint
// settings edit the list and the analysis merges what it learns.
qint32 create(PAModuleCtx *ctx, qint32 id)
{
    setEthernetDataFolder(GetUserDataDir());
    return common::ModuleAdapter<XBaseT1STraits>::Create(ctx, id);
}

} // namespace

const PAColumnDesc *XBaseT1STraits::Columns() { return kCols; }

void XBaseT1STraits::Customize(ProtocolModuleOps &ops)
{
    ops.BuildFwParam = fwParam;
    ops.StatusText = statusText;
    ops.Capabilities = capabilities;
    ops.Detail = detail;
    ops.Create = create;
}

PA_MODULE_REGISTRATION(XBaseT1STraits)

} // namespace pa::modules::t1s
