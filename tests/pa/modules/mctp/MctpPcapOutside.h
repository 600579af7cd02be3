#pragma once
// MCTP message bodies handed to tshark: each Ethernet frame becomes a record
// of a classic PCAP file written by the page's own packet writer
// (PAWritePacketFile), and tshark's fields of every record come back as
// lines of tab-separated values (repeated fields joined by ",").

#include "pa/framework/PAPacketExport.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace mctptest {

inline const QString kTshark = QStringLiteral("/usr/bin/tshark");

class FrameRows final : public PAPacketRows {
public:
    qint64 Count() const override { return qint64(rows.size()); }
    const PAReportRecord &Row(qint64 i) const override { return rows[size_t(i)]; }

    // A frame of at least 14 bytes: destination, source, type, the rest.
    void add(const QByteArray &frame)
    {
        auto mac = [&](int at) {
            QStringList parts;
            for (int i = 0; i < 6; ++i)
                parts << QString::asprintf("%02X", quint8(frame[at + i]));
            return parts.join(QLatin1Char('-'));
        };
        PAReportRecord r;
        r.time = qint64(rows.size()) * 1000000000;
        r.cells[0] = QStringLiteral("Frame");
        r.cells[1] = mac(0);
        r.cells[2] = mac(6);
        r.cells[3] = QString::asprintf("%02X%02X", quint8(frame[12]), quint8(frame[13]));
        r.cells[4] = QByteArray(1, char(1)) + frame.mid(14);
        rows.push_back(r);
    }
    std::vector<PAReportRecord> rows;
};

// tshark's fields of every frame, or an empty list with the reason in *error.
inline QStringList tsharkFields(const FrameRows &frames, const QStringList &fields, QString *error)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("frames.pcap"));
    const PAPacketWriteResult w = PAWritePacketFile(file, PAPacketFormat::Pcap, frames, 9, PAPacketTime{0, PANoTime, 0});
    if (!w.ok || w.packets != frames.Count()) {
        *error = QStringLiteral("pcap not written: ") + w.error;
        return {};
    }
    QStringList args = {QStringLiteral("-r"), file, QStringLiteral("-T"), QStringLiteral("fields"),
                        QStringLiteral("-E"), QStringLiteral("occurrence=a"), QStringLiteral("-E"),
                        QStringLiteral("aggregator=,")};
    for (const QString &f : fields)
        args << QStringLiteral("-e") << f;
    QProcess p;
    p.start(kTshark, args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace mctptest
