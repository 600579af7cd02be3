// The Value Change Dump export at every sample rate the ribbon offers, read
// by sigrok-cli: a UART line of 16 sample periods a bit decodes to the bytes
// sent only when the file's time scale is the exact sample period (a
// truncated one, 2 ns for 2.5, makes every time 20 % short).

#include "la/files/SampleExport.h"
#include "la/store/WfmList.h"
#include "page/ribbon/LaToolBar.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <vector>

using namespace la::files;

namespace {

constexpr int kSamplesPerBit = 16;
const std::vector<int> kSent = {0x55, 0xA3, 0x00, 0xFF, 0x3C, 0x81};

// The line's levels at each change: idle high, then per byte a start bit,
// eight data bits (least significant first), a stop bit and two idle bits.
void fillUart(WFM_LIST &w, quint64 periodPs)
{
    w.resetToRam();
    std::vector<int> bits(4, 1);
    for (int b : kSent) {
        bits.push_back(0);
        for (int i = 0; i < 8; ++i)
            bits.push_back((b >> i) & 1);
        bits.insert(bits.end(), 3, 1);
    }
    bits.insert(bits.end(), 4, 1);
    int last = -1;
    for (size_t k = 0; k < bits.size(); ++k) {
        if (bits[k] == last)
            continue;
        last = bits[k];
        const quint8 d[2] = {quint8(last), 0};
        w.append(quint64(k) * kSamplesPerBit * periodPs, d, 2);
    }
    const quint8 idle[2] = {1, 0};
    w.append(quint64(bits.size()) * kSamplesPerBit * periodPs, idle, 2);
    w.openForRead();
}

std::vector<int> sigrokUart(const QString &vcd, qint64 baud, QString *err)
{
    QProcess p;
    p.start(QStringLiteral("sigrok-cli"),
            {QStringLiteral("-i"), vcd, QStringLiteral("-P"),
             QStringLiteral("uart:rx=TX:baudrate=%1").arg(baud), QStringLiteral("-A"), QStringLiteral("uart=rx-data")});
    std::vector<int> out;
    if (!p.waitForFinished(120000)) {
        *err = QStringLiteral("sigrok-cli did not end");
        return out;
    }
    *err = QString::fromUtf8(p.readAllStandardError());
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = line.section(':', -1).trimmed().toInt(&ok, 16);
        if (ok)
            out.push_back(v);
    }
    return out;
}

} // namespace

TEST(VcdRates, SigrokDecodesAUartLineAtEveryRateOfTheRibbon)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sigrok-cli")).isEmpty())
        GTEST_SKIP() << "sigrok-cli is not installed";
    testenv::ScopedTestFolder folder;
    const QList<qint64> rates = laRibbonSampleRates();
    ASSERT_TRUE(rates.contains(400000000) && rates.contains(800000000));
    for (qint64 rate : rates) {
        QByteArray scale;
        quint64 step = 0;
        ASSERT_TRUE(vcdTimescale(rate, &scale, &step)) << rate;
        const quint64 period = samplePeriodPs(rate);
        ASSERT_EQ(period * quint64(rate), 1000000000000ull) << rate << ": the period is whole picoseconds";
        EXPECT_EQ(step, period) << rate << " " << scale.constData();
        WFM_LIST w;
        fillUart(w, period);
        ExportJob j;
        j.store = &w;
        j.sampleRate = rate;
        j.rows = {{ExportRowChannel, "TX", {0}}};
        const QString vcd = QDir::current().absoluteFilePath(QStringLiteral("uart_%1.vcd").arg(rate));
        ASSERT_TRUE(saveVcdFile(j, vcd)) << rate;
        QString err;
        EXPECT_EQ(sigrokUart(vcd, rate / kSamplesPerBit, &err), kSent)
            << rate << " Hz, time scale " << scale.constData() << "\n" << err.toStdString();
    }
}
