#pragma once
// The AVTP media export: the modal dialog a protocol-analyzer page opens on
// the Ethernet frames of its capture. "Analysis" reads the frames through
// the page's media packet provider and scans them for IEEE 1722 audio (AAF)
// and video (CVF) streams; three tabs then show them:
//
//   Audio     the stream's samples with their parameters (automatic or set by
//             hand), a waveform, playback with seeking and a channel choice
//   Video     the frames one by one (MJPEG decoded, other formats as raw RGB
//             of a given size), stepped as a slide show
//   A/V Sync  one audio and one video stream on the time line of their
//             capture times, with a report, played together
//
// and "Export Selected..." writes the tab's choice: a WAV file, an elementary
// stream (.h264, .mjpg, .bin) or an AVI of MJPEG video with PCM audio.
//
// The scan's result is kept in the stream cache of the working folder with
// the capture's identity, so the dialog opened again on the same capture
// shows its streams at once. The cache and the temporary WAV files of
// playback live in an owner-only folder (MediaWorkFolder.h).
//
// Opening (the protocol-analyzer page's "Export AVTP Media...", after its
// checks for a running capture, packet support and an empty table):
//
//   EthernetMediaExportDlg dlg(mediaProvider, identity, workingFolder, page);
//   dlg.exec();
//
// with mediaProvider a callback over the page's table that calls
// ethCollectMediaPackets (ethernet/report/EthPacketHandoff.h) and identity
// one that returns ethReportIdentityText of the same table.
//
// Threads: everything runs in the GUI thread. The scan and the AVI export
// process events while they run, with the dialog's controls disabled except
// their Cancel button (closing the dialog meanwhile cancels too); playback is
// stopped before a scan starts, so no timer reads the records it rebuilds.
// The stream records and temporary files are released off the GUI thread
// when the dialog goes.

#include "ethernet/media/MediaAudio.h"
#include "ethernet/media/MediaPackets.h"
#include "ethernet/media/MediaStreamRecord.h"
#include "ethernet/media/MediaSync.h"

#include <QAudio>
#include <QAudioFormat>
#include <QByteArray>
#include <QDialog>
#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

class QAudioOutput;
class QBuffer;
class QImage;
class QLabel;
class QTimer;

namespace Ui {
class EthernetMediaExportDlg;
}

class EthernetMediaExportDlg : public QDialog
{
    Q_OBJECT
public:
    // `provider` may be empty (the scan then finds nothing); `identity` gives
    // the capture's identity text for the stream cache (empty or missing: no
    // cache is used); `folder` is the working folder ("" = the process's own
    // private temporary folder).
    EthernetMediaExportDlg(EthMediaPacketProvider provider, EthReportKeyFunction identity, const QString &folder,
                           QWidget *parent = nullptr);
    ~EthernetMediaExportDlg() override;

    // The save-file question of the exports (caption, proposed name, filter);
    // QFileDialog::getSaveFileName unless set. An empty answer cancels.
    using FileChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &proposed,
                                              const QString &filter)>;
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

    QString streamCachePath() const;
    bool loadStreamCache();
    bool saveStreamCache();
    // Rebuilds the stream list from the frames; false (list unchanged) when cancelled.
    bool scanStreams(const QVector<EthernetMediaPacket> &packets, const std::function<void(int, int)> &progress);
    void populateStreamLists();
    void populateSyncCombos();
    int syncVideoIndex() const;
    int syncAudioIndex() const;
    int selectedStreamIndex() const;
    void clearAudioParams();

    // Audio (samples, parameters, playback).
    MediaAudioParams effectiveAudioParams(const MediaStreamRecord &stream) const;
    // A restart while Playing or Paused (a seek, a channel change) at posMs,
    // Paused again when it was; a failure stops the playback with the
    // "Playback Failed" box.
    void restartAudioPlayback(qint64 posMs, bool suspended);
    bool writeTempWav(const MediaStreamRecord &stream);
    void restoreAudioParamWidgets();
    void showAutoAudioParams(const MediaStreamRecord &stream);
    // Prepares the output format for PCM of the given layout, resampling or
    // widening 16-bit PCM where the device asks for it; false with the error
    // text when there is no default output device.
    bool startAudioOutput(QByteArray &pcm, int &rate, int &channels, int bits, bool isFloat, QAudioFormat &format,
                          QString &error) const;
    void startAudioPlayback(qint64 posMs);
    void seekAudio(qint64 posMs);
    void showAudioPosition(qint64 posMs, qint64 lengthMs);
    void setAudioTransportEnabled(bool on);
    void fillChannelCombo(int channels);

    // Video preview.
    static QImage rawRgbImage(const QByteArray &bytes, int width, int height);
    void showVideoFrame(int index);
    void showSyncPreviewFrame(qint64 posMs);
    void applyVideoSizeFields(const MediaStreamRecord *stream);
    qint64 syncNow() const;
    void stopPlayback();

    // Synchronisation.
    void syncReport();
    void startSyncPlayback(qint64 posMs);
    void stopSyncPlayback();
    void startSyncAudio(qint64 posMs);
    void showSyncPosition(qint64 posMs);

    // Export.
    bool writeStreamFile(const MediaStreamRecord &stream, const QString &path) const;
    bool exportSyncAvi(const QString &path, QString &error);

    // What the views show, for the tests.
    const MediaStreamList &streams() const { return m_streams; }
    const MediaSyncTimeline &syncTimeline() const { return m_sync; }
    QAudioOutput *audioOutput() const { return m_pAudioOutput; }
    QAudioOutput *syncAudioOutput() const { return m_pSyncAudioOutput; }
    QString tempWavPath() const { return m_strTempWav; }
    const QByteArray &playedPcm() const { return m_audioPcm; }
    qint64 audioPositionMs() const { return m_i64AudioPosMs; }
    QString playError() const { return m_strPlayError; }
    bool isSyncPlaying() const { return m_fSyncPlaying; }
    bool isRunning() const { return m_fRunning; }

