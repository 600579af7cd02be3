// The logic-analyzer page and its ribbon: what the ribbon asks of the page's
// devices, the ribbon's capture choices applied to the capture engine, the
// trigger dialogs, the quick set with its confirmation, and the page's device
// state (connection badge, reset request, settings snapshot, sample store).

#include "la/window/ui/LaSubWindow.h"
#include "la/store/LaCaptureSession.h"

#include "core/base/PageTables.h"
#include "core/device/DrvLib.h"
#include "core/device/cMemManager.h"
#include "core/storage/cBinStream.h"
#include "dso/ui/cLaSetDsoStackDlg.h"
#include "la/config/SWGlitchFilter.h"
#include "la/decode/DecoderCatalog.h"
#include "la/files/LaPageBody.h"
#include "la/files/LaWaveformBlock.h"
#include "la/store/WfmList.h"
#include "la/trigger/ui/BasicTrigDialogs.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"
#include "la/waveform/ui/WaveformArea.h"
#include "page/ribbon/LaToolBar.h"
#include "la/window/ui/QuickSetConfirmDialog.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QReadLocker>
#include <QThread>
#include <QtEndian>
#include <QToolButton>

#include <cstring>
#include <optional>

void LaSubWindow::wireRibbon()
{
    LaRibbonQueries q;
    q.maxSampleRate = [this] { return VirtualSubWindow::maxSampleRate(0); };
    q.minSampleRate = [this] { return minSampleRate(); };
    q.shownTriggers = [this] { return queryInfoList20(0); };
    q.enabledTriggers = [this] { return queryInfoList(false, 0); };
    q.deviceCount = [this] { return m_deviceCount; };
    q.portCapabilities = [this] { return quint32(VirtualSubWindow::deviceInfo13(0)); };
    q.deviceFamily = [] { return DrvLib::deviceFamily(); };
    q.memoryBytes = [this] { return deviceMemoryBytes(0); };
    q.decoderNames = [] { return DecoderCatalog::displayNames(); };
    m_toolbar->setQueries(q);
    m_toolbar->setWaveformArea(waveform);

    // "Stack EXT DSO": the settings dialog on the controller's record; on OK
    // the controller connects (on the stack's worker) or drops the oscilloscope.
    connect(m_toolbar, &LaToolBar::sigConnectDSO_Clicked, this, [this]() {
        std::optional<StackDsoSettings> choice;   // kept across a route switch
        for (int round = 0; round < 4; ++round) {
            cLaSetDsoStackDlg dlg(capture->stackDsoSettings(), this);
            if (choice)
                dlg.resumeChoice(*choice);
            const bool accepted = dlg.exec() == QDialog::Accepted;
            if (dlg.routeSwitched()) {
                choice = dlg.choice();
                capture->dropStackDso();
                continue;
            }
            if (!accepted)
                return;
            const StackDsoSettings s = dlg.settings();
            if (s.brandId == 0 || !s.enabled)
                capture->dropStackDso();
            else
                capture->connectStackDso(s, dlg.settingsChanged());
            return;
        }
    });
    connect(m_toolbar, &LaToolBar::sig_SampleRateChanged, capture, &LaCapture::setSampleRate);
    connect(m_toolbar, &LaToolBar::sig_TrigTypeSelected, capture, &LaCapture::on_TriggerSetting);
    connect(m_toolbar, &LaToolBar::sig_UpdateClkMode, capture, &LaCapture::setClockMode);
    connect(m_toolbar, &LaToolBar::sig_bnLaMemory_clicked, capture, &LaCapture::onMemoryChanged);
    connect(m_toolbar, &LaToolBar::sig_ShowMsgHintOnWfmArea, waveform, &WaveformArea::on_ShowMsgHint);
    connect(m_toolbar, &LaToolBar::sig_QuickEnvSelect, this, &LaSubWindow::on_QuickEnvSel);
    connect(m_toolbar, &LaToolBar::sig_QuickEnvSelectLA, this, &LaSubWindow::on_QuickEnvSelLA);
    connect(m_toolbar, &LaToolBar::sig_MoveToAction, waveform, &WaveformArea::onMoveToAction);
    connect(capture, &LaCapture::sig_UpdateCaptureInfo, m_toolbar,
            [this](LPTRIG trig, int id, quint32 *thresholds, int clockMode, int workMode, int chWidth, bool schmitt,
                   bool byTip) {
                const qint32 mv[2] = {thresholds ? qint32(thresholds[0]) : 1600, thresholds ? qint32(thresholds[1]) : 1600};
                m_toolbar->on_LaCaptureInfoUpdate(trig, uint(id), mv, clockMode, workMode, chWidth, schmitt, byTip);
                showTriggerInColumn();
            });
    connect(waveform, &WaveformArea::sig_OpenTrigSettingDlg, capture, &LaCapture::on_TriggerSetting);
    connect(waveform, &WaveformArea::sig_UpdateDsoStackInfo, m_toolbar, &LaToolBar::on_DsoStackInfoUpdate);
    connect(waveform, &WaveformArea::sig_SetToolbarDisable, this, [this](bool disable) { m_toolbar->setEnabled(!disable); });
    connect(capture, &LaCapture::sig_UpdateCaptureTime, waveform,
            [this](qint64 time) { waveform->onUpdateCaptureTime(quint64(qMax<qint64>(0, time))); });
    connect(capture, &LaCapture::sig_UpdateDataWidth, waveform,
            [this](qint64 low, qint64 high) { waveform->on_setFwDataWidth(quint64(low), quint64(high)); });
    connect(capture, &LaCapture::sig_UpdateMemory, m_toolbar, &LaToolBar::on_LaRecLengthUpdate);
    connect(capture, &LaCapture::sig_TriggerRefused, waveform, &WaveformArea::on_ShowMsgHint);
    installTriggerEditors();
}

