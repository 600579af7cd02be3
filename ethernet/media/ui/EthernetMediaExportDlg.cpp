// The media export dialog: construction, the Analysis run with its stream
// scan, the stream lists and the stream cache. The tabs' behaviour is in
// EthernetMediaExportDlg_audio.cpp, _video.cpp, _sync.cpp and _export.cpp.

#include "ethernet/media/ui/EthernetMediaExportDlg.h"

#include "ui_EthernetMediaExportDlg.h"

#include "core/settings/SettingsPaths.h"
#include "ethernet/media/MediaStreamCache.h"
#include "ethernet/media/MediaStreamScan.h"
#include "ethernet/media/MediaWorkFolder.h"
#include "ethernet/report/BackgroundJobRunner.h"

#include <QApplication>
#include <QAudioOutput>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QProgressBar>
#include <QTimer>

namespace {

// Texts of the run.
const char *const kAnalysis = "Analysis";

} // namespace

EthernetMediaExportDlg::EthernetMediaExportDlg(EthMediaPacketProvider provider, EthReportKeyFunction identity,
                                               const QString &folder, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::EthernetMediaExportDlg>()), m_packetProvider(std::move(provider)),
      m_identity(std::move(identity)), m_strFolder(folder)
{
    buildForm();
    m_pVideoPlayTimer = new QTimer(this);
    m_pVideoPlayTimer->setInterval(200);
    m_pAudioPosTimer = new QTimer(this);
    m_pAudioPosTimer->setInterval(50);
    m_pSyncTimer = new QTimer(this);
    m_pSyncTimer->setInterval(33);
    connectControls();

    if (loadStreamCache()) {
        populateStreamLists();
        ui->m_pInfoLabel->setText(QStringLiteral("Loaded %1 AVTP media stream(s) (%2 audio, %3 video) from cache.")
                                      .arg(m_streams.size())
                                      .arg(m_audioRows.size())
                                      .arg(m_videoRows.size()));
    }
    OnAudioSelectionChanged();
    OnVideoSelectionChanged();
}

EthernetMediaExportDlg::~EthernetMediaExportDlg()
{
    stopPlayback();
    deleteAudioOutput();
    deleteSyncAudioOutput();
    // The children outlive this part of the object: none may reach a slot of it.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
    ui.reset();
    releaseInBackground(std::move(m_streams), std::move(m_setTempWavs), {});
    m_streams.clear();
    m_setTempWavs.clear();
}

void EthernetMediaExportDlg::releaseInBackground(MediaStreamList streams, QSet<QString> files,
                                                 QVector<EthernetMediaPacket> packets)
{
    if (streams.empty() && files.isEmpty() && packets.isEmpty())
        return;
    auto held = std::make_shared<MediaStreamList>(std::move(streams));
    auto heldPackets = std::make_shared<QVector<EthernetMediaPacket>>(std::move(packets));
    // Freed and removed on a runner thread: dropping a long capture's records
    // would stall the window.
    BackgroundJobRunner::run([held, heldPackets, files]() {
        for (const QString &f : files)
            QFile::remove(f);
        held->clear();
        heldPackets->clear();
    });
}

