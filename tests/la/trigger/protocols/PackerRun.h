#pragma once
// For the trigger-buffer tests: bytes as hexadecimal text, and the answers of
// a family's independent packer (a python script written from the byte
// tables alone), one line per case given to it as JSON.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace trigtest {

inline QByteArray hex(const quint8 *p, int n) { return QByteArray(reinterpret_cast<const char *>(p), n).toHex(); }

// `script` below tests/la/trigger/protocols/.
inline QStringList runPacker(const char *script, const QJsonArray &cases)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(PC_TEST_SOURCE_DIR "/tests/la/trigger/protocols/") + QString::fromLatin1(script)});
    p.write(QJsonDocument(cases).toJson());
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "packer " << script << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace trigtest
