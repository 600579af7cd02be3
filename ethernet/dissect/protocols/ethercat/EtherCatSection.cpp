#include "ethernet/dissect/protocols/ethercat/EtherCatSection.h"

#include "ethernet/dissect/EthDissectRegistry.h"
#include "ethernet/dissect/EthTexts.h"

QString etherCatCommandName(quint8 command)
{
    static const char *const names[] = {"NOP", "APRD", "APWR", "APRW", "FPRD", "FPWR", "FPRW", "BRD",
                                        "BWR", "BRW",  "LRD",  "LWR",  "LRW",  "ARMW", "FRMW"};
    return command < 15 ? QString::fromLatin1(names[command]) : QString();
}

void addEtherCatSection(const uchar *p, int length, bool overUdp, QList<EthDetailSection> &sections)
{
    if (length < 2)
        return;
    EthDetailSection s(overUdp ? QStringLiteral("EtherCAT (over UDP)") : QStringLiteral("EtherCAT"),
                       QStringLiteral("#E8DAEF"));
    const quint16 header = ethReadLe16(p);
    const int dataLength = header & 0x7FF;
    const int type = header >> 12;
    s.addRow(QStringLiteral("Length"), QStringLiteral("%1 bytes").arg(dataLength));
    const QString typeName = type == 1 ? QStringLiteral("EtherCAT commands (datagrams)")
                             : type == 4 ? QStringLiteral("Network variables")
                             : type == 5 ? QStringLiteral("Mailbox")
                                         : QString();
    s.addRow(QStringLiteral("Type"), decimalText(quint64(type)) + (typeName.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(typeName)));
    if (type == 1) {
        const int areaEnd = qMin(length, dataLength + 2);
        int count = 0;
        if (areaEnd >= 14) {
            int offset = 2;
            while (true) {
                const quint8 command = p[offset], index = p[offset + 1];
                const quint16 lengthWord = ethReadLe16(p + offset + 6);
                const quint16 irq = ethReadLe16(p + offset + 8);
                const int dlen = lengthWord & 0x7FF;
                const QString address = (command >= 10 && command <= 12)
                                            ? QStringLiteral("logical %1").arg(hexValueText(ethReadLe32(p + offset + 2), 8))
                                            : QStringLiteral("ADP %1 / ADO %2")
                                                  .arg(hexValueText(ethReadLe16(p + offset + 2), 4),
                                                       hexValueText(ethReadLe16(p + offset + 4), 4));
                const int next = offset + 12 + dlen;
                const QString wkc = next <= length ? decimalText(ethReadLe16(p + offset + 10 + dlen)) : QStringLiteral("(truncated)");
                ++count;
                if (count <= 16) {
                    const QString name = etherCatCommandName(command);
                    s.addRow(QStringLiteral("Datagram %1").arg(count),
                             QStringLiteral("%1 (%2), index %3, %4, data %5 bytes%6%7, IRQ %8, WKC %9")
                                 .arg(name.isEmpty() ? QStringLiteral("cmd") : name)
                                 .arg(command)
                                 .arg(index)
                                 .arg(address)
                                 .arg(dlen)
                                 .arg((lengthWord & 0x4000) ? QStringLiteral(", circulating") : QString(),
                                      (lengthWord & 0x8000) ? QStringLiteral(", more follow") : QString(),
                                      hexValueText(irq, 4), wkc));
                }
                if (!(lengthWord & 0x8000) || next + 12 > areaEnd)
                    break;
                offset = next;
            }
        }
        if (count > 16)
            s.addRow(QStringLiteral("..."), QStringLiteral("%1 more datagram(s)").arg(count - 16));
    }
    sections.append(s);
}

namespace ethernet::dissect::protocols::ethercat {

namespace {

void decodeFrame(EthPacketDissector &d, const uchar *p, int n)
{
    addEtherCatSection(p, n, false, d.sections);
}

bool matchesUdp(quint16 sp, quint16 dp, bool overTcp)
{
    return !overTcp && (sp == 34980 || dp == 34980);
}

bool decodeUdp(EthPacketDissector &d, const uchar *b, int len)
{
    addEtherCatSection(b, len, true, d.sections);
    return true;
}

bool wouldAppend(const uchar *, int len, bool)
{
    return len >= 2;
}

} // namespace

void registerModule()
{
    registerEthEtherTypeDecoder({0x88A4, &decodeFrame, true});
    EthTransportHandler h;
    h.id = EthTransportEtherCat;
    h.kind = EthTransportKind::Builder;
    h.matches = &matchesUdp;
    h.decode = &decodeUdp;
    h.wouldAppend = &wouldAppend;
    registerEthTransportHandler(h);
}

} // namespace ethernet::dissect::protocols::ethercat
