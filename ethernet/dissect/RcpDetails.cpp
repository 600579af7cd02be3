#include "ethernet/dissect/RcpDetails.h"

#include "ethernet/dissect/EthTexts.h"

#include <QStringList>

namespace {

const char *const kErrors[] = {
    "UNSUPPORTED_CMD", "SEQUENCER_NOT_KNOWN", "UNAUTHORIZED_ACCESS", "LOCKED_MEM_ACCESS", "REQUEST_CANCELED",
    "REQUEST_NOT_FOUND", "EP_ERROR", "EP_NOT_FOUND", "PWM_IN_NO_SIGNAL", "REQ_STORAGE_OVERFLOW",
    "REQUEST_REJECTED", "POCI_FAILURE", "PRESENTATION_TIME_TOO_FAR", "GPTP_FAIL", "INVALID_PARAMETER",
    "CHAIN_ABORTED", "CHAIN_ERROR",
};

const char *const kSemantics[] = {"Replace", "OR",  "AND",      "XOR",
                                  "Reserved", "Add", "Subtract", "Reconfigure (direction mask)"};

const char *const kSpiFields[] = {"spi_baud_rate", "spi_baud_rate", "cfg (CPOL/CPHA/CS)", "CS lead time",
                                  "CS trail time", "bits max",      "pause min",          "reserved"};

bool isGpioLike(const QString &t)
{
    return t == QLatin1String("GPIO") || t == QLatin1String("PWM_OUT");
}

quint32 payloadWord(const QByteArray &p, int at, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | quint8(p[at + i]);
    return v;
}

QString registerRows(const RcpMessage &m, EthDetailSection &s)
{
    const QByteArray &P = m.payload;
    const int L = P.size();
    const quint32 start = payloadWord(P, 0, 2);
    s.addRow(QStringLiteral("Start Address"), hexValueText(start, 4));
    for (int i = 2; i < L && i < 66; ++i) {
        const int r = int(start) + i - 2;
        const QString name = rcpEp0RegisterName(m.endpointType, r);
        s.addRow(QStringLiteral("  %1%2").arg(hexValueText(quint32(r), 4),
                                             name.isEmpty() ? QString() : QStringLiteral(" ") + name),
                 hexValueText(quint8(P[i]), 2));
    }
    if (m.byteBusId == 0)
        return QStringLiteral("register %1").arg(hexValueText(start, 4));
    return QStringLiteral("config %1, %2 byte(s)").arg(hexValueText(start, 4)).arg(L - 2);
}

QString genericRows(const RcpMessage &m, EthDetailSection &s)
{
    if (!m.payload.isEmpty())
        s.addRow(QStringLiteral("Payload"), payloadHexText(m.payload, 64));
    return QString();
}

} // namespace

QString rcpErrorCodeName(int code)
{
    if (code >= 1 && code <= 17)
        return QString::fromLatin1(kErrors[code - 1]);
    return QStringLiteral("error %1").arg(code);
}

QString rcpWriteSemanticsName(int ch)
{
    return ch >= 0 && ch <= 7 ? QString::fromLatin1(kSemantics[ch]) : QString();
}

QString rcpPinListText(quint32 value)
{
    QStringList pins;
    for (int b = 0; b < 32; ++b)
        if (value & (1u << b))
            pins << QStringLiteral("IO%1").arg(b);
    return pins.isEmpty() ? QStringLiteral("none") : pins.join(QStringLiteral(", "));
}

QString rcpEp0RegisterName(const QString &type, int r)
{
    switch (r) {
    case 0:
        return QStringLiteral("EP_LEN");
    case 2:
        return QStringLiteral("EP_ENABLE_CLR");
    case 3:
        return QStringLiteral("EP_OPTIONS");
    default:
        break;
    }
    if (type == QLatin1String("GPIO")) {
        if (r == 1)
            return QStringLiteral("IO_MAX");
        if (r == 4 || r == 5)
            return QStringLiteral("BASE_CLK");
        if (r == 6 || r == 7)
            return QStringLiteral("EP_STATUS");
        if (r == 8)
            return QStringLiteral("CLK_DIVIDER");
        if (r >= 9 && r <= 40)
            return QStringLiteral("DEBOUNCE_IO%1").arg(r - 9);
    } else if (type == QLatin1String("SPI")) {
        if (r == 1)
            return QStringLiteral("NR_CS");
        if (r == 4 || r == 5)
            return QStringLiteral("EP_STATUS");
        if (r >= 6 && r <= 53)
            return QStringLiteral("CH%1 %2").arg((r - 6) / 8).arg(QString::fromLatin1(kSpiFields[(r - 6) % 8]));
    } else if (type == QLatin1String("I2C")) {
        switch (r) {
        case 1:
            return QStringLiteral("Reserved");
        case 4: case 5:
            return QStringLiteral("base_clk");
        case 6: case 7:
            return QStringLiteral("ep_status");
        case 8:
            return QStringLiteral("clock_divider");
        case 9:
            return QStringLiteral("i2c_mode");
        case 10:
            return QStringLiteral("trail");
        default:
            break;
        }
    }
    return QString();
}

QString rcpOpName(const RcpMessage &m)
{
    if (m.rsp) {
        if (m.evt == 15)
            return QStringLiteral("Acknowledge");
        if (m.err)
            return QStringLiteral("Error Response");
        return m.op ? QStringLiteral("Write Response") : QStringLiteral("Read Response");
    }
    if (m.op && (m.evt & 7) == 7 && !isGpioLike(m.endpointType))
        return QStringLiteral("Configuration Write");
    return m.op ? QStringLiteral("Write Request") : QStringLiteral("Read Request");
}