void LaSubWindow::showTriggerInColumn()
{
    const TRIG_RECORD &rec = capture->trigRecord();
    const auto mask = [&rec](int offset) {
        quint16 v = 0;
        std::memcpy(&v, rec.bytes() + offset, sizeof v);
        return v;
    };
    // The basic form's level values, level conditions and the two edge bits of channels 0..15.
    waveform->setTriggerInfo(rec.i32TrigType, mask(400), mask(368), mask(432), mask(464));
}

void LaSubWindow::installTriggerEditors()
{
    capture->setBasicTriggerEditor([this](QObject *sender, LaBasicTrigSession &session) {
        const LaTrigLabels labels =
            laTrigLabelsFromRows(waveform->labelTable(), waveform->labelCount(), [this](int row) {
                QList<int> channels;
                int n = 0;
                if (const int *list = waveform->decoderChannelList(row, &n))
                    for (int i = 0; i < n; ++i)
                        channels << list[i];
                return channels;
            });
        QObject *from = sender ? sender : static_cast<QObject *>(m_toolbar->button("bnTrigger"));
        if (from == m_toolbar)
            from = m_toolbar->button("bnTrigger");
        return laRunBasicTriggerDialog(from, session, labels);
    });
    capture->setClauseTriggerEditor([this](QObject *sender, bool show, TRIG_RECORD &record, int channelCount,
                                           quint32 portFlags, FwTrigBuffer *out, QList<int> *used) {
        QObject *from = sender == m_toolbar || !sender ? static_cast<QObject *>(m_toolbar->button("bnTrigger")) : sender;
        return laRunClauseTriggerDialog(from, show, record, channelCount, portFlags, out, used);
    });
}

// ---------------------------------------------------------------- filter buttons

// After the configuration dialogs' own connections: the buttons then show what
// the dialogs left.
void LaSubWindow::wireFilterButtons()
{
    connect(m_toolbar, &LaToolBar::sig_GlitchFilter_clicked, this, [this] {
        const QString summary = glitchFilterSummaryText();
        if (!summary.isEmpty())
            m_toolbar->on_UpdateGlitchFilter(summary, summary == QLatin1String("Disabled"));
    });
    connect(m_toolbar, &LaToolBar::sig_SWGlitchFilter_clicked, this, [this](QWidget *from) {
        if (openSWGlitchFilterDialog(from))
            m_toolbar->onSWFilterDisplayUpdate(softwareFilterText());
    });
    m_toolbar->onSWFilterDisplayUpdate(softwareFilterText());
}

QString LaSubWindow::softwareFilterText() const
{
    if (!swFilterIsOn(m_swFilter))
        return QString();
    static const char *const kUnits[] = {" Samples", "ms", "us", "ns"};
    return QString::number(m_swFilter.width, 'g', 6) + QLatin1String(kUnits[qBound(0, m_swFilter.type, 3)]);
}

// ---------------------------------------------------------------- quick set

QString LaSubWindow::unsupportedProtocolText(const QString &decoderName)
{
    return tr("The instrument does not support the %1 protocol; the capture keeps the logic analyzer mode.")
        .arg(decoderName);
}

void LaSubWindow::on_QuickEnvSel(int iQuickEnvIndex, bool fExtPort)
{
    const LaQuickSetRow *row = laQuickSetRow(iQuickEnvIndex);
    if (!row)
        return;
    runQuickSet(QString::fromLatin1(row->decoderName), row->protocolCode, row->thresholdMv, fExtPort);
}

