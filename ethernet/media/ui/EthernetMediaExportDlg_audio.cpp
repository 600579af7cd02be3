// The Audio tab: the parameters in force, the temporary WAV of the selected
// stream, the waveform and the playback through the default output device.
// Playback always reads the temporary WAV back, so what is heard is what an
// export writes.

#include "ethernet/media/ui/EthernetMediaExportDlg.h"

#include "ui_EthernetMediaExportDlg.h"

#include "ethernet/media/MediaTimeText.h"
#include "ethernet/media/MediaWorkFolder.h"
#include "widgets/kVMessageBox.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QBuffer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// Turns the selected stream into samples under the parameters in force and feeds them to two
// users: the waveform widget, whose duration is the length used by the seek and time controls, and
// a WAV file that playback loads back. A change of stream or parameters stops playback, rebuilds
// both and returns to position 0. Play, seek and channel changes meet in startAudioPlayback, which
// makes a new output and buffer for each start. The position shown is the start position of that
// output plus the time it has processed since, so the two must change together.
const char *const kPauseIcon = ":/icon/res/RYX_Pause.png";
const char *const kRunIcon = ":/icon/res/RYX_Run.png";
const char *const kTempWavFailed = "(couldn't write temp .wav to the working directory)";

// Slider values are int while times are 64-bit milliseconds, so the cast is clamped first: -5
// becomes 0 and 3000000000 becomes 2147483647 instead of wrapping to a negative value.
int sliderValue(qint64 v) { return int(std::clamp<qint64>(v, 0, 2147483647)); }

} // namespace

// ---- parameters --------------------------------------------------------------------

MediaAudioParams EthernetMediaExportDlg::effectiveAudioParams(const MediaStreamRecord &stream) const
{
    // In manual mode the widgets are read as they stand. After clearAudioParams they hold 0, so
    // restoreAudioParamWidgets has to run before this is asked about a newly selected stream.
    if (ui->m_pAudioAutoCheck->isChecked())
        return autoAudioParams(stream);
    return manualAudioParams(ui->m_pAudioRateSpin->value(), ui->m_pAudioChannelsSpin->value(),
                             ui->m_pAudioBitDepthCombo->currentData().toInt());
}

// Puts the fields into a "None" state for when no stream is selected. A spin box minimum of 0 and
// a combo entry with data 0 mark that state, and restoreAudioParamWidgets looks for exactly these
// marks to undo it.
void EthernetMediaExportDlg::clearAudioParams()
{
    for (QSpinBox *spin : {ui->m_pAudioRateSpin, ui->m_pAudioChannelsSpin}) {
        const QSignalBlocker b(spin);
        // The minimum must drop first: setValue(0) would be clamped to a minimum of 1, and Qt
        // shows the special text only while the value equals the minimum.
        spin->setMinimum(0);
        spin->setSpecialValueText(QStringLiteral("None"));
        spin->setValue(0);
    }
    const QSignalBlocker b(ui->m_pAudioBitDepthCombo);
    // Clearing twice in a row must not add a second "None" entry, since the restore removes just
    // one.
    if (ui->m_pAudioBitDepthCombo->findData(0) < 0)
        ui->m_pAudioBitDepthCombo->insertItem(0, QStringLiteral("None"), 0);
    ui->m_pAudioBitDepthCombo->setCurrentIndex(ui->m_pAudioBitDepthCombo->findData(0));
}

// Undoes clearAudioParams. Fields that are not in the "None" state are left alone, so calling it
// before each selection does no harm to values already entered.
void EthernetMediaExportDlg::restoreAudioParamWidgets()
{
    const struct {
        QSpinBox *spin;
        int fallback;
    } spins[] = {{ui->m_pAudioRateSpin, 48000}, {ui->m_pAudioChannelsSpin, 1}};
    for (const auto &s : spins) {
        if (s.spin->minimum() != 0)
            continue;
        const QSignalBlocker b(s.spin);
        // Read before the minimum is raised, because setMinimum(1) would turn 0 into 1 and the
        // fallback would not be used. A cleared rate of 0 thus comes back as 48000, not as 1.
        const int value = s.spin->value();
        s.spin->setSpecialValueText(QString());
        s.spin->setMinimum(1);
        s.spin->setValue(value > 0 ? value : s.fallback);
    }
    QComboBox *combo = ui->m_pAudioBitDepthCombo;
    const int none = combo->findData(0);
    if (none >= 0) {
        const QSignalBlocker b(combo);
        // Taken before the removal, which shifts the indexes of the entries behind "None". If
        // "None" itself was current, 16 bits is chosen; otherwise the selected depth is looked up
        // again by its data, with the first entry as the last resort.
        int remembered = combo->currentData().toInt();
        if (combo->currentIndex() == none)
            remembered = 16;
        combo->removeItem(none);
        const int index = combo->findData(remembered);
        combo->setCurrentIndex(index >= 0 ? index : 0);
    }
}

