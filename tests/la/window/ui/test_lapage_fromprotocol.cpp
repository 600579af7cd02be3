// Whole program: a protocol-analyzer page's waveform pane converted through
// the ribbon's "Convert to LA" button opens as a logic-analyzer page with the
// pane's rows and samples; the file is named after the page in the temporary
// folder.

#include "support/LaPageFixture.h"

#include "app/StartPage.h"
#include "app/WynPageOps.h"
#include "core/settings/EnvSetting.h"
#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "la/window/ui/LaToolBar.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/VirtualSubWindow.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>

#include <cstring>

TEST(PaToLaNames, TheConvertedFileIsNamedAfterThePage)
{
    struct Case {
        const char *page;
        const char *file;
    } cases[] = {
        {"/data/i2c run.PLW", "/tmp/x/i2c run(LA).PLW"},
        {"/data/v1.2/bus.1.PLW", "/tmp/x/bus.1(LA).PLW"},
        {"C:\\a.b\\trace", "/tmp/x/trace(LA).PLW"},
        {"untitled2.PLW", "/tmp/x/untitled2(LA).PLW"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WynPageOps::convertedLaFileName(c.page, "/tmp/x"), QString(c.file)) << c.page;
    EXPECT_EQ(WynPageOps::convertedLaFileName("a.PLW", "/tmp/x/"), QString("/tmp/x/a(LA).PLW"));
}

class PaToLaTest : public LaPageFixture {};

TEST_F(PaToLaTest, TheRibbonConvertsThePaneIntoALogicAnalyzerPage)
{
    registerPaPageFactories();
    auto *button = win->startPage()->findChild<QToolButton *>(QStringLiteral("bnAddPA"));
    ASSERT_NE(button, nullptr);
    button->setVisible(true);
    button->click();
    QTest::qWait(50);
    auto *pa = qobject_cast<PASubWindow *>(
        virtualPageOf(win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(0)));
    ASSERT_NE(pa, nullptr);
    WaveformArea *pane = pa->waveformArea();
    ASSERT_NE(pane, nullptr);
    {
        WFM_LIST *s = pane->store();
        QWriteLocker lock(&s->rwLock);
        if (!s->pTimeList)
            s->resetToRam();
        s->clearEntries();
        s->setWidthForStateBytes(2);
        const quint16 values[] = {0x0003, 0x0001, 0x0002, 0x0003, 0x0000};   // the same as read back below
        for (int i = 0; i < 5; ++i)
            s->append(quint64(5000 * (i + 1)), reinterpret_cast<const quint8 *>(&values[i]), 2);
    }
    while (pane->labelCount() > 0)
        pane->onDelLabel(0);
    for (int c = 0; c < 2; ++c) {
        CHINFO row;
        std::memset(static_cast<void *>(&row), 0, sizeof row);
        row.setName(c == 0 ? QStringLiteral("SCL") : QStringLiteral("SDA"));
        const qint32 ch = c;
        row.setChannels(&ch, 1);
        row.iHeight = 30;
        ASSERT_TRUE(pane->onAddLabel(&row));
        row.clear();
    }

    QToolButton *convert = pa->ribbon()->button("bnCvtToLA");
    ASSERT_NE(convert, nullptr);
    ASSERT_TRUE(convert->isEnabled());
    convert->click();

    const QList<QMdiSubWindow *> subs = win->pageArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 2) << "the converted capture opened as a page";
    auto *la = qobject_cast<LaSubWindow *>(virtualPageOf(subs.value(1)));
    ASSERT_NE(la, nullptr);
    EXPECT_TRUE(la->fileError().isEmpty()) << la->fileError().toStdString();
    const QString file = WynPageOps::convertedLaFileName(pa->fileName(), EnvSetting::tempFolder());
    EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_EQ(la->fileName(), file);
    WaveformArea *b = la->waveformArea();
    ASSERT_EQ(b->labelCount(), 2);
    EXPECT_EQ(b->label(0).name(), QStringLiteral("SCL"));
    EXPECT_EQ(b->label(1).name(), QStringLiteral("SDA"));
    ASSERT_EQ(b->store()->count(), 5);
    const quint16 expected[] = {0x0003, 0x0001, 0x0002, 0x0003, 0x0000};
    for (int i = 0; i < 5; ++i) {
        quint16 v = 0;
        b->store()->readSample(i, &v);
        EXPECT_EQ(b->store()->timeAt(i), quint64(5000 * (i + 1)));
        EXPECT_EQ(v, expected[i]) << i;
    }
}
