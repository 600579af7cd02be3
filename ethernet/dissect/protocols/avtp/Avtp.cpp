#include "ethernet/dissect/protocols/avtp/Avtp.h"

#include "ethernet/dissect/EthDissectRegistry.h"
#include "ethernet/dissect/EthTexts.h"
#include "ethernet/dissect/H264Sps.h"
#include "ethernet/dissect/RcpDetails.h"
#include "ethernet/dissect/RcpEndpointTable.h"

namespace {

void readCvfPayload(EthPacketDissector &d, const uchar *p, int n)
{
    EthAvtpInfo &c = d.cvf;
    const bool detail = !d.lean();
    const QByteArray &P = d.avtpPayload;
    const int L = P.size();
    const uchar *pp = reinterpret_cast<const uchar *>(P.constData());
    if (c.formatSubtype == 1 && n >= 28) {
        c.hasH264Timestamp = true;
        c.h264Timestamp = ethRead32(p + 24);
        if (L < 1)
            return;
        c.nalNri = (pp[0] >> 5) & 3;
        c.nalType = pp[0] & 0x1F;
        if (c.nalType == 28 && L >= 2) {
            c.fuStart = pp[1] >> 7;
            c.fuEnd = (pp[1] >> 6) & 1;
            c.fuNalType = pp[1] & 0x1F;
        } else if (c.nalType == 24 && detail) {
            int i = 1;
            while (i + 3 <= L) {
                const int size = ethRead16(pp + i);
                i += 2;
                if (size == 0 || i + size > L)
                    break;
                if (!c.stapNalTypes.isEmpty())
                    c.stapNalTypes += QStringLiteral(", ");
                c.stapNalTypes += h264NalUnitTypeName(pp[i] & 0x1F);
                if ((pp[i] & 0x1F) == 7 && c.spsWidth == 0) {
                    int w = 0, h = 0;
                    if (h264SpsPictureSize(QByteArray::fromRawData(P.constData() + i, size), w, h)) {
                        c.spsWidth = quint16(w);
                        c.spsHeight = quint16(h);
                    }
                }
                i += size;
            }
        } else if (c.nalType == 7 && detail) {
            int w = 0, h = 0;
            if (h264SpsPictureSize(P, w, h)) {
                c.spsWidth = quint16(w);
                c.spsHeight = quint16(h);
            }
        }
    } else if (c.formatSubtype == 0 && L >= 8) {
        c.hasJpegHeader = true;
        c.jpegFragmentOffset = ethRead24(pp + 1);
        c.jpegType = pp[4];
        c.jpegQ = pp[5];
        c.jpegWidth = quint16(pp[6] * 8);
        c.jpegHeight = quint16(pp[7] * 8);
    }
}

// One RCP message (ACF type 13 or 14) at `m` with `bytes` bytes.
void decodeRcp(RcpMessage &r, const uchar *m, int bytes, const QString &destination, const QString &source,
               bool detail, EthDetailSection *section)
{
    const int header = r.acfType == 13 ? 16 : 8;
    r.isRcp = true;
    r.pad = m[2] >> 6;
    r.mtv = (m[2] >> 5) & 1;
    r.byteBusId = quint16(((m[2] & 7) << 8) | m[3]);
    r.evt = m[4] >> 4;
    r.hs = (m[4] >> 1) & 1;
    r.cs = m[4] & 1;
    r.transaction = m[5];
    r.op = (m[6] >> 7) & 1;
    r.rsp = (m[6] >> 6) & 1;
    r.err = (m[6] >> 5) & 1;
    r.ms = (m[6] >> 4) & 1;
    r.segmentOrReadSize = quint16(((m[6] & 15) << 8) | m[7]);
    if (r.acfType == 13)
        r.messageTimestamp = ethRead64(m + 8);
    const int payloadLength = bytes - r.pad - header;
    if (payloadLength > 0 && detail)
        r.payload = QByteArray(reinterpret_cast<const char *>(m + header), payloadLength);
    if (!detail)
        return;

    if (r.byteBusId == 0)
        r.endpointType = QStringLiteral("EP0");
    lookupRcpEndpointType(r.rsp ? source : destination, r.byteBusId, r.endpointType, r.endpointName);

    EthDetailSection &s = *section;
    s.title = QStringLiteral("OPEN Alliance RCP (%1)").arg(acfMessageTypeName(r.acfType));
    s.addRow(QStringLiteral("Message"), rcpOpName(r));
    s.addRow(QStringLiteral("ACF Message Length"),
             QStringLiteral("%1 quadlets (%2 bytes), pad %3").arg(bytes / 4).arg(bytes).arg(r.pad));
    s.addRow(QStringLiteral("Byte Bus ID"), decimalText(r.byteBusId));
    if (!r.endpointType.isEmpty())
        s.addRow(QStringLiteral("Endpoint"), r.endpointName.isEmpty()
                                                 ? r.endpointType
                                                 : QStringLiteral("%1 \"%2\"").arg(r.endpointType, r.endpointName));
    s.addRow(QStringLiteral("Transaction Num"), decimalText(r.transaction));
    s.addRow(QStringLiteral("op / rsp / err / ms"),
             QStringLiteral("%1 (%2) / %3 / %4 / %5")
                 .arg(int(r.op))
                 .arg(r.op ? QStringLiteral("write") : QStringLiteral("read"))
                 .arg(int(r.rsp))
                 .arg(int(r.err))
                 .arg(int(r.ms)));
    s.addRow(QStringLiteral("evt"), QStringLiteral("%1 (ack %2, evt[2:0] %3)")
                                        .arg(hexValueText(r.evt, 1))
                                        .arg((r.evt >> 3) & 1)
                                        .arg(r.evt & 7));
    s.addRow(QStringLiteral("hs / cs"), QStringLiteral("%1 / %2").arg(int(r.hs)).arg(int(r.cs)));
    s.addRow(r.op ? QStringLiteral("Segment Num") : QStringLiteral("Read Size"), decimalText(r.segmentOrReadSize));
    if (r.acfType == 13)
        s.addRow(QStringLiteral("Message Timestamp"),
                 decimalText(r.messageTimestamp) + (r.mtv ? QString() : QStringLiteral(" (mtv 0: not valid)")));
    s.addRow(QStringLiteral("Payload Length"), QStringLiteral("%1 bytes").arg(r.payload.size()));
    r.details = rcpMessageDetails(r, s);
}

void decodeAvtpLayer(EthPacketDissector &d, const uchar *p, int n)
{
    dissectAvtp(d, p, n);
}

} // namespace