// Copies the automatic values into the fields for display, with their signals blocked so that
// filling three fields doesn't trigger three rebuilds. In manual mode the user's values stay
// untouched.
void EthernetMediaExportDlg::showAutoAudioParams(const MediaStreamRecord &stream)
{
    if (!ui->m_pAudioAutoCheck->isChecked())
        return;
    restoreAudioParamWidgets();
    const MediaAudioParams p = autoAudioParams(stream);
    {
        const QSignalBlocker b(ui->m_pAudioRateSpin);
        ui->m_pAudioRateSpin->setValue(p.rate);
    }
    {
        const QSignalBlocker b(ui->m_pAudioChannelsSpin);
        ui->m_pAudioChannelsSpin->setValue(p.channels);
    }
    const int index = ui->m_pAudioBitDepthCombo->findData(p.bitDepth);
    // A depth without an entry in the combo leaves the old choice showing. The samples are not
    // affected, as effectiveAudioParams takes automatic values from the stream and not from the
    // fields.
    if (index >= 0) {
        const QSignalBlocker b(ui->m_pAudioBitDepthCombo);
        ui->m_pAudioBitDepthCombo->setCurrentIndex(index);
    }
}

// Records the file as the source for playback. On failure the path is cleared, so that Play
// reports missing audio instead of playing the file of the stream selected before; paths already
// written remain in m_setTempWavs.
bool EthernetMediaExportDlg::writeTempWav(const MediaStreamRecord &stream)
{
    const QString path = mediaTempWavPath(m_strFolder, stream.streamId);
    if (!path.isEmpty() && writeWavFile(stream, effectiveAudioParams(stream), path)) {
        m_strTempWav = path;
        m_setTempWavs.insert(path);
        return true;
    }
    m_strTempWav.clear();
    return false;
}

// ---- output ------------------------------------------------------------------------------

bool EthernetMediaExportDlg::startAudioOutput(QByteArray &pcm, int &rate, int &channels, int bits, bool isFloat,
                                              QAudioFormat &format, QString &error) const
{
    // 16-bit integer PCM is brought to 44100 Hz before the format is filled in, so pcm, rate and
    // format agree. Float data and other sample sizes keep their own rate.
    if (bits == 16 && !isFloat && rate != 44100) {
        pcm = resampleLinear16(pcm, channels, rate, 44100);
        rate = 44100;
    }
    format = QAudioFormat();
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleSize(bits);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(isFloat ? QAudioFormat::Float : QAudioFormat::SignedInt);
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    if (device.isNull()) {
        error = QStringLiteral("No default audio output device was found.");
        return false;
    }
    if (!device.isFormatSupported(format)) {
        const QAudioFormat nearest = device.nearestFormat(format);
        // The conversions below work on 16-bit samples only, so they run just when both the data
        // and the nearest format are 16-bit signed.
        if (bits == 16 && !isFloat && nearest.sampleSize() == 16 && nearest.sampleType() == QAudioFormat::SignedInt) {
            if (nearest.sampleRate() > 0 && nearest.sampleRate() != rate) {
                pcm = resampleLinear16(pcm, channels, rate, nearest.sampleRate());
                rate = nearest.sampleRate();
            }
            // Widening follows the resampling, which is still called with the old channel count.
            // Only mono to stereo is converted; channels is updated along with the data because
            // the caller holds both by reference.
            if (nearest.channelCount() == 2 && channels == 1) {
                pcm = monoToStereo16(pcm);
                // An empty result is the sign that the doubled data could not be made, and it ends
                // the start with an error text.
                if (pcm.isEmpty()) {
                    error = QStringLiteral("The audio is too long to be played in stereo.");
                    return false;
                }
                channels = 2;
            }
        }
        format = nearest;
    }
    return true;
}

