// The main window's file operations: open (menu, start page, recent list,
// drops, environment restore), save, save all, save as, automatic save and
// the saving of the current page for the next start.
//
// Every capture file is written through CaptureFileWriter: the page is written
// to a temporary file in the target's folder, which replaces the target only
// when everything was written, so a failed or cancelled save leaves the
// previous file as it was.

#include "app/WynPageOps.h"

#include "core/device/DrvLib.h"
#include "core/settings/EnvSetting.h"
#include "core/base/Helpers.h"
#include "core/settings/SettingsPaths.h"
#include "page/VirtualSubWindow.h"
#include "app/WYNMainWindow.h"
#include "core/storage/cBinStream.h"
#include "core/device/cDeviceManager.h"
#include "core/settings/cKeyFile.h"
#include "core/device/cMemManager.h"
#include "core/logging/cSystemLog.h"
#include "la/files/CaptureFile.h"
#include "pa/framework/ui/PAWaitStopDlg.h"
#include "pa/framework/ProtocolRegistry.h"
#include "widgets/HintMsgWidget.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

namespace {

void logLine(const char *text)
{
    writeSystemLog(3, QString::fromUtf8(text));
}

WynPageOps::FileDialogHook &fileDialogHook()
{
    static WynPageOps::FileDialogHook hook;
    return hook;
}

QList<QMdiSubWindow *> subWindows(WYNMainWindow *win)
{
    return win->pageArea() ? win->pageArea()->subWindowList(QMdiArea::CreationOrder) : QList<QMdiSubWindow *>();
}

// Two names of one file (the same path, or links to one file).
bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

// The name proposed for the part of a capture a page holds: beside its file.
QString partFileName(const QString &file)
{
    const QFileInfo info(file);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("_part.") +
                               (info.suffix().isEmpty() ? QStringLiteral("PLW") : info.suffix()));
}

} // namespace

// ---------------------------------------------------------------- texts and header

qint32 versionNumber()
{
    return capfile::ProgramVersion;
}

QString loadErrorText(int code)
{
    switch (code) {
    case 1:
        return QCoreApplication::translate("WYNMainWindow", "Unable to open file!");
    case 2:
        return QCoreApplication::translate("WYNMainWindow", "The file is not validated.");
    case 3:
        return QCoreApplication::translate("WYNMainWindow",
                                           "This device does not support the protocol which in the file.\n If you want "
                                           "to open this file, please re-execute the software after offline.");
    case 6:
        return QCoreApplication::translate("WYNMainWindow", "Unable to open the file due to data corruption.");
    case 7:
        return QCoreApplication::translate("WYNMainWindow", "Unable to open the file due to insufficient memory.");
    default:
        return QString();
    }
}

QString saveErrorText(int code)
{
    switch (code) {
    case 0: return QCoreApplication::translate("WYNMainWindow", "No error");
    case 1: return QCoreApplication::translate("WYNMainWindow", "File open error");
    case 2: return QCoreApplication::translate("WYNMainWindow", "Data is empty");
    case 3: return QCoreApplication::translate("WYNMainWindow", "Data model is empty");
    default: return QCoreApplication::translate("WYNMainWindow", "Unknown error");
    }
}

QString loggerFileErrorText(int type)
{
    const QString head = QCoreApplication::translate("WYNMainWindow", "This Logger file cannot be converted") + QStringLiteral(".\r\n");
    if (type == 1)
        return head + QCoreApplication::translate("WYNMainWindow", "Please update the software to the latest version") + QStringLiteral(".");
    if (type == 2)
        return head + QCoreApplication::translate("WYNMainWindow", "The section table at the end of the file is damaged") + QStringLiteral(".");
    return QString();
}

QString loadProgressText(int index, const QString &path)
{
    QString name = QFileInfo(path).fileName();
    if (name.size() > 16)
        name = QStringLiteral("...") + name.mid(16);
    return QCoreApplication::translate("WYNMainWindow", "Load file") + QStringLiteral(" #%1 - %2").arg(index + 1).arg(name);
}

