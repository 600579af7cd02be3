// The outside check of the reports: a demonstration capture is written as a
// Value Change Dump and sigrok-cli's counter, pwm and timing decoders read it;
// their edge counts, periods, duty cycles and pulse widths must agree with the
// measurement calculations over the same range, and the transition report's
// rows must be exactly the dump's change times of the chosen channels.

#include "core/device/DrvLib.h"
#include "la/capture/LaCapture.h"
#include "la/files/SampleExport.h"
#include "la/report/LaMeasCalc.h"
#include "la/report/LaTransitionReport.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/LaBlockSummary.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaWaveformRecords.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "support/TestEnv.h"
#include "core/base/Helpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>

#include <cmath>
#include <map>
#include <set>
#include <vector>

using namespace la::files;

namespace {

constexpr qint64 kRate = 200000000;
constexpr qint64 kPeriod = 5000;   // ps per VCD time unit

QStringList runSigrok(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("sigrok-cli"), args);
    if (!p.waitForFinished(300000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Lines "ss-es decoder-1: text" of one annotation class.
struct Item {
    qint64 ss, es;
    QString text;
};
std::vector<Item> sigrokItems(const QString &vcd, const QString &decoder, const QString &annotation)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+)-(\\d+) [a-z]+-1: (.*)$"));
    std::vector<Item> out;
    for (const QString &line :
         runSigrok({"-I", "vcd", "-i", vcd, "-P", decoder, "-A", annotation, "--protocol-decoder-samplenum"})) {
        const QRegularExpressionMatch m = re.match(line);
        if (m.hasMatch())
            out.push_back({m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).trimmed()});
    }
    return out;
}

class DemoHost : public LaCaptureHost {};

} // namespace

