// A LIN page as a user reads it: a capture of the demonstration cluster, and
// the detail pane of a frame row (its identifier, parity bits, data and
// checksum decoded) and of an error row (what the error is).

#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/modules/lin/LINModule.h"
#include "pa/window/ui/PASubWindow.h"
#include "support/PaPageFixture.h"

#include <QTableView>
#include <QTest>
#include <QTextBrowser>

using namespace pa::modules::lin;

namespace {

class LinPage : public PaPageTestBase {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startWindow("{\"seed\": 23}")); }
};

} // namespace

TEST_F(LinPage, TheDetailPaneDecodesFramesAndNamesErrors)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_TRUE(page);
    ASSERT_TRUE(pickProtocol(page, quint32(LINProtocolId)));
    ASSERT_TRUE(captureRows(page, 150, 40000));
    QTest::qWait(300);

    PADataModel *model = page->model();
    PARowStore &store = *model->Store();
    qint64 frame = -1, parity = -1, checksumError = -1, syncError = -1;
    int checked = 0;
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        const QString info = row->cells[LINCell::Information].toString();
        if (!row->cells[LINCell::Id].isValid()) {
            if (info == QLatin1String("CheckSum error") && checksumError < 0)
                checksumError = r;
            if (info == QLatin1String("SYNC error") && syncError < 0)
                syncError = r;
            continue;
        }
        if (!row->cells[LINCell::Checksum].isValid())
            continue;
        // Every frame the instrument passed has a checksum that matches its
        // bytes under the settings (the classic model by default).
        const QString detail = model->index(int(r), LINCell::Data + 1).data(PARoleDetail).toString();
        EXPECT_TRUE(detail.contains(QLatin1String("classic (over the data): matches"))) << r << detail.toStdString();
        ++checked;
        if (info.contains(QLatin1String("Parity error"))) {
            EXPECT_TRUE(detail.contains(QLatin1String(", wrong (ID "))) << detail.toStdString();
            if (parity < 0)
                parity = r;
        } else {
            EXPECT_TRUE(detail.contains(QLatin1String(", correct"))) << detail.toStdString();
            if (frame < 0 && row->cells[LINCell::Data].isValid())
                frame = r;
        }
    }
    EXPECT_GT(checked, 50);
    ASSERT_GE(frame, 0);
    ASSERT_GE(parity, 0);
    ASSERT_GE(checksumError, 0);
    ASSERT_GE(syncError, 0);

    // Through the table as the user clicks a row: any cell brings its detail.
    QTableView *table = page->tableView();
    auto *browser = page->findChild<QTextBrowser *>(QStringLiteral("detialEdit"));
    ASSERT_TRUE(browser);
    const struct {
        qint64 row;
        int column;
        const char *line;
    } clicks[] = {
        {frame, 1, "Protected identifier = "},
        {frame, 4, "Checksum = "},
        {parity, 2, "Information = ["},
        {checksumError, 1, "LIN error: CheckSum error"},
        {syncError, 5, "The sync field after the break was not 55h"},
    };
    for (const auto &c : clicks) {
        table->setCurrentIndex(page->proxy()->index(int(c.row), c.column));
        QTest::qWait(100);
        EXPECT_TRUE(browser->toPlainText().contains(QLatin1String(c.line)))
            << c.row << ": " << browser->toPlainText().toStdString();
    }
}