void EthernetMediaExportDlg::deleteAudioOutput()
{
    // Stopping an output may process events (the position timer among them):
    // the member is cleared first, so that no slot reads the output going away.
    QAudioOutput *output = std::exchange(m_pAudioOutput, nullptr);
    QBuffer *buffer = std::exchange(m_pAudioBuffer, nullptr);
    if (output) {
        // Without this, stop() would report StoppedState to OnAudioStateChanged, which would show
        // the Run icon and stop the position timer in the middle of a seek that goes on playing.
        output->disconnect(this);
        output->stop();
        delete output;
    }
    // The output reads from the buffer until it is stopped and deleted, so the buffer goes last.
    delete buffer;
}

// Starts from posMs with a new output. Failure is told only through m_strPlayError, which is
// emptied here first; callers must check it, because there is no return value and no message box.
void EthernetMediaExportDlg::startAudioPlayback(qint64 posMs)
{
    // Has to come before m_audioPcm is assigned below, since the old buffer reads straight from
    // that member.
    deleteAudioOutput();
    m_strPlayError.clear();
    MediaWavContents wav;
    if (m_strTempWav.isEmpty() || !readWavFile(m_strTempWav, wav) || wav.samples.isEmpty()) {
        m_strPlayError = QStringLiteral("No audio data was reconstructed from this stream.");
        return;
    }
    int rate = wav.rate;
    int channels = wav.channels;
    const int bits = wav.bits;
    const int keep = ui->m_pChannelSelectCombo->currentData().toInt();
    // The combo's data is -1 for all channels, otherwise a zero-based channel. Bytes per sample
    // are rounded up, so 24 bits give 3 and 12 bits give 2. The channel count passed on to the
    // output stays the same after a solo.
    if (keep >= 0 && keep < channels)
        wav.samples = soloChannel(wav.samples, channels, std::max(1, (bits + 7) / 8), keep);
    QAudioFormat format;
    if (!startAudioOutput(wav.samples, rate, channels, bits, wav.formatTag == 3, format, m_strPlayError))
        return;
    // QBuffer keeps a pointer to the byte array and not a copy, so the samples must live in a
    // member for as long as the output plays.
    m_audioPcm = wav.samples;
    // Bytes per frame come from the final format, which may differ from the WAV's after resampling
    // or widening.
    const qint64 a = qint64(format.sampleSize() / 8) * format.channelCount();
    const int s = format.sampleRate();
    // The cast to a whole frame count comes before the multiplication, so the offset always falls
    // on a frame boundary and channels can't be swapped. At 1500 ms, 44100 Hz, 16-bit stereo:
    // 66150 frames times 4 bytes is 264600.
    qint64 offset = (s < 1 || a < 1) ? 0 : qint64(double(posMs) / 1000.0 * s) * a;
    offset = std::clamp<qint64>(offset, 0, m_audioPcm.size());
    // processedUSecs starts at zero for each new output; this base turns it into a position in the
    // stream.
    m_i64PlayStartMs = posMs;
    m_pAudioBuffer = new QBuffer(&m_audioPcm, this);
    m_pAudioBuffer->open(QIODevice::ReadOnly);
    m_pAudioBuffer->seek(offset);
    m_pAudioOutput = new QAudioOutput(format, this);
    connect(m_pAudioOutput, &QAudioOutput::stateChanged, this, &EthernetMediaExportDlg::OnAudioStateChanged);
    m_pAudioOutput->start(m_pAudioBuffer);
    if (m_pAudioOutput->error() != QAudio::NoError)
        m_strPlayError = QStringLiteral("The audio device failed to start playback (QAudio error code %1).")
                             .arg(int(m_pAudioOutput->error()));
}

// ---- transport ---------------------------------------------------------------------------

void EthernetMediaExportDlg::setAudioTransportEnabled(bool on)
{
    // The seek slider and the channel combo are not in this list; OnAudioSelectionChanged sets
    // them itself. The casts give the initializer list a single element type.
    for (QWidget *w : {static_cast<QWidget *>(ui->m_pAudioPlayBtn), static_cast<QWidget *>(ui->bnStart),
                       static_cast<QWidget *>(ui->bnLast), static_cast<QWidget *>(ui->m_pZoomInBtn),
                       static_cast<QWidget *>(ui->m_pZoomOutBtn), static_cast<QWidget *>(ui->m_pZoomFitBtn)})
        w->setEnabled(on);
}