QString RcpMessage::summary() const
{
    QString t = rcpOpName(*this);
    if (!endpointType.isEmpty()) {
        QString prefix = endpointType;
        if (!endpointName.isEmpty())
            prefix += QStringLiteral(" \"%1\"").arg(endpointName);
        t = prefix + QLatin1Char(' ') + t;
    } else if (byteBusId == 0) {
        t = QStringLiteral("EP0 ") + t;
    }
    t += QStringLiteral(" bus %1 txn %2").arg(byteBusId).arg(transaction);
    if (!details.isEmpty())
        t += QStringLiteral(": ") + details;
    return t;
}

QString rcpMessageDetails(const RcpMessage &m, EthDetailSection &s)
{
    const QByteArray &P = m.payload;
    const int L = P.size();
    const int ch = m.evt & 7;
    const QString &T = m.endpointType;

    if (m.rsp && m.evt == 15)
        return QString();
    if (m.rsp && m.err) {
        if (L == 0)
            return QString();
        const int code = (L >= 2 && quint8(P[0]) == 0) ? quint8(P[1]) : quint8(P[0]);
        s.addRow(QStringLiteral("Error Code"), QStringLiteral("%1 (%2)").arg(code).arg(rcpErrorCodeName(code)));
        return rcpErrorCodeName(code);
    }
    if (!m.rsp && m.op && ch == 7 && !isGpioLike(T)) {
        if (L < 2)
            return QString();
        return registerRows(m, s);
    }
    if (m.byteBusId == 0 && !m.rsp && L >= 2)
        return registerRows(m, s);
    if (m.byteBusId == 0 && m.rsp && !m.op && L >= 14) {
        s.addRow(QStringLiteral("If read from 0x0000: magic"), hexValueText(payloadWord(P, 0, 4), 8));
        s.addRow(QStringLiteral("If read from 0x0000: svr_version"), hexValueText(payloadWord(P, 4, 4), 8));
        s.addRow(QStringLiteral("If read from 0x0000: vendor_id"), hexValueText(payloadWord(P, 8, 2), 4));
        s.addRow(QStringLiteral("If read from 0x0000: device_id"), hexValueText(payloadWord(P, 10, 2), 4));
        s.addRow(QStringLiteral("If read from 0x0000: svr_ep_count"), decimalText(payloadWord(P, 12, 2)));
        return QString();
    }
    if (isGpioLike(T)) {
        const bool writeRequest = m.op && !m.rsp;
        if (writeRequest)
            s.addRow(QStringLiteral("Write Semantics (evt[2:0])"),
                     QStringLiteral("%1 (%2)").arg(rcpWriteSemanticsName(ch)).arg(ch));
        if (T == QLatin1String("GPIO") && L == 4) {
            const quint32 v = payloadWord(P, 0, 4);
            s.addRow(m.rsp ? QStringLiteral("Pin Levels") : QStringLiteral("Pin Mask"), hexValueText(v, 8));
            s.addRow(QStringLiteral("  High / set pins"), rcpPinListText(v));
            return writeRequest ? QStringLiteral("%1 %2").arg(rcpWriteSemanticsName(ch), hexValueText(v, 8))
                                : hexValueText(v, 8);
        }
        return genericRows(m, s);
    }
    if (T == QLatin1String("SPI")) {
        s.addRow(QStringLiteral("Channel (evt[2:0])"), decimalText(quint64(ch)));
        const QString data = L == 0 ? QStringLiteral("(none)") : payloadHexText(P, 64);
        if (!m.rsp) {
            s.addRow(QStringLiteral("Transfer Length"),
                     QStringLiteral("%1 byte(s)").arg(qMax(L, int(m.segmentOrReadSize))));
            s.addRow(QStringLiteral("PICO (MOSI) Data"), data);
            return QStringLiteral("ch%1 tx %2 B, read %3 B").arg(ch).arg(L).arg(m.segmentOrReadSize);
        }
        s.addRow(QStringLiteral("POCI (MISO) Data"), data);
        return QStringLiteral("ch%1 rx %2 B").arg(ch).arg(L);
    }
    if (T == QLatin1String("I2C")) {
        if (!m.rsp) {
            if (L < 1)
                return QString();
            const quint8 b = quint8(P[0]);
            s.addRow(QStringLiteral("Target Address"), QStringLiteral("%1 (8-bit byte %2, %3)")
                                                           .arg(hexValueText(b >> 1, 2), hexValueText(b, 2),
                                                                (b & 1) ? QStringLiteral("R") : QStringLiteral("W")));
            if (L > 1)
                s.addRow(QStringLiteral("Write Data"), payloadHexText(P.mid(1), 64));
            return QStringLiteral("addr %1 %2")
                .arg(hexValueText(b >> 1, 2),
                     m.op ? QStringLiteral("write %1 B").arg(L - 1)
                          : QStringLiteral("read %1 B").arg(m.segmentOrReadSize));
        }
        if (L == 0)
            return QString();
        s.addRow(QStringLiteral("Read Data"), payloadHexText(P, 64));
        return QStringLiteral("%1 B").arg(L);
    }
    return genericRows(m, s);
}
