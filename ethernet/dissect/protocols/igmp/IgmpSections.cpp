#include "ethernet/dissect/protocols/igmp/IgmpSections.h"

#include "ethernet/dissect/EthDissectRegistry.h"
#include "ethernet/dissect/EthTexts.h"

QString igmpTypeName(quint8 type)
{
    switch (type) {
    case 0x11: return QStringLiteral("Membership Query");
    case 0x12: return QStringLiteral("IGMPv1 Membership Report");
    case 0x16: return QStringLiteral("IGMPv2 Membership Report");
    case 0x17: return QStringLiteral("Leave Group");
    case 0x22: return QStringLiteral("IGMPv3 Membership Report");
    default: return QString();
    }
}

QString igmpv3RecordTypeName(quint8 type)
{
    static const char *const names[] = {"MODE_IS_INCLUDE",        "MODE_IS_EXCLUDE",   "CHANGE_TO_INCLUDE_MODE",
                                        "CHANGE_TO_EXCLUDE_MODE", "ALLOW_NEW_SOURCES", "BLOCK_OLD_SOURCES"};
    return type >= 1 && type <= 6 ? QString::fromLatin1(names[type - 1]) : QString();
}

void addIgmpSection(const uchar *p, int length, QList<EthDetailSection> &sections)
{
    if (length < 8)
        return;
    EthDetailSection s(QStringLiteral("IGMP"), QStringLiteral("#EAF2F8"));
    const quint8 type = p[0];
    const QString name = igmpTypeName(type);
    s.addRow(QStringLiteral("Type"), hexValueText(type, 2) + (name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name)));
    if (type == 0x22) {
        s.addRow(QStringLiteral("Checksum"), hexValueText(ethRead16(p + 2), 4));
        const int records = ethRead16(p + 6);
        s.addRow(QStringLiteral("Group Records"), decimalText(quint64(records)));
        int offset = 8;
        for (int shown = 0; shown < records && shown < 16 && offset + 8 <= length; ++shown) {
            const quint8 recordType = p[offset];
            const int aux = p[offset + 1];
            const int sources = ethRead16(p + offset + 2);
            const QString typeName = igmpv3RecordTypeName(recordType);
            s.addRow(QStringLiteral("Record %1").arg(shown + 1),
                     QStringLiteral("%1, group %2, %3 source(s)")
                         .arg(typeName.isEmpty() ? QString::number(recordType) : typeName, ipv4AddressText(p + offset + 4))
                         .arg(sources));
            offset += 8 + 4 * aux + 4 * sources;
        }
    } else {
        if (type == 0x11)
            s.addRow(QStringLiteral("Max Response Time"), QStringLiteral("%1 s").arg(p[1] / 10.0, 0, 'f', 1));
        s.addRow(QStringLiteral("Checksum"), hexValueText(ethRead16(p + 2), 4));
        s.addRow(QStringLiteral("Group Address"), ipv4AddressText(p + 4));
        if (type == 0x11 && length >= 12) {
            s.addRow(QStringLiteral("S Flag / QRV"), QStringLiteral("%1 / %2").arg((p[8] >> 3) & 1).arg(p[8] & 7));
            s.addRow(QStringLiteral("QQIC"), decimalText(p[9]));
            s.addRow(QStringLiteral("Number of Sources"), decimalText(ethRead16(p + 10)));
        }
    }
    sections.append(s);
}

namespace ethernet::dissect::protocols::igmp {

namespace {

void decodeIgmp(EthPacketDissector &d, const uchar *p, int n)
{
    addIgmpSection(p, n, d.sections);
}

} // namespace

void registerModule()
{
    registerEthIpProtocolDecoder({2, &decodeIgmp, true});
}

} // namespace ethernet::dissect::protocols::igmp
