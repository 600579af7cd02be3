// The PMBus half-precision VOUT reading against Python's IEEE 754 half
// precision (half_reference.py).

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/pmbus/PMBusCommands.h"
#include "pa/modules/pmbus/PMBusModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace pa::modules::pmbus;

namespace {

// Checks the half-precision conversion against an independent reference by sending the same words
// to a Python script and comparing the answers one by one. The helper starts the script, writes
// the input, closes the pipe and returns the output lines; on a failure it records the error and
// returns an empty list, which the caller's size check turns into a stop. Input and output are
// matched by position, so the script must answer with one line per word. The last part feeds two
// known words through the detail text.
QStringList run(const QString &script, const QByteArray &input)
{
    // A relative __FILE__ is resolved against the directory above the executable's; an absolute
    // one is used as it is.
    const QFileInfo source(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")), QStringLiteral(__FILE__));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {source.absolutePath() + QStringLiteral("/") + script});
    p.write(input);
    // Closing the channel gives the script its end of input.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "reference: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST(PMBusHalf, AgreesWithPython)
{
    // The list covers the edges of the format: both zeros, the smallest and largest subnormals
    // 0001 and 03FF, the smallest normal 0400, the largest finite 7BFF, both infinities and a NaN.
    std::vector<quint16> words = {0x0000, 0x8000, 0x3C00, 0x4600, 0x4200, 0x3E66, 0xC600, 0x0001, 0x03FF,
                                  0x0400, 0x7BFF, 0x7C00, 0xFC00, 0x7E00, 0x3555, 0x4A40};
    // The counter is 32 bits wide, since a 16-bit one would wrap before reaching the end value.
    // The steps add 17 words spread over the range.
    for (quint32 w = 0x0123; w < 0x10000; w += 0x0FED)
        words.push_back(quint16(w));
    QByteArray input;
    for (quint16 w : words)
        input += QByteArray::number(w, 16) + '\n';
    const QStringList ref = run(QStringLiteral("half_reference.py"), input);
    ASSERT_EQ(ref.size(), int(words.size()));
    for (size_t i = 0; i < words.size(); ++i) {
        const double v = PMBusHalf(words[i]);
        // NaN equals nothing, itself included, so it needs its own test. Finite values are
        // compared exactly, because a double holds each half-precision value without rounding.
        if (ref[int(i)] == QLatin1String("nan"))
            EXPECT_TRUE(std::isnan(v)) << words[i];
        else if (ref[int(i)] == QLatin1String("inf") || ref[int(i)] == QLatin1String("-inf"))
            EXPECT_TRUE(std::isinf(v) && (v < 0) == ref[int(i)].startsWith(QLatin1Char('-'))) << words[i];
        else
            EXPECT_EQ(v, ref[int(i)].toDouble()) << std::hex << words[i];
    }
    // The VOUT line of a READ_VOUT in the half-precision mode (VOUT_MODE 60h).
    PMBusDetailInput in;
    // Command 8B, then 60h split into its top three bits, 3, and its low five, 0, then a data
    // count of 2.
    in.header = 0x8B030002u;
    in.data = QByteArray::fromHex("0046");   // 4600h = 6.0
    EXPECT_TRUE(PMBusDetailLines(in).contains(QStringLiteral("4600:\nVoltage(6.00 V)")));
    // The same word with the sign bit set, 4600 | 8000.
    in.data = QByteArray::fromHex("00C6");
    EXPECT_TRUE(PMBusDetailLines(in).contains(QStringLiteral("C600:\nVoltage(-6.00 V)")));
}
