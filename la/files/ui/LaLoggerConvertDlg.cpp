/*
 * Lets the user convert sections of a logger recording on a worker thread and follow the progress.
 * The open window lists the sections, gathers the ticked rows and hands them to a thread object,
 * whose run() calls the converter and then signals the result back through a queued connection.
 * Meanwhile a one-second timer reads the thread's counters and the converter's file progress into
 * a bar running from 0 to 10000. A second window shows the same progress for a thread it is given,
 * and both windows own their thread until it is released. A null thread pointer means that no
 * conversion is running, and the close and timer paths depend on that. The capture status window
 * is separate and only passes on Stop and Cancel.
 */
#include "la/files/ui/LaLoggerConvertDlg.h"

#include "core/base/Helpers.h"
#include "core/settings/RecentFiles.h"
#include "widgets/GuiHelpers.h"

#include "ui_LaLoggerConvertOpen.h"
#include "ui_LaLoggerConvertProgress.h"
#include "ui_LaLoggerConvertStatus.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStorageInfo>
#include <QTableWidgetItem>
#include <QToolButton>

#include <cmath>

using namespace la::files;

namespace {

// ColLoad holds a cell widget (the Load button), while the other columns hold table items, so
// item() is of no use for that column.
enum Column { ColConvert = 0, ColLoad = 1, ColStart = 2, ColLength = 3, ColOutput = 4 };
// The text of the low-disk question spells out 5GB, so it has to change together with this value.
constexpr double kLowDiskGiB = 5.0;
// The same key is used to load the folder list and to add to it; if they differed, used folders
// would not be offered again.
const char *const kRecentGroup = "LALOGOPEN";

} // namespace

// ---- Conversion thread --------------------------------------------------------------------

LaLogCvtThread::LaLogCvtThread(const QString &logFile, const QString &outDir, const QList<int> *selected, int loadIndex,
                               LaLoggerConverter *converter, QObject *parent)
    : QThread(parent), strLogFile(toNativeCleanPath(logFile)), strOutDir(outDir), pSelected(selected),
      iLoadIndex(loadIndex), pConverter(converter)
{
}

void LaLogCvtThread::run()
{
    // Without a converter these defaults are still sent: an empty name and ok = false, so a
    // waiting window gets its finish signal in that case too.
    bool ok = false;
    QString load;
    if (pConverter)
        load = pConverter->convertLoggerFile(strLogFile, strOutDir, pSelected, iLoadIndex, m_shared, &ok);
    // This is emitted from inside run(), on the worker thread, so the thread has not quite ended
    // when a window receives it; releaseFinished() waits for that reason.
    emit sig_ThreadFinish(load, m_shared.fileCount.load(), m_shared.stopRequested(), ok);
}

// ---- Shared texts -------------------------------------------------------------------------

QString loggerProgressFormat(int v, int done, int total, int dots)
{
    // %p is left for QProgressBar to fill in with whole percent, and %4 supplies the hundredths.
    // With a range of 0 to 10000, v = 5234 gives 52 from the bar and 34 from v % 100, shown as
    // "52.34%". The file number is one-based: done = 0 of 3 reads "1 / 3".
    QString text = QStringLiteral("%p.%4% - %1 / %2 %3")
                       .arg(done + 1)
                       .arg(total)
                       .arg(QCoreApplication::translate("LaLogOpenDlg", "File(s)"))
                       .arg(v % 100, 2, 10, QLatin1Char('0'));
    // Blanks pad the dots to six characters, so the text keeps the same number of characters from
    // tick to tick.
    for (int i = 0; i < 6; ++i)
        text += i < dots ? QLatin1Char('.') : QLatin1Char(' ');
    return text;
}

int loggerProgressValue(int threadProgress, int fileLoadProgress)
{
    // Below 5000 the file progress is ignored. Thread 6000 with file 3000 gives 7500; thread 7000
    // with file 8000 would give 11000 and is cut to 10000, the end of the bar's range.
    int v = threadProgress;
    if (v >= 5000)
        v += fileLoadProgress / 2;
    return std::min(v, 10000);
}

