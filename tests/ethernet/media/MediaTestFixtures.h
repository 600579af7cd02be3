#pragma once
// Shared pieces of the media export tests: the fixture files of
// tests/ethernet/fixtures (make_media_fixtures.py) with their manifest, and a
// builder of AVTP frames for the cases that need frames no fixture holds.

#include "support/PcapReader.h"
#include "support/TestEnv.h"

#include "ethernet/media/MediaStreamRecord.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVector>

#include <ostream>

namespace mediatest {

inline QString fixturePath(const QString &name)
{
    return QDir(QStringLiteral(PC_TEST_SOURCE_DIR "/tests/ethernet/fixtures")).filePath(name);
}

inline QJsonObject manifest()
{
    QFile f(fixturePath(QStringLiteral("media_fixtures.json")));
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The streams the manifest lists for one capture.
inline QJsonArray manifestStreams(const QString &capture)
{
    return manifest().value(capture).toObject().value(QStringLiteral("streams")).toArray();
}

inline QVector<EthernetMediaPacket> readCapture(const QString &name)
{
    QVector<EthernetMediaPacket> packets;
    testenv::readPcapMediaPackets(fixturePath(name), packets);
    return packets;
}

inline const MediaStreamRecord *findStream(const MediaStreamList &streams, const QString &idHex)
{
    bool ok = false;
    const quint64 id = idHex.toULongLong(&ok, 16);
    for (const auto &s : streams)
        if (s->streamId == id)
            return s.get();
    return nullptr;
}

// Runs an outside tool; its standard output, or a null array when it could not run or failed.
inline QByteArray runTool(const QString &program, const QStringList &args, QString *errorText = nullptr,
                          const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return QByteArray();
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    if (errorText)
        *errorText = QString::fromLocal8Bit(p.readAllStandardError());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QByteArray();
    QByteArray out = p.readAllStandardOutput();
    if (out.isNull())
        out = QByteArray("");
    return out;
}

inline bool haveTool(const char *name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

// ---- AVTP frames ----------------------------------------------------------------------

inline void put16(QByteArray &b, int v)
{
    b.append(char((v >> 8) & 0xFF));
    b.append(char(v & 0xFF));
}

inline QByteArray avtpHeader(quint8 subtype, int seq, quint64 streamId, bool sv = true)
{
    QByteArray b;
    b.append(char(subtype));
    b.append(char((sv ? 0x80 : 0) | 0x01));
    b.append(char(seq & 0xFF));
    b.append(char(0));
    for (int i = 7; i >= 0; --i)
        b.append(char((streamId >> (8 * i)) & 0xFF));
    b.append(QByteArray(4, '\0'));
    return b;
}

// An AAF frame (after the EtherType).
inline QByteArray aafFrame(quint64 streamId, int seq, quint8 format, int rateCode, int channels, int depth,
                           const QByteArray &samples, bool sv = true)
{
    QByteArray b = avtpHeader(0x02, seq, streamId, sv);
    b.append(char(format));
    b.append(char((rateCode << 4) | ((channels >> 8) & 3)));
    b.append(char(channels & 0xFF));
    b.append(char(depth));
    put16(b, samples.size());
    b.append(QByteArray(2, '\0'));
    b.append(samples);
    return b;
}

// A CVF frame (after the EtherType); H.264 gets its 4-byte timestamp in front of the payload.
inline QByteArray cvfFrame(quint64 streamId, int seq, int subtype, const QByteArray &payload, bool marker)
{
    QByteArray b = avtpHeader(0x03, seq, streamId);
    const QByteArray body = (subtype == 1 ? QByteArray(4, '\0') : QByteArray()) + payload;
    b.append(char(0x02));
    b.append(char(subtype));
    put16(b, 0);
    put16(b, body.size());
    b.append(char(marker ? 0x10 : 0));
    b.append(char(0));
    b.append(body);
    return b;
}

inline EthernetMediaPacket packet(const QByteArray &avtp, qint64 timePs, quint16 etherType = 0x22F0)
{
    EthernetMediaPacket p;
    p.destination = QStringLiteral("91-E0-F0-00-01-00");
    p.source = QStringLiteral("02-00-AC-5E-00-10");
    p.etherType = etherType;
    p.payload = avtp;
    p.time = timePs;
    return p;
}

inline QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text)); }

} // namespace mediatest

// Readable QString values in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
