#include "la/files/ui/LaLoggerConvertDlg.h"

#include "support/TestEnv.h"
#include "widgets/GuiHelpers.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace la::files;

namespace {

// Message boxes seen, and the answer given to each.
struct Boxes {
    QStringList titles;
    QStringList texts;
    QList<QMessageBox::Icon> icons;
    int answer = QMessageBox::Ok;
};
Boxes *g_boxes = nullptr;

int respond(QMessageBox *box)
{
    if (!g_boxes)
        return QMessageBox::Ok;
    g_boxes->titles << box->windowTitle();
    g_boxes->texts << box->text();
    g_boxes->icons << box->icon();
    return g_boxes->answer;
}

struct BoxScope {
    Boxes boxes;
    BoxScope()
    {
        g_boxes = &boxes;
        setMessageBoxResponder(respond);
    }
    ~BoxScope()
    {
        setMessageBoxResponder(nullptr);
        g_boxes = nullptr;
    }
};

QString writeRecording(const QString &path, const std::vector<int> &counts)
{
    LoggerRecording head;
    std::vector<std::vector<qint64>> times;
    std::vector<QByteArray> samples;
    qint64 t = 0;
    for (int n : counts) {
        std::vector<qint64> ts;
        QByteArray b;
        for (int i = 0; i < n; ++i) {
            ts.push_back(t += 1000000000);   // one sample a millisecond
            b.append(char(i)).append(char(n));
        }
        times.push_back(ts);
        samples.push_back(b);
    }
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_TRUE(writeLoggerRecording(f, head, times, samples));
    return path;
}

bool waitFor(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

void screenshot(QWidget &w, const char *name)
{
    const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        w.grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

} // namespace

TEST(LoggerWindows, SelectionRefreshNamesRowsAndMovesTheLoadButton)
{
    testenv::ScopedTestFolder folder;
    LaLoggerConverter conv;
    LaLogOpenDlg dlg(writeRecording(folder.path() + "/run.log", {3, 4, 5}), &conv);
    ASSERT_EQ(dlg.rowCount(), 3);
    auto names = [&] { return QStringList{dlg.outputName(0), dlg.outputName(1), dlg.outputName(2)}; };
    auto loads = [&] {
        QString s;
        for (int i = 0; i < 3; ++i)
            s += dlg.loadButton(i)->isChecked() ? (dlg.loadButton(i)->isEnabled() ? 'L' : 'l')
                                                : (dlg.loadButton(i)->isEnabled() ? '-' : 'x');
        return s;
    };
    auto *convert = dlg.findChild<QPushButton *>("bnCvt");
    EXPECT_EQ(names(), (QStringList{"run", "run_001", "run_002"}));
    EXPECT_EQ(loads(), "L--") << "the first ticked row loads when none was chosen";

    dlg.setRowTicked(0, false);
    EXPECT_EQ(names(), (QStringList{"", "run_001", "run_002"}));
    EXPECT_EQ(loads(), "lL-") << "the load moves to the first ticked row";

    QTest::mouseClick(dlg.loadButton(2), Qt::LeftButton);
    EXPECT_EQ(loads(), "lLL");
    dlg.setRowTicked(2, false);
    EXPECT_EQ(loads(), "lLl");

    QTest::mouseClick(dlg.findChild<QPushButton *>("bnDeSelAll"), Qt::LeftButton);
    EXPECT_EQ(names(), (QStringList{"", "", ""}));
    EXPECT_EQ(loads(), "lll") << "no load button enabled";
    EXPECT_FALSE(convert->isEnabled());

    QTest::mouseClick(dlg.findChild<QPushButton *>("bnSelAll"), Qt::LeftButton);
    EXPECT_EQ(names(), (QStringList{"run", "run_001", "run_002"}));
    EXPECT_TRUE(convert->isEnabled());
    screenshot(dlg, "logger-open");
}

TEST(LoggerWindows, ConvertsThroughTheButtonsAndReportsTheResult)
{
    testenv::ScopedTestFolder folder;
    BoxScope boxes;
    LaLoggerConverter conv;
    LaLogOpenDlg dlg(writeRecording(folder.path() + "/run.log", {3, 4, 5}), &conv);
    dlg.setFreeSpaceQuery([](const QString &) { return qint64(100) << 30; });
    QDir(folder.path()).mkdir("out");
    dlg.setDirectoryChooser([&](const QString &) { return folder.path() + "/out"; });
    QTest::mouseClick(dlg.findChild<QAbstractButton *>("bnBrowse"), Qt::LeftButton);
    EXPECT_EQ(dlg.outputDirectory(), QDir::toNativeSeparators(folder.path() + "/out/"));
    dlg.setRowTicked(1, false);
    QTest::mouseClick(dlg.loadButton(2), Qt::LeftButton);

    QTimer::singleShot(0, &dlg, [&] { QTest::mouseClick(dlg.findChild<QPushButton *>("bnCvt"), Qt::LeftButton); });
    ASSERT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isConverting());
    const QString out = folder.path() + "/out/";
    EXPECT_EQ(dlg.loadFile(), out + "run_002.PLW") << "the last row whose load button is on";
    EXPECT_TRUE(QFile::exists(out + "run.PLW"));
    EXPECT_FALSE(QFile::exists(out + "run_001.PLW"));
    ASSERT_EQ(boxes.boxes.titles, QStringList{"Conversion Finished!"});
    EXPECT_EQ(boxes.boxes.icons.value(0), QMessageBox::Information);
    EXPECT_TRUE(boxes.boxes.texts.value(0).startsWith("Conversion finished!\r\n\r\nLog:\r\n\t"));
    EXPECT_TRUE(boxes.boxes.texts.value(0).endsWith("\r\n\r\nConverted to 2 .PLW File(s)"));
    EXPECT_EQ(dlg.progressBar()->text(), "100% (Finished!)");
}

TEST(LoggerWindows, RefusalsLowDiskAndDamagedRecordings)
{
    testenv::ScopedTestFolder folder;
    LaLoggerConverter conv;
    const QString log = writeRecording(folder.path() + "/run.log", {3});
    struct Case {
        double gib;
        bool asks;
        const char *shown;
    } cases[] = {{5.0, false, ""}, {4.99, true, "4.99"}, {0.5, true, "0.5"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gib);
        BoxScope boxes;
        boxes.boxes.answer = QMessageBox::Cancel;
        LaLogOpenDlg dlg(log, &conv);
        dlg.setOutputDirectory(folder.path());
        dlg.setFreeSpaceQuery([&](const QString &) { return qint64(c.gib * 1024 * 1024 * 1024); });
        QTest::mouseClick(dlg.findChild<QPushButton *>("bnCvt"), Qt::LeftButton);
        if (c.asks) {
            ASSERT_EQ(boxes.boxes.titles, QStringList{"Low Disk Space"});
            EXPECT_TRUE(boxes.boxes.texts[0].endsWith(QStringLiteral("\r\n\tAvailable: %1 GB").arg(c.shown)));
            EXPECT_FALSE(dlg.isConverting()) << "Cancel stops";
        } else {
            EXPECT_TRUE(boxes.boxes.titles.isEmpty());
            EXPECT_TRUE(dlg.isConverting());
            ASSERT_TRUE(waitFor([&] { return !dlg.isConverting(); }));
        }
    }
    {
        BoxScope boxes;
        LaLogOpenDlg dlg(log, &conv);
        dlg.setOutputDirectory(QString());
        QTest::mouseClick(dlg.findChild<QPushButton *>("bnCvt"), Qt::LeftButton);
        EXPECT_EQ(boxes.boxes.titles, QStringList{"Error"});
        EXPECT_EQ(boxes.boxes.texts, QStringList{"Output directory not found!"});
    }
    {
        BoxScope boxes;
        QFile f(folder.path() + "/bad.log");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'x'));
        f.close();
        LaLogOpenDlg dlg(f.fileName(), &conv);
        EXPECT_EQ(dlg.rowCount(), 0);
        EXPECT_EQ(boxes.boxes.titles, QStringList{"Conversion Failed!"});
        EXPECT_EQ(boxes.boxes.icons.value(0), QMessageBox::Critical);
        EXPECT_EQ(boxes.boxes.texts.value(0), conv.errorText(kLoggerDamaged));
        EXPECT_FALSE(dlg.findChild<QPushButton *>("bnCvt")->isEnabled());
    }
}