QString autoSaveFileName(const QString &workingDirectory, const QDateTime &now, int counter)
{
    QString base = workingDirectory + QStringLiteral("PL.PLW");
    base = base.left(base.indexOf(QStringLiteral(".PLW")));
    const QDate d = now.date();
    const QTime t = now.time();
    const QString name = base + QStringLiteral("_%1%2%3_%4%5%6_%7.PLW")
                                    .arg(d.year(), 4, 10, QLatin1Char('0'))
                                    .arg(d.month(), 2, 10, QLatin1Char('0'))
                                    .arg(d.day(), 2, 10, QLatin1Char('0'))
                                    .arg(t.hour(), 2, 10, QLatin1Char('0'))
                                    .arg(t.minute(), 2, 10, QLatin1Char('0'))
                                    .arg(t.second(), 2, 10, QLatin1Char('0'))
                                    .arg(counter);
    if (!QFileInfo::exists(name))
        return name;
    // Never overwrite: "_1" after the extension, then "_2", ... until free.
    for (int n = 1;; ++n) {
        const QString candidate = name + QStringLiteral("_%1").arg(n);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

bool writePAFileHeader(cBinStream &stream, VirtualSubWindow *page, int kind, bool blockMode)
{
    CaptureFileHeader h;
    h.pageKind = kind != 0 ? kind : page->pageKind();
    h.protocolId = qint32(page->protocolId());
    h.usbSpeedCode = page->usbSpeedCode();
    h.modelCode = page->queriedModelCode();
    h.softwareVersion = versionNumber();
    h.deviceCount = qBound(1, page->deviceCount(), int(capfile::MaxDevices));
    h.deviceTexts.clear();
    for (int i = 0; i < h.deviceCount; ++i)
        h.deviceTexts << page->deviceText(i);
    writeCaptureFileHeader(stream, h, blockMode);
    return true;
}

// ---------------------------------------------------------------- helpers

void WynPageOps::setFileDialogHook(FileDialogHook hook)
{
    fileDialogHook() = std::move(hook);
}

QString WynPageOps::askFileName(bool save, const QString &caption, const QString &start, const QString &filter)
{
    if (fileDialogHook())
        return fileDialogHook()(save, caption, start, filter);
    return save ? QFileDialog::getSaveFileName(m_win, caption, start, filter)
                : QFileDialog::getOpenFileName(m_win, caption, start, filter);
}

QStringList WynPageOps::recentFiles() const
{
    QStringList list;
    m_win->systemEnv().loadRecentFromSystemEnv(list);
    return list;
}

void WynPageOps::putRecent(const QString &path)
{
    cSystemEnv &env = m_win->systemEnv();
    env.addRecentCaptureFile(path);
    QStringList list;
    env.loadRecentFromSystemEnv(list);
    m_win->onUpdateRecentFileList(list);
}

// ---------------------------------------------------------------- writing

bool WynPageOps::writePage(VirtualSubWindow *page, const QString &name, bool settingsOnly, bool whole, int start,
                           int end, void *extra)
{
    page->setProgressValue(0);
    emit m_win->sig_OnFileProcStart(false, name);
    CaptureFileWriter writer(name);
    if (!writer.open())
        return false;
    cBinStream &stream = *writer.stream();
    writePAFileHeader(stream, page, 0, true);
    const bool written = settingsOnly ? page->SaveSettings(stream)
                                      : page->SaveData(stream, false, whole ? 1 : 0, start, end, extra);
    bool ok = false;
    if (!settingsOnly && !whole && page->stopRequested()) {
        // Stopped by the user: the save counts as failed. The unfinished file
        // is kept when the user asked for it, but never in place of an
        // earlier file of that name, which stays as it was.
        if (page->keepsUnfinishedFile() && !QFileInfo::exists(name))
            writer.commit();
        else
            writer.cancel();
        ok = false;
    } else if (written) {
        ok = writer.commit();
    } else {
        writer.cancel();
    }
    if (ok)
        page->setTitleDirty(false);
    page->setProgressValue(10000);
    return ok;
}

bool WynPageOps::savePAFile(VirtualSubWindow *page, const QString &name, void *extra)
{
    return page && writePage(page, name, false, true, -1, -1, extra);
}

bool WynPageOps::savePAFileRange(VirtualSubWindow *page, const QString &name, int start, int end)
{
    return page && writePage(page, name, false, false, start, end, nullptr);
}

bool WynPageOps::savePageWithHeader(VirtualSubWindow *page, const QString &name)
{
    if (!page || !writePage(page, name, true, true, -1, -1, nullptr))
        return false;
    PAWaitStopDlg::runOnGuiThread([page, name]() { page->setFileName(name, page->pageNumber()); });
    return true;
}

bool WynPageOps::refusesPartialOverwrite(VirtualSubWindow *page, const QString &name, bool quiet)
{
    if (!page || !page->holdsPartOfFile() || !sameFile(name, page->fileName()))
        return false;
    if (!quiet)
        KvBoxResponder::ask(m_win, QMessageBox::Warning, QStringLiteral("Pellucast"),
                            tr("This page holds only the part of the capture that fitted in memory. Saving it over") +
                                QStringLiteral("\n") + QDir::toNativeSeparators(page->fileName()) +
                                QStringLiteral("\n") +
                                tr("would lose the rest of the capture. Please save it under another name."));
    return true;
}

void WynPageOps::clearPageModified(QMdiSubWindow *win)
{
    if (VirtualSubWindow *page = virtualPageOf(win)) {
        page->setModified(false);
        win->setWindowTitle(page->pageTitle());
    }
}

// ---------------------------------------------------------------- save

bool WynPageOps::onSave_triggered()
{
    QMdiSubWindow *win = currentSubWindow();
    return win ? onSave_triggered(win) : false;
}

bool WynPageOps::onSave_triggered(QMdiSubWindow *win)
{
    VirtualSubWindow *page = virtualPageOf(win);
    if (!page)
        return true;
    page->setSaving(true);
    page->setPageActive(true, 1, false);
    const auto done = [page](bool result) {
        page->setSaving(false);
        return result;
    };
    QString name;
    bool chosen = false;
    // A page read from another family member's file holds none of its samples,
    // and a page that took only the part of its file that fitted in memory
    // holds only that part: writing over that file would lose the rest, so it
    // is saved under a new name.
    if (page->isUntitled() || page->isForeignFile() || page->holdsPartOfFile()) {
        QString start = page->fileName();
        const int cut = qMax(start.lastIndexOf(QLatin1Char('/')), start.lastIndexOf(QLatin1Char('\\')));
        start = page->holdsPartOfFile()
                    ? partFileName(start)
                    : proposedFileFolder(start, page->isUntitled(), recentFiles()) + start.mid(cut + 1);
        name = askFileName(true, tr("Save file"), start, tr("Pellucast files (*.PLW)"));
        if (name.isEmpty() || refusesPartialOverwrite(page, name, m_remoteCommand))
            return done(false);
        chosen = true;
    } else {
        name = page->fileName();
    }
    // Unchanged since its own file: nothing to write. A name the user has
    // just chosen is written all the same (he asked for that file).
    if (!chosen && !page->isModified())
        return done(true);
    if (!chosen && QFileInfo(name).isFile() && !m_remoteCommand) {
        kVMessageBox box(m_win);
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(QStringLiteral("Pellucast"));
        box.setText(tr("The selected file already exists.\nSaving will replace its contents.\n\nDo you want to continue?"));
        QPushButton *yes = box.addButton(tr("Yes"), QMessageBox::YesRole);
        box.addButton(tr("No"), QMessageBox::NoRole);
        box.exec();
        if (box.clickedButton() != yes) {
            auto *hint = new HintMsgWidget(m_win);
            hint->setTexts(tr("Save was canceled; nothing was written to disk."));
            hint->moveCenterTo(m_win->geometry().center());
            hint->setColors(Qt::black, Qt::lightGray);
            hint->show();
            return done(false);
        }
    }
    if (m_busy) {
        KvBoxResponder::ask(m_win, QMessageBox::Warning, QStringLiteral("Pellucast"),
                            tr("Another file operation is in progress. The file was not saved:") + QStringLiteral("\n") +
                                QDir::toNativeSeparators(name) + QStringLiteral("\n\n") + tr("Please try again later."));
        return done(false);
    }
    // A page whose data could not be brought back from its swap file stays
    // inactive: writing it would replace the file with an empty capture.
    if (page->isPageActive() && runPageFileJob(page, name, win, QString())) {
        putRecent(name);
        return done(true);
    }
    KvBoxResponder::ask(m_win, QMessageBox::Warning, QStringLiteral("Pellucast"),
                        tr("Failed to save the file:") + QStringLiteral("\n") + QDir::toNativeSeparators(name) +
                            QStringLiteral("\n\n") +
                            tr("Please check that the file is not read-only or opened by another program, and that "
                               "the folder is writable."));
    return done(false);
}

bool WynPageOps::runPageFileJob(VirtualSubWindow *page, const QString &name, QMdiSubWindow *win, const QString &caption)
{
    if (m_busy || refusesPartialOverwrite(page, name, true))
        return false;
    m_busy = true;
    m_saveResult = false;
    // A stop request left by an earlier stopped job must not stop this one.
    page->clearStopRequest();
    {
        PAWaitStopDlg dlg(m_win);
        dlg.SetFileJob(m_win, page, name, win);
        dlg.SetProcessingTitle(caption);
        // The save says how far it is (from 0: the figure of an earlier job would end the bar at once).
        page->setProgressValue(0);
        dlg.SetProgressSource(page->progressValuePointer());
        dlg.exec();
    }
    if (m_saveResult)
        clearPageModified(win);
    if (cMemManager *mem = m_win->memManager())
        mem->refresh();
    m_busy = false;
    return m_saveResult;
}

void WynPageOps::saveJob(VirtualSubWindow *page, const QString &name, QMdiSubWindow *)
{
    const bool ok = savePAFile(page, name, nullptr);
    if (ok)
        PAWaitStopDlg::runOnGuiThread([page, name]() {
            page->setFileName(name, page->pageNumber());
            page->setForeignFile(false);   // the page's file is one of ours now
            page->setHoldsPartOfFile(false);   // and holds what the page holds
        });
    m_saveResult = ok;
    emit m_win->sig_ForceStop();
}

bool WynPageOps::onSaveAll_triggered(bool fClose)
{
    if (m_busy)
        return false;
    QMdiSubWindow *remembered = m_win->pageArea() ? m_win->pageArea()->activeSubWindow() : nullptr;
    const QList<QMdiSubWindow *> wins = subWindows(m_win);
    if (!fClose) {
        for (QMdiSubWindow *win : wins)
            onSave_triggered(win);
    } else {
        enum { None = 0, Save = 1, SaveAll = 2, No = 3, NoToAll = 4 };
        int state = None;
        int modified = 0;
        for (QMdiSubWindow *win : wins) {
            if (VirtualSubWindow *page = virtualPageOf(win))
                modified += page->isModified() ? 1 : 0;
        }
        const QString text = QStringLiteral("Save changes to...") + QString(33, QLatin1Char(' '));
        QList<VirtualSubWindow *> leave;
        bool cancelled = false;
        for (QMdiSubWindow *win : wins) {
            VirtualSubWindow *page = virtualPageOf(win);
            if (!page)
                continue;
            if (state == NoToAll || !page->isModified()) {
                leave << page;
                continue;
            }
            if (state != SaveAll) {
                const QString question = text + QStringLiteral("\n") + page->fileName();
                if (modified == 1) {
                    const int at = KvBoxResponder::ask(nullptr, QMessageBox::Warning, QStringLiteral("Pellucast"), question,
                                                       {tr("Save"), tr("No"), tr("Cancel")}, 2);
                    if (at == 1) {
                        leave << page;
                        continue;
                    }
                    if (at != 0) {
                        cancelled = true;
                        break;
                    }
                    state = Save;
                } else {
                    const int at = KvBoxResponder::ask(nullptr, QMessageBox::Warning, QStringLiteral("Pellucast"), question,
                                                       {tr("Save"), tr("Save All"), tr("No"), tr("No to All"), tr("Cancel")}, 4);
                    if (at == 2 || at == 3) {
                        state = at == 2 ? No : NoToAll;
                        leave << page;
                        continue;
                    }
                    if (at != 0 && at != 1) {
                        cancelled = true;
                        break;
                    }
                    state = at == 1 ? SaveAll : Save;
                }
            }
            if (!onSave_triggered(win)) {
                cancelled = true;
                break;
            }
        }
        if (cancelled) {
            activatePage(remembered);
            return false;
        }
        for (VirtualSubWindow *page : leave)
            page->setModified(false);
    }
    if (VirtualSubWindow *page = virtualPageOf(remembered))
        page->setPageActive(true, 1, false);
    m_win->on_CheckToolbarEnable();
    return true;
}

// ---------------------------------------------------------------- save as

void WynPageOps::onSaveAs_triggered()
{
    QMdiSubWindow *sub = currentSubWindow();
    VirtualSubWindow *page = virtualPageOf(sub);
    if (!page)
        return;
    QString name = page->fileName();
    if (page->isUntitled()) {
        name = toNativeCleanPath(proposedFileFolder(name, true, recentFiles()) + name);
    }
    int rows = 0;
    std::unique_ptr<SaveAsSettingDlg> dlg;
    if (page->pageKind() == WYNMainWindow::LogicAnalyzer) {
        // The logic-analyzer page tells which cursors exist (26 flags, 'A'..'Z').
        QByteArray cursors(26, '\0');
        QByteArray fromPage;
        if (QMetaObject::invokeMethod(page, "cursorPresence", Qt::DirectConnection, Q_RETURN_ARG(QByteArray, fromPage)))
            cursors = fromPage.leftJustified(26, '\0', true);
        dlg.reset(new SaveAsSettingDlg(cursors.constData(), name, m_win));
    } else {
        // The protocol-analyzer page answers the larger row count of its two record models.
        QMetaObject::invokeMethod(page, "recordCount", Qt::DirectConnection, Q_RETURN_ARG(int, rows));
        dlg.reset(new SaveAsSettingDlg(rows, name, m_win));
    }
    dlg->setEstimator([this](int type, int start, int end) -> quint64 {
        auto *current = dynamic_cast<LaPageExports *>(virtualPageOf(currentSubWindow()));
        if (!current)
            return 0;
        switch (type) {
        case SaveAsSettingDlg::TransText: return current->estimateTransFileSize(start, end);
        case SaveAsSettingDlg::SampleText: return current->estimateSampleFileSize(start, end);
        case SaveAsSettingDlg::MatlabFile: return current->estimateMatlabFileSize(start, end);
        case SaveAsSettingDlg::BinFile: return current->estimateBinFileSize(start, end);
        case SaveAsSettingDlg::VcdFile: return current->estimateVCDFileSize(start, end);
        default: return 0;
        }
    });
    if (dlg->exec() != QDialog::Accepted)
        return;
    const SAVE_AS_OPTION option = dlg->option();
    const bool capture = option.iType == SaveAsSettingDlg::CaptureFile || option.iType == SaveAsSettingDlg::CaptureWithReport;
    if (capture && refusesPartialOverwrite(page, option.strFileName, false)) {
        m_saveResult = false;
        return;
    }
    const bool wasModified = page->isModified();
    saveAsPage(page, sub, option);
    m_win->on_CheckToolbarEnable();
    bool captureSaved = false;
    if (option.iType == SaveAsSettingDlg::CaptureFile && m_saveResult) {
        const QString clean = toNativeCleanPath(option.strFileName);
        putRecent(clean);
        // The whole capture: every row, or a page without rows (a chart page).
        const bool whole = rows == 0 || (option.iRangeStart == 1 && option.iRangeEnd == rows);
        if (page->pageKind() == WYNMainWindow::LogicAnalyzer || whole) {
            page->setFileName(clean, page->pageNumber());
            captureSaved = !(option.iOption & 0x10);
            if (captureSaved)
                page->setHoldsPartOfFile(false);   // the new file holds what the page holds
        }
    }
    // A part of the rows, the settings alone or an export do not hold the
    // page's capture: it stays modified, so the close still asks about it.
    if (wasModified && !captureSaved)
        page->setModified(true);
    // An export changes nothing on the page: a hint says it is written.
    const bool exported = option.iType != SaveAsSettingDlg::CaptureFile && option.iType != SaveAsSettingDlg::CaptureWithReport;
    if (exported && m_saveResult && m_saveError == 0)
        HintMsgWidget::showNotice(m_win, tr("Export finished: %1").arg(QDir::toNativeSeparators(option.strFileName)));
    sub->setWindowIcon(QIcon(page->pageIconPath()));
    sub->setWindowTitle(elideText(page->pageTitle(), 32));
    m_win->on_CheckToolbarEnable();
}

void WynPageOps::saveAsPage(VirtualSubWindow *page, QMdiSubWindow *win, const SAVE_AS_OPTION &option)
{
    if (m_busy || !page)
        return;
    m_busy = true;
    m_saveResult = false;
    const bool wasModified = page->isModified();
    page->clearStopRequest();
    {
        PAWaitStopDlg dlg(m_win);
        dlg.SetCustomJob(
            PAWaitStopDlg::WindowJob, QString(), [this, page, win, option]() { saveAsJob(page, win, option); }, true,
            [this, page]() {
                const int keep = KvBoxResponder::ask(m_win, QMessageBox::Question, QStringLiteral("Pellucast"),
                                                     tr("Do you want to keep the unfinished file?"),
                                                     {tr("Yes"), tr("No")}, 1);
                page->requestStop(keep == 0);
            });
        dlg.SetProgressSource(page->progressValuePointer());
        dlg.exec();
    }
    // The stop request ended this job; it must not stop the page's swap or its next save.
    page->clearStopRequest(false);
    // Only the capture in a capture file saves the page; the settings alone
    // (whose save renames the page) or an export leave it modified.
    if (m_saveResult && option.iType == SaveAsSettingDlg::CaptureFile && !(option.iOption & 0x10))
        clearPageModified(win);
    else if (wasModified)
        page->setModified(true);
    if (m_saveError != 0) {
        KvBoxResponder::ask(m_win, QMessageBox::Warning, tr("File Save Error!"), saveErrorText(m_saveError),
                            {tr("Yes")});
    }
    if (cMemManager *mem = m_win->memManager())
        mem->refresh();
    m_busy = false;
}

void WynPageOps::saveAsJob(VirtualSubWindow *page, QMdiSubWindow *, const SAVE_AS_OPTION &option)
{
    page->setProgressValue(0);
    m_saveError = 0;
    emit m_win->sig_OnFileProcStart(false, option.strFileName);
    const QString &name = option.strFileName;
    const int start = option.iRangeStart;
    const int end = option.iRangeEnd;
    // The exports of a logic-analyzer page; a page without them exports nothing.
    auto *exports = dynamic_cast<LaPageExports *>(page);
    bool ok = false;
    const bool capture = option.iType == SaveAsSettingDlg::CaptureFile || option.iType == SaveAsSettingDlg::CaptureWithReport;
    if (capture && refusesPartialOverwrite(page, name, true)) {
        m_saveResult = false;
        emit m_win->sig_ForceStop();
        return;
    }
    switch (option.iType) {
    case SaveAsSettingDlg::CaptureFile:
        ok = (option.iOption & 0x10) ? savePageWithHeader(page, name) : savePAFileRange(page, name, start, end);
        break;
    case SaveAsSettingDlg::TransText: ok = exports && exports->saveTransText(name, start, end, option.iOption); break;
    case SaveAsSettingDlg::SampleText: ok = exports && exports->saveSampleText(name, start, end, option.iOption); break;
    case SaveAsSettingDlg::MatlabFile: ok = exports && exports->saveMatlabFile(name, start, end, option.iOption); break;
    case SaveAsSettingDlg::BinFile: ok = exports && exports->saveBinFile(name, start, end, option.iOption); break;
    case SaveAsSettingDlg::VcdFile: ok = exports && exports->saveVCDFile(name, start, end, option.iOption); break;
    case SaveAsSettingDlg::CaptureWithReport:
        ok = savePAFileRange(page, name, start, end);
        if (ok) {
            int error = 0;
            page->saveReportAs(name, option.iOption, error);
            m_saveError = error;
        }
        break;
    case SaveAsSettingDlg::TrBin16:
    case SaveAsSettingDlg::TrBin32:
    case SaveAsSettingDlg::TrBin64:
    case SaveAsSettingDlg::TrBin128:
        ok = exports && exports->saveTrBinFile(name, start, end, 16 << (option.iType - SaveAsSettingDlg::TrBin16),
                                               option.iOption);
        break;
    default:
        ok = false;
        break;
    }
    m_saveResult = ok;
    emit m_win->sig_ForceStop();
}

// ---------------------------------------------------------------- automatic save

bool WynPageOps::autoSave(QMdiSubWindow *win)
{
    VirtualSubWindow *page = virtualPageOf(win);
    if (!page)
        return true;
    const QString name =
        autoSaveFileName(EnvSetting::workingDirectory(), QDateTime::currentDateTime(), page->takeAutoSaveNumber());
    if (page->isModified()) {
        // An inactive page holds its data in its swap file: bring it back
        // first (as Save does), or the page would be written empty and marked saved.
        page->setPageActive(true, 1, false);
        if (page->isPageActive())
            runPageFileJob(page, name, win, QStringLiteral("- Auto Save"));
    }
    m_win->on_CheckToolbarEnable();
    return true;
}

bool WynPageOps::onAutoSave_triggered()
{
    const bool busy = m_busy;
    m_busy = false;
    const bool ok = autoSave(currentSubWindow());
    m_busy = busy;
    return ok;
}

bool WynPageOps::onAutoSave_triggered(QMdiSubWindow *win)
{
    const bool busy = m_busy;
    m_busy = false;
    const bool ok = autoSave(win);
    m_busy = busy;
    return ok;
}

bool WynPageOps::onAutoSave_triggered(QMdiSubWindow *win, bool fPALogger)
{
    if (!win || !fPALogger)
        return true;
    return onAutoSave_triggered(win);
}

// ---------------------------------------------------------------- environment for the next start

bool WynPageOps::saveLastEnvironment()
{
    if (m_win->systemEnv().pageCount == 0)
        return true;
    QStringList saved;
    const int current = m_win->tabBar() ? m_win->tabBar()->currentIndex() : 0;
    const QList<QMdiSubWindow *> wins = subWindows(m_win);
    for (int i = 0; i < wins.size(); ++i) {
        if (i != current)
            continue;
        const QString name = EnvSetting::workingDirectory() + QStringLiteral("Tab%1").arg(0) + QStringLiteral(".PLW");
        VirtualSubWindow *page = virtualPageOf(wins.at(i));
        // A page restored from that file and saved into it by the user (or
        // left unsaved at the close's question) is already kept there: its
        // settings alone must not replace the capture in it.
        if (page && !page->isUntitled() && !page->isModified() && QFileInfo::exists(name) &&
            QFileInfo(page->fileName()) == QFileInfo(name)) {
            saved << name;
            continue;
        }
        // A page that took only the part of that file which fitted in memory
        // leaves the file whole.
        if (page && page->holdsPartOfFile() && sameFile(name, page->fileName())) {
            saved << name;
            continue;
        }
        if (savePageWithHeader(page, name))
            saved << name;
    }
    cKeyFile env;
    if (env.open(EnvSetting::workingDirectory() + QStringLiteral("LastEnvironment.kvr")) != 0)
        return false;
    env.writeInt(QStringLiteral("ENV_PAGE_COUNT"), saved.size());
    for (int i = 0; i < saved.size(); ++i)
        env.writeString(QStringLiteral("ENV_PAGE_%1").arg(i), saved.at(i));
    return true;
}

// ---------------------------------------------------------------- open

void WynPageOps::on_actionOpen_triggered()
{
    const QString folder = proposedFileFolder(QString(), true, recentFiles());
    const QString file = askFileName(false, tr("Select a file to open"), folder,
                                     tr("Pellucast files (*.PLW)") + QStringLiteral(";;") + tr("Logger files (*.log)"));
    if (!file.isEmpty())
        slot_actionOpenSelFile_triggered(file);
}

void WynPageOps::slot_actionOpenSelFile_triggered(const QString &strFile)
{
    if (isLoggerRecording(strFile)) {
        openLoggerRecording(strFile);
        return;
    }
    if (!m_captureRunning && !m_busy)
        switchPageWithSwap(nullptr);
    openFile(strFile, pageCount());
    m_win->on_CheckToolbarEnable();
    if (VirtualSubWindow *t = virtualPageOf(m_templates[0]))
        t->postRefreshEvent();
}

void WynPageOps::onOpenFile(const QString &strFileName)
{
    if (!checkPageLimit())
        return;
    if (isLoggerRecording(strFileName)) {
        openLoggerRecording(toNativeCleanPath(strFileName));
        return;
    }
    const QString path = toNativeCleanPath(strFileName);
    if (!m_captureRunning && !m_busy)
        switchPageWithSwap(nullptr);
    openFile(path, pageCount());
    m_win->on_CheckToolbarEnable();
}

bool WynPageOps::canAcceptDrop(bool hasUrls) const
{
    if (!hasUrls || QApplication::activeModalWidget())
        return false;
    for (QMdiSubWindow *win : subWindows(m_win)) {
        if (VirtualSubWindow *page = virtualPageOf(win))
            if (page->isBusy())
                return false;
    }
    return true;
}

void WynPageOps::dropFiles(const QList<QUrl> &urls)
{
    bool alreadyShown = false;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = toNativeCleanPath(url.toLocalFile());
        bool shown = false;
        for (QMdiSubWindow *win : subWindows(m_win)) {
            VirtualSubWindow *page = virtualPageOf(win);
            if (page && toNativeCleanPath(page->fileName()).compare(path, Qt::CaseInsensitive) == 0)
                shown = true;
        }
        if (shown)
            alreadyShown = true;
        else
            onOpenFile(path);
    }
    if (alreadyShown) {
        auto *hint = new HintMsgWidget(m_win);
        hint->setTexts(tr("Target File Already Opened!"));
        hint->moveCenterTo(m_win->geometry().center());
        hint->setColors(Qt::black, Qt::lightGray);
        hint->show();
    }
}

void WynPageOps::onResumeLast_triggered()
{
    if (!m_reopenEnvironment) {
        m_reopenEnvironment = true;
        m_resumeIndex = 0;
    }
    resumeNextPage();
}

void WynPageOps::resumeNextPage()
{
    cKeyFile env;
    int count = 0;
    const bool usable = env.open(EnvSetting::workingDirectory() + QStringLiteral("LastEnvironment.kvr")) == 0;
    if (usable)
        env.readInt(QStringLiteral("ENV_PAGE_COUNT"), count, 0);
    count = qBound(0, count, int(kMaxPages));
    while (m_resumeIndex < count) {
        const int at = m_resumeIndex++;
        QString path;
        env.readString(QStringLiteral("ENV_PAGE_%1").arg(at), path, QString());
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            onOpenFile(path);
            return;
        }
    }
    m_reopenEnvironment = false;
}

