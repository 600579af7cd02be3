#include "ethernet/dissect/EthPacketHtml.h"

#include "ethernet/dissect/EthTexts.h"
#include "ethernet/dissect/SomeIpServiceTable.h"

#include <QRegularExpression>

namespace {

QString hx(quint64 v, int digits)
{
    return QStringLiteral("0x") + QString::number(v, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

class Table
{
public:
    Table()
    {
        m_html.reserve(4096);
        m_html += QStringLiteral(
            "<table border='1' cellspacing='0' cellpadding='3' style='border-collapse:collapse; "
            "font-family:Consolas,monospace; font-size:9pt;'>"
            "<tr style='background:#D4E6F1;color:#1B4F72;'><th width='140' align='left'>Field</th>"
            "<th width='260' align='left'>Value</th></tr>");
    }
    void section(const QString &colour, const QString &title)
    {
        m_html += QStringLiteral("<tr><td colspan='2' style='background:%1;'><b>%2</b></td></tr>")
                      .arg(colour, ethHtmlEscaped(title));
    }
    void row(const QString &field, const QString &value)
    {
        m_html += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>").arg(ethHtmlEscaped(field), ethHtmlEscaped(value));
    }
    QString &raw() { return m_html; }
    QString finish()
    {
        m_html += QStringLiteral("</table>");
        return m_html;
    }

private:
    QString m_html;
};

QString yesNo(bool v)
{
    return v ? QStringLiteral("Yes") : QStringLiteral("No");
}

void ethernetSection(Table &t, const EthPacketDissector &d)
{
    t.section(QStringLiteral("#E8E8E8"), QStringLiteral("Ethernet"));
    t.row(QStringLiteral("Destination"), d.destination);
    t.row(QStringLiteral("Source"), d.source);
    const quint16 type = d.etherType;
    if (type >= 1 && type <= 1500) {
        t.row(QStringLiteral("Length"), QStringLiteral("%1 bytes (%2) -- IEEE 802.3 Length field").arg(type).arg(hx(type, 4)));
        if (d.hasLlc && d.llc.available > d.llc.lengthField)
            t.row(QStringLiteral("Padding"),
                  QStringLiteral("%1 byte(s) after the %2 data bytes (frame padded to the 46-byte minimum)")
                      .arg(d.llc.available - d.llc.lengthField)
                      .arg(d.llc.lengthField));
        if (d.hasLlc && d.llc.available < d.llc.lengthField)
            t.row(QStringLiteral("Length mismatch"), QStringLiteral("the Length says %1 bytes but only %2 are present")
                                                         .arg(d.llc.lengthField)
                                                         .arg(d.llc.available));
    } else {
        const QString description = d.etherTypeDescription();
        t.row(QStringLiteral("Type"), description.isEmpty() ? hx(type, 4)
                                                            : QStringLiteral("%1 (%2)").arg(hx(type, 4), description));
    }
}

void llcSections(Table &t, const EthPacketDissector &d)
{
    const EthLlcHeader &l = d.llc;
    t.section(QStringLiteral("#EAEDED"), QStringLiteral("IEEE 802.2 LLC"));
    auto sap = [](quint8 v, const QString &set, const QString &clear) {
        const QString name = llcSapName(v);
        return QStringLiteral("%1%2 (%3)").arg(hx(v, 2), name.isEmpty() ? QString() : QStringLiteral(" ") + name,
                                               (v & 1) ? set : clear);
    };
    t.row(QStringLiteral("DSAP"), sap(l.dsap, QStringLiteral("group"), QStringLiteral("individual")));
    t.row(QStringLiteral("SSAP"), sap(l.ssap, QStringLiteral("response"), QStringLiteral("command")));
    const QString kind = !l.twoByteControl        ? QStringLiteral("unnumbered")
                         : (l.control & 0x100)    ? QStringLiteral("supervisory")
                                                  : QStringLiteral("information");
    t.row(QStringLiteral("Control"), QStringLiteral("%1 (%2)").arg(hx(l.control, l.twoByteControl ? 4 : 2), kind));
    if (!l.hasSnap)
        return;
    t.section(QStringLiteral("#EAEDED"), QStringLiteral("SNAP"));
    t.row(QStringLiteral("OUI"), QString::number(l.snapOui, 16).toUpper().rightJustified(6, QLatin1Char('0')));
    const QString description = l.snapOui == 0 ? etherTypeDescription(l.snapPid) : QString();
    t.row(QStringLiteral("Protocol ID"),
          hx(l.snapPid, 4) + (description.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(description)));
}

void ipv4Section(Table &t, const EthIpv4Header &h)
{
    t.section(QStringLiteral("#D5F5E3"), QStringLiteral("IPv4"));
    t.row(QStringLiteral("Version / IHL"),
          QStringLiteral("%1 / %2 (%3 bytes)").arg(h.version).arg(h.headerLength).arg(h.headerLength * 4));
    t.row(QStringLiteral("Total Length"), QString::number(h.totalLength));
    t.row(QStringLiteral("Identification"), hx(h.identification, 4));
    t.row(QStringLiteral("Flags / Frag Offset"), QStringLiteral("%1 / %2").arg(h.flags).arg(h.fragmentOffset));
    t.row(QStringLiteral("TTL"), QString::number(h.ttl));
    t.row(QStringLiteral("Protocol"), ipProtocolName(h.protocol));
    t.row(QStringLiteral("Header Checksum"), hx(h.checksum, 4));
    t.row(QStringLiteral("Source"), h.sourceText);
    t.row(QStringLiteral("Destination"), h.destinationText);
}

void ipv6Section(Table &t, const EthIpv6Header &h)
{
    t.section(QStringLiteral("#D5F5E3"), QStringLiteral("IPv6"));
    t.row(QStringLiteral("Version"), QString::number(h.version));
    t.row(QStringLiteral("Traffic Class"), hx(h.trafficClass, 2));
    t.row(QStringLiteral("Flow Label"), hx(h.flowLabel, 5));
    t.row(QStringLiteral("Payload Length"), QString::number(h.payloadLength));
    t.row(QStringLiteral("Next Header"), ipProtocolName(h.nextHeader));
    if (h.extensionBytes != 0)
        t.row(QStringLiteral("Upper-Layer Protocol"), QStringLiteral("%1 (after %2 bytes of extension headers)")
                                                          .arg(ipProtocolName(h.upperProtocol))
                                                          .arg(h.extensionBytes));
    t.row(QStringLiteral("Hop Limit"), QString::number(h.hopLimit));
    t.row(QStringLiteral("Source"), h.sourceText);
    t.row(QStringLiteral("Destination"), h.destinationText);
}

void avtpSections(Table &t, const EthPacketDissector &d)
{
    const EthAvtpHeader &a = d.avtp;
    t.section(QStringLiteral("#FCF3CF"), QStringLiteral("IEEE 1722 (AVTP)"));
    t.row(QStringLiteral("Subtype"), QStringLiteral("%1 (%2)").arg(a.subtypeName, hx(a.subtype, 2)));
    t.row(QStringLiteral("Version"), QString::number(a.version));
    if (a.subtype == 0x82)
        return;
    if (a.controlFormat) {
        t.raw() += QStringLiteral("<tr><td colspan='2'><i>Control format header not decoded (layout differs from "
                                  "the stream AVTPDU common header)</i></td></tr>");
        return;
    }
    t.row(QStringLiteral("Stream ID Valid"), yesNo(a.streamValid));
    if (a.streamValid)
        t.row(QStringLiteral("Stream ID"), hx(a.streamId, 16));
    t.row(QStringLiteral("Sequence Num"), QString::number(a.sequence));
    if (a.timestampValid)
        t.row(QStringLiteral("Timestamp"), QString::number(a.timestamp));

    if (d.hasAaf) {
        const EthAafHeader &h = d.aaf;
        t.section(QStringLiteral("#FEF9E7"), QStringLiteral("AAF (Audio)"));
        t.row(QStringLiteral("Format"), hx(h.format, 2));
        const quint32 rate = aafNominalSampleRate(h);
        t.row(QStringLiteral("Sample Rate"), rate ? QStringLiteral("%1 Hz").arg(rate) : QStringLiteral("USER/unknown"));
        t.row(QStringLiteral("Channels"), QString::number(h.channelsPerFrame));
        t.row(QStringLiteral("Bit Depth"), QString::number(h.bitDepth));
        t.row(QStringLiteral("Stream Data Length"), QStringLiteral("%1 bytes").arg(h.streamDataLength));
        return;
    }
    if (!d.hasCvf)
        return;
    const EthAvtpInfo &c = d.cvf;
    t.section(QStringLiteral("#FEF9E7"), QStringLiteral("CVF (Video)"));
    t.row(QStringLiteral("Format"), hx(c.format, 2));
    t.row(QStringLiteral("Format Subtype"), cvfFormatSubtypeName(c));
    t.row(QStringLiteral("Marker (frame end)"), yesNo(c.marker));
    t.row(QStringLiteral("Stream Data Length"), QStringLiteral("%1 bytes").arg(c.streamDataLength));
    t.row(QStringLiteral("PTV / EVT"), QStringLiteral("%1 / %2").arg(yesNo(c.ptv)).arg(c.evt));
    if (c.hasJpegHeader) {
        t.section(QStringLiteral("#FCF3CF"), QStringLiteral("MJPEG (RFC 2435)"));
        t.row(QStringLiteral("Picture Size"), QStringLiteral("%1 x %2").arg(c.jpegWidth).arg(c.jpegHeight));
        t.row(QStringLiteral("JPEG Type"), QString::number(c.jpegType));
        t.row(QStringLiteral("Q"), c.jpegQ >= 128
                                       ? QStringLiteral("%1 (quantization tables in the frame's first packet)").arg(c.jpegQ)
                                       : QString::number(c.jpegQ));
        t.row(QStringLiteral("Fragment Offset"), QStringLiteral("%1 bytes").arg(c.jpegFragmentOffset));
    }
    if (c.hasH264Timestamp) {
        t.section(QStringLiteral("#FCF3CF"), QStringLiteral("H.264 (RFC 6184)"));
        t.row(QStringLiteral("H.264 Timestamp"), hx(c.h264Timestamp, 8));
        t.row(QStringLiteral("NAL Type"), QStringLiteral("%1 (%2)").arg(c.nalType).arg(h264NalUnitTypeName(c.nalType)));
        t.row(QStringLiteral("NAL Ref IDC"), QString::number(c.nalNri));
        if (c.nalType == 28) {
            const QString fragment = (c.fuStart && c.fuEnd) ? QStringLiteral("Start + End")
                                     : c.fuStart            ? QStringLiteral("Start")
                                     : c.fuEnd              ? QStringLiteral("End")
                                                            : QStringLiteral("Middle");
            t.row(QStringLiteral("Fragment"), fragment);
            t.row(QStringLiteral("Fragmented NAL Type"),
                  QStringLiteral("%1 (%2)").arg(c.fuNalType).arg(h264NalUnitTypeName(c.fuNalType)));
        }
        if (!c.stapNalTypes.isEmpty())
            t.row(QStringLiteral("Aggregated NAL Units"), c.stapNalTypes);
        if (c.spsWidth != 0)
            t.row(QStringLiteral("Picture Size (SPS)"), QStringLiteral("%1 x %2").arg(c.spsWidth).arg(c.spsHeight));
    }
}

QString tcpFlagsText(quint16 f)
{
    static const char *const names[] = {"NS", "CWR", "ECE", "URG", "ACK", "PSH", "RST", "SYN", "FIN"};
    QString t;
    for (int i = 0; i < 9; ++i)
        if (f & (1u << (8 - i))) {
            if (!t.isEmpty())
                t += QLatin1Char(' ');
            t += QLatin1String(names[i]);
        }
    return t;
}

} // namespace

QString EthPacketHtml(const EthPacketDissector &d)
{
    Table t;
    ethernetSection(t, d);
    if (d.hasVlan) {
        t.section(QStringLiteral("#EBDEF0"), QStringLiteral("802.1Q Tag"));
        t.row(QStringLiteral("PCP / DEI"), QStringLiteral("%1 / %2").arg(d.vlan.pcp).arg(d.vlan.dei ? 1 : 0));
        t.row(QStringLiteral("VLAN ID"), QString::number(d.vlan.vid));
        t.row(QStringLiteral("Inner Type"), hx(d.vlan.innerEtherType, 4));
    }
    if (d.hasLlc)
        llcSections(t, d);
    if (d.hasIpv4)
        ipv4Section(t, d.ipv4);
    else if (d.hasIpv6)
        ipv6Section(t, d.ipv6);
    else if (d.hasAvtp)
        avtpSections(t, d);
    if (d.hasUdp) {
        t.section(QStringLiteral("#D6EAF8"), QStringLiteral("UDP"));
        t.row(QStringLiteral("Source Port"), portLabel(0, d.udp.sourcePort));
        t.row(QStringLiteral("Destination Port"), portLabel(0, d.udp.destinationPort));
        t.row(QStringLiteral("Length"), QString::number(d.udp.length));
    } else if (d.hasTcp) {
        t.section(QStringLiteral("#D6EAF8"), QStringLiteral("TCP"));
        t.row(QStringLiteral("Source Port"), portLabel(1, d.tcp.sourcePort));
        t.row(QStringLiteral("Destination Port"), portLabel(1, d.tcp.destinationPort));
        t.row(QStringLiteral("Sequence Number"), QString::number(d.tcp.sequence));
        t.row(QStringLiteral("Ack Number"), QString::number(d.tcp.acknowledgement));
        t.row(QStringLiteral("Flags"), tcpFlagsText(d.tcp.flags));
        t.row(QStringLiteral("Window"), QString::number(d.tcp.window));
    }
    if (d.hasDoip) {
        t.section(QStringLiteral("#FADBD8"), QStringLiteral("DoIP (ISO 13400)"));
        t.row(QStringLiteral("Protocol Version"), hx(d.doip.version, 2));
        t.row(QStringLiteral("Payload Type"), QStringLiteral("%1 (%2)").arg(d.doip.payloadTypeName, hx(d.doip.payloadType, 4)));
        t.row(QStringLiteral("Payload Length"), QString::number(d.doip.payloadLength));
    } else if (d.hasSomeIp) {
        const int n = 1 + d.moreSomeIp.size();
        someIpHtmlRows(t.raw(), d.someIp, n > 1 ? QStringLiteral(" (message 1 of %1)").arg(n) : QString());
        for (int i = 0; i < d.moreSomeIp.size(); ++i)
            someIpHtmlRows(t.raw(), d.moreSomeIp[i], QStringLiteral(" (message %1 of %2)").arg(i + 2).arg(n));
        if (d.someIpTrailingBytes > 0)
            t.raw() += QStringLiteral("<tr><td>Trailing Data</td><td style='color:#C0392B;'>%1 byte(s) after the last "
                                      "SOME/IP message are not a SOME/IP message</td></tr>")
                           .arg(d.someIpTrailingBytes);
    }
    static const QRegularExpression colourForm(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    for (const EthDetailSection &s : d.sections) {
        // The colour stands in an attribute: only the "#RRGGBB" form is placed there.
        t.section(colourForm.match(s.colour).hasMatch() ? s.colour : QStringLiteral("#EEEEEE"), s.title);
        for (const EthDetailRow &r : s.rows)
            t.row(r.field, r.value);
    }
    return t.finish();
}