QString loggerFreeSpaceText(double gib)
{
    // From 1 upwards this amounts to two decimals: 0.5 keeps 2 digits, 4.567 gets 3 and reads
    // "4.57", 123.456 gets 5 and reads "123.46". Having more digits than the integer part needs
    // also keeps the 'g' format from switching to an exponent. The limit of 17 is as much as a
    // double can carry.
    int digits = 2;
    for (double p = 1; p <= gib && digits < 17; p *= 10)
        ++digits;
    return QLocale(QLocale::English).toString(gib, 'g', digits);
}

// Advances the dots of a progress window: 1 .. 6, then 4, 5, 6 again.
static int nextDots(int &dots)
{
    ++dots;
    // The value is taken before the reset, otherwise six dots would never be shown: stored 5
    // becomes 6, 6 is returned, 3 is stored, and the next tick returns 4.
    const int shown = dots;
    if (dots >= 6)
        dots = 3;
    return shown;
}

// Stops a conversion whose window goes away and waits for its thread.
static void stopAndDelete(LaLogCvtThread *&thread, QObject *receiver)
{
    if (!thread)
        return;
    // The order matters. The flag is set first so the converter can end early, and the disconnect
    // keeps a finish signal sent during the wait from being queued to a window under destruction.
    // The wait must come before the delete, because destroying a running QThread aborts the
    // program. The caller is blocked until run() returns.
    thread->onForceStop();
    QObject::disconnect(thread, nullptr, receiver, nullptr);
    thread->wait();
    delete thread;
    thread = nullptr;
}

// The end of a conversion: the thread object goes once its signal is handled.
static void releaseFinished(LaLogCvtThread *&thread)
{
    if (!thread)
        return;
    // The finish signal can arrive while run() is still returning, so the wait closes that short
    // gap. Clearing the caller's pointer then marks the window as idle.
    thread->wait();
    thread->deleteLater();
    thread = nullptr;
}

// One tick of a progress window's timer.
static void showProgress(QProgressBar *bar, const LaLogCvtThread *thread, const LaLoggerConverter *converter,
                         int total, int &dots)
{
    // The thread must not be null here, which both onTimer() slots check first; a null converter
    // counts as file progress 0.
    const int v = loggerProgressValue(thread->progress(), converter ? converter->fileLoadProgress() : 0);
    bar->setFormat(loggerProgressFormat(v, thread->fileCount(), total, nextDots(dots)));
    bar->setValue(v);
}

// ---- Open window --------------------------------------------------------------------------

LaLogOpenDlg::LaLogOpenDlg(const QString &logFile, LaLoggerConverter *converter, QWidget *parent)
    : QDialog(parent), ui(new Ui::LaLogOpenDlg), pConverter(converter), strLogFile(logFile), pTimer(new QTimer(this))
{
    // setupUi() also connects the on_<object>_<signal> slots by name, so renaming a widget or such
    // a slot breaks the link without a compile error.
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Only the last suffix is dropped: "run.1.log" gives "run.1".
    strOutBase = QFileInfo(logFile).completeBaseName();
    pTimer->setInterval(1000);
    connect(pTimer, &QTimer::timeout, this, &LaLogOpenDlg::onTimer);
    ui->wdProgress->hide();

    QStringList recent;
    loadRecentFileList(QString::fromLatin1(kRecentGroup), recent);
    const QString own = QDir::toNativeSeparators(QFileInfo(logFile).absolutePath() + QLatin1Char('/'));
    // The recording's own folder goes to the end of the list, so it is preselected only if no
    // other folder is remembered.
    if (!recent.contains(own))
        recent.append(own);
    ui->cbOutDir->addItems(recent);
    ui->cbOutDir->setCurrentIndex(0);
    ui->lbLogFile->setText(elidePath(QDir::toNativeSeparators(logFile), 64));
    // This comes last because filling the table builds output names from strOutBase.
    fillTable();
}

LaLogOpenDlg::~LaLogOpenDlg()
{
    // The worker holds a pointer to iaSelected, a member of this window, so it has to end before
    // the members go.
    stopAndDelete(pThread, this);
    delete ui;
}

QString LaLogOpenDlg::outputDirectory() const { return ui->cbOutDir->currentText(); }
void LaLogOpenDlg::setOutputDirectory(const QString &dir) { ui->cbOutDir->setEditText(dir); }
QProgressBar *LaLogOpenDlg::progressBar() const { return ui->pbProgress; }
int LaLogOpenDlg::rowCount() const { return ui->tbCvtSel->rowCount(); }

