// The outside check of the waveform engine: a demonstration capture's store is
// written as VCD and sigrok-cli's timing, counter and parallel decoders read
// it; their pulse widths, edge counts and bus values must agree with the
// engine's pulse statistics, drag-box transition counts and bus values over
// the same ranges.

#include "core/device/DrvLib.h"
#include "la/capture/LaCapture.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/LaBlockSummary.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaColumns.h"
#include "la/waveform/LaMeasure.h"
#include "la/waveform/LaSummaryLevels.h"
#include "la/waveform/LaTimeScale.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTextStream>

#include <cmath>
#include <vector>

namespace {

constexpr quint64 kTickPs = 5000;   // the VCD time unit: one sample at 200 MHz

struct Var {
    int ch;
    const char *name;
    char id;
};
const Var kVars[] = {
    {sim::channels::Pwm, "PWM", '!'},       {sim::channels::SpiClk, "SCLK", '"'},
    {sim::channels::Glitch, "GL", '#'},     {sim::channels::CounterFirst, "B0", '$'},
    {sim::channels::CounterFirst + 1, "B1", '%'}, {sim::channels::CounterFirst + 2, "B2", '&'},
    {sim::channels::CounterFirst + 3, "B3", '\''},
};

int level(quint16 s, int ch) { return (s >> ch) & 1; }

// Store samples [0, end) as VCD in 5 ns steps.
bool writeVcd(const QString &path, const WFM_LIST &w, qint64 end)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&f);
    out << "$timescale 5 ns $end\n$scope module pellucast $end\n";
    for (const Var &v : kVars)
        out << "$var wire 1 " << v.id << ' ' << v.name << " $end\n";
    out << "$upscope $end\n$enddefinitions $end\n";
    quint16 last = 0;
    for (qint64 i = 0; i < end; ++i) {
        quint16 s;
        w.readSample(i, &s);
        QString line;
        for (const Var &v : kVars) {
            if (i == 0 || level(s, v.ch) != level(last, v.ch))
                line += QString("%1%2\n").arg(level(s, v.ch)).arg(QChar(v.id));
        }
        if (!line.isEmpty())
            out << '#' << (w.timeAt(i) / kTickPs) << '\n' << line;
        last = s;
    }
    out << '#' << (w.timeAt(end) / kTickPs) << '\n';
    return true;
}

