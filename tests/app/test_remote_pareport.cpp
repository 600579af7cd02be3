// The report commands of the remote control on a real protocol-analyzer page
// after an I2C capture: the record table saved whole, by row and column
// range and split into files, and the result list the user has chosen read
// and saved in the table's place.

#include "app/StartPage.h"
#include "app/WYNMainWindow.h"
#include "core/device/DrvLib.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/ui/cRecordList.h"
#include "pa/window/PATableText.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/VirtualSubWindow.h"
#include "sim/core/SimDriverControl.h"
#include "support/LaPageFixture.h"
#include "support/RemoteInProcess.h"
#include "support/TestEnv.h"
#include "support/TestPage.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

class RemotePaReportTest : public LaPageFixture {
protected:
    void SetUp() override
    {
        LaPageFixture::SetUp();
        registerPaPageFactories();
        remote.reset(new RemoteInProcess(win.get()));
    }
    void TearDown() override
    {
        remote.reset();
        LaPageFixture::TearDown();
    }
    // A page switched to I2C by a settings file and captured for a while.
    PASubWindow *capturedPage()
    {
        auto *page = qobject_cast<PASubWindow *>(openPageThrough("bnAddPA"));
        const QString settings = folder.file(QStringLiteral("i2c.json"));
        testenv::writeFile(settings, "{\"importSchema\":\"PA Setting\",\"protocol\":100}");
        if (!page || !answers(remote->send(QStringLiteral("*PA:SETTING:JSON:LOAD \"%1\"").arg(settings)), 0, 0)
            || !answers(remote->send(QStringLiteral("*PA:CAPTURE:START")), 0, 0))
            return nullptr;
        if (!waitUntil([&] { return page->model()->rowCount() > 60; }, 20000))
            return nullptr;
        page->StopCapture();
        if (!waitUntil([&] { return !page->isCapturing(); }, 20000))
            return nullptr;
        // The table shows every row once the page has refreshed it.
        if (!waitUntil([&] { return page->proxy()->rowCount() == page->model()->LockedRowCount(); }, 20000))
            return nullptr;
        return page;
    }
    static QList<QByteArray> lines(const QString &path)
    {
        QList<QByteArray> out = testenv::readFile(path).split('\n');
        while (!out.isEmpty() && out.last().trimmed().isEmpty())
            out.removeLast();
        return out;
    }

    std::unique_ptr<RemoteInProcess> remote;
};

} // namespace

TEST_F(RemotePaReportTest, TheTableIsSavedWholeByRangeAndSplit)
{
    PASubWindow *page = capturedPage();
    ASSERT_NE(page, nullptr);
    const int rows = remote->text(QStringLiteral("*PA:REPORT:ROWCOUNT?")).toInt();
    ASSERT_GT(rows, 60);
    EXPECT_TRUE(answers(remote->send(QStringLiteral("*PA:REPORT:SAVE")), 2, 1010));

    const QString whole = folder.file(QStringLiteral("whole.CSV"));
    ASSERT_TRUE(answers(remote->send(QStringLiteral("*PA:REPORT:SAVE \"%1\"").arg(whole)), 0, 0));
    const QList<QByteArray> all = lines(whole);
    const int header = all.size() - rows;
    ASSERT_GE(header, 0);
    ASSERT_LE(header, 1);
    const int columns = all.first().split(',').size();   // every header cell ends in ","
    ASSERT_GT(columns, 3);

    struct Case {
        const char *options;
        int lines;      // data lines
        int columns;    // fields of the header line (one more than its cells)
    };
    const Case cases[] = {
        {"-SAVERANGE 10 20 1 3", 11, 3 + 1},
        {"-SAVERANGE 10 x 1 3", rows - 10, columns},   // only the first value is a range value
        {"-SAVERANGE 10 20 -SAVEALL", rows, columns},
        {"-SPLITDUR -UNKNOWN", rows, columns + 1},     // the duration in a column of its own
    };
    for (const Case &c : cases) {
        const QString path = folder.file(QStringLiteral("part.csv"));
        QFile::remove(path);
        ASSERT_TRUE(answers(remote->send(QStringLiteral("*PA:REPORT:SAVE \"%1\" %2").arg(path, QLatin1String(c.options))),
                            0, 0))
            << c.options;
        const QList<QByteArray> got = lines(path);
        EXPECT_EQ(got.size(), c.lines + header) << c.options;
        EXPECT_EQ(got.value(0).split(',').size(), c.columns) << c.options;
    }
    // The rows of a range are the table's rows from the first of the range on.
    const QString part = folder.file(QStringLiteral("range.csv"));
    ASSERT_TRUE(answers(remote->send(QStringLiteral("*PA:REPORT:SAVE \"%1\" -SAVERANGE 10 20").arg(part)), 0, 0));
    EXPECT_EQ(lines(part).mid(header), all.mid(header + 10, 11));

    // Split into files of 25 rows each.
    const QString split = folder.file(QStringLiteral("split.csv"));
    ASSERT_TRUE(answers(remote->send(QStringLiteral("*PA:REPORT:SAVE \"%1\" -SAVESPLIT 25").arg(split)), 0, 0));
    const int files = (rows + 24) / 25;
    int written = 0;
    for (int i = 0; i < files; ++i) {
        const QString name = PASplitFileName(split, i);
        ASSERT_TRUE(QFile::exists(name)) << name.toStdString();
        written += lines(name).size() - header;
    }
    EXPECT_EQ(written, rows);
    EXPECT_FALSE(QFile::exists(PASplitFileName(split, files)));

    // A file that cannot be written is no success.
    EXPECT_TRUE(answers(remote->send(QStringLiteral("*PA:REPORT:SAVE \"%1\"").arg(folder.file(QStringLiteral("no/such/dir.csv")))),
                        2, 1010));
}