public slots:
    void reject() override;

private slots:
    void OnAnalyzeClicked();
    void OnCancelRunClicked();
    void OnTabChanged(int iIndex);

    void OnVideoSelectionChanged();
    void OnFrameSliderChanged(int iValue);
    void OnVideoPlayToggled();
    void OnVideoPlayTimerTick();
    void OnRawSizeChanged();
    void OnVideoAutoToggled(bool fChecked);

    void OnAudioSelectionChanged();
    void OnAudioStateChanged(QAudio::State state);
    void OnAudioParamsChanged();
    void OnAudioPlayToggled();
    void OnAudioBeginToggled();
    void OnAudioEndToggled();
    void OnAudioPositionTimerTick();
    void OnAudioSeekSliderPressed();
    void OnAudioSeekSliderReleased();
    void OnAudioSeekSliderMoved(int iValue);
    void OnAudioAutoToggled(bool fChecked);
    void OnChannelSelectionChanged();
    void OnWaveformSeekRequested(qint64 i64Ms);
    void OnZoomIn();
    void OnZoomOut();
    void OnZoomFit();

    void OnExportClicked();

    void OnSyncSelectionChanged();
    void OnSyncPlayToggled();
    void OnSyncBeginToggled();
    void OnSyncEndToggled();
    void OnSyncTick();
    void OnSyncSeekSliderPressed();
    void OnSyncSeekSliderReleased();
    void OnSyncSeekSliderMoved(int iValue);

private:
    void buildForm();
    void connectControls();
    // A scan or an AVI export under way: controls off, progress and Cancel shown.
    void beginRun();
    void endRun();
    void processRunEvents();
    QString identityText() const;
    const MediaStreamRecord *streamAt(int index) const;
    const MediaStreamRecord *currentAudioStream() const;
    const MediaStreamRecord *currentVideoStream() const;
    // Decodes a frame into a label (step 3 of the preview); false when it showed a text.
    void showFrameIn(QLabel *label, const MediaStreamRecord &stream, int frame, bool smooth, const QString &h264Text,
                     const QString &otherText);
    void deleteAudioOutput();
    void deleteSyncAudioOutput();
    QString askSaveFile(const QString &caption, const QString &proposed, const QString &filter);
    void releaseInBackground(MediaStreamList streams, QSet<QString> files, QVector<EthernetMediaPacket> packets);

    std::unique_ptr<Ui::EthernetMediaExportDlg> ui;
    EthMediaPacketProvider m_packetProvider;
    EthReportKeyFunction m_identity;
    QString m_strFolder;
    FileChooser m_fileChooser;
    MediaStreamList m_streams;
    QVector<int> m_audioRows;
    QVector<int> m_videoRows;
    QTimer *m_pVideoPlayTimer = nullptr;
    QTimer *m_pAudioPosTimer = nullptr;
    QTimer *m_pSyncTimer = nullptr;
    bool m_fRunning = false;
    std::atomic<bool> m_cancelRun{false};

    // Audio tab.
    QString m_strTempWav;
    QSet<QString> m_setTempWavs;
    QAudioOutput *m_pAudioOutput = nullptr;
    QBuffer *m_pAudioBuffer = nullptr;
    QByteArray m_audioPcm;
    qint64 m_i64PlayStartMs = 0;
    qint64 m_i64AudioPosMs = 0;
    QString m_strPlayError;
    bool m_fAudioSeeking = false;

    // A/V Sync tab.
    MediaSyncTimeline m_sync;
    bool m_fSyncPlaying = false;
    bool m_fSyncSeeking = false;
    qint64 m_i64SyncPosMs = 0;
    QElapsedTimer m_syncClock;
    qint64 m_i64SyncClockBaseMs = 0;
    QAudioOutput *m_pSyncAudioOutput = nullptr;
    QBuffer *m_pSyncAudioBuffer = nullptr;
    qint64 m_i64SyncAudioStartMs = -1;
    QByteArray m_syncPcm;
    QAudioFormat m_syncFormat;
    int m_iSyncRate = 0;
    int m_iSyncChannels = 0;
    int m_iSyncBits = 0;
    bool m_fSyncAudioReady = false;
    int m_iSyncFrameShown = -1;
};
