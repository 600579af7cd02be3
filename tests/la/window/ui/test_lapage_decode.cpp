// The logic-analyzer page's protocol rows in the whole program (offscreen,
// demonstration instrument): a UART row decodes by itself when a capture ends
// and when its saved capture is opened again; the notes question before a
// capture; deleting rows from the ribbon's option.

#include "app/StartPage.h"
#include "app/WynPageOps.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/decode/LaDecodeReport.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "page/VirtualSubWindow.h"
#include "sim/core/TrafficScenario.h"
#include "support/LaPageFixture.h"
#include "support/TestEnv.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> decoded(const LaDecodeHandler *h)
{
    std::vector<int> out;
    for (qint64 i = 0; h && i < h->resultCount(); ++i)
        out.push_back(h->resultValues()[i] & 0x1FF);
    return out;
}

class LaPageDecodeTest : public LaPageFixture {
protected:
    void SetUp() override
    {
        WynPageOps::setFileDialogHook([this](bool, const QString &, const QString &, const QString &) {
            return dialogAnswers.isEmpty() ? QString() : dialogAnswers.takeFirst();
        });
        LaPageFixture::SetUp();
        ops = WynPageOps::of(win.get());
    }
    void TearDown() override
    {
        KvBoxResponder::disable();
        LaPageFixture::TearDown();
        WynPageOps::setFileDialogHook({});
    }
    QMdiSubWindow *sub(int i) const { return win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(i); }
    LaSubWindow *page(int i) const { return qobject_cast<LaSubWindow *>(virtualPageOf(sub(i))); }
    LaSubWindow *openLaPage()
    {
        auto *button = win->startPage()->findChild<QToolButton *>(QStringLiteral("bnAddLA"));
        if (!button)
            return nullptr;
        button->setVisible(true);
        const int before = ops->pageCount();
        button->click();
        waitUntil([&] { return ops->pageCount() > before && page(ops->pageCount() - 1); }, 10000);
        return page(ops->pageCount() - 1);
    }
    // Runs a capture from the ribbon to its end.
    bool capture(LaSubWindow *p)
    {
        p->ribbon()->button("bnLaStart")->click();
        return waitUntil([&] { return !p->isCapturing(); }, 60000);
    }

    WynPageOps *ops = nullptr;
    QStringList dialogAnswers;
};

} // namespace

TEST_F(LaPageDecodeTest, AUartRowDecodesByItselfAfterTheCaptureAndAfterTheFileIsOpened)
{
    LaSubWindow *p = openLaPage();
    ASSERT_NE(p, nullptr);
    p->captureEngine()->setMemorySize(16 << 20);
    WaveformArea *a = p->waveformArea();
    ASSERT_TRUE(a->addQuickSetProtocol(QStringLiteral("UART (RS232)"), false, true));
    ASSERT_EQ(a->label(1).firstChannel(), sim::channels::UartTx);
    ASSERT_TRUE(waitUntil([&] { return !a->isDecodeBusy(); }, 30000));
    ASSERT_TRUE(decoded(a->decodeHandler(0)).empty());   // nothing captured yet

    ASSERT_TRUE(capture(p));
    // Nobody presses Decode: the row decodes the new samples.
    ASSERT_TRUE(waitUntil([&] { return !a->isDecodeBusy() && a->decodeHandler(0)->isDecoded(); }, 60000));
    const std::vector<int> first = decoded(a->decodeHandler(0));
    ASSERT_GT(first.size(), 10u);
    ASSERT_NE(a->decodeReportModel(0), nullptr);
    EXPECT_GT(a->decodeReportModel(0)->rowCount(), 0);

    // Saved, closed and opened again: decoded again by itself, the same characters.
    const QString file = folder.file(QStringLiteral("uart.PLW"));
    dialogAnswers << file;
    ASSERT_TRUE(ops->onSave_triggered(sub(0)));
    sub(0)->close();
    ASSERT_TRUE(waitUntil([&] { return ops->pageCount() == 0; }, 10000));
    ops->onOpenFile(file);
    ASSERT_EQ(ops->pageCount(), 1);
    LaSubWindow *q = page(0);
    ASSERT_NE(q, nullptr);
    WaveformArea *b = q->waveformArea();
    ASSERT_EQ(b->label(0).iLabelType, quint32(kLaRowProtocol));
    ASSERT_TRUE(waitUntil([&] { return b->decodeHandler(0) && b->decodeHandler(0)->isDecoded() && !b->isDecodeBusy(); },
                          60000));
    EXPECT_EQ(decoded(b->decodeHandler(0)), first);
}

