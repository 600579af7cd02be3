// The logic-analyzer page's generator export in the whole program: the ribbon
// button, the wizard, the conversion thread and its report, through the real
// widgets (offscreen, demonstration instrument).

#include "la/generator/ui/NTVExpWizard.h"
#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "support/LaPageFixture.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

class LaGeneratorExport : public LaPageFixture {};

TEST_F(LaGeneratorExport, ACaptureBecomesAPatternVectorFileThroughTheWizard)
{
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    QToolButton *exportButton = page->ribbon()->button("bnSaveAsNTV");
    ASSERT_NE(exportButton, nullptr);

    // Nothing captured yet: a hint, no wizard.
    bool wizardSeen = false;
    page->setExportWizardRunner([&](NTVExpWizard &) {
        wizardSeen = true;
        return int(QDialog::Rejected);
    });
    exportButton->click();
    EXPECT_FALSE(wizardSeen);
    const QString hint = page->waveformArea()->lastHint();
    EXPECT_TRUE(hint == QStringLiteral("Sample Rate can't be Zero!") || hint == QStringLiteral("Waveform is empty!"))
        << hint.toStdString();

    page->captureEngine()->setMemorySize(1 << 20);
    page->ribbon()->button("bnLaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 60000));
    ASSERT_GT(page->waveformArea()->store()->count(), 10);

    // The real wizard and the real report box: Next, a path, Finish; the
    // conversion runs, the ribbon waits, the report comes, OK.
    page->setExportWizardRunner({});
    const QString path = folder.file(QStringLiteral("capture"));
    QString report;
    QTimer::singleShot(100, [&] {
        auto *wizard = qobject_cast<NTVExpWizard *>(QApplication::activeModalWidget());
        ASSERT_NE(wizard, nullptr);
        auto *next = wizard->findChild<QPushButton *>(QStringLiteral("bnNext"));
        auto *file = wizard->findChild<QComboBox *>(QStringLiteral("cbFileDir"));
        ASSERT_TRUE(next && file);
        file->setCurrentText(path);
        next->click();   // to the second page
        next->click();   // Finish
    });
    // The report box runs its own event loop: a timer answers it.
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !report.isEmpty())
            return;
        report = box->windowTitle() + QLatin1Char('|') + box->text();
        box->button(QMessageBox::Ok)->click();
    });
    answer.start();
    exportButton->click();
    EXPECT_FALSE(page->ribbon()->isEnabled());
    const bool reported = waitUntil([&] { return !report.isEmpty(); }, 60000);
    ASSERT_TRUE(reported);
    ASSERT_TRUE(waitUntil([&] { return !page->generatorExportRunning(); }, 10000));
    EXPECT_TRUE(page->ribbon()->isEnabled());
    EXPECT_TRUE(report.startsWith(QStringLiteral("Convert Finished|File Convert Finished\n\n"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Converted Waveform Infomation:"))) << report.toStdString();

    const QByteArray bytes = testenv::readFile(path + QStringLiteral(".NTV"));
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_TRUE(bytes.startsWith("INPUTS NT_Function DATA;\nASSIGN DATA "));
    EXPECT_TRUE(bytes.endsWith(';'));
    EXPECT_TRUE(page->statusHistory().contains(QStringLiteral("File Save Finished!!")))
        << page->statusHistory().join('|').toStdString();
}
