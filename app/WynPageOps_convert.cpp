// A protocol-analyzer page's capture turned into a logic-analyzer page: the
// page hands over its waveform pane and its module's figures, the capture is
// written as a logic-analyzer capture file in the temporary folder and that
// file is opened as a new page.

#include "app/WynPageOps.h"

#include "app/WYNMainWindow.h"
#include "core/settings/EnvSetting.h"
#include "la/files/CaptureFile.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "pa/framework/ui/PAWaitStopDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "widgets/kVMessageBox.h"

#include <QCoreApplication>
#include <QtEndian>

void WynPageOps::linkPaConversion(VirtualSubWindow *page)
{
    auto *pa = qobject_cast<PASubWindow *>(page);
    if (!pa)
        return;
    pa->setupLaConversion();
    connect(pa, &PASubWindow::sig_ConvertLaSave, this,
            [this](PASubWindow *sub, WaveformArea *area, bool dso) { onCvtToLA_triggered(sub, area, dso); });
}

QString WynPageOps::convertedLaFileName(const QString &pageFile, const QString &tempFolder)
{
    // The page's file name without its folder and extension (a '.' in a
    // folder name is not an extension).
    const int start = qMax(pageFile.lastIndexOf(QLatin1Char('/')), pageFile.lastIndexOf(QLatin1Char('\\'))) + 1;
    QString name = pageFile.mid(start);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    QString folder = tempFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder + name + QStringLiteral("(LA)") + QStringLiteral(".PLW");
}

bool WynPageOps::onCvtToLA_triggered(PASubWindow *pSub, WaveformArea *pWfmArea, bool fStackDSO)
{
    if (!pSub || !pWfmArea || !checkPageLimit())
        return false;
    if (fStackDSO
        && KvBoxResponder::ask(nullptr, QMessageBox::Warning, QCoreApplication::translate("WYNMainWindow", "File Convertion"),
                               QCoreApplication::translate("WYNMainWindow",
                                                           "DSO stacking function is not supported in Protocol Analyzer "
                                                           "mode, save current settings to Logic Analyzer mode and continue?"),
                               {QStringLiteral("OK"), QStringLiteral("Cancel")})
               != 0)
        return false;
    const QString target = convertedLaFileName(pSub->fileName(), EnvSetting::tempFolder());

    qint32 protocolId = 0;
    qint64 sampleRate = 0, bitRate = 0;
    quint8 channelBytes[256];
    bool port = false;
    quint16 threshold = 0;
    pSub->GetLaConversionInfo(protocolId, sampleRate, bitRate, channelBytes, port, threshold);
    QList<int> channels;
    for (int i = 0; i < 128; ++i) {
        const quint16 c = qFromLittleEndian<quint16>(channelBytes + 2 * i);
        if (c == 0xFFFF)
            break;
        channels << c;
    }
    if (sampleRate <= 0)
        sampleRate = pSub->currentSampleRate();

    LaConversionRecord record;
    record.area = pWfmArea;
    record.firmwareId = 0;   // the page keeps no firmware id: the channels are not moved
    record.mapping = port;
    record.workMode = protocolId;
    record.sampleRate = sampleRate;
    record.threshold = threshold;
    MakeConvertCaptureSetting(record.trigger, protocolId, bitRate, sampleRate, channels, port);

    // The capture is written on the wait dialog's worker; the window keeps
    // turning meanwhile. What the writer needs of the page is taken here.
    CaptureFileHeader header;
    header.pageKind = WYNMainWindow::LogicAnalyzer;
    header.protocolId = capfile::DefaultModeId;
    header.deviceTexts = QStringList{pSub->deviceText(0)};
    bool opened = false, written = false;
    m_win->setFileJobProgress(0);
    {
        PAWaitStopDlg dlg(m_win);
        dlg.SetConvertToLaJob(m_win, [&] {
            CaptureFileWriter writer(target);
            opened = writer.open();
            if (opened) {
                writeCaptureFileHeader(*writer.stream(), header, true);
                written = writeConvertedLaCapture(*writer.stream(), &record) && writer.commit();
                if (!written)
                    writer.cancel();
            }
            m_win->setFileJobProgress(10000);
        });
        dlg.exec();
    }
    if (!opened) {
        KvBoxResponder::ask(nullptr, QMessageBox::Warning, QString(),
                            QCoreApplication::translate("WYNMainWindow", "File open error!!"));
        return false;
    }
    if (!written) {
        KvBoxResponder::ask(nullptr, QMessageBox::Warning, QString(),
                            QCoreApplication::translate("WYNMainWindow", "Data Save Error"));
        return false;
    }
    const int before = pageCount();
    onOpenFile(target);
    return pageCount() > before;
}
