// The capture's notes in the record tables of the protocol-analyzer page, as
// a user sees them after a capture from the ribbon: "*** Capture Started"
// and "*** Demo mode" stand in the time column, on screen without a sideways
// scroll (in the module's last column they lay beyond what the window shows
// and the rows looked blank), and the detail of a note row is the note.

#include "page/ribbon/LaToolBar.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/window/ui/PASubWindow.h"
#include "support/PaPageFixture.h"

#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

namespace {

struct NoteCase {
    const char *name;
    qint32 id;
};

void PrintTo(const NoteCase &c, std::ostream *os) { *os << c.name; }

const NoteCase kCases[] = {{"MCTP", 0x01100578}, {"LTPI", 0x0110060E}, {"I2C", 100}, {"DPAUX", 126}};

class PaTableNotes : public PaPageTestWithParam<NoteCase> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startWindow("{\"seed\": 23}")); }
};

// The texts of a row of a table in the columns its view shows.
QStringList shownTexts(QTableView *view, QAbstractItemModel *rows, int row)
{
    QStringList texts;
    for (int c = 0; c < rows->columnCount(); ++c) {
        if (!view->isColumnHidden(c) && view->columnWidth(c) > 0)
            texts << rows->index(row, c).data().toString();
    }
    return texts;
}

} // namespace

TEST_P(PaTableNotes, TheNotesOfTheCaptureStandInAShownColumnAndAreTheirRowsDetail)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pickProtocol(page, quint32(GetParam().id)));
    page->ribbon()->button("bnPaStart")->click();
    ASSERT_TRUE(waitUntil([&] {
        for (int t = 0; t < page->tableCount(); ++t) {
            if (page->model(t)->LockedRowCount() <= 10)
                return false;
        }
        return true;
    }, 30000));
    page->ribbon()->button("bnPaStop")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 20000));
    for (int t = 0; t < page->tableCount(); ++t) {
        SCOPED_TRACE(t);
        QTableView *view = page->tableViewOf(t);
        PADataModel *model = page->model(t);
        PAFilterModel *rows = page->proxy(t);
        ASSERT_TRUE(waitUntil([&] { return rows->rowCount() == model->LockedRowCount(); }, 10000));
        // The notes as the table keeps them: in the cell before its last column.
        const int cell = model->columnCount() - 2;
        QVector<int> noteRows;
        QStringList kept;
        for (int r = 0; r < rows->rowCount(); ++r) {
            const QString text = model->Store()->At(quint64(r))->cells[cell].toString();
            if (text.startsWith(QLatin1String("*** "))) {
                noteRows << r;
                kept << text;
            }
        }
        ASSERT_TRUE(kept.contains(QStringLiteral("*** Capture Stopped"))) << kept.join(QLatin1Char('|')).toStdString();
        view->horizontalScrollBar()->setValue(0);
        for (int i = 0; i < noteRows.size(); ++i) {
            const QStringList shown = shownTexts(view, rows, noteRows[i]);
            EXPECT_TRUE(shown.contains(kept[i]))
                << kept[i].toStdString() << " in " << shown.join(QLatin1Char('|')).toStdString();
            // In a column the window shows without a sideways scroll (the
            // last column lay beyond it, and the row looked blank).
            for (int c = 0; c < rows->columnCount(); ++c)
                if (rows->index(noteRows[i], c).data().toString() == kept[i]) {
                    const int x = view->columnViewportPosition(c);
                    EXPECT_TRUE(x >= 0 && x + 40 <= view->viewport()->width())
                        << kept[i].toStdString() << " at x " << x << " of " << view->viewport()->width();
                }
        }
        // Gone to, a note row shows its note as its detail.
        page->onGotoRec(noteRows.last(), t);
        auto *detail = page->findChild<QTextBrowser *>(QStringLiteral("detialEdit"));
        auto *detail2 = page->findChild<QTextBrowser *>(QStringLiteral("detailEdit2"));
        ASSERT_TRUE(detail && detail2);
        const QString shown = (detail2->isVisibleTo(page) ? detail2 : detail)->toPlainText();
        EXPECT_TRUE(shown.contains(kept.last())) << shown.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, PaTableNotes, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NoteCase> &info) { return std::string(info.param.name); });
