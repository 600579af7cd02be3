// The one folder rule of the file dialogs: the page's own folder, else the
// folder of the newest recent file, else the document folder; never the
// working directory.

#include "core/settings/EnvSetting.h"
#include "core/settings/SettingsPaths.h"
#include "core/settings/cKeyFile.h"
#include "support/TestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(ProposedFileFolder, PageFolderThenRecentFileThenDocuments)
{
    testenv::ScopedTestFolder folder;
    const QString docs = folder.documentFolder() + QLatin1Char('/');
    ASSERT_EQ(getDocumentFolder() + QLatin1Char('/'), docs);
    const struct {
        const char *page;
        bool untitled;
        QStringList recent;
        QString want;
    } cases[] = {
        {"/data/runs/a.PLW", false, {"/old/b.PLW"}, "/data/runs/"},
        {"/data/runs/a.PLW", false, {}, "/data/runs/"},
        {"untitled1.PLW", true, {"/old/b.PLW", "/older/c.PLW"}, "/old/"},
        {"untitled1.PLW", true, {}, docs},
        {"/data/runs/a.PLW", true, {}, docs},       // an untitled page's name is no folder of its own
        {"a.PLW", false, {}, docs},                 // a name without folder
        {"", true, {"b.PLW"}, docs},                // a recent entry without folder
        {"C:\\cap\\x.PLW", false, {}, "C:/cap/"},   // written by another system
    };
    for (const auto &c : cases)
        EXPECT_EQ(proposedFileFolder(QString::fromUtf8(c.page), c.untitled, c.recent), c.want)
            << c.page << " " << c.recent.join(',').toStdString();
    EXPECT_NE(proposedFileFolder(), EnvSetting::workingDirectory());
}

TEST(ProposedFileFolder, WithoutAListTheProgramsRecentCaptureFilesDecide)
{
    // Every dialog but Save As asks without a list of its own: the main
    // window's recent capture files ("SystemEnv.kvr") stand in for it, so
    // an export proposes the folder Save As proposes.
    testenv::ScopedTestFolder folder;
    const QString docs = folder.documentFolder() + QLatin1Char('/');
    EXPECT_TRUE(recentCaptureFiles().isEmpty());
    EXPECT_EQ(proposedFileFolder(), docs);
    {
        QDir().mkpath(settingsFolder());
        cKeyFile env;
        ASSERT_EQ(env.open(settingsFilePath(QStringLiteral("SystemEnv.kvr"))), 0);
        env.writeInt(QStringLiteral("Recent File Count"), 2);
        env.writeString(QStringLiteral("Recent Files#1"), QStringLiteral("/data/new/a.PLW"));
        env.writeString(QStringLiteral("Recent Files#2"), QStringLiteral("/data/old/b.PLW"));
    }
    EXPECT_EQ(recentCaptureFiles(), QStringList({QStringLiteral("/data/new/a.PLW"), QStringLiteral("/data/old/b.PLW")}));
    EXPECT_EQ(proposedFileFolder(), QStringLiteral("/data/new/"));
    EXPECT_EQ(proposedFileFolder(QStringLiteral("untitled1.PLW"), true), QStringLiteral("/data/new/"));
    EXPECT_EQ(proposedFileFolder(QStringLiteral("/runs/x.PLW"), false), QStringLiteral("/runs/"));
    EXPECT_EQ(proposedFilePath(QStringLiteral("/elsewhere/RcpEndpoints.json")), QStringLiteral("/data/new/RcpEndpoints.json"));
    EXPECT_EQ(proposedFilePath(QStringLiteral("avtp_sync.avi")), QStringLiteral("/data/new/avtp_sync.avi"));
}