TEST_F(LaPageDecodeTest, ACaptureAsksWhetherTheNotesGo)
{
    LaSubWindow *p = openLaPage();
    ASSERT_NE(p, nullptr);
    p->captureEngine()->setMemorySize(16 << 20);
    const QRect wave = p->waveformArea()->waveRect();
    ASSERT_EQ(p->addNote(0, QRect(wave.left() + 100, wave.top() + 20, 80, 30)), 0);

    // The notes question among the boxes of a start (the demonstration
    // instrument's notice answers as the responder's default).
    auto notesQuestions = [] {
        QList<KvBoxResponder::Asked> found;
        for (const KvBoxResponder::Asked &a : KvBoxResponder::asked())
            if (a.text.contains(QStringLiteral("Notes")))
                found << a;
        return found;
    };
    // No keeps the note; a remote client's capture asks nothing; Yes removes it.
    KvBoxResponder::enable({1});
    ASSERT_TRUE(capture(p));
    QList<KvBoxResponder::Asked> asked = notesQuestions();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, QStringLiteral("User Notes"));
    EXPECT_EQ(asked[0].text, QStringLiteral("Remove all the User Notes?"));
    EXPECT_EQ(asked[0].buttons, QStringList({"Yes", "No"}));
    EXPECT_EQ(p->noteCount(), 1);
    KvBoxResponder::enable();
    p->setRemoteStartMark(true);
    ASSERT_TRUE(capture(p));
    EXPECT_TRUE(notesQuestions().isEmpty());
    EXPECT_EQ(p->noteCount(), 1);
    KvBoxResponder::disable();

    // The real box, "Yes" pressed in it (the demonstration notice is answered with OK).
    bool shown = false;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        const bool notes = box->windowTitle() == QLatin1String("User Notes");
        shown = shown || notes;
        for (QAbstractButton *b : box->buttons())
            if (b->text() == QLatin1String(notes ? "Yes" : "OK"))
                b->click();
    });
    presser.start(20);
    ASSERT_TRUE(capture(p));
    presser.stop();
    EXPECT_TRUE(shown);
    EXPECT_EQ(p->noteCount(), 0);
    // Without notes nothing is asked.
    KvBoxResponder::enable();
    ASSERT_TRUE(capture(p));
    EXPECT_TRUE(notesQuestions().isEmpty());
}

TEST_F(LaPageDecodeTest, TheRibbonsDeleteOptionDeletesWithoutAsking)
{
    LaSubWindow *p = openLaPage();
    ASSERT_NE(p, nullptr);
    WaveformArea *a = p->waveformArea();
    ASSERT_GE(a->labelCount(), 3);
    for (int i = 0; i < a->labelCount(); ++i)
        a->setRowSelected(i, i == 1);
    const QString second = a->label(1).name();
    const int before = a->labelCount();
    KvBoxResponder::enable();
    emit p->ribbon()->sigDelLabel_clicked(1);
    EXPECT_EQ(a->labelCount(), before - 1);
    for (int i = 0; i < a->labelCount(); ++i)
        EXPECT_NE(a->label(i).name(), second);
    emit p->ribbon()->sigDelLabel_clicked(2);
    EXPECT_EQ(a->labelCount(), 0);
    EXPECT_TRUE(KvBoxResponder::askedTitles().isEmpty());
}