TEST(LaReportOutsideCheck, SigrokAgreesWithMeasurementsAndTransitionRows)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sigrok-cli")).isEmpty())
        GTEST_SKIP() << "sigrok-cli is not installed";
    testenv::ScopedTestFolder folder;
    ASSERT_TRUE(DrvLib::load());
    uint32_t slot = 32;
    ASSERT_TRUE(DrvLib::connectDevice(&slot, -1, 131, 0));
    sim::DriverControl ctl;
    LaCaptureSession session;
    WFM_LIST &store = *session.store();
    store.resetToRam();
    DemoHost host;
    {
        LaCapture cap(&host, &session);
        cap.setVMIndex(slot);
        cap.setMemorySize(16 << 20);
        QSignalSpy finished(&cap, &LaCapture::ClearRunning);
        cap.startCapture();
        ASSERT_TRUE(finished.wait(60000));
    }
    DrvLib::paDisConnectDev(slot, false);
    ASSERT_GT(store.count(), 100000);

    namespace ch = sim::channels;
    ExportJob j;
    j.store = &store;
    j.sampleRate = kRate;
    j.startTs = 0;
    j.endTs = 20ll * 1000000000ll;   // the first 20 ms
    j.rows = {{ExportRowChannel, "PWM", {ch::Pwm}}, {ExportRowChannel, "SCLK", {ch::SpiClk}},
              {ExportRowChannel, "GL", {ch::Glitch}}, {ExportRowChannel, "TX", {ch::UartTx}}};
    const QString vcd = folder.file("capture.vcd");
    ASSERT_TRUE(saveVcdFile(j, vcd));

    // The range: from the capture's start to a time between two PWM edges
    // before the dump's end (an edge at the very end of a dump is not reported).
    const qint64 rangeEnd = 19950ll * 1000000ll;
    auto measure = [&](int type, int a, int b) {
        LA_RUNTIME_MEAS_VAR r;
        r.iType = type;
        r.iChannelA = a;
        r.iChannelB = b;
        r.i64Begin = 0;
        r.i64End = rangeEnd;
        std::atomic<bool> stop{false};
        LaMeasCalc(&store, &stop).calculate(r);
        return r;
    };
    auto t = [](double ps) { return formatTimePs(ps, 3, false); };

    for (const auto &sig : {std::make_pair(QStringLiteral("PWM"), int(ch::Pwm)),
                            std::make_pair(QStringLiteral("SCLK"), int(ch::SpiClk))}) {
        SCOPED_TRACE(sig.first.toStdString());
        // Edges from the counter decoder: its count rises by one at each edge (es).
        std::vector<qint64> edges;
        const auto counted = sigrokItems(vcd, "counter:data=" + sig.first, "counter=edge_count");
        for (const Item &it : counted)
            if (it.es * kPeriod <= rangeEnd) {
                edges.push_back(it.es * kPeriod);
                EXPECT_EQ(it.text.toLongLong(), qint64(edges.size()));   // the decoder's own count
            }
        ASSERT_GT(edges.size(), 20u);
        EXPECT_EQ(measure(3, sig.second, sig.second).strTotal, QString::number(edges.size()));

        // The level after each edge: the capture starts at the dump's first value.
        const int startLevel = store.sampleBit(0, sig.second);
        auto levelAfter = [&](size_t k) { return (startLevel + int(k) + 1) % 2; };

        // Periods: from each edge to the next edge of the same direction.
        double sum = 0;
        qint64 lo = rangeEnd, hi = 0;
        for (size_t k = 2; k < edges.size(); ++k) {
            const qint64 p = edges[k] - edges[k - 2];
            sum += double(p);
            lo = std::min(lo, p);
            hi = std::max(hi, p);
        }
        const double mean = sum / double(edges.size() - 2);
        const auto period = measure(1, sig.second, sig.second);
        EXPECT_EQ(period.strMin, t(double(lo)));
        EXPECT_EQ(period.strMax, t(double(hi)));
        EXPECT_EQ(period.strAvg, t(mean));
        EXPECT_EQ(measure(2, sig.second, sig.second).strAvg, formatFrequency(1e12 / mean, 3));

        // Pulse widths from the timing decoder (every width between two edges).
        std::map<qint64, int> highs, lows;
        qint64 highSum = 0;
        for (const Item &it : sigrokItems(vcd, "timing:data=" + sig.first, "timing=time")) {
            if (it.es * kPeriod > rangeEnd || it.ss == 0)
                continue;   // the first width starts at the dump's start, not at an edge
            const qint64 w = (it.es - it.ss) * kPeriod;
            // The decoder's text agrees with the samples it spans.
            const QString num = it.text.section(' ', 0, 0);
            const QString unit = it.text.section(' ', 1, 1);
            const double scale = unit == "ns" ? 1e3 : unit == "ms" ? 1e9 : unit == "s" ? 1e12 : 1e6;
            EXPECT_NEAR(num.toDouble() * scale, double(w), scale * 0.001) << it.text.toStdString();   // three decimals
            const auto k = size_t(std::find(edges.begin(), edges.end(), it.ss * kPeriod) - edges.begin());
            ASSERT_LT(k, edges.size());
            if (levelAfter(k)) {
                ++highs[w];
                highSum += w;
            } else {
                ++lows[w];
            }
        }
        ASSERT_FALSE(highs.empty());
        const auto pw = measure(9, sig.second, sig.second);
        EXPECT_EQ(pw.strMin, t(double(highs.begin()->first)));
        EXPECT_EQ(pw.strMax, t(double(highs.rbegin()->first)));
        EXPECT_EQ(pw.strTotal, t(double(highSum)));
        const auto nw = measure(10, sig.second, sig.second);
        EXPECT_EQ(nw.strMin, t(double(lows.begin()->first)));
        EXPECT_EQ(nw.strMax, t(double(lows.rbegin()->first)));
        int highCount = 0;
        for (const auto &e : highs)
            highCount += e.second;
        EXPECT_EQ(measure(5, sig.second, sig.second).strTotal, QString::number(highCount));
    }

    // Duty cycle against the pwm decoder: each of its rise-to-rise duty cycles
    // is one window of the positive duty cycle; falls close the other windows.
    {
        std::vector<double> duty;
        for (const Item &it : sigrokItems(vcd, "pwm:data=PWM", "pwm=duty-cycle"))
            if (it.es * kPeriod <= rangeEnd)
                duty.push_back(it.text.chopped(1).toDouble() / 100.0);
        ASSERT_GT(duty.size(), 20u);
        const auto d = measure(7, ch::Pwm, ch::Pwm);
        ASSERT_TRUE(d.fValid);
        const double ourMax = d.strMax.chopped(1).toDouble() / 100.0;
        const double ourMin = d.strMin.chopped(1).toDouble() / 100.0;
        for (double x : duty) {
            EXPECT_LE(x, ourMax + 1e-6);
            EXPECT_GE(x, ourMin - 1e-6);
        }
        EXPECT_NEAR(*std::max_element(duty.begin(), duty.end()), ourMax, 1e-5);
    }

    // The transition report of PWM and SCLK: one row per change time of the dump.
    std::set<qint64> dumpTimes;
    {
        QFile f(vcd);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        qint64 now = -1;
        bool inBody = false;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine().trimmed();
            if (line.startsWith("$enddefinitions"))
                inBody = true;
            if (!inBody || line.isEmpty())
                continue;
            if (line.startsWith('#'))
                now = line.mid(1).toLongLong();
            else if (now > 0 && (line.endsWith("L0") || line.endsWith("L1")))
                dumpTimes.insert(now * kPeriod);
        }
    }
    ASSERT_GT(dumpTimes.size(), 100u);
    CHINFO labels[2];
    std::memset(static_cast<void *>(labels), 0, sizeof(labels));
    const qint32 c0[] = {ch::Pwm}, c1[] = {ch::SpiClk};
    labels[0].setName("PWM");
    labels[0].setChannels(c0, 1);
    labels[1].setName("SCLK");
    labels[1].setChannels(c1, 1);
    const int chosen[] = {0, 1, -1};
    LaTransitionReport report;
    report.setSource(&store, labels, chosen, 0, false);
    std::set<qint64> rowTimes;
    for (int r = 1; r < report.rowCount() - 1; ++r) {
        const qint64 ts = qint64(report.index(r, 0).data(Qt::UserRole + 2).toULongLong());
        if (ts < j.endTs)
            rowTimes.insert(ts);
    }
    EXPECT_EQ(rowTimes, dumpTimes);
    labels[0].clear();
    labels[1].clear();
}