TEST(LoggerWindows, ProgressTextsAndValues)
{
    QProgressBar bar;
    bar.setRange(0, 10000);
    bar.setValue(3725);
    bar.setFormat(loggerProgressFormat(3725, 2, 5, 3));
    EXPECT_EQ(bar.text(), "37.25% - 3 / 5 File(s)...   ");
    bar.setValue(10000);
    bar.setFormat(loggerProgressFormat(10000, 0, 1, 6));
    EXPECT_EQ(bar.text(), "100.00% - 1 / 1 File(s)......");

    struct Value {
        int thread, file, shown;
    } values[] = {{0, 9000, 0}, {4999, 9000, 4999}, {5000, 0, 5000}, {5000, 8001, 9000}, {5000, 10000, 10000}, {9000, 10000, 10000}};
    for (const Value &v : values)
        EXPECT_EQ(loggerProgressValue(v.thread, v.file), v.shown) << v.thread << " " << v.file;

    struct Space {
        double gib;
        const char *text;
    } spaces[] = {{0.734, "0.73"}, {3.14159, "3.14"}, {4.99, "4.99"}, {0.5, "0.5"}, {12.5, "12.5"}, {1, "1"}};
    for (const Space &s : spaces)
        EXPECT_EQ(loggerFreeSpaceText(s.gib), QString(s.text)) << s.gib;
}

