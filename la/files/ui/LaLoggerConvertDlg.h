#pragma once
// The windows of the logger recordings:
//   LaLogOpenDlg   the user ticks the sections of a recording to convert, picks
//                  the one to load afterwards and the output folder, starts the
//                  conversion and sees its progress and result;
//   LaLogCvtDlg    only shows the progress of a conversion handed to it and
//                  closes when it ends;
//   LaLogCvtThread the worker that calls the logger converter;
//   LaLogStatus    the window of a running logger capture (Stop, Cancel).
//
// Thread contract: the windows live on the GUI thread; the converter runs on
// LaLogCvtThread and shares only the atomic counters of LoggerConvertShared
// (read once a second by the windows' timers) and its stop flag.

#include "la/files/LaLoggerConvert.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QThread>
#include <QTimer>

#include <functional>

class QAbstractButton;
class QModelIndex;
class QProgressBar;
namespace Ui {
class LaLogOpenDlg;
class LaLogCvtDlg;
class LaLogStatus;
}

class LaLogCvtThread : public QThread
{
    Q_OBJECT
public:
    LaLogCvtThread(const QString &strLogFile, const QString &strOutDir, const QList<int> *pSelected, int iLoadIndex,
                   la::files::LaLoggerConverter *pConverter, QObject *parent = nullptr);

    int progress() const { return m_shared.progress.load(); }
    int fileCount() const { return m_shared.fileCount.load(); }
    int selectedCount() const { return pSelected ? pSelected->size() : 0; }
    bool forceStopped() const { return m_shared.stopRequested(); }

signals:
    void sig_ThreadFinish(QString strLoadFileName, int iFileCnt, bool fForceStop, bool fCvtOK);

public slots:
    void onForceStop() { m_shared.forceStop.storeRelease(1); }

protected:
    void run() override;

private:
    QString strLogFile;
    QString strOutDir;
    const QList<int> *pSelected;
    int iLoadIndex;
    la::files::LaLoggerConverter *pConverter;
    la::files::LoggerConvertShared m_shared;
};

// Text of the progress bar: "%p.%4% - %1 / %2 File(s)" and six characters of
// dots (`dots` of them) and blanks; v is the shown value (0 .. 10000).
QString loggerProgressFormat(int v, int done, int total, int dots);
// The shown value: the thread's progress, from 5000 on plus half of the
// converter's file progress, at most 10000.
int loggerProgressValue(int threadProgress, int fileLoadProgress);
// The free-space number of the low-disk question (GiB, English form, two
// significant digits below 1, one more per power of ten).
QString loggerFreeSpaceText(double gib);

class LaLogOpenDlg : public QDialog
{
    Q_OBJECT
public:
    // `strLogFile`: the recording; `pConverter` is not owned. The table lists
    // the recording's sections (a recording that cannot be read shows the
    // converter's message and lists nothing).
    LaLogOpenDlg(const QString &strLogFile, la::files::LaLoggerConverter *pConverter, QWidget *parent = nullptr);
    ~LaLogOpenDlg() override;

    // Result: the capture file to load after an accepted dialog.
    QString loadFile() const { return strLoadFile; }
    QString outputDirectory() const;
    void setOutputDirectory(const QString &dir);
    bool isConverting() const { return pThread != nullptr; }
    // False when the recording could not be read (its message was shown).
    bool isRecordingReadable() const { return m_readable; }
    QProgressBar *progressBar() const;
    int rowCount() const;
    bool isRowTicked(int row) const;
    void setRowTicked(int row, bool on);   // as a click on the tick, with the refresh
    QAbstractButton *loadButton(int row) const;
    QString outputName(int row) const;

    // Test seams: free space of a folder in bytes; the folder chooser.
    void setFreeSpaceQuery(std::function<qint64(const QString &)> fn) { m_freeSpace = std::move(fn); }
    void setDirectoryChooser(std::function<QString(const QString &)> fn) { m_chooseDir = std::move(fn); }

public slots:
    void on_tbCvtSel_clicked(const QModelIndex &index);
    void on_bnSelAll_clicked();
    void on_bnDeSelAll_clicked();
    void on_bnCancel_clicked();
    void on_bnCvt_clicked();
    void on_bnBrowse_clicked();
    void onProcThreadFinished(QString strLoadFileName, int iFileCnt, bool fForceStop, bool fCvtOK);
    void onTimer();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void fillTable();
    void refreshTable();
    void setIdleView(bool idle);

    Ui::LaLogOpenDlg *ui;
    la::files::LaLoggerConverter *pConverter;
    QString strLogFile;
    QString strOutBase;
    QString strOutSuffixFmt = QStringLiteral("_%03d");
    QString strLoadFile;
    int iDots = 0;
    QTimer *pTimer;
    QList<int> iaSelected;
    LaLogCvtThread *pThread = nullptr;
    bool m_readable = true;
    std::function<qint64(const QString &)> m_freeSpace;
    std::function<QString(const QString &)> m_chooseDir;
};

class LaLogCvtDlg : public QDialog
{
    Q_OBJECT
public:
    // Shows the progress of `thread` (started by the caller or by this window);
    // `iFileTotal` files are being converted.
    LaLogCvtDlg(LaLogCvtThread *thread, int iFileTotal, la::files::LaLoggerConverter *pConverter,
                QWidget *parent = nullptr);
    ~LaLogCvtDlg() override;
    QString loadFile() const { return strLoadFile; }
    QProgressBar *progressBar() const;

public slots:
    void onProcThreadFinished(QString strLoadFileName, int iFileCnt, bool fForceStop, bool fCvtOK);
    void onTimer();

protected:
    void reject() override;

private:
    Ui::LaLogCvtDlg *ui;
    int iDots = 0;
    int iFileTotal;
    la::files::LaLoggerConverter *pConverter;
    QTimer *pTimer;
    LaLogCvtThread *pThread;
    QString strLoadFile;
};

class LaLogStatus : public QDialog
{
    Q_OBJECT
public:
    explicit LaLogStatus(QWidget *parent = nullptr);
    ~LaLogStatus() override;
    bool isCancelled() const { return fCancelled; }
    QAbstractButton *stopButton() const;
    QAbstractButton *cancelButton() const;

signals:
    void sig_StopClicked();
    void sig_CancelClicked();

public slots:
    void on_m_btnStop_clicked();
    void on_m_btnCancel_clicked();

private:
    Ui::LaLogStatus *ui;
    bool fCancelled = false;
};