QStringList runSigrok(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("sigrok-cli"), args);
    if (!p.waitForFinished(300000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The timing decoder's text of a width, computed as that decoder does: the
// sample count divided by the rate, scaled to the largest unit that keeps it
// at least 1, three decimals.
QString timingText(qint64 ps)
{
    const double t = double(ps / qint64(kTickPs)) / 200000000.0;
    if (std::fabs(t) >= 1.0)
        return QString::asprintf("%.3f s", t);
    if (std::fabs(t) >= 0.001)
        return QString::asprintf("%.3f ms", t * 1000.0);
    if (std::fabs(t) >= 0.000001)
        return QString::asprintf("%.3f", t * 1000.0 * 1000.0) + QString::fromUtf8(" \xce\xbcs");
    return QString::asprintf("%.3f ns", t * 1000.0 * 1000.0 * 1000.0);
}

class DemoHost : public LaCaptureHost {};

} // namespace

TEST(LaWaveformOutsideCheck, SigrokAgreesWithPulseStatisticsTransitionCountsAndBusValues)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sigrok-cli")).isEmpty())
        GTEST_SKIP() << "sigrok-cli is not installed";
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
    LaSummaryLevels lv;
    lv.sync(store);

    // The first 40 ms of the capture (or all of it).
    const qint64 n = store.count();
    const qint64 end = std::min<qint64>(n - 1, LaTime::lowerBound(store, 0, n - 1, 40ull * 1000000000ull));
    for (qint64 i = 0; i <= end; ++i)
        ASSERT_EQ(store.timeAt(i) % kTickPs, 0u) << "sample " << i << " is not on the 200 MHz grid";
    const QString vcd = QDir::current().absoluteFilePath(QStringLiteral("capture.vcd"));
    ASSERT_TRUE(writeVcd(vcd, store, end));

    // Pulse statistics against the timing decoder (every width between two edges).
    for (const Var &v : {kVars[0], kVars[2]}) {
        QMap<QString, qint64> sigrok;
        const QRegularExpression re(QStringLiteral("^timing-1: (\\S+ \\S+)\\s+\\("));
        for (const QString &line : runSigrok({"-I", "vcd", "-i", vcd, "-P", QString("timing:data=%1").arg(v.name),
                                              "-A", "timing=time"})) {
            const QRegularExpressionMatch m = re.match(line);
            if (m.hasMatch())
                ++sigrok[m.captured(1)];
        }
        QMap<QString, qint64> ours;
        for (const auto &e : laPulseHistogram(store, lv, v.ch, LaPulseKind::All, nullptr, {}, 0, end))
            ours[timingText(e.first)] += e.second;
        ASSERT_FALSE(sigrok.isEmpty()) << v.name;
        for (auto it = sigrok.begin(); it != sigrok.end(); ++it)
            EXPECT_EQ(ours.value(it.key()), it.value()) << v.name << " " << it.key().toStdString();
        for (auto it = ours.begin(); it != ours.end(); ++it)
            EXPECT_TRUE(sigrok.contains(it.key())) << v.name << " " << it.key().toStdString();
    }

    // Drag-box transition counts against the counter decoder's edges.
    std::vector<qint64> edges;   // sample numbers of SCLK edges
    const QRegularExpression ce(QStringLiteral("^(\\d+)-(\\d+) counter-1: "));
    for (const QString &line : runSigrok({"-I", "vcd", "-i", vcd, "-P", "counter:data=SCLK", "-A", "counter=edge_count",
                                          "--protocol-decoder-samplenum"})) {
        const QRegularExpressionMatch m = ce.match(line);
        if (m.hasMatch())
            edges.push_back(m.captured(2).toLongLong());
    }
    ASSERT_GT(edges.size(), 100u);
    const quint64 endPs = store.timeAt(end);
    for (int k = 0; k < 12; ++k) {
        // Ranges that start and end between samples, up to the whole export.
        const quint64 t1 = endPs / 13 * quint64(k) + 2500, t2 = std::min(endPs, t1 + endPs / 4 * quint64(1 + k % 4)) - 2500;
        qint64 want = 0;
        for (qint64 e : edges) {
            const quint64 t = quint64(e) * kTickPs;
            want += (t > t1 && t < t2) ? 1 : 0;
        }
        EXPECT_EQ(laCountTransitions(store, lv, sim::channels::SpiClk, t1, t2).count, want) << t1 << ".." << t2;
    }

    // Bus values against the parallel decoder's items (value held from ss to es).
    const QRegularExpression pe(QStringLiteral("^(\\d+)-(\\d+) parallel-1: ([0-9A-Fa-f]+)$"));
    const qint32 bus[4] = {8, 9, 10, 11};
    quint8 mask[2];
    laChannelMask(bus, 4, 2, mask);
    int items = 0;
    for (const QString &line : runSigrok({"-I", "vcd", "-i", vcd, "-P", "parallel:d0=B0:d1=B1:d2=B2:d3=B3", "-A",
                                          "parallel=items", "--protocol-decoder-samplenum"})) {
        const QRegularExpressionMatch m = pe.match(line);
        if (!m.hasMatch())
            continue;
        const quint64 ss = m.captured(1).toULongLong() * kTickPs, es = m.captured(2).toULongLong() * kTickPs;
        const quint64 value = m.captured(3).toULongLong(nullptr, 16);
        const qint64 i = LaTime::sampleAt(store, ss);
        quint16 s;
        store.readSample(i, &s);
        ASSERT_EQ(laBusValue(reinterpret_cast<const quint8 *>(&s), 2, bus, 4), value) << "at " << ss;
        const qint64 next = lv.findNextChange(store, i + 1, end + 1, mask, reinterpret_cast<const quint8 *>(&s));
        ASSERT_GE(next, 0);
        ASSERT_EQ(store.timeAt(next), es) << "item from " << ss;
        ++items;
    }
    EXPECT_GT(items, 1000);
}