void EthernetMediaExportDlg::showAudioPosition(qint64 posMs, qint64 lengthMs)
{
    {
        // The position is only displayed here, so the slider must not signal it as a change made
        // by the user.
        const QSignalBlocker b(ui->m_pAudioSeekSlider);
        ui->m_pAudioSeekSlider->setValue(sliderValue(posMs));
    }
    ui->m_pAudioTimeLabel->setText(QStringLiteral("%1 / %2").arg(formatClockTime(posMs), formatClockTime(lengthMs)));
}

void EthernetMediaExportDlg::fillChannelCombo(int channels)
{
    QComboBox *c = ui->m_pChannelSelectCombo;
    const QSignalBlocker b(c);
    // The choice is remembered by channel number, not by row. With data 2 (Channel 3) remembered
    // and a stereo stream selected next, findData returns -1 and the list falls back to "All
    // Channels".
    const int remembered = c->count() > 0 ? c->currentData().toInt() : -1;
    c->clear();
    c->addItem(QStringLiteral("All Channels"), -1);
    for (int i = 0; i < channels; ++i) {
        QString text = QStringLiteral("Channel %1").arg(i + 1);
        if (channels > 1 && i == 0)
            text += QStringLiteral(" (L)");
        if (channels > 1 && i == 1)
            text += QStringLiteral(" (R)");
        c->addItem(text, i);
    }
    const int index = c->findData(remembered);
    c->setCurrentIndex(index >= 0 ? index : 0);
}

void EthernetMediaExportDlg::OnAudioSelectionChanged()
{
    stopPlayback();
    m_i64AudioPosMs = 0;
    const MediaStreamRecord *s = currentAudioStream();
    if (s) {
        // The order matters: the fields leave their "None" state, automatic values are shown, and
        // only then are the parameters read for the waveform, the channel list and the WAV file.
        restoreAudioParamWidgets();
        showAutoAudioParams(*s);
        const MediaAudioParams p = effectiveAudioParams(*s);
        ui->m_pWaveformWidget->setChannels(splitChannels16(s->data, p), p.rate);
        fillChannelCombo(p.channels);
        ui->m_pChannelSelectCombo->setEnabled(true);
        const bool ok = writeTempWav(*s);
        // The length comes from the waveform widget, so it is valid only after setChannels above.
        const qint64 len = ui->m_pWaveformWidget->durationMs();
        ui->m_pAudioSeekSlider->setEnabled(ok && len > 0);
        {
            const QSignalBlocker b(ui->m_pAudioSeekSlider);
            ui->m_pAudioSeekSlider->setRange(0, sliderValue(len));
        }
        setAudioTransportEnabled(ok && len > 0);
        ui->m_pAudioPlayBtn->setText(QStringLiteral("Play"));
        showAudioPosition(0, len);
        // Written after showAudioPosition, which sets the same label and would wipe out the
        // message.
        if (!ok)
            ui->m_pAudioTimeLabel->setText(QString::fromLatin1(kTempWavFailed));
        // The export button is shared by the tabs, so the audio selection may change it only while
        // the audio tab, index 0, is in front.
        if (ui->m_pTabWidget->currentIndex() == 0)
            ui->m_pExportBtn->setEnabled(true);
        return;
    }
    ui->m_pWaveformWidget->clearWaveform();
    setAudioTransportEnabled(false);
    ui->m_pAudioSeekSlider->setEnabled(false);
    {
        const QSignalBlocker b(ui->m_pAudioSeekSlider);
        ui->m_pAudioSeekSlider->setRange(0, 0);
    }
    ui->m_pChannelSelectCombo->setEnabled(false);
    clearAudioParams();
    showAudioPosition(0, 0);
    if (ui->m_pTabWidget->currentIndex() == 0)
        ui->m_pExportBtn->setEnabled(false);
}