void LaSubWindow::on_QuickEnvSelLA(QString strDecodeName)
{
    // The protocol picker names a decoder: the row of that decoder gives the
    // protocol and threshold; a decoder without a row runs in the plain
    // logic-analyzer mode.
    int count = 0;
    const LaQuickSetRow *rows = laQuickSetRows(&count);
    for (int i = 0; i < count; ++i)
        if (strDecodeName.compare(QLatin1String(rows[i].decoderName), Qt::CaseInsensitive) == 0 && rows[i].decoderName[0]) {
            runQuickSet(strDecodeName, rows[i].protocolCode, rows[i].thresholdMv, false);
            return;
        }
    if (!strDecodeName.isEmpty())
        runQuickSet(strDecodeName, 2, 1600, false);
}

void LaSubWindow::runQuickSet(const QString &decoderName, int protocolCode, int thresholdMv, bool extPort)
{
    QuickSetSettings rec;
    LaDecoderQuickSetInfo info{};
    rec.sampleRate = !decoderName.isEmpty() && DecoderCatalog::quickSetInfo(decoderName, &info) && info.sampleRate
                         ? qint64(info.sampleRate)
                         : 50000000;
    rec.maxSampleRate = VirtualSubWindow::maxSampleRate(0);
    rec.protocolPort = extPort ? 1 : 0;
    const bool supported = protocolCode == 2 || isTriggerModeSupported(queryInfoList(false, 0), protocolCode);
    rec.protocolCode = supported ? protocolCode : 2;
    for (qint64 &t : rec.thresholdsMv)
        t = thresholdMv;
    const int result = confirmQuickSet(decoderName, &rec);
    if (result == 0)
        return;
    // An instrument that lacks the protocol keeps the plain logic-analyzer
    // mode, and the user is told why.
    if (!supported && rec.protocolCode == protocolCode)
        rec.protocolCode = 2;
    if (!supported)
        KvBoxResponder::ask(this, QMessageBox::Information, tr("QuickSet"), unsupportedProtocolText(decoderName));
    capture->setSampleRate(rec.sampleRate);
    if (m_quickSetupEngine) {
        m_quickSetupEngine(rec.protocolCode, rec.protocolPort != 0, int(rec.thresholdsMv[0]));
    } else {
        capture->setThreshold(int(rec.thresholdsMv[0]), 0);
        capture->setThreshold(int(rec.thresholdsMv[0]), 1);
    }
    if (m_quickSetRowAdder && !decoderName.isEmpty())
        m_quickSetRowAdder(decoderName, rec.protocolPort != 0, (result & 2) != 0);
    capture->setVMIndex(m_slots[0]);   // reports the new settings to the ribbon
}

int LaSubWindow::confirmQuickSet(const QString &decoderName, QuickSetSettings *recommended)
{
    if (!recommended)
        return 0;
    QuickSetSettings &rec = *recommended;
    LaCaptureInfo info;
    capture->getCaptureInfo(info);
    QuickSetSettings cur;
    cur.sampleRate = info.sampleRate;
    cur.maxSampleRate = VirtualSubWindow::maxSampleRate(0);
    for (int i = 0; i < 16; ++i)
        cur.thresholdsMv[i] = i == 1 ? info.threshold1 : info.threshold0;
    cur.protocolCode = info.trigType;
    cur.protocolPort = info.protocolPort ? 1 : 0;
    if (rec.sampleRate == 0) {
        const qint32 model = m_slots[0] != kNoDevice ? VirtualSubWindow::queryDeviceModel(0) : 0;
        rec.sampleRate = model == 1 || model == 2 ? 50000000 : 200000000;
    }
    if ((capture->isLiveMode() || m_deviceCount > 1) && rec.sampleRate > 200000000)
        rec.sampleRate = 200000000;
    const int pods = VirtualSubWindow::podCount(0);
    bool accepted = false;
    int flags = 0;
    if (m_quickSetConfirm) {
        accepted = m_quickSetConfirm(decoderName, rec, cur, pods, &flags);
    } else {
        QuickSetConfirmDialog dialog(decoderName, rec, cur, pods, this);
        accepted = dialog.exec() == QDialog::Accepted;
        flags = dialog.resultFlags();
    }
    if (!accepted)
        return 0;
    if (!(flags & QuickSetFlags::SampleRate))
        rec.sampleRate = cur.sampleRate;
    if (!(flags & QuickSetFlags::Threshold))
        std::copy(std::begin(cur.thresholdsMv), std::end(cur.thresholdsMv), std::begin(rec.thresholdsMv));
    if (!(flags & QuickSetFlags::Port))
        rec.protocolPort = cur.protocolPort;
    if (!(flags & QuickSetFlags::Trigger))
        rec.protocolCode = cur.protocolCode;
    const int result = laQuickSetResultCode(true, flags);
    if ((flags & QuickSetFlags::AnalogRecording) && rec.maxSampleRate > 0 && rec.maxSampleRate < rec.sampleRate)
        rec.sampleRate = rec.maxSampleRate;
    if (m_deviceCount > 1 && rec.sampleRate > 200000000)
        rec.sampleRate = 200000000;
    return result;
}