bool LaLogOpenDlg::isRowTicked(int row) const
{
    const QTableWidgetItem *it = ui->tbCvtSel->item(row, ColConvert);
    return it && it->checkState() == Qt::Checked;
}

void LaLogOpenDlg::setRowTicked(int row, bool on)
{
    if (QTableWidgetItem *it = ui->tbCvtSel->item(row, ColConvert)) {
        it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        // Changing the check state in code does not emit the view's clicked signal, so the slot is
        // called directly to bring names and buttons up to date.
        on_tbCvtSel_clicked(ui->tbCvtSel->model()->index(row, ColConvert));
    }
}

QAbstractButton *LaLogOpenDlg::loadButton(int row) const
{
    return qobject_cast<QAbstractButton *>(ui->tbCvtSel->cellWidget(row, ColLoad));
}

QString LaLogOpenDlg::outputName(int row) const
{
    const QTableWidgetItem *it = ui->tbCvtSel->item(row, ColOutput);
    return it ? it->text() : QString();
}

void LaLogOpenDlg::fillTable()
{
    QTableWidget *t = ui->tbCvtSel;
    t->setRowCount(0);
    LoggerRecording rec;
    QString detail;
    const int code = readLoggerRecording(strLogFile, rec, &detail);
    m_readable = code == kLoggerOk;
    if (code != kLoggerOk) {
        QMessageBox box(QMessageBox::Critical, tr("Conversion Failed") + QLatin1Char('!'),
                        pConverter ? pConverter->errorText(code) : detail, QMessageBox::Ok, this);
        execMessageBox(&box);
    }
    t->setRowCount(int(rec.sections.size()));
    const double rate = double(rec.sampleRate);
    for (int i = 0; i < int(rec.sections.size()); ++i) {
        const LoggerSection &s = rec.sections[size_t(i)];
        // The number shown starts at 1, while the row index passed to the converter starts at 0.
        auto *tick = new QTableWidgetItem(QString::number(i + 1));
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        tick->setCheckState(Qt::Checked);
        t->setItem(i, ColConvert, tick);
        auto *load = new QToolButton(t);
        load->setCheckable(true);
        load->setText(tr("Load"));
        connect(load, &QToolButton::clicked, this, [this] { refreshTable(); });
        t->setCellWidget(i, ColLoad, load);
        // Picoseconds divided by 10^9 give whole milliseconds: 2,500,000,000,000 ps becomes 2500.
        auto *start = new QTableWidgetItem(FormatHms(s.firstPs / 1000000000));
        start->setFlags(Qt::ItemIsEnabled);
        t->setItem(i, ColStart, start);
        auto *length = new QTableWidgetItem(
            tr("%1 (%2 samples)").arg(FormatHms((s.lastPs - s.firstPs) / 1000000000)).arg(s.count));
        length->setFlags(Qt::ItemIsEnabled);
        length->setToolTip(tr("Sample rate %1 Hz").arg(rate, 0, 'f', 0));
        t->setItem(i, ColLength, length);
        auto *out = new QTableWidgetItem(QString());
        out->setFlags(Qt::ItemIsEnabled);
        t->setItem(i, ColOutput, out);
    }
    t->resizeColumnsToContents();
    refreshTable();
}

void LaLogOpenDlg::refreshTable()
{
    QTableWidget *t = ui->tbCvtSel;
    int first = -1;
    bool loadOnUnticked = false;
    bool anyLoad = false;
    for (int i = 0; i < t->rowCount(); ++i) {
        QTableWidgetItem *out = t->item(i, ColOutput);
        QAbstractButton *load = loadButton(i);
        const bool ticked = isRowTicked(i);
        if (ticked) {
            // An empty text marks a row without a name. The name is built from the row index, not
            // from the position among the ticked rows, so unticking one row does not rename the
            // others.
            if (out && out->text().isEmpty())
                out->setText(loggerOutputName(strOutBase, strOutSuffixFmt, i));
            if (first < 0)
                first = i;
        } else {
            if (out && !out->text().isEmpty())
                out->setText(QString());
            if (load && load->isChecked())
                loadOnUnticked = true;
        }
        if (load) {
            load->setEnabled(ticked);
            anyLoad = anyLoad || load->isChecked();
        }
    }
    // If no Load button is checked, the first ticked row gets it: releasing the only checked
    // button, on row 1, checks the one on row 0. setChecked() does not emit clicked, so this does
    // not call refreshTable() again.
    if (first >= 0 && (loadOnUnticked || !anyLoad))
        if (QAbstractButton *load = loadButton(first))
            load->setChecked(true);
    // With no ticked row, or an empty table, Convert is disabled; on_bnCvt_clicked() relies on
    // this for a non-empty selection.
    ui->bnCvt->setEnabled(first >= 0);
}