// Rebuilds everything derived from the parameters. Playback stops first because the WAV and the
// length it relies on are about to be replaced, and the position returns to 0 as the old one may
// lie beyond the new length.
void EthernetMediaExportDlg::OnAudioParamsChanged()
{
    const MediaStreamRecord *s = currentAudioStream();
    if (!s)
        return;
    stopPlayback();
    m_i64AudioPosMs = 0;
    const MediaAudioParams p = effectiveAudioParams(*s);
    ui->m_pWaveformWidget->setChannels(splitChannels16(s->data, p), p.rate);
    fillChannelCombo(p.channels);
    const bool ok = writeTempWav(*s);
    const qint64 len = ui->m_pWaveformWidget->durationMs();
    {
        const QSignalBlocker b(ui->m_pAudioSeekSlider);
        ui->m_pAudioSeekSlider->setRange(0, sliderValue(len));
    }
    setAudioTransportEnabled(ok && len > 0);
    showAudioPosition(0, len);
    if (!ok)
        ui->m_pAudioTimeLabel->setText(QString::fromLatin1(kTempWavFailed));
}

void EthernetMediaExportDlg::OnAudioAutoToggled(bool fChecked)
{
    ui->m_pAudioRateSpin->setEnabled(!fChecked);
    ui->m_pAudioChannelsSpin->setEnabled(!fChecked);
    ui->m_pAudioBitDepthCombo->setEnabled(!fChecked);
    // The automatic values are filled in silently, then one explicit call rebuilds waveform and
    // WAV. On switching to manual the fields keep what they showed, so the automatic values become
    // the starting point for editing.
    const MediaStreamRecord *s = currentAudioStream();
    if (fChecked && s)
        showAutoAudioParams(*s);
    OnAudioParamsChanged();
}

// One button, three cases: an active output is suspended, a suspended one resumed, and in any
// other state a new playback starts from the stored position.
void EthernetMediaExportDlg::OnAudioPlayToggled()
{
    const MediaStreamRecord *s = currentAudioStream();
    if (!s)
        return;
    if (m_pAudioOutput && m_pAudioOutput->state() == QAudio::ActiveState) {
        m_pAudioOutput->suspend();
        m_pAudioPosTimer->stop();
        ui->m_pAudioPlayBtn->setIcon(QIcon(QString::fromLatin1(kRunIcon)));
        return;
    }
    if (m_pAudioOutput && m_pAudioOutput->state() == QAudio::SuspendedState) {
        m_pAudioOutput->resume();
        m_pAudioPosTimer->start();
        ui->m_pAudioPlayBtn->setIcon(QIcon(QString::fromLatin1(kPauseIcon)));
        return;
    }
    const qint64 len = ui->m_pWaveformWidget->durationMs();
    // A position at the end starts over: with a length of 5000 ms, 4999 continues there while 5000
    // plays from 0.
    startAudioPlayback(m_i64AudioPosMs < len ? m_i64AudioPosMs : 0);
    if (!m_strPlayError.isEmpty()) {
        ui->m_pAudioPlayBtn->setIcon(QIcon(QString::fromLatin1(kRunIcon)));
        KvBoxResponder::ask(this, QMessageBox::Warning, QStringLiteral("Playback Failed"), m_strPlayError);
        return;
    }
    m_pAudioPosTimer->start();
    ui->m_pAudioPlayBtn->setIcon(QIcon(QString::fromLatin1(kPauseIcon)));
}

void EthernetMediaExportDlg::OnAudioPositionTimerTick()
{
    // While the slider is dragged its position belongs to the user, and a tick would pull it back.
    // The output is null when nothing has been started or it is just being deleted.
    if (!m_pAudioOutput || m_fAudioSeeking)
        return;
    const qint64 len = ui->m_pWaveformWidget->durationMs();
    // A playback begun at 2000 ms that has processed 1500000 µs stands at 3500 ms. The clamp keeps
    // the value within the waveform.
    const qint64 pos = std::clamp<qint64>(m_pAudioOutput->processedUSecs() / 1000 + m_i64PlayStartMs, 0, len);
    m_i64AudioPosMs = pos;
    ui->m_pWaveformWidget->centerOnPlayhead(pos);
    showAudioPosition(pos, len);
}

void EthernetMediaExportDlg::OnAudioStateChanged(QAudio::State state)
{
    if (state != QAudio::StoppedState && state != QAudio::IdleState)
        return;
    ui->m_pAudioPlayBtn->setIcon(QIcon(QString::fromLatin1(kRunIcon)));
    m_pAudioPosTimer->stop();
    // Idle means the output has run out of data and is taken as the end of the stream. Storing the
    // full length makes the next Play start from the beginning; a plain stop leaves the position
    // where it was.
    if (state == QAudio::IdleState) {
        const qint64 len = ui->m_pWaveformWidget->durationMs();
        ui->m_pWaveformWidget->centerOnPlayhead(len);
        showAudioPosition(len, len);
        m_i64AudioPosMs = len;
    }
}

