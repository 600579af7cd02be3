#include "core/logging/cSystemLog.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <thread>
#include <vector>

using testenv::readFile;
using testenv::writeFile;

namespace {

QList<QByteArray> lines(const QByteArray &content)
{
    QList<QByteArray> out = content.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

TEST(SystemLog, LineFormatAndUtf8)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/sys.log");
    cSystemLog log(path);
    EXPECT_TRUE(log.isEnabled());
    const QDateTime before = QDateTime::currentDateTime();
    log.write(1, "Application started");
    log.write(3, QStringLiteral("Ger\u00e4t \u00b5s \u4e2d"));
    log.write(1, QStringLiteral("two\nlines"));
    log.write(1, QStringLiteral("percent %1 %2 stays"));
    const QByteArray content = readFile(path);

    const QRegularExpression re(QStringLiteral("^\\[(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3})\\] (.*)$"),
                                QRegularExpression::DotMatchesEverythingOption);
    const QByteArrayList parts = content.split('[');
    // Every line ends with CR LF, also the one whose message has its own break.
    EXPECT_TRUE(content.endsWith("percent %1 %2 stays\r\n"));
    EXPECT_TRUE(content.contains("] two\nlines\r\n"));
    EXPECT_TRUE(content.contains(QByteArray("] Ger\xc3\xa4t \xc2\xb5s \xe4\xb8\xad\r\n")));

    const QList<QByteArray> ls = lines(content);
    ASSERT_EQ(5, ls.size()); // the embedded line break adds one
    const auto m = re.match(QString::fromUtf8(ls[0]));
    ASSERT_TRUE(m.hasMatch()) << ls[0].constData();
    EXPECT_EQ(QStringLiteral("Application started\r"), m.captured(2));
    const QDateTime stamp = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    EXPECT_LE(qAbs(stamp.msecsTo(before)), 5000);
}

TEST(SystemLog, EmptiedAtConstruction)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/sys.log");
    ASSERT_TRUE(writeFile(path, "[old] line of an earlier run\r\n"));
    cSystemLog log(path);
    EXPECT_TRUE(readFile(path).isEmpty());
    log.write(1, "Application started");
    EXPECT_TRUE(readFile(path).endsWith("] Application started\r\n"));
    EXPECT_EQ(1, lines(readFile(path)).size());
}

TEST(SystemLog, DisabledWithoutPathAndSilentOnUnwritableFile)
{
    cSystemLog off{QString()};
    EXPECT_FALSE(off.isEnabled());
    off.write(1, "dropped"); // no file, nothing happens

    QTemporaryDir dir;
    const QString missing = dir.path() + QStringLiteral("/no/such/folder/sys.log");
    cSystemLog lost(missing);
    lost.write(1, "lost");
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/no")));
}

TEST(SystemLog, LinesFromManyThreadsStayWholeAndInOrderPerThread)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/sys.log");
    cSystemLog log(path);
    constexpr int kThreads = 4, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i)
                log.write(1, QStringLiteral("t%1 n%2").arg(t).arg(i));
        });
    for (auto &th : threads)
        th.join();
    const QList<QByteArray> ls = lines(readFile(path));
    ASSERT_EQ(kThreads * kLines, ls.size());
    int next[kThreads] = {};
    const QRegularExpression re(QStringLiteral("^\\[[^\\]]+\\] t(\\d) n(\\d+)\\r$"));
    for (const QByteArray &l : ls) {
        const auto m = re.match(QString::fromUtf8(l));
        ASSERT_TRUE(m.hasMatch()) << l.constData();
        const int t = m.captured(1).toInt();
        EXPECT_EQ(next[t]++, m.captured(2).toInt());
    }
}

TEST(SystemLog, ProgramWideInstance)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/sys.log");
    EXPECT_EQ(nullptr, systemLog());
    writeSystemLog(1, QStringLiteral("before"));
    {
        cSystemLog log(path);
        setSystemLog(&log);
        EXPECT_EQ(&log, systemLog());
        writeSystemLog(1, QStringLiteral("during"));
        setSystemLog(nullptr);
    }
    writeSystemLog(1, QStringLiteral("after"));
    const QByteArray content = readFile(path);
    EXPECT_EQ(1, lines(content).size());
    EXPECT_TRUE(content.endsWith("] during\r\n"));
}

} // namespace