void WynPageOps::createTemplates()
{
    static const int kinds[3] = {WYNMainWindow::LogicAnalyzer, WYNMainWindow::ProtocolAnalyzer,
                                 WYNMainWindow::ProtocolAnalyzer};
    for (int i = 0; i < 3; ++i) {
        if (m_templates[i])
            continue;
        VirtualSubWindow *page = VirtualSubWindow::create(kinds[i], m_win);
        if (!page)
            continue;
        page->setPageKind(kinds[i]);
        m_templates[i] = addPage(page);
    }
}

void WynPageOps::deleteTemplates()
{
    for (QPointer<QMdiSubWindow> &t : m_templates) {
        if (t) {
            QMdiSubWindow *sub = t;
            if (m_win->pageArea())
                m_win->pageArea()->removeSubWindow(sub);
            delete sub->widget();
            delete sub;
        }
        t = nullptr;
    }
}

QMdiSubWindow *WynPageOps::keepLoadedTemplate(bool *formatChanged)
{
    bool changed = false;
    for (int i = 0; i < 2; ++i) {
        if (VirtualSubWindow *page = virtualPageOf(m_templates[i])) {
            changed = page->takeSettingsFormatChanged() || changed;
        }
    }
    if (formatChanged)
        *formatChanged = changed;
    QMdiSubWindow *kept = m_loadingPage;
    m_loadingPage = nullptr;
    for (QPointer<QMdiSubWindow> &t : m_templates) {
        if (t == kept)
            t = nullptr; // the loaded page stays
    }
    deleteTemplates();
    return kept;
}

