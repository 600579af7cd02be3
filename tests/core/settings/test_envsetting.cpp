#include "core/settings/EnvSetting.h"
#include "core/base/Helpers.h"
#include "core/settings/SettingsPaths.h"
#include "platform/Platform.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <thread>
#include <vector>

using testenv::readFile;
using testenv::writeFile;

static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class EnvSettingTest : public ::testing::Test {
protected:
    void SetUp() override { EnvSetting::reload(); }
    void TearDown() override { EnvSetting::reload(); }

    QString settingsFolder() const { return folder.documentFolder() + QStringLiteral("/Tavik/WYN/"); }
    QString optionsFile() const { return settingsFolder() + QStringLiteral("EnvSettings.kvr"); }
    void writeOptions(const QByteArray &content)
    {
        QDir().mkpath(settingsFolder());
        ASSERT_TRUE(writeFile(optionsFile(), content));
        EnvSetting::reload();
    }

    testenv::ScopedTestFolder folder;
};

TEST_F(EnvSettingTest, TableRows)
{
    const struct {
        int id;
        const char *name;
        int type, def, min, max;
        QStringList choices;
    } rows[] = {
        {0, "Default Label Height", EnvSetting::TypeNumber, 45, 10, 500, {}},
        {1, "Working Directory", EnvSetting::TypeFolder, 0, 0, 0, {}},
        {2, "Waveform Display Type", EnvSetting::TypeChoice, 0, 0, 0,
         {"Timing Value", "Logic Value", "None", "Timing Value (Without Unit)"}},
        {6, "Repeat Acquisition Behavior", EnvSetting::TypeChoice, 0, 0, 0,
         {"No Decode and Waveform Display", "Apply Decode and Waveform Display (1s Gap)",
          "Apply Decode and Waveform Display (2s Gap)", "Apply Decode and Waveform Display (5s Gap)"}},
        {8, "Trigger Out Pulse Width (us)", EnvSetting::TypeNumber, -1, -1, 10000000, {}},
        {16, "Display Report Timestamp Information", EnvSetting::TypeChoice, 1, 0, 0,
         {"Show Timing Info.", "Show Timing With Date Time Info.", "Show Sample Count", "Show Timing Info (Begin at 0s)"}},
        {19, "Cursor Font Size in Report Area", EnvSetting::TypeNumber, 6, 4, 15, {}},
        {20, "Report Data Display Byte Number", EnvSetting::TypeChoice, 0, 0, 0, {"8", "16", "24", "32"}},
        {23, "Max. Logic Analyzer Cursor Measurement Tab Count", EnvSetting::TypeSpin, 3, 3, 10, {}},
        {24, "Detail Report Byte Numbers", EnvSetting::TypeChoice, 2, 0, 6,
         {"1024", "2048", "4096", "8192", "16384", "32768", "65536"}},
        {26, "Show Statistic Report on startup", EnvSetting::TypeFlag, 1, 0, 0, {}},
    };
    for (const auto &r : rows) {
        const EnvSetting::EnvSettingDef &d = EnvSetting::definition(r.id);
        EXPECT_STREQ(r.name, d.name) << r.id;
        EXPECT_EQ(r.type, d.type) << r.id;
        EXPECT_EQ(r.def, d.defaultValue) << r.id;
        EXPECT_EQ(r.min, d.minimum) << r.id;
        EXPECT_EQ(r.max, d.maximum) << r.id;
        QStringList choices;
        for (const char *const *c = d.choices; c && *c; ++c)
            choices << QString::fromLatin1(*c);
        EXPECT_EQ(r.choices, choices) << r.id;
    }
    EXPECT_EQ(27, int(EnvSetting::OptionCount));
    EXPECT_STREQ("", EnvSetting::definition(27).name);
    EXPECT_STREQ("", EnvSetting::definition(-1).name);
}

TEST_F(EnvSettingTest, MissingFileGivesDefaultsAndIsCreated)
{
    EXPECT_FALSE(QFileInfo::exists(optionsFile()) && QFileInfo(optionsFile()).size() > 0);
    const int defaults[] = {45, -2, 0, 1, 0, 0, 0, 1, -1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 6, 0, 1, 1, 3, 2, 1, 1};
    for (int id = 0; id < EnvSetting::OptionCount; ++id) {
        if (id == EnvSetting::WorkingDirectory)
            continue;
        EXPECT_EQ(QVariant(defaults[id]), EnvSetting::value(id)) << id;
    }
    EXPECT_TRUE(QFileInfo(optionsFile()).isFile());
    EXPECT_EQ(settingsFolder(), EnvSetting::defaultWorkingDirectory());
    EXPECT_EQ(QVariant(toNativeCleanPath(settingsFolder())), EnvSetting::value(EnvSetting::WorkingDirectory));
    EXPECT_EQ(settingsFolder(), EnvSetting::workingDirectory());
}

TEST_F(EnvSettingTest, ClampingTable)
{
    const struct {
        int id;
        const char *stored;
        int read;
    } cases[] = {
        {0, "5", 10},   {0, "900", 500}, {19, "3", 4},  {23, "20", 10}, {24, "9", 6},
        {2, "9", 9},    {15, "2", 2},    {8, "-5", -1}, {8, "abc", 0},  {0, "abc", 10},
        {24, "-3", 0},  {3, "-7", -7},
    };
    for (const auto &c : cases) {
        const QByteArray name = EnvSetting::definition(c.id).name;
        writeOptions("[" + name + "]\r\n" + c.stored + ";\r\n");
        EXPECT_EQ(QVariant(c.read), EnvSetting::value(c.id)) << name.constData() << " = " << c.stored;
    }
    writeOptions("[Use Multicore Processing]\r\n2;\r\n");
    EXPECT_TRUE(EnvSetting::value(EnvSetting::UseMulticoreProcessing).toBool());
}