void LaLogOpenDlg::on_tbCvtSel_clicked(const QModelIndex &) { refreshTable(); }

void LaLogOpenDlg::on_bnSelAll_clicked()
{
    for (int i = 0; i < rowCount(); ++i)
        ui->tbCvtSel->item(i, ColConvert)->setCheckState(Qt::Checked);
    // One refresh after the loop is enough, since setting the check states does not trigger the
    // clicked slot.
    refreshTable();
}

void LaLogOpenDlg::on_bnDeSelAll_clicked()
{
    for (int i = 0; i < rowCount(); ++i)
        ui->tbCvtSel->item(i, ColConvert)->setCheckState(Qt::Unchecked);
    refreshTable();
}

void LaLogOpenDlg::on_bnCancel_clicked() { reject(); }

void LaLogOpenDlg::reject()
{
    // A running conversion is stopped with the Stop button first.
    if (pThread)
        return;
    QDialog::reject();
}

void LaLogOpenDlg::closeEvent(QCloseEvent *event)
{
    // Closing by the title bar follows the same rule as reject(): the window stays until the
    // finish slot has cleared pThread.
    if (pThread) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void LaLogOpenDlg::on_bnBrowse_clicked()
{
    const QString start = ui->cbOutDir->currentText();
    QString dir = m_chooseDir ? m_chooseDir(start)
                              : QFileDialog::getExistingDirectory(this, tr("Select Directory"), start,
                                                                  QFileDialog::ShowDirsOnly);
    // An empty result means the chooser was cancelled, and the folder entered before is kept.
    if (dir.isEmpty())
        return;
    if (!dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    ui->cbOutDir->setEditText(toNativeCleanPath(dir));
}

void LaLogOpenDlg::on_bnCvt_clicked()
{
    // A second start would overwrite the pointer to the running thread and clear the list that
    // thread is reading.
    if (pThread)
        return;
    const QString dir = ui->cbOutDir->currentText();
    if (dir.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, tr("Error"), tr("Output directory not found") + QLatin1Char('!'),
                        QMessageBox::Ok, this);
        execMessageBox(&box);
        return;
    }
    // QStorageInfo reports -1 for a folder it cannot resolve, which is below the limit and so
    // leads to the question as well.
    const qint64 bytes = m_freeSpace ? m_freeSpace(dir) : QStorageInfo(dir).bytesAvailable();
    const double gib = double(bytes) / 1024.0 / 1024.0 / 1024.0;
    if (gib < kLowDiskGiB) {
        QMessageBox box(QMessageBox::Warning, tr("Low Disk Space"),
                        tr("The selected output directory has less than 5GB of available disk space, which may not be "
                           "sufficient to fully save the file. Do you want to continue?")
                            + QStringLiteral("\r\n\t") + tr("Available")
                            + QStringLiteral(": %1 GB").arg(loggerFreeSpaceText(gib)),
                        QMessageBox::Yes | QMessageBox::Cancel, this);
        if (execMessageBox(&box) != QMessageBox::Yes)
            return;
    }
    // The thread keeps a pointer to this list, not a copy, so it is rebuilt before the start and
    // must stay unchanged until the thread has ended.
    iaSelected.clear();
    // This is a row index, not a position in iaSelected: with rows 0 and 2 ticked and Load on row
    // 2, the list is {0, 2} and loadIndex is 2.
    int loadIndex = -1;
    for (int i = 0; i < rowCount(); ++i) {
        if (isRowTicked(i))
            iaSelected.append(i);
        if (QAbstractButton *b = loadButton(i); b && b->isChecked())
            loadIndex = i;
    }
    // The converter gets the base name and suffix format used for the table, and gets them before
    // the worker starts.
    if (pConverter)
        pConverter->setOutputNames(strOutBase, strOutSuffixFmt);
    // The thread has no parent; releaseFinished() or stopAndDelete() deletes it.
    pThread = new LaLogCvtThread(strLogFile, dir, &iaSelected, loadIndex, pConverter);
    // The signal comes from the worker thread, and the queued connection moves the slot to the GUI
    // thread, where widgets may be touched.
    connect(pThread, &LaLogCvtThread::sig_ThreadFinish, this, &LaLogOpenDlg::onProcThreadFinished,
            Qt::QueuedConnection);
    // The thread object itself lives on the GUI thread, so this slot runs there and needs no event
    // loop in run(); it only sets the atomic stop flag.
    connect(ui->bnStop, &QPushButton::clicked, pThread, &LaLogCvtThread::onForceStop, Qt::QueuedConnection);
    pThread->start(QThread::InheritPriority);

    ui->pbProgress->setRange(0, 10000);
    ui->pbProgress->setValue(0);
    // This text stands until the first timer tick, a second later, replaces it.
    ui->pbProgress->setFormat(
        QStringLiteral("%p.00% (%1 / %2 %3)").arg(1).arg(iaSelected.size()).arg(tr("File(s)")));
    setIdleView(false);
    pTimer->start(1000);
}

void LaLogOpenDlg::setIdleView(bool idle)
{
    ui->tbCvtSel->setEnabled(idle);
    ui->wdButtons->setVisible(idle);
    ui->wdProgress->setVisible(!idle);
    ui->gbOutput->setEnabled(idle);
    if (idle)
        pTimer->stop();
}

void LaLogOpenDlg::onTimer()
{
    if (!pThread)
        return;
    showProgress(ui->pbProgress, pThread, pConverter, pThread->selectedCount(), iDots);
}

void LaLogOpenDlg::onProcThreadFinished(QString strLoadFileName, int iFileCnt, bool fForceStop, bool fCvtOK)
{
    // Released first, so that timer ticks arriving while a message box is open find no thread and
    // return.
    releaseFinished(pThread);
    // Read after the wait in releaseFinished(), when the worker can no longer be changing it.
    const int error = pConverter ? pConverter->loggerCvtError() : kLoggerOk;
    if (error != kLoggerOk) {
        ui->pbProgress->setValue(0);
        QMessageBox box(QMessageBox::Critical, tr("Conversion Failed") + QLatin1Char('!'),
                        pConverter->errorText(error), QMessageBox::Ok, this);
        execMessageBox(&box);
        setIdleView(true);
        return;
    }
    ui->pbProgress->setFormat(QStringLiteral("100% (%1!)").arg(tr("Finished")));
    ui->pbProgress->setValue(10000);
    // After a stop the window returns to the table without a message, and strLoadFile keeps its
    // old value.
    if (fForceStop) {
        setIdleView(true);
        return;
    }
    QString text = tr("Conversion finished") + QStringLiteral("!\r\n\r\n") + tr("Log") + QStringLiteral(":\r\n\t")
                   + elidePath(QDir::toNativeSeparators(strLogFile), 32) + QStringLiteral("\r\n\r\n")
                   + tr("Converted to") + QLatin1Char(' ') + QString::number(iFileCnt) + QLatin1Char(' ')
                   + QStringLiteral(".PLW") + QLatin1Char(' ') + tr("File(s)");
    // A false fCvtOK without an error code is still a usable result: the note is added, the icon
    // becomes a warning, and the dialog is accepted all the same.
    if (!fCvtOK)
        text += QStringLiteral("\r\n\r\n")
                + tr("Note: Logger waveform content is too large to be fully converted, the waveform will be "
                     "truncated for loading. Please adjust the sampling rate appropriately, recommended setting is "
                     "5 to 10 times the frequency of the DUT signals.");
    QMessageBox box(fCvtOK ? QMessageBox::Information : QMessageBox::Warning,
                    tr("Conversion Finished") + QLatin1Char('!'), text, QMessageBox::NoButton, this);
    box.addButton(QMessageBox::Ok)->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_BTN_OK.png")));
    execMessageBox(&box);
    // The file name and the folder are recorded only on this path, so a failed or stopped run
    // leaves both as they were.
    strLoadFile = strLoadFileName;
    addRecentFile(QString::fromLatin1(kRecentGroup), ui->cbOutDir->currentText());
    pTimer->stop();
    accept();
}

// ---- Progress window ----------------------------------------------------------------------

LaLogCvtDlg::LaLogCvtDlg(LaLogCvtThread *thread, int fileTotal, LaLoggerConverter *converter, QWidget *parent)
    : QDialog(parent), ui(new Ui::LaLogCvtDlg), iFileTotal(fileTotal), pConverter(converter),
      pTimer(new QTimer(this)), pThread(thread)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->pbProgress->setRange(0, 10000);
    ui->pbProgress->setValue(0);
    ui->pbProgress->setFormat(QStringLiteral("%p.00% (%1 / %2 %3)").arg(1).arg(fileTotal).arg(tr("File(s)")));
    if (pThread) {
        // Connected before the start below, so a very short conversion cannot finish unnoticed.
        connect(pThread, &LaLogCvtThread::sig_ThreadFinish, this, &LaLogCvtDlg::onProcThreadFinished,
                Qt::QueuedConnection);
        connect(ui->bnStop, &QPushButton::clicked, pThread, &LaLogCvtThread::onForceStop, Qt::QueuedConnection);
        // Neither running nor finished means not yet started, so a thread the caller has already
        // started is left alone.
        if (!pThread->isRunning() && !pThread->isFinished())
            pThread->start(QThread::InheritPriority);
    }
    connect(pTimer, &QTimer::timeout, this, &LaLogCvtDlg::onTimer);
    pTimer->start(1000);
}