QMdiSubWindow *WynPageOps::openStartupPage(const QString &path, int index, bool allowForeign)
{
    createTemplates();
    m_loadingPage = nullptr;
    if (!loadFileIntoPage(path, index, allowForeign))
        m_loadingPage = nullptr;
    QMdiSubWindow *kept = keepLoadedTemplate(nullptr);
    if (VirtualSubWindow *page = virtualPageOf(kept)) {
        page->setModified(false);
        page->reattachViews();
    }
    return kept;
}

void WynPageOps::installStartupLoader()
{
    WYNMainWindow::setPageLoader([](WYNMainWindow *win, const QString &path, int index) {
        return WynPageOps::of(win)->openStartupPage(path, index);
    });
}

void WynPageOps::openFile(const QString &path, int index, bool *success)
{
    if (path.isEmpty())
        return;
    bool cancel = false;
    if (m_busy) {
        // A resume waits for the running job: the same page is tried again.
        if (m_reopenEnvironment && m_resumeIndex > 0)
            --m_resumeIndex;
    } else {
        logLine("Loading file");
        VirtualSubWindow *previous = currentPageWidget();
        if (previous)
            previous->detachViews();
        m_busy = true;
        m_loadError = 0;
        m_loadDetail.clear();
        m_loadingPage = nullptr;
        createTemplates();
        QTabBar *tabs = m_win->tabBar();
        if (tabs)
            tabs->hide();
        {
            PAWaitStopDlg dlg(m_win);
            dlg.SetMessageJob(m_win, path, index);
            dlg.exec();
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        bool formatChanged = false;
        for (const QPointer<QMdiSubWindow> &t : m_templates) {
            if (VirtualSubWindow *page = virtualPageOf(t))
                cancel = cancel || page->stopRequested();
        }
        QMdiSubWindow *kept = keepLoadedTemplate(&formatChanged);
        if (VirtualSubWindow *page = virtualPageOf(kept)) {
            setActiveSubWindow(kept);
            m_win->refreshPageTitle(kept);
            page->setModified(false);
            page->reattachViews();
            page->postRefreshEvent();
            if (!m_reopenEnvironment)
                putRecent(path);
            if (m_win->pageArea())
                m_win->pageArea()->show();
            cancel = false;
            if (success)
                *success = true;
        } else {
            logLine("Failed to open file");
            if (previous)
                previous->setPageActive(true, 1, false);
            if (success)
                *success = false;
            if (m_loadError == 6 || m_loadError == 7 || (m_loadError != 0 && !cancel)) {
                QApplication::restoreOverrideCursor();
                // A refused header says why (the version, the length, the signature...).
                QString text = loadErrorText(m_loadError);
                if (m_loadError == 2 && !m_loadDetail.isEmpty())
                    text += QStringLiteral("\n") + m_loadDetail + QLatin1Char('.');
                KvBoxResponder::ask(m_win, QMessageBox::Critical, QStringLiteral("Pellucast"), text);
                QApplication::setOverrideCursor(Qt::WaitCursor);
            }
        }
        m_win->applyFont();
        if (tabs)
            tabs->show();
        if (cMemManager *mem = m_win->memManager())
            mem->refresh();
        m_busy = false;
        QApplication::restoreOverrideCursor();
        logLine("Finished loading file");
        if (formatChanged)
            KvBoxResponder::ask(m_win, QMessageBox::Warning, tr("Settings Format Changed"),
                                tr("Please update the Settings before running new capture!!"));
    }
    if (m_reopenEnvironment && !cancel)
        QTimer::singleShot(1, this, &WynPageOps::onResumeLast_triggered);
    else
        m_reopenEnvironment = false;
}

void WynPageOps::loadJob(const QString &path, int index)
{
    logLine("Opening file");
    loadFileIntoPage(path, index);
    logLine("Finished opening file");
    emit m_win->sig_ForceStop();
}

QMdiSubWindow *WynPageOps::loadFileIntoPage(const QString &path, int index, bool allowForeign)
{
    emit m_win->sig_OnFileProcStart(true, path);
    m_win->setFileJobProgress(0);
    QMdiSubWindow *result = nullptr;
    QFile file(path);
    const auto finish = [&](QMdiSubWindow *win) {
        m_win->setFileJobProgress(10000);
        logLine(win ? "File loaded successfully" : "Failed to load file");
        m_loadingPage = win;
        return win;
    };
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadError = 1;
        return finish(nullptr);
    }
    {
        const QString text = loadProgressText(index, path);
        PAWaitStopDlg::runOnGuiThread([this, text]() {
            if (m_win->splash())
                m_win->OnShowStartupText(text);
        });
    }
    cBinStream stream(&file);
    QMdiSubWindow *sub = openPageFileByKind(stream, path, file.size(), allowForeign);
    VirtualSubWindow *page = virtualPageOf(sub);
    if (!page) {
        m_loadError = stream.outOfMemory() ? 7 : 2;
        return finish(nullptr);
    }
    page->clearStopRequest(false);
    const int kind = page->pageKind();
    bool initFailed = false;
    PAWaitStopDlg::runOnGuiThread([&]() {
        if (cDeviceManager *manager = m_win->deviceManager())
            manager->scanDevices(false);
        if (connectPageDevice(sub, index, kind, true)) {
            if (!page->InitPage()) {
                if (kind == WYNMainWindow::Exerciser)
                    logLine("File uses an unsupported protocol");
                initFailed = true;
            }
        } else if (kind == WYNMainWindow::Exerciser) {
            logLine("Failed to connect to device while loading file");
        }
    });
    if (initFailed) {
        file.close();
        m_loadError = 3;
        return finish(nullptr);
    }
    QByteArray body;
    std::unique_ptr<cBinStream> memory;
    cBinStream *source = &stream;
    if (m_fileVersion == 3 || m_fileVersion == 4) {
        if (readLegacyCompressedBody(stream, body) != CaptureFileStatus::Ok) {
            m_loadError = 6;
            return finish(nullptr);
        }
        memory.reset(new cBinStream(&body, QIODevice::ReadOnly));
        source = memory.get();
    }
    if (page->Load(*source, false) && !source->hasError()) {
        page->setTitleDirty(false);
        result = sub;
    } else {
        if (kind == WYNMainWindow::Exerciser)
            logLine("File appears to be corrupted");
        // Memory that ran out while the file was read is no damage of the file.
        m_loadError = source->outOfMemory() ? 7 : 6;
    }
    file.close();
    return finish(result);
}

