// The protocol-analyzer page's flows for each of the protocol modules here,
// in the whole main window on the demonstration instrument, as a user takes
// them: the protocol chosen in the protocol dialog, a capture with its
// waveform run from the ribbon, the statistics, a search and its next hit, a
// bookmark, a filter applied and cleared in the filter dock, the page saved,
// closed and reopened from the recent list, and the capture converted into a
// logic-analyzer page. PELLUCAST_TEST_SHOTS=<folder> keeps pictures of the
// window after the capture, with the filter on, after the reopening and
// after the conversion.

#include "app/StartPage.h"
#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"
#include "core/base/Helpers.h"
#include "core/device/DrvLib.h"
#include "la/files/ui/SaveAsDlg.h"
#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PASearch.h"
#include "pa/framework/ui/cRecordList.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/VirtualSubWindow.h"
#include "sim/core/SimDriverControl.h"
#include "support/PaPageFixture.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

namespace {

// The cells of a row as the table shows them.
QStringList rowTexts(QAbstractItemModel *model, int row)
{
    QStringList cells;
    for (int c = 0; c < model->columnCount(); ++c)
        cells << model->index(row, c).data().toString();
    return cells;
}

// A decoded row: no message row ("*** ..."), some cell after the time shown.
bool isDecoded(QAbstractItemModel *model, int row)
{
    bool any = false;
    for (int c = 1; c < model->columnCount(); ++c) {
        const QString t = model->index(row, c).data().toString().trimmed();
        if (t.startsWith(QLatin1String("***")))
            return false;
        any = any || !t.isEmpty();
    }
    return any;
}

// How a user narrows the table of a protocol in its filter dock: the text of
// a decoded row of the table where the filter asks for one.
struct Protocol {
    const char *name;
    qint32 id;
    std::function<void(QWidget *filter, QAbstractItemModel *table, int decodedRow)> narrow;
    // Decoded rows stay beside the message rows (the demonstration's UART
    // sends on Tx only: hiding Tx leaves the message rows alone).
    bool keepsDecodedRows = true;
};

void setText(QWidget *filter, const char *edit, const QString &text)
{
    auto *e = filter->findChild<QLineEdit *>(QString::fromLatin1(edit));
    ASSERT_TRUE(e) << edit;
    e->clear();
    QTest::keyClicks(e, text);
}

void chooseIndex(QWidget *filter, const char *combo, int index)
{
    auto *c = filter->findChild<QComboBox *>(QString::fromLatin1(combo));
    ASSERT_TRUE(c) << combo;
    c->setCurrentIndex(index);
}

void check(QWidget *filter, const char *box)
{
    auto *b = filter->findChild<QCheckBox *>(QString::fromLatin1(box));
    ASSERT_TRUE(b) << box;
    b->setChecked(true);
}

const Protocol kProtocols[] = {
    {"I2C", 100,
     [](QWidget *filter, QAbstractItemModel *table, int row) {
         // Only the rows of one 7-bit address.
         setText(filter, "m_edAddrValue", table->index(row, 2).data().toString().left(2));
         filter->findChild<QCheckBox *>(QStringLiteral("m_CK_Not7BitAddr"))->setChecked(true);
     }},
    {"UART", 102, [](QWidget *filter, QAbstractItemModel *, int) { chooseIndex(filter, "m_cbFilterCh", 1); },
     false},
    {"SPI", 101, [](QWidget *filter, QAbstractItemModel *, int) { chooseIndex(filter, "m_cbCh", 1); }},
    {"CAN", 104,
     [](QWidget *filter, QAbstractItemModel *, int) {
         filter->findChild<QCheckBox *>(QStringLiteral("m_cbStandardFrame"))->setChecked(true);
     }},
    {"Modbus", 117,
     [](QWidget *filter, QAbstractItemModel *table, int row) {
         setText(filter, "m_edAddrValue", table->index(row, 2).data().toString().trimmed());
     }},
    {"LIN", 110,
     [](QWidget *filter, QAbstractItemModel *table, int row) {
         // The rows of the decoded frame's identifier ("3A (BA)": 3A) are hidden.
         setText(filter, "m_edIDValue", table->index(row, 1).data().toString().left(2).toLower());
     }},
    {"PROFIBUS", 112, [](QWidget *filter, QAbstractItemModel *, int) { check(filter, "m_CK_SD1"); }},
    {"I2S", 113, [](QWidget *filter, QAbstractItemModel *, int) { chooseIndex(filter, "m_cbFilterCh", 1); }},
    {"MDIO", 103,
     [](QWidget *filter, QAbstractItemModel *table, int row) {
         // The frames of the decoded row's PHY are hidden (a turnaround-error
         // row names no PHY: then the next frame's).
         QString phy;
         for (int r = row; r < table->rowCount() && phy.isEmpty(); ++r)
             phy = table->index(r, 3).data().toString().trimmed();
         ASSERT_FALSE(phy.isEmpty());
         setText(filter, "m_edPHYAddr", phy);
     }},
    {"BiSS-C", 115, [](QWidget *filter, QAbstractItemModel *, int) { check(filter, "m_CK_RegRead"); }},
    {"USB 1.1", 111, [](QWidget *filter, QAbstractItemModel *, int) { check(filter, "m_CK_ACK"); }},
    {"USB PD", 124,
     [](QWidget *filter, QAbstractItemModel *, int) {
         auto *list = filter->findChild<QListWidget *>(QStringLiteral("m_ListWgtMsgType"));
         ASSERT_TRUE(list);
         const QList<QListWidgetItem *> found = list->findItems(QStringLiteral("GoodCRC"), Qt::MatchExactly);
         ASSERT_EQ(found.size(), 1);
         found.first()->setCheckState(Qt::Checked);
     }},
    {"DALI", 122,
     [](QWidget *filter, QAbstractItemModel *, int) {
         // The broadcast frames are hidden.
         auto *b = filter->findChild<QCheckBox *>(QStringLiteral("cbB"));
         ASSERT_TRUE(b);
         b->setChecked(!b->isChecked());
     }},
};

void PrintTo(const Protocol &p, std::ostream *os) { *os << p.name; }

class PaProtocolFlows : public PaPageTestWithParam<Protocol> {
protected:
    void SetUp() override
    {
        WynPageOps::setFileDialogHook([this](bool, const QString &, const QString &, const QString &) {
            return dialogAnswers.isEmpty() ? QString() : dialogAnswers.takeFirst();
        });
        startWindow("{\"seed\": 31}", WithLaPages);   // the converted capture opens as a logic-analyzer page
        if (win)
            ops = WynPageOps::of(win.get());
    }
    void TearDown() override
    {
        KvBoxResponder::disable();
        win.reset();
        WynPageOps::setFileDialogHook({});
        closeWindow();
    }

