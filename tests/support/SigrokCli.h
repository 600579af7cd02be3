#pragma once
// sigrok-cli's protocol decoders over levels the test has: the trace written
// as VCD, decoded, and each annotation row with its times. Header-only, so an
// engine test may use it too (like TestEnv.h it keeps a test an engine test).

#include "sim/pa/LaRender.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace sigrokcli {

// One row of a decoder's output.
struct Annotation {
    quint64 fromPs = 0, toPs = 0;
    QString decoder;   // "uart-1", ...
    QString text;
};

// Runs sigrok-cli's decoders (each a "-P" argument) and, when given, its "-A"
// annotation selection over `trace` written as VCD with unitPs a sample; a
// row's times are startPs + its sample numbers × unitPs. A failure to write
// or to decode is a test failure and no rows.
inline std::vector<Annotation> decode(const simpa::LaTrace& trace, quint64 unitPs, quint64 startPs,
                                      const QStringList& decoders, const QString& annotations = QString())
{
    std::vector<Annotation> out;
    testenv::ScopedTestFolder folder;
    const QString vcd = QDir(folder.path()).filePath(QStringLiteral("levels.vcd"));
    if (!trace.writeVcd(vcd.toStdString(), unitPs)) {
        ADD_FAILURE() << "no VCD";
        return out;
    }
    QStringList args{QStringLiteral("-I"), QStringLiteral("vcd"), QStringLiteral("-i"), vcd};
    for (const QString& d : decoders)
        args << QStringLiteral("-P") << d;
    args << QStringLiteral("--protocol-decoder-samplenum");
    if (!annotations.isEmpty())
        args << QStringLiteral("-A") << annotations;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/sigrok-cli"), args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "sigrok-cli: " << p.readAllStandardError().toStdString();
        return out;
    }
    // "<from>-<to> <decoder>: <text>", the sample numbers in units of unitPs.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int dash = line.indexOf(QLatin1Char('-')), space = line.indexOf(QLatin1Char(' '));
        const int colon = line.indexOf(QStringLiteral(": "));
        if (dash < 0 || space < dash || colon < space)
            continue;
        Annotation a;
        a.fromPs = startPs + line.left(dash).toULongLong() * unitPs;
        a.toPs = startPs + line.mid(dash + 1, space - dash - 1).toULongLong() * unitPs;
        a.decoder = line.mid(space + 1, colon - space - 1);
        a.text = line.mid(colon + 2);
        out.push_back(a);
    }
    return out;
}

} // namespace sigrokcli