LaLogCvtDlg::~LaLogCvtDlg()
{
    // The window takes over the thread it was given and deletes it here or in the finish slot, so
    // the caller must not delete it too.
    stopAndDelete(pThread, this);
    delete ui;
}

QProgressBar *LaLogCvtDlg::progressBar() const { return ui->pbProgress; }

void LaLogCvtDlg::reject()
{
    if (pThread) {
        pThread->onForceStop();   // the window closes when the converter has stopped
        return;
    }
    QDialog::reject();
}

void LaLogCvtDlg::onTimer()
{
    if (!pThread)
        return;
    showProgress(ui->pbProgress, pThread, pConverter, iFileTotal, iDots);
}

void LaLogCvtDlg::onProcThreadFinished(QString strLoadFileName, int, bool fForceStop, bool)
{
    releaseFinished(pThread);
    strLoadFile = strLoadFileName;
    ui->pbProgress->setFormat(QStringLiteral("100% (%1!)").arg(tr("Finished")));
    ui->pbProgress->setValue(10000);
    pTimer->stop();
    // The dialog result tells the caller about a stop. The conversion's ok flag is not looked at
    // here, so a truncated result is accepted too.
    if (fForceStop)
        QDialog::reject();
    else
        accept();
}

// ---- Logger capture window ----------------------------------------------------------------