void EthernetMediaExportDlg::buildForm()
{
    ui->setupUi(this);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("EthernetMediaExportDlg"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const QFont arial(QStringLiteral("Arial"));
    for (QWidget *w : findChildren<QWidget *>()) {
        if (qobject_cast<QProgressBar *>(w) || w == ui->m_pAudioPage || w == ui->m_pVideoPage || w == ui->m_pSyncPage)
            continue;
        w->setFont(arial);
    }
    const struct {
        const char *text;
        int bits;
    } depths[] = {{"8-bit", 8}, {"16-bit", 16}, {"24-bit", 24}, {"32-bit", 32}};
    for (const auto &d : depths)
        ui->m_pAudioBitDepthCombo->addItem(QString::fromLatin1(d.text), d.bits);
    ui->m_pAudioBitDepthCombo->setCurrentIndex(1);
    ui->bnSyncStart->setEnabled(false);
    ui->bnSyncLast->setEnabled(false);
    ui->m_pWidthSpin->setEnabled(false);
    ui->m_pHeightSpin->setEnabled(false);
    ui->m_pSyncInfoLabel->setWordWrap(true);
    ui->m_pProgressBar->setVisible(false);
    ui->m_pCancelRunBtn->setVisible(false);
}

void EthernetMediaExportDlg::connectControls()
{
    connect(ui->m_pAnalyzeBtn, &QPushButton::clicked, this, &EthernetMediaExportDlg::OnAnalyzeClicked);
    connect(ui->m_pCancelRunBtn, &QPushButton::clicked, this, &EthernetMediaExportDlg::OnCancelRunClicked);
    connect(ui->m_pAudioListWidget, &QListWidget::currentRowChanged, this,
            &EthernetMediaExportDlg::OnAudioSelectionChanged);
    connect(ui->m_pVideoListWidget, &QListWidget::currentRowChanged, this,
            &EthernetMediaExportDlg::OnVideoSelectionChanged);
    connect(ui->m_pExportBtn, &QPushButton::clicked, this, &EthernetMediaExportDlg::OnExportClicked);
    connect(ui->m_pCloseBtn, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->m_pFrameSlider, &QSlider::valueChanged, this, &EthernetMediaExportDlg::OnFrameSliderChanged);
    connect(ui->m_pVideoPlayBtn, &QPushButton::clicked, this, &EthernetMediaExportDlg::OnVideoPlayToggled);
    connect(m_pVideoPlayTimer, &QTimer::timeout, this, &EthernetMediaExportDlg::OnVideoPlayTimerTick);
    connect(ui->m_pWidthSpin, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &EthernetMediaExportDlg::OnRawSizeChanged);
    connect(ui->m_pHeightSpin, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &EthernetMediaExportDlg::OnRawSizeChanged);
    connect(ui->m_pAudioAutoCheck, &QCheckBox::toggled, this, &EthernetMediaExportDlg::OnAudioAutoToggled);
    connect(ui->m_pVideoAutoCheck, &QCheckBox::toggled, this, &EthernetMediaExportDlg::OnVideoAutoToggled);
    connect(ui->m_pChannelSelectCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &EthernetMediaExportDlg::OnChannelSelectionChanged);
    connect(ui->m_pAudioRateSpin, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &EthernetMediaExportDlg::OnAudioParamsChanged);
    connect(ui->m_pAudioChannelsSpin, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &EthernetMediaExportDlg::OnAudioParamsChanged);
    connect(ui->m_pAudioBitDepthCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &EthernetMediaExportDlg::OnAudioParamsChanged);
    connect(ui->m_pAudioPlayBtn, &QToolButton::clicked, this, &EthernetMediaExportDlg::OnAudioPlayToggled);
    connect(ui->bnStart, &QToolButton::clicked, this, &EthernetMediaExportDlg::OnAudioBeginToggled);
    connect(ui->bnLast, &QToolButton::clicked, this, &EthernetMediaExportDlg::OnAudioEndToggled);
    connect(m_pAudioPosTimer, &QTimer::timeout, this, &EthernetMediaExportDlg::OnAudioPositionTimerTick);
    connect(ui->m_pAudioSeekSlider, &QSlider::sliderPressed, this, &EthernetMediaExportDlg::OnAudioSeekSliderPressed);
    connect(ui->m_pAudioSeekSlider, &QSlider::sliderReleased, this,
            &EthernetMediaExportDlg::OnAudioSeekSliderReleased);
    connect(ui->m_pAudioSeekSlider, &QSlider::valueChanged, this, &EthernetMediaExportDlg::OnAudioSeekSliderMoved);
    connect(ui->m_pWaveformWidget, &cAudioWaveformWidget::sigSeekRequested, this,
            &EthernetMediaExportDlg::OnWaveformSeekRequested);
    connect(ui->m_pZoomInBtn, &QPushButton::clicked, this, &EthernetMediaExportDlg::OnZoomIn);
    connect(ui->m_pZoomOutBtn, &QPushButton::clicked, this, &EthernetMediaExportDlg::OnZoomOut);
    connect(ui->m_pZoomFitBtn, &QPushButton::clicked, this, &EthernetMediaExportDlg::OnZoomFit);
    connect(ui->m_pTabWidget, &QTabWidget::currentChanged, this, &EthernetMediaExportDlg::OnTabChanged);
    connect(ui->m_pSyncAudioCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &EthernetMediaExportDlg::OnSyncSelectionChanged);
    connect(ui->m_pSyncVideoCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &EthernetMediaExportDlg::OnSyncSelectionChanged);
    connect(ui->m_pSyncPlayBtn, &QToolButton::clicked, this, &EthernetMediaExportDlg::OnSyncPlayToggled);
    connect(ui->bnSyncStart, &QToolButton::clicked, this, &EthernetMediaExportDlg::OnSyncBeginToggled);
    connect(ui->bnSyncLast, &QToolButton::clicked, this, &EthernetMediaExportDlg::OnSyncEndToggled);
    connect(m_pSyncTimer, &QTimer::timeout, this, &EthernetMediaExportDlg::OnSyncTick);
    connect(ui->m_pSyncSeekSlider, &QSlider::sliderPressed, this, &EthernetMediaExportDlg::OnSyncSeekSliderPressed);
    connect(ui->m_pSyncSeekSlider, &QSlider::sliderReleased, this, &EthernetMediaExportDlg::OnSyncSeekSliderReleased);
    connect(ui->m_pSyncSeekSlider, &QSlider::valueChanged, this, &EthernetMediaExportDlg::OnSyncSeekSliderMoved);
}

// ---- the run of a scan or an export -------------------------------------------------

void EthernetMediaExportDlg::beginRun()
{
    m_fRunning = true;
    m_cancelRun = false;
    ui->m_pTabWidget->setEnabled(false);
    ui->m_pExportBtn->setEnabled(false);
    ui->m_pCloseBtn->setEnabled(false);
    ui->m_pAnalyzeBtn->setEnabled(false);
    ui->m_pProgressBar->setRange(0, 0);
    ui->m_pProgressBar->setValue(0);
    ui->m_pProgressBar->setVisible(true);
    ui->m_pCancelRunBtn->setEnabled(true);
    ui->m_pCancelRunBtn->setVisible(true);
    // The window stays usable for the Cancel button: a busy arrow, not the hourglass.
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void EthernetMediaExportDlg::endRun()
{
    QApplication::restoreOverrideCursor();
    if (ui->m_pProgressBar->maximum() > 0)
        ui->m_pProgressBar->setValue(ui->m_pProgressBar->maximum());
    ui->m_pProgressBar->setVisible(false);
    ui->m_pCancelRunBtn->setVisible(false);
    ui->m_pAnalyzeBtn->setText(QString::fromLatin1(kAnalysis));
    ui->m_pAnalyzeBtn->setEnabled(true);
    ui->m_pTabWidget->setEnabled(true);
    ui->m_pCloseBtn->setEnabled(true);
    m_fRunning = false;
}

void EthernetMediaExportDlg::processRunEvents()
{
    // Painting, timers and the Cancel button go on; every other control is
    // disabled for the run.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void EthernetMediaExportDlg::OnCancelRunClicked()
{
    if (m_fRunning) {
        m_cancelRun = true;
        ui->m_pCancelRunBtn->setEnabled(false);
    }
}

void EthernetMediaExportDlg::reject()
{
    // Closing the dialog while a run processes events cancels the run first;
    // the dialog stays until the run has returned.
    if (m_fRunning) {
        OnCancelRunClicked();
        return;
    }
    QDialog::reject();
}

// ---- Analysis -----------------------------------------------------------------------

void EthernetMediaExportDlg::OnAnalyzeClicked()
{
    if (m_fRunning)
        return;
    // The timers of playback must not read records the scan rebuilds.
    stopPlayback();
    beginRun();
    ui->m_pAnalyzeBtn->setText(QStringLiteral("Analyzing..."));

    QVector<EthernetMediaPacket> packets;
    int rowTotal = 0;
    if (m_packetProvider) {
        m_packetProvider(packets, [this, &rowTotal](int done, int total) {
            rowTotal = total;
            if (total > 0) {
                ui->m_pProgressBar->setRange(0, 2 * total);
                ui->m_pProgressBar->setValue(std::min(done, total));
            }
            ui->m_pInfoLabel->setText(QStringLiteral("Scanning row %1 / %2 ...").arg(done).arg(total));
            processRunEvents();
        });
    }
    bool scanned = false;
    if (!m_cancelRun) {
        ui->m_pInfoLabel->setText(QStringLiteral("Building AVTP stream list..."));
        processRunEvents();
        scanned = scanStreams(packets, [this, rowTotal](int done, int total) {
            if (total > 0 && ui->m_pProgressBar->maximum() > 0)
                ui->m_pProgressBar->setValue(std::min(done + rowTotal, ui->m_pProgressBar->maximum()));
            processRunEvents();
        });
    }
    if (scanned) {
        populateStreamLists();
        saveStreamCache();
    }
    endRun();
    if (!scanned)
        ui->m_pInfoLabel->setText(QStringLiteral("The scan was cancelled; the streams listed are those of the last scan."));
    else if (m_streams.empty())
        ui->m_pInfoLabel->setText(QStringLiteral("No AVTP (AAF/CVF) streams were found in the scanned packets."));
    else
        ui->m_pInfoLabel->setText(QStringLiteral("Found %1 AVTP media stream(s) (%2 audio, %3 video).")
                                      .arg(m_streams.size())
                                      .arg(m_audioRows.size())
                                      .arg(m_videoRows.size()));
    OnAudioSelectionChanged();
    OnVideoSelectionChanged();
    releaseInBackground({}, {}, std::move(packets));
}

bool EthernetMediaExportDlg::scanStreams(const QVector<EthernetMediaPacket> &packets,
                                         const std::function<void(int, int)> &progress)
{
    MediaScanControl control;
    control.progress = progress;
    control.cancel = &m_cancelRun;
    MediaStreamList found;
    if (!scanMediaStreams(packets, found, control))
        return false;
    // The row lists name indexes of the old list: empty them first.
    m_audioRows.clear();
    m_videoRows.clear();
    m_streams.swap(found);
    releaseInBackground(std::move(found), {}, {});
    return true;
}

QString EthernetMediaExportDlg::identityText() const
{
    return m_identity ? m_identity() : QString();
}

QString EthernetMediaExportDlg::streamCachePath() const
{
    return mediaStreamCachePath(m_strFolder);
}

bool EthernetMediaExportDlg::saveStreamCache()
{
    return saveMediaStreamCache(streamCachePath(), identityText(), m_streams);
}

bool EthernetMediaExportDlg::loadStreamCache()
{
    MediaStreamList loaded;
    if (!loadMediaStreamCache(streamCachePath(), identityText(), loaded))
        return false;
    m_audioRows.clear();
    m_videoRows.clear();
    m_streams.swap(loaded);
    releaseInBackground(std::move(loaded), {}, {});
    return true;
}

// ---- stream lists ---------------------------------------------------------------------

const MediaStreamRecord *EthernetMediaExportDlg::streamAt(int index) const
{
    return index >= 0 && size_t(index) < m_streams.size() ? m_streams[size_t(index)].get() : nullptr;
}

const MediaStreamRecord *EthernetMediaExportDlg::currentAudioStream() const
{
    const int row = ui->m_pAudioListWidget->currentRow();
    return row >= 0 && row < m_audioRows.size() ? streamAt(m_audioRows[row]) : nullptr;
}

const MediaStreamRecord *EthernetMediaExportDlg::currentVideoStream() const
{
    const int row = ui->m_pVideoListWidget->currentRow();
    return row >= 0 && row < m_videoRows.size() ? streamAt(m_videoRows[row]) : nullptr;
}

void EthernetMediaExportDlg::populateStreamLists()
{
    m_audioRows.clear();
    m_videoRows.clear();
    // The selection slots run once the lists are complete (the callers call them).
    const QSignalBlocker a(ui->m_pAudioListWidget);
    const QSignalBlocker v(ui->m_pVideoListWidget);
    ui->m_pAudioListWidget->clear();
    ui->m_pVideoListWidget->clear();
    for (size_t i = 0; i < m_streams.size(); ++i) {
        const MediaStreamRecord &s = *m_streams[i];
        if (s.isAudio) {
            ui->m_pAudioListWidget->addItem(mediaStreamRowText(s));
            m_audioRows.append(int(i));
        } else {
            ui->m_pVideoListWidget->addItem(mediaStreamRowText(s));
            m_videoRows.append(int(i));
        }
    }
    populateSyncCombos();
}

void EthernetMediaExportDlg::populateSyncCombos()
{
    {
        const QSignalBlocker a(ui->m_pSyncAudioCombo);
        const QSignalBlocker v(ui->m_pSyncVideoCombo);
        ui->m_pSyncAudioCombo->clear();
        ui->m_pSyncVideoCombo->clear();
        ui->m_pSyncAudioCombo->addItem(QStringLiteral("(none)"), -1);
        ui->m_pSyncVideoCombo->addItem(QStringLiteral("(none)"), -1);
        for (int i = 0; i < m_audioRows.size(); ++i)
            ui->m_pSyncAudioCombo->addItem(ui->m_pAudioListWidget->item(i)->text(), m_audioRows[i]);
        for (int i = 0; i < m_videoRows.size(); ++i)
            ui->m_pSyncVideoCombo->addItem(ui->m_pVideoListWidget->item(i)->text(), m_videoRows[i]);
        if (ui->m_pSyncAudioCombo->count() > 1)
            ui->m_pSyncAudioCombo->setCurrentIndex(1);
        if (ui->m_pSyncVideoCombo->count() > 1)
            ui->m_pSyncVideoCombo->setCurrentIndex(1);
    }
    stopSyncPlayback();
    syncReport();
}

int EthernetMediaExportDlg::syncVideoIndex() const
{
    bool ok = false;
    const int i = ui->m_pSyncVideoCombo->currentData().toInt(&ok);
    const MediaStreamRecord *s = ok ? streamAt(i) : nullptr;
    return s && !s->isAudio ? i : -1;
}

int EthernetMediaExportDlg::syncAudioIndex() const
{
    bool ok = false;
    const int i = ui->m_pSyncAudioCombo->currentData().toInt(&ok);
    const MediaStreamRecord *s = ok ? streamAt(i) : nullptr;
    return s && s->isAudio ? i : -1;
}

int EthernetMediaExportDlg::selectedStreamIndex() const
{
    if (ui->m_pTabWidget->currentIndex() == 0) {
        const int row = ui->m_pAudioListWidget->currentRow();
        return row >= 0 && row < m_audioRows.size() ? m_audioRows[row] : -1;
    }
    const int row = ui->m_pVideoListWidget->currentRow();
    return row >= 0 && row < m_videoRows.size() ? m_videoRows[row] : -1;
}

void EthernetMediaExportDlg::OnTabChanged(int iIndex)
{
    if (iIndex == 2) {
        ui->m_pExportBtn->setEnabled(syncVideoIndex() >= 0 && m_sync.hasFrames());
        return;
    }
    stopSyncPlayback();
    ui->m_pExportBtn->setEnabled(selectedStreamIndex() >= 0);
}

QString EthernetMediaExportDlg::askSaveFile(const QString &caption, const QString &name, const QString &filter)
{
    // The name in the folder every file dialog proposes.
    const QString proposed = proposedFilePath(name);
    if (m_fileChooser)
        return m_fileChooser(this, caption, proposed, filter);
    return QFileDialog::getSaveFileName(this, caption, proposed, filter);
}
