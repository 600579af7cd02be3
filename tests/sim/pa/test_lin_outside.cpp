// The demonstration LIN cluster against outside references: its line
// written as a Value Change Dump is read by sigrok-cli's uart and lin
// decoders into the same identifiers (with their parity judged good or
// bad), data bytes and checksums (judged valid or invalid) as the cluster
// sent, for both LIN versions and both bit rates; and the protected
// identifiers and checksums agree with a python3 computation written from
// the LIN description (lin_checksum.py).

#include "sim/core/TrafficScenario.h"
#include "sim/pa/LaRender.h"
#include "sim/pa/LinTraffic.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kSeed = 11;

QStringList sigrokLin(const QString &vcd, uint32_t baud, int version)
{
    QProcess p;
    p.start(QStringLiteral("sigrok-cli"),
            {QStringLiteral("-i"), vcd, QStringLiteral("-I"), QStringLiteral("vcd"), QStringLiteral("-P"),
             QStringLiteral("uart:rx=ch0:baudrate=%1,lin:version=%2").arg(baud).arg(version), QStringLiteral("-A"),
             QStringLiteral("lin")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "sigrok-cli: " << p.readAllStandardError().toStdString();
        return {};
    }
    QStringList lines;
    for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        lines << l.section(QLatin1Char(':'), 1).trimmed();
    return lines;
}

QString hex2(uint8_t v) { return QString::number(v, 16).rightJustified(2, QLatin1Char('0')).toUpper(); }

} // namespace

TEST(LinOutside, SigrokReadsTheClustersFrames)
{
    testenv::ScopedTestFolder folder;
    struct Case {
        uint32_t baud;
        bool lin2x, enhanced;
    };
    for (const Case &c : {Case{9600, true, true}, Case{19200, true, true}, Case{19200, false, false},
                          Case{9600, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.baud << " bit/s, LIN " << (c.lin2x ? "2.x" : "1.3"));
        simpa::LinCluster cluster{c.baud, c.lin2x, c.enhanced};
        const uint64_t until = 40 * sim::kEpisodePs;
        auto layer = simpa::MakeLinLayer(kSeed, cluster, 0);
        ASSERT_TRUE(layer);
        simpa::LaTrace trace(1, 1);
        for (uint64_t e = 0; e * sim::kEpisodePs < until; ++e) {
            std::vector<sim::LayerEvent> events;
            layer->render(e, events);
            for (const sim::LayerEvent &ev : events)
                trace.set(ev.timePs, 0, ev.value & 1);
        }
        const QString vcd = QDir(folder.path()).filePath(QStringLiteral("lin.vcd"));
        ASSERT_TRUE(trace.writeVcd(vcd.toStdString(), 1000000));
        QStringList expected;
        int faults[5] = {};
        // The frames before the last episode: the decoder ends a frame at the next break.
        for (const simpa::LinFrame &f : simpa::LinFrames(kSeed, cluster, 0, until - sim::kEpisodePs)) {
            ++faults[int(f.fault)];
            if (f.fault == simpa::LinFault::WakeUp)
                continue;   // the decoder knows no wake-up (see below)
            expected << QStringLiteral("Break condition") << QStringLiteral("Sync");
            if (f.sync != 0x55)
                expected << QStringLiteral("Sync is not 0x55");
            const uint8_t id = f.pid & 0x3F;
            const int parity = f.pid >> 6, good = simpa::LinProtectedId(id) >> 6;
            if (parity != good)
                expected << QStringLiteral("P != %1").arg(good);
            expected << QStringLiteral("ID: %1 Parity: %2 (%3)")
                            .arg(QString::number(id, 16).rightJustified(2, QLatin1Char('0')).toUpper())
                            .arg(parity)
                            .arg(parity == good ? QStringLiteral("ok") : QStringLiteral("bad"));
            for (uint8_t d : f.data)
                expected << QStringLiteral("Data: 0x") + hex2(d);
            expected << QStringLiteral("Checksum: 0x") + hex2(f.checksum);
            if (f.fault == simpa::LinFault::Checksum)
                expected << QStringLiteral("Checksum invalid");
        }
        for (int k = 1; k < 5; ++k)
            EXPECT_GT(faults[k], 0) << "fault " << k;
        // A wake-up pulse, shorter than a character at both rates, is read as
        // characters outside a frame ("Error"): those lines are left out.
        QStringList outside = sigrokLin(vcd, c.baud, c.lin2x ? 2 : 1);
        const int strays = outside.removeAll(QStringLiteral("Error"));
        EXPECT_GE(strays, faults[int(simpa::LinFault::WakeUp)]);
        ASSERT_GT(expected.size(), 100);
        for (int i = 0; i < qMin(expected.size(), outside.size()); ++i)
            ASSERT_EQ(outside[i].toStdString(), expected[i].toStdString())
                << i << " expected: " << expected.mid(qMax(0, i - 12), 18).join(QStringLiteral(" / ")).toStdString() << " after: " << outside.mid(qMax(0, i - 12), 18).join(QStringLiteral(" / ")).toStdString();
        ASSERT_GE(outside.size(), expected.size());
    }
}

TEST(LinOutside, ChecksumsAndParityAgreeWithPython)
{
    // Frames of both versions and models, the diagnostic identifiers included.
    QJsonArray cases;
    std::vector<std::pair<int, int>> ours;   // protected identifier, checksum
    for (const simpa::LinCluster &c : {simpa::LinCluster{19200, true, true}, simpa::LinCluster{19200, false, false},
                                       simpa::LinCluster{19200, true, false}}) {
        for (const simpa::LinFrame &f : simpa::LinFrames(kSeed, c, 0, 40 * sim::kEpisodePs)) {
            if (f.fault != simpa::LinFault::None)
                continue;
            QJsonArray data;
            for (uint8_t d : f.data)
                data.append(int(d));
            cases.append(QJsonObject{{"id", f.pid & 0x3F}, {"data", data}, {"lin2x", c.lin2x}, {"enhanced", c.enhanced}});
            ours.push_back({f.pid, f.checksum});
        }
    }
    // Hand-made cases: every identifier once, with a carry-heavy response.
    for (int id = 0; id < 64; ++id) {
        const uint8_t data[8] = {0xFF, 0xFF, uint8_t(id), 0x80, 0x7F, 0x01, 0xFE, uint8_t(id * 3)};
        const size_t n = size_t(1 + id % 8);
        QJsonArray d;
        for (size_t k = 0; k < n; ++k)
            d.append(int(data[k]));
        const bool enhanced = id % 2 == 0;
        cases.append(QJsonObject{{"id", id}, {"data", d}, {"lin2x", true}, {"enhanced", enhanced}});
        simpa::LinCluster c{19200, true, enhanced};
        const uint8_t pid = simpa::LinProtectedId(uint8_t(id));
        ours.push_back({pid, simpa::LinChecksum(data, n, simpa::LinUsesEnhanced(c, uint8_t(id)) ? pid : -1)});
    }
    ASSERT_GT(cases.size(), 100);
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(PC_TEST_SOURCE_DIR "/tests/sim/pa/lin_checksum.py")});
    p.write(QJsonDocument(cases).toJson(QJsonDocument::Compact));
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonArray theirs = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    ASSERT_EQ(size_t(theirs.size()), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        const QJsonObject o = theirs.at(int(i)).toObject();
        EXPECT_EQ(o.value("pid").toInt(), ours[i].first) << i;
        EXPECT_EQ(o.value("checksum").toInt(), ours[i].second) << i;
    }
}