LaLogStatus::LaLogStatus(QWidget *parent) : QDialog(parent), ui(new Ui::LaLogStatus)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

LaLogStatus::~LaLogStatus() { delete ui; }

QAbstractButton *LaLogStatus::stopButton() const { return ui->m_btnStop; }
QAbstractButton *LaLogStatus::cancelButton() const { return ui->m_btnCancel; }

void LaLogStatus::on_m_btnCancel_clicked()
{
    QMessageBox box(QMessageBox::Warning, tr("Stop LA Logger"),
                    tr("Do you wish to stop LA Logger and remove all saved .log data?"), QMessageBox::NoButton, this);
    QAbstractButton *yes = box.addButton(QMessageBox::Yes);
    yes->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_BTN_OK.png")));
    yes->setFont(font());
    QAbstractButton *no = box.addButton(QMessageBox::No);
    no->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_BTN_CANCEL.png")));
    no->setFont(font());
    if (execMessageBox(&box) != QMessageBox::Yes)
        return;
    // Set before the signal, so a directly connected slot already sees isCancelled() as true. The
    // window does not close itself here.
    fCancelled = true;
    emit sig_CancelClicked();
}

void LaLogStatus::on_m_btnStop_clicked()
{
    emit sig_StopClicked();
    // The button stays disabled so Stop is sent only once from it; the window remains open and
    // Cancel can still be used.
    ui->m_btnStop->setEnabled(false);
    ui->m_btnStop->setText(tr("Reading remaining data") + QStringLiteral("..."));
}
