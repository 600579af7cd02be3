// The one folder rule of the file dialogs: the page's own folder, else the
// folder of the newest recent file, else the document folder; never the
// working directory.

#include "core/settings/EnvSetting.h"
#include "core/settings/SettingsPaths.h"
#include "support/TestEnv.h"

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