void addAvtpControlSections(const uchar *p, int count, const QString &destination, const QString &source,
                            QList<EthDetailSection> &sections, QList<RcpMessage> &rcpMessages, bool detail)
{
    if (count < 1)
        return;
    const quint8 subtype = p[0];
    int header = 0, dataLength = 0;
    if (subtype == 0x82) {
        if (count < 12)
            return;
        header = 12;
        dataLength = ((p[1] & 7) << 8) | p[2];
        if (detail) {
            EthDetailSection s(QStringLiteral("IEEE 1722 NTSCF (Non-Time-Synchronous Control Format)"),
                               QStringLiteral("#FCF3CF"));
            s.addRow(QStringLiteral("Stream Valid"), (p[1] & 0x80) ? QStringLiteral("1") : QStringLiteral("0"));
            s.addRow(QStringLiteral("Data Length"), QStringLiteral("%1 bytes").arg(dataLength));
            s.addRow(QStringLiteral("Sequence Num"), decimalText(p[3]));
            s.addRow(QStringLiteral("Stream ID"),
                     QStringLiteral("%1 / %2").arg(macAddressText(p + 4), hexValueText(ethRead16(p + 10), 4)));
            sections.append(s);
        }
    } else if (subtype == 0x05) {
        if (count < 24)
            return;
        header = 24;
        dataLength = ethRead16(p + 20);
        if (detail) {
            EthDetailSection s(QStringLiteral("IEEE 1722 TSCF (Time-Synchronous Control Format)"),
                               QStringLiteral("#FCF3CF"));
            s.addRow(QStringLiteral("Stream Valid / Media Restart / Timestamp Valid"),
                     QStringLiteral("%1 / %2 / %3").arg((p[1] >> 7) & 1).arg((p[1] >> 3) & 1).arg(p[1] & 1));
            s.addRow(QStringLiteral("Sequence Num"), decimalText(p[2]));
            s.addRow(QStringLiteral("Timestamp Uncertain"), QString::number(p[3] & 1));
            s.addRow(QStringLiteral("AVTP Timestamp"), decimalText(ethRead32(p + 12)));
            s.addRow(QStringLiteral("Stream Data Length"), QStringLiteral("%1 bytes").arg(dataLength));
            s.addRow(QStringLiteral("Stream ID"),
                     QStringLiteral("%1 / %2").arg(macAddressText(p + 4), hexValueText(ethRead16(p + 10), 4)));
            sections.append(s);
        }
    } else {
        return;
    }

    const int end = (dataLength > 0 && header + dataLength <= count) ? header + dataLength : count;
    int pos = header;
    while (pos + 2 <= end) {
        const quint8 type = p[pos] >> 1;
        const int quadlets = ((p[pos] & 1) << 8) | p[pos + 1];
        const int bytes = quadlets * 4;
        RcpMessage r;
        r.acfType = type;
        r.offset = pos;
        r.length = bytes;
        EthDetailSection s(QString(), QStringLiteral("#FEF9E7"));
        if (quadlets == 0 || pos + bytes > end) {
            if (detail) {
                s.title = QStringLiteral("ACF message");
                s.addRow(QStringLiteral("Warning"), QStringLiteral("acf_msg_length %1 quadlets does not fit the %2 byte(s) left")
                                                        .arg(quadlets)
                                                        .arg(end - pos));
                sections.append(s);
            }
            break;
        }
        if ((type == 13 && bytes >= 16) || (type == 14 && bytes >= 8)) {
            decodeRcp(r, p + pos, bytes, destination, source, detail, &s);
        } else if (detail) {
            const QString name = acfMessageTypeName(type);
            s.title = QStringLiteral("ACF %1").arg(name);
            s.addRow(QStringLiteral("ACF Message Type"), QStringLiteral("%1 (%2)").arg(name, hexValueText(type, 2)));
            s.addRow(QStringLiteral("ACF Message Length"), QStringLiteral("%1 quadlets (%2 bytes)").arg(quadlets).arg(bytes));
            s.addRow(QStringLiteral("Data"), payloadHexText(QByteArray::fromRawData(
                                                 reinterpret_cast<const char *>(p + pos + 2), bytes - 2)));
        }
        if (detail)
            sections.append(s);
        rcpMessages.append(r);
        pos += bytes;
    }
}