    WynPageOps *ops = nullptr;
    QStringList dialogAnswers;
};

} // namespace

TEST_P(PaProtocolFlows, CaptureSearchBookmarkFilterSaveReopenAndConvert)
{
    const Protocol &protocol = GetParam();
    PASubWindow *page = openFromStartPage(0);
    ASSERT_TRUE(page);
    win->showNormal();
    win->resize(1920, 1080);

    // The protocol through the ribbon's Protocol button and the dialog's OK.
    ASSERT_TRUE(pickProtocol(page, quint32(protocol.id)));
    ASSERT_EQ(page->protocolId(), quint32(protocol.id));

    // A capture with its waveform, from the ribbon.
    page->ribbon()->setIncludeWaveformMode(1, true, true);
    ASSERT_EQ(page->includeWaveformMode(), 1);
    ASSERT_TRUE(captureRows(page, 40)) << protocol.name;
    // The table shows every row once the page has refreshed it.
    waitUntil([&] { return page->proxy()->rowCount() == page->model()->LockedRowCount(); }, 10000);
    QAbstractItemModel *table = page->proxy();
    const int rows = table->rowCount();
    ASSERT_EQ(rows, page->model()->LockedRowCount());
    int decoded = -1;
    int decodedRows = 0;
    for (int r = 0; r < rows; ++r) {
        if (isDecoded(table, r)) {
            ++decodedRows;
            // A row of the middle with a text in the column after the status.
            if (decoded < 0 && r >= rows / 2 && !table->index(r, 2).data().toString().trimmed().isEmpty())
                decoded = r;
        }
    }
    ASSERT_GT(decodedRows, 20) << protocol.name;
    ASSERT_GE(decoded, 0);
    EXPECT_GT(page->waveformArea()->store()->count(), 0) << "the capture recorded its waveform";
    // The navigator counts what was decoded.
    page->UpdateStatistics();
    EXPECT_GT(page->navigatorTree()->topLevelItemCount(), 0) << protocol.name;
    keepShot(win.get(), QStringLiteral("%1-captured").arg(protocol.name));

    // Search: a text of a decoded row, typed into the search box; Next goes to a hit.
    const QString needle = table->index(decoded, 2).data().toString().trimmed();
    ASSERT_FALSE(needle.isEmpty());
    QTest::keyClicks(page->findChild<QLineEdit *>(QStringLiteral("searchEdit")), needle);
    ASSERT_TRUE(waitUntil([&] { return page->search()->GetFoundCount() > 0 && !page->search()->IsSearching(); },
                        20000))
        << protocol.name << " " << needle.toStdString();
    page->onGotoRec(0);
    page->findChild<QToolButton *>(QStringLiteral("bnFindNext"))->click();
    ASSERT_TRUE(waitUntil([&] { return page->currentViewRow() > 0; }, 5000));
    const QStringList hit = rowTexts(table, page->currentViewRow());
    EXPECT_TRUE(hit.join(QLatin1Char('\n')).contains(needle, Qt::CaseInsensitive)) << protocol.name;

    // A bookmark on the decoded row; the Bookmark List lists it.
    page->onGotoRec(decoded);
    page->findChild<QToolButton *>(QStringLiteral("bnBookmark"))->click();
    ASSERT_EQ(page->bookmarks(), QVector<qint64>{decoded});
    page->OnUpdateResultWinData();
    EXPECT_EQ(page->resultList(PAResultKind::Bookmark)->RowCount(), 1);

    // A filter in the filter dock: fewer rows while it is on, all again after Clear.
    QWidget *filter = page->filterWidget();
    ASSERT_TRUE(filter) << protocol.name;
    ASSERT_NO_FATAL_FAILURE(protocol.narrow(filter, table, decoded));
    page->findChild<QPushButton *>(QStringLiteral("m_FilterApply"))->click();
    ASSERT_TRUE(waitUntil([&] { return page->proxy()->ExaminedRows() >= rows; }, 20000));
    // The table shows the accepted rows once the page has refreshed it.
    waitUntil([&] { return page->proxy()->rowCount() == page->proxy()->AcceptedRows(); }, 10000);
    const int shown = page->proxy()->rowCount();
    EXPECT_LT(shown, rows) << protocol.name;
    int decodedShown = 0;
    for (int r = 0; r < shown; ++r)
        decodedShown += isDecoded(page->proxy(), r);
    if (protocol.keepsDecodedRows)
        EXPECT_GT(decodedShown, 0) << protocol.name;
    else
        EXPECT_EQ(decodedShown, 0) << protocol.name;
    keepShot(win.get(), QStringLiteral("%1-filtered").arg(protocol.name));
    page->findChild<QPushButton *>(QStringLiteral("m_FilterClear"))->click();
    ASSERT_TRUE(waitUntil([&] { return page->proxy()->rowCount() == rows; }, 10000)) << protocol.name;

    // Saved, closed and reopened from the recent list: the same rows and bookmark.
    std::vector<QStringList> before;
    for (int r = 0; r < rows; ++r)
        before.push_back(rowTexts(table, r));
    const QString file = folder.file(QStringLiteral("%1.PLW").arg(protocol.name));
    dialogAnswers << file;
    ASSERT_TRUE(ops->onSave_triggered(pages().value(0)));
    QStringList recent;
    win->systemEnv().loadRecentFromSystemEnv(recent);
    ASSERT_FALSE(recent.isEmpty());
    ops->closeActivePage();
    waitUntil([&] { return ops->pageCount() == 0; }, 10000);
    ASSERT_EQ(ops->pageCount(), 0);
    ops->slot_actionOpenSelFile_triggered(recent.first());
    ASSERT_EQ(ops->pageCount(), 1);
    auto *back = qobject_cast<PASubWindow *>(virtualPageOf(win->pageArea()->activeSubWindow()));
    ASSERT_TRUE(back);
    waitUntil([&] { return back->proxy()->rowCount() == rows; }, 10000);   // the page's refresh
    EXPECT_EQ(back->protocolId(), quint32(protocol.id));
    ASSERT_EQ(back->proxy()->rowCount(), rows);
    for (int r = 0; r < rows; ++r)
        ASSERT_EQ(rowTexts(back->proxy(), r), before[size_t(r)]) << protocol.name << " row " << r;
    EXPECT_EQ(back->bookmarks(), QVector<qint64>{decoded});
    keepShot(win.get(), QStringLiteral("%1-reopened").arg(protocol.name));
    EXPECT_GT(back->waveformArea()->store()->count(), 0) << "the file kept the waveform";

    // Converted into a logic-analyzer page through the ribbon.
    QToolButton *convert = back->ribbon()->button("bnCvtToLA");
    ASSERT_TRUE(convert);
    ASSERT_TRUE(convert->isEnabled());
    // A box would tell of a conversion that failed: it is answered, not waited for.
    KvBoxResponder::enable();
    convert->click();
    ASSERT_TRUE(waitUntil([&] { return pages().size() == 2; }, 20000)) << protocol.name;
    auto *la = qobject_cast<LaSubWindow *>(virtualPageOf(pages().value(1)));
    ASSERT_TRUE(la);
    EXPECT_TRUE(la->fileError().isEmpty()) << la->fileError().toStdString();
    EXPECT_GT(la->waveformArea()->labelCount(), 0) << protocol.name;
    EXPECT_TRUE(QFileInfo(la->fileName()).size() > 0) << protocol.name;
    EXPECT_TRUE(KvBoxResponder::askedTitles().isEmpty()) << KvBoxResponder::askedTitles().join(',').toStdString();
    keepShot(win.get(), QStringLiteral("%1-converted").arg(protocol.name));
}