TEST_F(RemotePaReportTest, TheChosenResultListIsReadAndSavedInTheTablesPlace)
{
    PASubWindow *page = capturedPage();
    ASSERT_NE(page, nullptr);
    const int rows = remote->text(QStringLiteral("*PA:REPORT:ROWCOUNT?")).toInt();
    const int columns = remote->text(QStringLiteral("*PA:REPORT:COLUMNCOUNT?")).toInt();
    for (int row : {5, 9, 12}) {
        page->onGotoRec(row);
        page->toggleBookmark();
    }
    cRecordList *bookmarks = page->resultList(3);
    ASSERT_NE(bookmarks, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bookmarks->RowCount() == 3; }, 10000)) << bookmarks->RowCount();

    // The user works in the bookmark list's window: it is the chosen list.
    bookmarks->SetShown(true);
    QApplication::setActiveWindow(win.get());
    bookmarks->view()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return page->HasCurrentResultList(); }, 10000));
    EXPECT_EQ(page->currentResultListKind(), 3);
    EXPECT_EQ(remote->text(QStringLiteral("*PA:REPORT:ROWCOUNT?")), QStringLiteral("3"));
    EXPECT_EQ(remote->text(QStringLiteral("*PA:REPORT:COLUMNCOUNT?")).toInt(), bookmarks->ColumnCount());
    EXPECT_EQ(remote->text(QStringLiteral("*PA:CAPTURE:STATUS?")), QStringLiteral("Capture Finished,3"));
    EXPECT_EQ(remote->text(QStringLiteral("*PA:REPORT:DATA? 2 1")),
              bookmarks->model()->index(2, 1).data().toString());
    EXPECT_FALSE(remote->text(QStringLiteral("*PA:REPORT:DATA? 2 1")).isEmpty());
    EXPECT_TRUE(answers(remote->send(QStringLiteral("*PA:REPORT:DATA? 3 0")), 2, 1013));
    const QString path = folder.file(QStringLiteral("bookmarks.csv"));
    ASSERT_TRUE(answers(remote->send(QStringLiteral("*PA:REPORT:SAVE \"%1\"").arg(path)), 0, 0));
    EXPECT_GE(lines(path).size(), 3);
    EXPECT_LE(lines(path).size(), 4);

    // Back in the record table, the queries read the table again; a closed
    // list is never the chosen one.
    page->tableView()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return !page->HasCurrentResultList(); }, 10000));
    EXPECT_EQ(remote->text(QStringLiteral("*PA:REPORT:ROWCOUNT?")).toInt(), rows);
    EXPECT_EQ(remote->text(QStringLiteral("*PA:REPORT:COLUMNCOUNT?")).toInt(), columns);
    page->chooseResultList(3);
    EXPECT_TRUE(page->HasCurrentResultList());
    bookmarks->SetShown(false);
    EXPECT_FALSE(page->HasCurrentResultList());
    EXPECT_EQ(remote->text(QStringLiteral("*PA:REPORT:ROWCOUNT?")).toInt(), rows);
}

TEST_F(RemotePaReportTest, ASettingsFileSwitchesThePagesProtocolAndItsStatusBarNamesIt)
{
    auto *page = qobject_cast<PASubWindow *>(openPageThrough("bnAddPA"));
    ASSERT_TRUE(page);
    auto *label = page->findChild<QLabel *>(QStringLiteral("protocolLabel"));
    ASSERT_TRUE(label);
    // By name and by id; the columns and the name shown follow each switch.
    const struct {
        const char *json;
        quint32 id;
        const char *shown;
    } cases[] = {
        {"{\"importSchema\":\"PA Setting\",\"protocol\":\"CAN\"}", 104, "CAN"},
        {"{\"importSchema\":\"PA Setting\",\"protocol\":102}", 102, "UART"},
        {"{\"importSchema\":\"PA Setting\",\"protocol\":\"I2C\"}", 100, "I2C"},
    };
    for (const auto &c : cases) {
        const QString settings = folder.file(QStringLiteral("protocol.json"));
        testenv::writeFile(settings, c.json);
        ASSERT_TRUE(answers(remote->send(QStringLiteral("*PA:SETTING:JSON:LOAD \"%1\"").arg(settings)), 0, 0))
            << c.json;
        EXPECT_EQ(page->protocolId(), c.id) << c.json;
        EXPECT_EQ(page->session()->protocolId(), qint32(c.id)) << c.json;
        EXPECT_EQ(label->text(), QString::fromLatin1(c.shown)) << c.json;
    }
}