QMdiSubWindow *WynPageOps::openPageFileByKind(cBinStream &stream, const QString &path, qint64 fileSize,
                                              bool allowForeign)
{
    CaptureFileHeader h;
    CaptureHeaderReadOptions options;
    options.allowForeign = allowForeign;
    QString why;
    const CaptureFileStatus st = readCaptureFileHeader(stream, path, fileSize, h, options, &why);
    m_fileVersion = h.version();
    if (st != CaptureFileStatus::Ok) {
        m_loadDetail = why.isEmpty() ? captureFileStatusText(st) : why;
        return nullptr;
    }
    const int slot = h.pageKind == WYNMainWindow::LogicAnalyzer ? 0 : h.pageKind == WYNMainWindow::ProtocolAnalyzer ? 1 : 2;
    QMdiSubWindow *sub = m_templates[slot];
    VirtualSubWindow *page = virtualPageOf(sub);
    if (!page)
        return nullptr;
    const int v = h.version();
    int pages = 0;
    PAWaitStopDlg::runOnGuiThread([this, &pages]() { pages = pageCount(); });
    page->setFileName(path, pages);
    page->setPageKind(h.pageKind);
    page->setForeignFile(h.foreign);   // only a logic-analyzer file gets here marked foreign
    page->setSavedDeviceText(0, h.deviceTexts.value(0));
    qint32 protocol = MapLegacyProtocolId(h.protocolId);
    if (v < 9 && !DrvLib::CheckID(protocol))
        protocol = capfile::DefaultModeId;
    page->setProtocolId(protocol);
    if (v >= 4)
        page->setFileUsbSpeedCode(h.usbSpeedCode);
    if (v >= 9) {
        page->setPageModelCode(h.modelCode);
        if (h.hasSoftwareVersion)
            page->setFileProgramVersion(h.softwareVersion);
    }
    setDeviceFamily(deviceFamilyOfModel(page->pageModelCode()));
    page->setDeviceCount(h.deviceCount);
    for (int i = 1; i < page->deviceCount(); ++i)
        page->setSavedDeviceText(i, h.deviceTexts.value(i));
    m_loadingPage = sub;
    return sub;
}
