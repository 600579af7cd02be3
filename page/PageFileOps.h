#pragma once
// The two operation sets a page may offer beside the page itself
// (VirtualSubWindow): its file operations, which every page has (the page
// base derives from PageFileOps), and the logic-analyzer exports, which only
// a page that has samples to export implements (LaPageExports; the Save As of
// the main window asks for it with dynamic_cast, so a protocol-analyzer page
// implements no VCD export).

#include <QAtomicInt>
#include <QString>
#include <QtGlobal>

class cBinStream;

class PageFileOps
{
public:
    virtual ~PageFileOps() = default;
    // Writes the page's data (swap: to its temporary file; whole: the whole
    // capture, else rows start..end; extra: page-specific, may be null).
    virtual bool SaveData(cBinStream &stream, bool swap, quint8 whole, int start, int end, void *extra) = 0;
    virtual bool SaveSettings(cBinStream &stream) = 0;
    // Reads the page (swap: from its temporary file). Honours the stop request.
    virtual bool Load(cBinStream &stream, bool swap) = 0;
    virtual bool saveReport(int option, int &errorCode) = 0;
    // The save-as with a report: the report beside `captureFile` (pages
    // without their own form keep saveReport).
    virtual bool saveReportAs(const QString &captureFile, int option, int &errorCode)
    {
        Q_UNUSED(captureFile);
        return saveReport(option, errorCode);
    }
    virtual QAtomicInt *progressValuePointer() = 0;
    virtual int progressValue() const = 0;
    virtual void setProgressValue(int value) = 0;
};

class LaPageExports
{
public:
    virtual ~LaPageExports() = default;
    virtual bool saveTransText(const QString &name, qint64 start, qint64 end, int flags) = 0;
    virtual bool saveSampleText(const QString &name, qint64 start, qint64 end, int flags) = 0;
    virtual bool saveMatlabFile(const QString &name, qint64 start, qint64 end, int flags) = 0;
    virtual bool saveBinFile(const QString &name, qint64 start, qint64 end, int flags) = 0;
    virtual bool saveTrBinFile(const QString &name, qint64 start, qint64 end, int dataWidth, int flags) = 0;
    virtual bool saveVCDFile(const QString &name, qint64 start, qint64 end, int flags) = 0;
    virtual quint64 estimateTransFileSize(qint64 start, qint64 end) = 0;
    virtual quint64 estimateSampleFileSize(qint64 start, qint64 end) = 0;
    virtual quint64 estimateMatlabFileSize(qint64 start, qint64 end) = 0;
    virtual quint64 estimateBinFileSize(qint64 start, qint64 end) = 0;
    virtual quint64 estimateTrBinFileSize(qint64 start, qint64 end) = 0;
    // 0: no estimate (the save dialog then shows none).
    virtual quint64 estimateVCDFileSize(qint64 start, qint64 end) { Q_UNUSED(start); Q_UNUSED(end); return 0; }
};