INSTANTIATE_TEST_SUITE_P(Protocols, PaProtocolFlows, ::testing::ValuesIn(kProtocols),
                         [](const ::testing::TestParamInfo<Protocol> &info) {
                             std::string name;
                             for (const char *c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

// Save As of a captured page, through the save-as dialog: the dialog offers
// the page's rows, and the page takes the file's name and is saved.
class PaPageSaveAs : public PaPageTestBase {
protected:
    void SetUp() override { startWindow("{\"seed\": 31}"); }
    void TearDown() override
    {
        SaveAsSettingDlg::setScriptedFill({});
        KvBoxResponder::disable();
        closeWindow();
    }
};

TEST_F(PaPageSaveAs, TheWholeCaptureRenamesThePage)
{
    PASubWindow *page = openFromStartPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(captureRows(page, 40));
    const int rows = int(page->model()->LockedRowCount());
    ASSERT_TRUE(page->isModified());

    const QString file = folder.file(QStringLiteral("saved-as.PLW"));
    QString rangeStart, rangeEnd;
    SaveAsSettingDlg::setScriptedFill([&](SaveAsSettingDlg *dlg) {
        rangeStart = dlg->findChild<QLineEdit *>(QStringLiteral("edRangeStart"))->text();
        rangeEnd = dlg->findChild<QLineEdit *>(QStringLiteral("edRangeEnd"))->text();
        dlg->findChild<QComboBox *>(QStringLiteral("cbFileDir"))->setEditText(file);
    });
    KvBoxResponder::enable({QDialog::Accepted});
    WynPageOps::of(win.get())->onSaveAs_triggered();
    EXPECT_EQ(rangeStart.toStdString(), "1");
    EXPECT_EQ(rangeEnd.toStdString(), std::to_string(rows));
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(page->fileName().toStdString(), toNativeCleanPath(file).toStdString());
    EXPECT_FALSE(page->isModified());
    EXPECT_TRUE(pages().value(0)->windowTitle().contains(QStringLiteral("saved-as.PLW")))
        << pages().value(0)->windowTitle().toStdString();
}

// A hide filter on the MCTP message table, saved with the page and reopened:
// the reopened page lists the condition and hides the rows again.
class PaFilterReopen : public PaPageTestBase {
protected:
    void SetUp() override
    {
        WynPageOps::setFileDialogHook([this](bool, const QString &, const QString &, const QString &) {
            return dialogAnswers.isEmpty() ? QString() : dialogAnswers.takeFirst();
        });
        startWindow("{\"seed\": 31}");
        if (win)
            ops = WynPageOps::of(win.get());
    }
    void TearDown() override
    {
        win.reset();
        WynPageOps::setFileDialogHook({});
        closeWindow();
    }
    // The message table's rows of a message type ("PLDM(01)").
    static int rowsOfType(PASubWindow *page, const QString &type)
    {
        int n = 0;
        for (int r = 0; r < page->proxy(1)->rowCount(); ++r)
            n += page->proxy(1)->index(r, 1).data().toString().startsWith(type);
        return n;
    }

    WynPageOps *ops = nullptr;
    QStringList dialogAnswers;
};

TEST_F(PaFilterReopen, AHideFilterOfTheMessageTableIsAppliedAgainWhenThePageIsReopened)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_TRUE(page);
    ASSERT_TRUE(pickProtocol(page, 0x01100578));   // MCTP over SMBus/I2C
    page->ribbon()->button("bnPaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return page->model(1)->LockedRowCount() > 30; }, 30000));
    page->ribbon()->button("bnPaStop")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return page->proxy(1)->rowCount() == page->model(1)->LockedRowCount(); }, 10000));
    const QString pldm = QStringLiteral("PLDM");
    const int all = page->proxy(1)->rowCount();
    ASSERT_GT(rowsOfType(page, pldm), 0);

    // The message table made current, its filter: hide PLDM, Apply.
    QTableView *messages = page->tableViewOf(1);
    QTest::mouseClick(messages->viewport(), Qt::LeftButton, {},
                      messages->visualRect(messages->model()->index(1, 1)).center());
    ASSERT_EQ(page->currentTable(), 1);
    QWidget *filter = page->filterWidget();
    ASSERT_TRUE(filter);
    filter->findChild<QRadioButton *>(QStringLiteral("raHide"))->click();
    bool picked = false;
    QTimer::singleShot(0, [&] {
        QWidget *dlg = QApplication::activeModalWidget();
        ASSERT_TRUE(dlg);
        auto *types = dlg->findChild<QComboBox *>(QStringLiteral("cbFrameFilter"));
        ASSERT_TRUE(types);
        const int index = types->findText(pldm, Qt::MatchStartsWith);
        ASSERT_GE(index, 0);
        types->setCurrentIndex(index);
        picked = true;
        dlg->findChild<QPushButton *>(QStringLiteral("bnOK"))->click();
    });
    filter->findChild<QPushButton *>(QStringLiteral("bnAddCondition"))->click();
    ASSERT_TRUE(picked);
    page->findChild<QPushButton *>(QStringLiteral("m_FilterApply"))->click();
    ASSERT_TRUE(waitUntil([&] {
        return page->proxy(1)->ExaminedRows() >= all && page->proxy(1)->rowCount() == page->proxy(1)->AcceptedRows();
    }, 20000));
    const int shown = page->proxy(1)->rowCount();
    ASSERT_LT(shown, all);
    ASSERT_EQ(rowsOfType(page, pldm), 0);

    // Saved, closed, reopened from the recent list.
    const QString file = folder.file(QStringLiteral("mctp.PLW"));
    dialogAnswers << file;
    ASSERT_TRUE(ops->onSave_triggered(pages().value(0)));
    QStringList recent;
    win->systemEnv().loadRecentFromSystemEnv(recent);
    ASSERT_FALSE(recent.isEmpty());
    ops->closeActivePage();
    ASSERT_TRUE(waitUntil([&] { return ops->pageCount() == 0; }, 10000));
    ops->slot_actionOpenSelFile_triggered(recent.first());
    ASSERT_EQ(ops->pageCount(), 1);
    auto *back = qobject_cast<PASubWindow *>(virtualPageOf(win->pageArea()->activeSubWindow()));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->tableCount(), 2);
    EXPECT_TRUE(waitUntil([&] { return back->proxy(1)->rowCount() == shown && rowsOfType(back, pldm) == 0; }, 20000))
        << back->proxy(1)->rowCount() << " rows, " << rowsOfType(back, pldm) << " of them PLDM";
    // The table's filter lists its condition.
    QTableView *back1 = back->tableViewOf(1);
    ASSERT_TRUE(waitUntil([&] { return back1->isVisible() && back1->visualRect(back1->model()->index(1, 1)).isValid(); }, 5000));
    QTest::mouseClick(back1->viewport(), Qt::LeftButton, {}, back1->visualRect(back1->model()->index(1, 1)).center());
    ASSERT_EQ(back->currentTable(), 1) << back1->visualRect(back1->model()->index(1, 1)).x();
    ASSERT_TRUE(back->filterWidget());
    auto *conditions = back->filterWidget()->findChild<QTableView *>(QStringLiteral("tbCondition"));
    ASSERT_TRUE(conditions);
    EXPECT_EQ(conditions->model()->rowCount(), 1);
}