TEST_F(EnvSettingTest, WorkingDirectoryOption)
{
    const QString existing = folder.file(QStringLiteral("capture"));
    QDir().mkpath(existing);
    writeOptions("[Working Directory]\r\n" + existing.toUtf8() + "//;\r\n");
    EXPECT_EQ(QVariant(existing + QStringLiteral("/")), EnvSetting::value(EnvSetting::WorkingDirectory));
    EXPECT_EQ(existing + QStringLiteral("/"), EnvSetting::workingDirectory());
    EXPECT_EQ(existing + QStringLiteral("/Temp/"), EnvSetting::tempFolder());
    EXPECT_TRUE(QFileInfo(existing + QStringLiteral("/Temp")).isDir());

    // A lower-case path keeps its case (only a drive letter is raised).
    const QString lower = folder.file(QStringLiteral("lower"));
    QDir().mkpath(lower);
    writeOptions("[Working Directory]\r\n" + lower.toUtf8() + ";\r\n");
    EXPECT_EQ(lower + QStringLiteral("/"), EnvSetting::workingDirectory());

    for (const QByteArray &stored : {folder.file(QStringLiteral("missing")).toUtf8(), QByteArray()}) {
        writeOptions("[Working Directory]\r\n" + stored + ";\r\n");
        EXPECT_EQ(settingsFolder(), EnvSetting::workingDirectory()) << stored.constData();
    }
}

TEST_F(EnvSettingTest, OutOfRangeIds)
{
    EXPECT_EQ(QVariant(false), EnvSetting::value(27));
    EXPECT_EQ(QVariant(false), EnvSetting::value(-1));
    writeOptions("[Default Label Height]\r\n50;\r\n");
    const QByteArray before = readFile(optionsFile());
    EXPECT_FALSE(EnvSetting::setValue(27, 5));
    EXPECT_FALSE(EnvSetting::setValue(-1, 5));
    EXPECT_EQ(before, readFile(optionsFile()));
    EXPECT_EQ(QVariant(50), EnvSetting::value(0));
}

TEST_F(EnvSettingTest, SetValueIsSeenAtOnceAndPersists)
{
    EXPECT_EQ(QVariant(0), EnvSetting::value(EnvSetting::ShowValueInformation));
    EXPECT_TRUE(EnvSetting::setValue(EnvSetting::ShowValueInformation, 1));
    EXPECT_EQ(QVariant(1), EnvSetting::value(EnvSetting::ShowValueInformation));
    EXPECT_EQ(QByteArray("[Show Value Information In Waveform Display]\r\n1;\r\n"), readFile(optionsFile()));
    EnvSetting::reload();
    EXPECT_EQ(QVariant(1), EnvSetting::value(EnvSetting::ShowValueInformation));
}

TEST_F(EnvSettingTest, ReloadFollowsANewDocumentFolder)
{
    EXPECT_TRUE(EnvSetting::setValue(EnvSetting::DefaultLabelHeight, 77));
    testenv::ScopedTestFolder other;
    EnvSetting::reload();
    EXPECT_EQ(QVariant(45), EnvSetting::value(EnvSetting::DefaultLabelHeight));
    EXPECT_EQ(other.documentFolder() + QStringLiteral("/Tavik/WYN/"), EnvSetting::workingDirectory());
}

TEST_F(EnvSettingTest, TempFileNamesAreUniqueAndCarryThePid)
{
    const QString a = EnvSetting::tempFileName();
    const QString b = EnvSetting::tempFileName();
    const QRegularExpression re(QStringLiteral("^(.*/)Kv(\\d+)-(\\d+)\\.tmp$"));
    const auto ma = re.match(a), mb = re.match(b);
    ASSERT_TRUE(ma.hasMatch()) << a.toStdString();
    ASSERT_TRUE(mb.hasMatch()) << b.toStdString();
    EXPECT_EQ(settingsFolder() + QStringLiteral("Temp/"), ma.captured(1));
    EXPECT_TRUE(QFileInfo(ma.captured(1)).isDir());
    EXPECT_EQ(QString::number(platform::processId()), ma.captured(2));
    EXPECT_EQ(ma.captured(2), mb.captured(2));
    EXPECT_EQ(ma.captured(3).toULongLong() + 1, mb.captured(3).toULongLong());
    EXPECT_FALSE(QFileInfo::exists(a)); // names only
}

TEST_F(EnvSettingTest, ReadersOnWorkerThreadsDuringReloads)
{
    writeOptions("[Default Label Height]\r\n80;\r\n");
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                if (EnvSetting::value(EnvSetting::DefaultLabelHeight).toInt() != 80)
                    ++bad;
                (void)EnvSetting::tempFileName();
            }
        });
    for (int i = 0; i < 50; ++i)
        EnvSetting::reload();
    stop = true;
    for (auto &r : readers)
        r.join();
    EXPECT_EQ(0, bad.load());
}

} // namespace