// With a playing or paused output, seeking means a restart at the new place. Otherwise only the
// position is stored and shown, and the next Play picks it up.
void EthernetMediaExportDlg::seekAudio(qint64 posMs)
{
    if (!currentAudioStream())
        return;
    const qint64 len = ui->m_pWaveformWidget->durationMs();
    const qint64 pos = std::clamp<qint64>(posMs, 0, len);
    m_i64AudioPosMs = pos;
    // The paused state is an argument, so it is read before restartAudioPlayback deletes the
    // output it comes from.
    if (m_pAudioOutput && (m_pAudioOutput->state() == QAudio::ActiveState ||
                           m_pAudioOutput->state() == QAudio::SuspendedState))
        restartAudioPlayback(pos, m_pAudioOutput->state() == QAudio::SuspendedState);
    ui->m_pWaveformWidget->setPlayhead(pos);
    showAudioPosition(pos, len);
}

void EthernetMediaExportDlg::OnAudioBeginToggled()
{
    seekAudio(0);
}

void EthernetMediaExportDlg::OnAudioEndToggled()
{
    seekAudio(ui->m_pWaveformWidget->durationMs());
}

void EthernetMediaExportDlg::OnWaveformSeekRequested(qint64 i64Ms)
{
    seekAudio(i64Ms);
}

void EthernetMediaExportDlg::OnAudioSeekSliderPressed()
{
    m_fAudioSeeking = true;
}

void EthernetMediaExportDlg::OnAudioSeekSliderReleased()
{
    // Cleared before the seek so that timer ticks move the slider again. The drag itself only
    // previews the position; this is its one real seek.
    m_fAudioSeeking = false;
    seekAudio(ui->m_pAudioSeekSlider->value());
}

void EthernetMediaExportDlg::OnAudioSeekSliderMoved(int iValue)
{
    // A move without a preceding press has no release to wait for, so it seeks at once.
    if (!m_fAudioSeeking) {
        seekAudio(iValue);
        return;
    }
    ui->m_pWaveformWidget->setPlayhead(iValue);
    ui->m_pAudioTimeLabel->setText(QStringLiteral("%1 / %2").arg(
        formatClockTime(iValue), formatClockTime(ui->m_pWaveformWidget->durationMs())));
}

void EthernetMediaExportDlg::OnChannelSelectionChanged()
{
    // With no playing or paused output there is nothing to restart: startAudioPlayback reads the
    // combo whenever it runs.
    if (!m_pAudioOutput || (m_pAudioOutput->state() != QAudio::ActiveState &&
                            m_pAudioOutput->state() != QAudio::SuspendedState))
        return;
    // The place is computed from the output itself, since m_i64AudioPosMs is only as fresh as the
    // last timer tick. Both arguments are evaluated before the call deletes that output.
    restartAudioPlayback(m_pAudioOutput->processedUSecs() / 1000 + m_i64PlayStartMs,
                         m_pAudioOutput->state() == QAudio::SuspendedState);
}

void EthernetMediaExportDlg::restartAudioPlayback(qint64 posMs, bool suspended)
{
    startAudioPlayback(posMs);
    if (!m_strPlayError.isEmpty()) {
        // Nothing plays now: the transport says so, and so does the box the
        // play button shows for a failed start.
        deleteAudioOutput();
        m_pAudioPosTimer->stop();
        ui->m_pAudioPlayBtn->setIcon(QIcon(QString::fromLatin1(kRunIcon)));
        KvBoxResponder::ask(this, QMessageBox::Warning, QStringLiteral("Playback Failed"), m_strPlayError);
        return;
    }
    // A new output starts playing at once, so a paused playback has to be suspended again. For one
    // that was playing, the position timer and the Pause icon simply carry over from before the
    // restart.
    if (suspended && m_pAudioOutput) {
        m_pAudioOutput->suspend();
        m_pAudioPosTimer->stop();
    }
}

void EthernetMediaExportDlg::OnZoomIn()
{
    ui->m_pWaveformWidget->zoomIn();
}

void EthernetMediaExportDlg::OnZoomOut()
{
    ui->m_pWaveformWidget->zoomOut();
}

void EthernetMediaExportDlg::OnZoomFit()
{
    ui->m_pWaveformWidget->zoomToFit();
}