TEST(LoggerWindows, ProgressWindowClosesWithTheConversion)
{
    testenv::ScopedTestFolder folder;
    const QString log = writeRecording(folder.path() + "/run.log", {2, 2});
    LaLoggerConverter conv;
    conv.setOutputNames("run", "_%03d");
    const QList<int> rows{0, 1};
    {
        auto *thread = new LaLogCvtThread(log, folder.path(), &rows, 1, &conv);
        LaLogCvtDlg dlg(thread, rows.size(), &conv);
        EXPECT_EQ(dlg.exec(), QDialog::Accepted);
        EXPECT_EQ(dlg.loadFile(), folder.path() + "/run_001.PLW");
        EXPECT_EQ(dlg.progressBar()->text(), "100% (Finished!)");
    }
    {
        auto *thread = new LaLogCvtThread(log, folder.path(), &rows, 1, &conv);
        thread->onForceStop();
        LaLogCvtDlg dlg(thread, rows.size(), &conv);
        EXPECT_EQ(dlg.exec(), QDialog::Rejected) << "a stopped conversion rejects the window";
    }
}

TEST(LoggerWindows, LoggerCaptureWindowStopAndCancel)
{
    LaLogStatus w;
    QSignalSpy stop(&w, &LaLogStatus::sig_StopClicked);
    QSignalSpy cancel(&w, &LaLogStatus::sig_CancelClicked);
    {
        BoxScope boxes;
        boxes.boxes.answer = QMessageBox::No;
        QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
        EXPECT_EQ(boxes.boxes.titles, QStringList{"Stop LA Logger"});
        EXPECT_EQ(boxes.boxes.texts, QStringList{"Do you wish to stop LA Logger and remove all saved .log data?"});
        EXPECT_EQ(cancel.count(), 0);
        EXPECT_FALSE(w.isCancelled());
        boxes.boxes.answer = QMessageBox::Yes;
        QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
        EXPECT_EQ(cancel.count(), 1);
        EXPECT_TRUE(w.isCancelled());
    }
    QTest::mouseClick(w.stopButton(), Qt::LeftButton);
    EXPECT_EQ(stop.count(), 1);
    EXPECT_FALSE(w.stopButton()->isEnabled());
    EXPECT_EQ(w.stopButton()->text(), "Reading remaining data...");
}