void dissectAvtp(EthPacketDissector &d, const uchar *p, int n)
{
    if (n < 1)
        return;
    d.hasAvtp = true;
    EthAvtpHeader &a = d.avtp;
    a.subtype = p[0];
    bool control = false;
    if (d.lean())
        avtpSubtypeName(a.subtype, &control);
    else
        a.subtypeName = avtpSubtypeName(a.subtype, &control);
    a.controlFormat = control;
    if (a.subtype == 0x82 || a.subtype == 0x05)
        addAvtpControlSections(p, n, d.destination, d.source, d.sections, d.rcpMessages, !d.lean());
    if (n >= 2) {
        a.streamValid = p[1] >> 7;
        a.version = (p[1] >> 4) & 7;
        a.timestampValid = p[1] & 1;
    }
    if (a.controlFormat || n < 12)
        return;
    a.sequence = p[2];
    if (a.streamValid)
        a.streamId = ethRead64(p + 4);
    if (n < 16)
        return;
    a.timestamp = ethRead32(p + 12);

    if (a.subtype == 0x02 && n >= 22) {
        d.hasAaf = true;
        EthAafHeader &h = d.aaf;
        h.format = p[16];
        h.nominalRateCode = p[17] >> 4;
        h.channelsPerFrame = quint16(((p[17] & 3) << 8) | p[18]);
        h.bitDepth = p[19];
        h.streamDataLength = ethRead16(p + 20);
        if (n <= 24 || d.lean())
            return;
        int len = n - 24;
        if (h.streamDataLength != 0 && h.streamDataLength < len)
            len = h.streamDataLength;
        d.avtpPayload = QByteArray(reinterpret_cast<const char *>(p + 24), len);
    } else if (a.subtype == 0x03 && n >= 24) {
        d.hasCvf = true;
        EthAvtpInfo &c = d.cvf;
        c.format = p[16];
        c.formatSubtype = p[17];
        c.marker = (p[22] >> 4) & 1;
        c.streamDataLength = ethRead16(p + 20);
        const int h = c.formatSubtype == 1 ? 4 : 0;
        if (c.streamDataLength >= h)
            c.streamDataLength = quint16(c.streamDataLength - h);
        c.ptv = (p[22] >> 5) & 1;
        c.evt = p[22] & 15;
        if (n > 24 + h) {
            int len = n - 24 - h;
            if (c.streamDataLength != 0 && c.streamDataLength < len)
                len = c.streamDataLength;
            // The lean form reads the payload in place: it is only looked at here.
            if (d.lean())
                d.avtpPayload = QByteArray::fromRawData(reinterpret_cast<const char *>(p + 24 + h), len);
            else
                d.avtpPayload = QByteArray(reinterpret_cast<const char *>(p + 24 + h), len);
        }
        readCvfPayload(d, p, n);
        if (d.lean())
            d.avtpPayload.clear();
    }
}

namespace ethernet::dissect::protocols::avtp {

void registerModule()
{
    registerEthEtherTypeDecoder({0x22F0, &decodeAvtpLayer, false});
}

} // namespace ethernet::dissect::protocols::avtp
