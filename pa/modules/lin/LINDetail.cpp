// The detail of a LIN row: the frame decoded (the protected identifier with
// its identifier and parity bits, the data bytes, the checksum with its model
// and whether it matches), or what an error row's error means.

#include "pa/modules/lin/LINModule.h"

#include "pa/framework/PADetailText.h"

namespace pa::modules::lin {

quint8 LinProtectedId(quint8 id)
{
    id &= 0x3F;
    auto bit = [id](int k) { return (id >> k) & 1; };
    const int p0 = bit(0) ^ bit(1) ^ bit(2) ^ bit(4);
    const int p1 = 1 ^ (bit(1) ^ bit(3) ^ bit(4) ^ bit(5));
    return quint8(id | (p0 << 6) | (p1 << 7));
}

quint8 LinChecksum(const quint8 *data, int count, int pid)
{
    unsigned sum = pid >= 0 ? unsigned(pid & 0xFF) : 0u;
    for (int k = 0; k < count; ++k) {
        sum += data[k];
        if (sum > 0xFF)
            sum -= 0xFF;   // the carry is added back in
    }
    return quint8(~sum & 0xFF);
}

bool LinEnhancedChecksum(int version, int model, quint8 pid)
{
    // LIN 1.3 knows the classic checksum only; the diagnostic frames (3Ch,
    // 3Dh) always carry it.
    const int id = pid & 0x3F;
    return version != LINVersion13 && model == 1 && id != 0x3C && id != 0x3D;
}

namespace {

QString hex2(int v) { return QString::asprintf("%02Xh", unsigned(v & 0xFF)); }

// The error row's text, as the instrument reported the error.
QString errorLines(const QString &error, bool enhanced)
{
    QString out = QStringLiteral("LIN error: %1\n").arg(error);
    if (error == LinErrorText(1))
        out += QStringLiteral("The sync field after the break was not 55h; the instrument waits for the next break.\n");
    else if (error == LinErrorText(3))
        out += QStringLiteral("The frame's checksum did not match its bytes under the %1 checksum model of the "
                              "settings; the instrument reports the error in place of the frame.\n")
                   .arg(enhanced ? QStringLiteral("enhanced") : QStringLiteral("classic"));
    else if (error == LinErrorText(2))
        out += QStringLiteral("The parity bits of the protected identifier were wrong.\n");
    else if (error == LinErrorText(4))
        out += QStringLiteral("A character's stop bit was not at the idle level.\n");
    return out;
}

} // namespace

bool LinRowDetail(PAModuleCtx *ctx, const PAReportRecord &row, int, QString &out)
{
    int version = 0, model = 0;
    if (auto *param = ctx ? static_cast<cLINParam *>(ctx->param) : nullptr) {
        version = param->Field(LINParamField::Version);
        model = param->Field(LINParamField::Checksum);
    }
    const QString information = row.cells.At(LINCell::Information).toString();
    int pid = 0;
    const quint8 *data = nullptr;
    int count = 0;
    QByteArray scratch;
    if (!LINRowFields(row, pid, data, count, scratch)) {
        if (information.isEmpty())
            return false;   // a row of the framework's own
        out = ToCourierPreHtml(errorLines(information, version != LINVersion13 && model == 1).toHtmlEscaped());
        return true;
    }
    QString text = QStringLiteral("LIN frame\n");
    const int id = pid & 0x3F;
    const quint8 expectedPid = LinProtectedId(quint8(id));
    text += QStringLiteral("Protected identifier = %1: ID = %2 (%3), parity P0 = %4, P1 = %5")
                .arg(hex2(pid), hex2(id))
                .arg(id)
                .arg((pid >> 6) & 1)
                .arg((pid >> 7) & 1);
    if (expectedPid == pid)
        text += QStringLiteral(", correct\n");
    else
        text += QStringLiteral(", wrong (ID %1 has the protected identifier %2)\n").arg(hex2(id), hex2(expectedPid));

    if (count > 0) {
        QString bytes;
        for (int k = 0; k < count; ++k)
            bytes += QString::asprintf(k ? " %02X" : "%02X", unsigned(data[k]));
        text += QStringLiteral("Data = %1 byte%2: %3\n").arg(count).arg(count == 1 ? "" : "s").arg(bytes);
    } else {
        text += QStringLiteral("Data = none\n");
    }

    const QByteArray sumCell = row.cells.At(LINCell::Checksum).toByteArray();
    if (sumCell.size() >= 2) {
        const quint8 sum = quint8(sumCell[sumCell.size() - 1]);
        const bool enhanced = LinEnhancedChecksum(version, model, quint8(pid));
        const quint8 expected = LinChecksum(data, count, enhanced ? pid : -1);
        text += QStringLiteral("Checksum = %1, %2: ")
                    .arg(hex2(sum), enhanced ? QStringLiteral("enhanced (over the protected identifier and the data)")
                                             : QStringLiteral("classic (over the data)"));
        text += sum == expected ? QStringLiteral("matches\n")
                                : QStringLiteral("does not match (the bytes give %1)\n").arg(hex2(expected));
    } else if (information.contains(QLatin1String("the capture stopped"))) {
        text += QStringLiteral("Checksum = none: the capture stopped before the frame ended\n");
    } else if (information.contains(QLatin1String("frame closed"))) {
        text += QStringLiteral("Checksum = none: the frame was closed at the characters a row keeps\n");
    } else {
        text += QStringLiteral("Checksum = none: the header had no response\n");
    }
    if (!information.isEmpty())
        text += QStringLiteral("Information = %1\n").arg(information);

    QByteArray raw(1, char(pid));
    raw.append(reinterpret_cast<const char *>(data), count);
    if (sumCell.size() >= 2)
        raw.append(sumCell.right(1));
    out = ToCourierPreHtml(text.toHtmlEscaped() + FormatHexDumpHtml(raw, 8, 0, QStringLiteral("[Raw Data]"), true, 0));
    return true;
}

} // namespace pa::modules::lin