// ---------------------------------------------------------------- device state

QString LaSubWindow::badgeStatusText() const
{
    return m_statusLabel ? m_statusLabel->text() : QString();
}

QString LaSubWindow::badgeSerialText() const
{
    return m_serialLabel ? m_serialLabel->text() : QString();
}

void LaSubWindow::UpdateConnectionState()
{
    const bool connected = m_slots[0] != kNoDevice;
    updateConnectionBadge(connected, false, 0);
    waveform->setDeviceConnected(connected);
    if (connected)
        m_toolbar->setDeviceMode(VirtualSubWindow::queryDeviceModel(0), false);
}

namespace {
// The settings with what follows the page's size blanked: the span of time
// the waveform shows across its width, the label and channel columns' areas
// and the rows' scroll position (their height follows the page's), and the
// docks' window state.
QByteArray settingsWithoutLayout(QByteArray bytes, qint64 pageFlags)
{
    QByteArray head;
    {
        cBinStream stream(&head, QIODevice::WriteOnly);
        la::files::writePageBodyHead(stream, pageFlags);
        stream.finish();
    }
    QByteArray magic(4, '\0');
    qToBigEndian(quint32(la::files::kWaveformBlockMagic), magic.data());
    // The block starts with its magic, version, settings flag, view start and
    // data end; the span follows, then the time/div index, a reserved word and
    // the row count, the two column areas, the trigger position, the
    // oscilloscope phase, the trigger flag and the rows' scroll position.
    const int span = head.size() + 4 + 4 + 1 + 8 + 8;
    const int areas = span + 8 + 4 + 4 + 4;
    const int rowScroll = areas + 16 + 16 + 8 + 8 + 1;
    if (bytes.size() >= rowScroll + 4 && bytes.mid(head.size(), 4) == magic) {
        bytes.replace(span, 8, QByteArray(8, '\0'));
        bytes.replace(areas, 32, QByteArray(32, '\0'));
        bytes.replace(rowScroll, 4, QByteArray(4, '\0'));
    }
    // The window-state block: its tag and size, then the state as a byte array.
    QByteArray tag(8, '\0');
    qToBigEndian(quint32(la::files::kWindowStateTag), tag.data());
    qToBigEndian(quint32(la::files::kWindowStateBytes), tag.data() + 4);
    const int at = bytes.lastIndexOf(tag);
    const int state = 4 + la::files::kWindowStateBytes;
    if (at >= 0 && at + tag.size() + state <= bytes.size())
        bytes.replace(at + tag.size(), state, QByteArray(state, '\0'));
    return bytes;
}
} // namespace

void LaSubWindow::checkSettingsSnapshot()
{
    if (m_modified) {
        m_settingsSnapshot.clear();
        return;
    }
    if (isBusy())
        return;
    QByteArray bytes;
    bool written = false;
    {
        cBinStream stream(&bytes, QIODevice::WriteOnly);
        written = SaveSettings(stream);
        stream.finish();
    }
    if (!written)
        return;
    // No snapshot (a new page, or one that was modified and then marked
    // unmodified without a save taking one): take one instead of comparing
    // with nothing.
    if (m_settingsLoading || m_settingsSnapshot.isEmpty()) {
        m_settingsSnapshot = bytes;
        m_resizedSinceSnapshot = false;
        if (!waveform->isDecodeBusy())
            m_settingsLoading = false;
    } else if (bytes != m_settingsSnapshot) {
        // After the page changed its size only its layout may differ: the
        // settings as they are become the ones compared with.
        if (m_resizedSinceSnapshot
            && settingsWithoutLayout(bytes, m_zoomSelection) == settingsWithoutLayout(m_settingsSnapshot, m_zoomSelection)) {
            m_settingsSnapshot = bytes;
            return;
        }
        emit sig_DataChange();
        On_DataChange();
    }
}

qint64 LaSubWindow::memoryBudgetKiB()
{
    // Without it the Memory Usage dialog took the free memory for 0 and
    // offered 16 MB at 100 % whatever the capture memory was.
    if (cMemManager *memory = m_host ? m_host->memoryManager() : nullptr)
        return memory->refresh();
    cMemManager memory;
    return memory.refresh();
}

qint64 LaSubWindow::PrepareSampleStore(qint64 sampleCount)
{
    const int width = m_session->store()->u16SampleBytes;
    cMemManager memory;
    const qint64 budgetKiB = memory.refresh();
    const qint64 neededMiB = (qMax<qint64>(0, sampleCount) * (width + 8)) >> 20;
    m_session->resetStore(budgetKiB / 1024 < neededMiB);
    // The store is kept in memory: it takes the samples the memory budget holds.
    return qMin(qMax<qint64>(0, sampleCount), budgetKiB * 1024 / (width + 8));
}
