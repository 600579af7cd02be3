// Decoder rows of the waveform area: one decode handler per protocol row,
// started, stopped and asked for its report here, and the decode rows painted
// from the handlers' results.

#include "la/waveform/ui/WaveformArea.h"
#include "la/store/LaCaptureSession.h"

#include "core/settings/EnvSetting.h"
#include "la/decode/DecoderCatalog.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/decode/LaDecodeReport.h"
#include "la/decode/LaLiveDecodeAdapter.h"
#include "la/store/WfmList.h"

#include <QPointer>
#include <QPainter>
#include <QReadLocker>
#include <QTimer>

#include <cstring>

namespace {
void copyName(char *out, int size, const QString &name)
{
    std::memset(out, 0, size_t(size));
    const QByteArray b = name.toUtf8().left(size - 1);
    std::memcpy(out, b.constData(), size_t(b.size()));
}
} // namespace

LaDecodeHandler *WaveformArea::decodeHandler(int row) const
{
    return decoderAt(row);
}

static_assert(kLaMaxRows <= LaCaptureSession::kMaxRows, "every row can hold a decode result");

LaDecodeHandler *WaveformArea::decoderAt(int j) const
{
    // Every result object of the session is a decode handler (made by ensureDecodeHandler).
    return static_cast<LaDecodeHandler *>(m_session->decodeResult(j));
}

std::array<LaDecodeHandler *, kLaMaxRows> WaveformArea::decoders() const
{
    std::array<LaDecodeHandler *, kLaMaxRows> all{};
    for (int j = 0; j < kLaMaxRows; ++j)
        all[size_t(j)] = decoderAt(j);
    return all;
}

void WaveformArea::moveDecodeHandler(int from, int to)
{
    if (from < 0 || to < 0 || from >= kLaMaxRows || to >= kLaMaxRows || from == to)
        return;
    m_session->moveDecodeResult(from, to);
}

void WaveformArea::removeDecodeHandler(int row)
{
    if (row < 0 || row >= kLaMaxRows)
        return;
    m_session->removeDecodeRow(row);
}

QVector<LaDecodeLabel> WaveformArea::decodeLabels() const
{
    QVector<LaDecodeLabel> labels;
    for (int i = 0; i < m_table.count(); ++i) {
        const CHINFO &r = m_table.row(i);
        LaDecodeLabel l;
        l.name = r.name().toUtf8();
        l.kind = int(r.iLabelType);
        for (int k = 0; k < r.iChCount && r.piChList; ++k)
            l.channels << r.piChList[k];
        l.value152 = quint32(r.iValueType);
        l.value200 = r.uFlags;
        labels << l;
    }
    return labels;
}

void WaveformArea::prepareDecodeHandler(int j, LaDecodeHandler *h)
{
    const QStringList names = DecoderCatalog::pluginNames(), shown = DecoderCatalog::displayNames(),
                      paths = DecoderCatalog::libraryPaths();
    CHINFO &r = m_table.row(j);
    h->setChannelInfo(decodeLabels(), j);
    h->setTriggerTimestamp(0);
    h->attachCapture(*m_session, quint64(m_sampleRate), m_trigValid ? m_trigPos : 0, m_display.absoluteTimeBase());
    // Channels that had no row at the last capture hold no samples of it.
    h->setRecordedChannels([area = QPointer<const WaveformArea>(this)](int c) { return !area || area->channelInSetting(c); });
    // Trigger cursor, then A to E.
    const qint64 marks[6] = {m_trigValid ? m_trigPos : 0,
                             m_cursors.isOn(0) ? qint64(m_cursors.ui64CursorPos[0]) : 0,
                             m_cursors.isOn(1) ? qint64(m_cursors.ui64CursorPos[1]) : 0,
                             m_cursors.isOn(2) ? qint64(m_cursors.ui64CursorPos[2]) : 0,
                             m_cursors.isOn(3) ? qint64(m_cursors.ui64CursorPos[3]) : 0,
                             m_cursors.isOn(4) ? qint64(m_cursors.ui64CursorPos[4]) : 0};
    h->setTimeMarks(marks);
    const int idx = r.iDecodeIdx;
    if (idx >= 0 && idx < names.size()) {
        copyName(r.szDecodeName, int(sizeof r.szDecodeName), names[idx]);
        copyName(r.szDisplayName, int(sizeof r.szDisplayName), shown.value(idx));
        h->loadPlugin(paths.value(idx));
    }
}

LaDecodeHandler *WaveformArea::ensureDecodeHandler(int j, Qt::ConnectionType resultConnection)
{
    LaDecodeHandler *h = decoderAt(j);
    if (!h) {
        auto made = std::make_unique<LaDecodeHandler>();
        h = made.get();
        m_session->setDecodeResult(j, std::move(made));
        connect(h, &LaDecodeHandler::sig_DecodeProgress, this, &WaveformArea::onDecodeProgressUpdate, Qt::DirectConnection);
        connect(h, &LaDecodeHandler::sig_Exception, this, &WaveformArea::onDecodeException, Qt::DirectConnection);
        connect(h, &LaDecodeHandler::sig_resultReady, this, &WaveformArea::onDecodeThreadFinished, resultConnection);
    }
    return h;
}

void WaveformArea::startDecoders(int n)
{
    if (DecoderCatalog::pluginNames().isEmpty() || DecoderCatalog::libraryPaths().isEmpty())
        return;
    if (m_sampleRate == 0)
        return;
    // Protocol-analyzer pages decode only with the set-ups their page handed over,
    // and start all rows only when none runs.
    if (m_pageKind == 2 && ((!m_paSingle && m_paSettings.isEmpty()) || (n < 0 && m_runningDecoders > 0)))
        return;
    bool handled = false;
    if (n < 0) {
        for (int j = 0; j < m_table.count() && j < kLaMaxRows; ++j) {
            const CHINFO &r = m_table.row(j);
            if (r.iLabelType != kLaRowProtocol)
                continue;
            handled = true;
            const bool fresh = !decoderAt(j);
            LaDecodeHandler *h = ensureDecodeHandler(j, Qt::QueuedConnection);
            if (r.iDecodeIdx < 0)
                continue;
            prepareDecodeHandler(j, h);
            applyPaDecodeSetting(j, h, false, fresh);
            if (m_quietDecode)
                continue;
            if (r.uFlags & kLaRowFlagDecodeSuspended) {
                h->clearResults();
            } else {
                // A start of its own (after a capture or a load) asks nothing:
                // a decoder never set up decodes with its defaults.
                if (m_startingBySelf && !h->isConfigured())
                    h->applyDefaultSettings();
                ++m_runningDecoders;
                if (!h->startDecode() && m_runningDecoders > 0)
                    --m_runningDecoders;
            }
        }
    } else if (n < m_table.count() && n < kLaMaxRows) {
        const CHINFO &r = m_table.row(n);
        if (r.iLabelType == kLaRowProtocol && r.iDecodeIdx >= 0) {
            LaDecodeHandler *h = ensureDecodeHandler(n, Qt::AutoConnection);
            prepareDecodeHandler(n, h);
            applyPaDecodeSetting(n, h, true, false);
            if (r.uFlags & kLaRowFlagDecodeSuspended) {
                h->clearResults();
            } else if (!m_quietDecode) {
                if (m_refreshChannelMap) {
                    h->setChannelMap(r.piChList, r.iChCount);
                    m_refreshChannelMap = false;
                }
                ++m_runningDecoders;
                if (!h->startDecode() && m_runningDecoders > 0)
                    --m_runningDecoders;
            }
            handled = true;
        }
    }
    emit sig_SetToolbarDisable(m_runningDecoders > 0);
    if (m_runningDecoders != 0)
        m_decodeTimer->start(100);
    if (!handled)
        emit sig_UpdateDecodeProgress(1, 6);
    m_force = true;
    update();
}

void WaveformArea::startDecodersBySelf()
{
    m_startingBySelf = true;
    startDecoders(-1);
    m_startingBySelf = false;
}

QList<LaLiveDecodeHandler *> WaveformArea::liveDecoders()
{
    QList<LaLiveDecodeHandler *> list;
    m_liveDecoders.clear();
    if (DecoderCatalog::libraryPaths().isEmpty() || m_sampleRate == 0)
        return list;
    for (int j = 0; j < m_table.count() && j < kLaMaxRows; ++j) {
        const CHINFO &r = m_table.row(j);
        if (r.iLabelType != kLaRowProtocol || r.iDecodeIdx < 0 || (r.uFlags & kLaRowFlagDecodeSuspended))
            continue;
        LaDecodeHandler *h = ensureDecodeHandler(j, Qt::QueuedConnection);
        prepareDecodeHandler(j, h);
        if (!h->isLiveCapable())
            continue;
        if (!h->isConfigured())
            h->applyDefaultSettings();
        m_liveDecoders.push_back(std::make_unique<LaLiveDecodeAdapter>(h));
        list << m_liveDecoders.back().get();
    }
    return list;
}

void WaveformArea::onRefreshDecode()
{
    if (isLocked())
        return;
    startDecoders(-1);
    update();
}

void WaveformArea::onForceStopDecode()
{
    for (LaDecodeHandler *h : decoders()) {
        if (h)
            h->abortDecode();
    }
    emit sig_UpdateDecodeProgress(1, 6);
    emit sig_SetToolbarDisable(false);
    m_runningDecoders = 0;
    m_decodeTimer->stop();
    if (!isLocked() && !isCapturing())
        setLabelButtonsEnabled(true);
    m_force = true;
    update();
}

void WaveformArea::onDecodeProgressTimer()
{
    if (m_runningDecoders <= 0) {
        m_decodeTimer->stop();
        return;
    }
    for (LaDecodeHandler *h : decoders()) {
        if (h && h->isRunning()) {
            h->onDecodeProgressTimer();
            return;
        }
    }
}

void WaveformArea::onDecodeThreadFinished(QObject *handler, int count)
{
    Q_UNUSED(count);
    LaDecodeHandler *h = qobject_cast<LaDecodeHandler *>(handler);
    if (h && h->reportModel()) {
        const qint64 start = m_display.absoluteTimeBase();
        h->reportModel()->setAbsoluteTime(&start, quint64(m_sampleRate));
    }
    // The row's label shows that its decoder now has results.
    for (int i = 0; h && i < m_table.count(); ++i) {
        if (decoderAt(i) == h)
            refreshRowWidget(i);
    }
    m_force = true;
    update();
}

bool WaveformArea::setupDecodeHandler(int j, LaDecodeHandler *h)
{
    if (DecoderCatalog::pluginNames().isEmpty() || DecoderCatalog::libraryPaths().isEmpty() || m_sampleRate == 0)
        return false;
    if (j < 0 || j >= m_table.count() || j >= kLaMaxRows || !h)
        return false;
    const CHINFO &r = m_table.row(j);
    if (r.iLabelType != kLaRowProtocol || r.iDecodeIdx < 0 || !decoderAt(j))
        return false;
    prepareDecodeHandler(j, h);
    h->copySettingsFrom(decoderAt(j)->context());
    return true;
}

QStringList WaveformArea::decodeReportNames() const
{
    QStringList names;
    for (int j = 0; j < m_table.count() && j < kLaMaxRows; ++j) {
        const CHINFO &r = m_table.row(j);
        if (decoderAt(j) && r.iLabelType == kLaRowProtocol)
            names << decodeReportName(j);
    }
    return names;
}

QString WaveformArea::decodeReportName(int row) const
{
    const CHINFO &r = m_table.row(row);
    return r.name() + QLatin1Char('(') + QString::fromUtf8(r.szDisplayName, int(qstrnlen(r.szDisplayName, 48)))
        + QLatin1Char(')');
}

void WaveformArea::selectDecodeReport(const QString &name)
{
    const QStringList all = decodeReportNames();
    int k = 0;
    for (int j = 0; j < m_table.count() && j < kLaMaxRows; ++j) {
        if (!decoderAt(j) || m_table.row(j).iLabelType != kLaRowProtocol)
            continue;
        if (all.value(k++) == name) {
            m_reportRow = j;
            if (isLiveMode() && isLocked())
                emit sig_UpdateDecodeReport(name, decoderAt(j)->reportModel());
            else
                startDecoders(j);
            return;
        }
    }
}

const int *WaveformArea::decoderChannelList(int row, int *count) const
{
    *count = 0;
    LaDecodeHandler *h = decodeHandler(row);
    if (!h || row >= m_table.count() || m_table.row(row).iLabelType != kLaRowProtocol)
        return nullptr;
    *count = int(h->context().inputsInUse);
    if (*count == 0) {
        LaDecoderPluginInfo info;
        std::memset(&info, 0, sizeof info);
        if (h->api().GetPluginInfo && h->api().GetPluginInfo(&info))
            *count = int(qMin<quint32>(info.inputCount, 256));
    }
    return h->context().channelMap;
}

QStringList WaveformArea::decoderChannelNames(int row) const
{
    QStringList names;
    LaDecodeHandler *h = decodeHandler(row);
    int n = 0;
    decoderChannelList(row, &n);
    for (int i = 0; h && i < n; ++i)
        names << h->channelName(i);
    return names;
}

QByteArray WaveformArea::decoderSettings(int row) const
{
    LaDecodeHandler *h = decodeHandler(row);
    if (!h)
        return QByteArray(int(sizeof(LaDecoderContext)), '\0');
    return QByteArray(reinterpret_cast<const char *>(&h->context()), int(sizeof(LaDecoderContext)));
}

LaDecodeReport *WaveformArea::decodeReportModel(int row) const
{
    if (row < 0 || row >= m_table.count())
        return nullptr;
    LaDecodeHandler *h = decodeHandler(row);
    return h ? h->reportModel() : nullptr;
}

bool WaveformArea::hasDecoders() const
{
    for (LaDecodeHandler *h : decoders()) {
        if (h)
            return true;
    }
    return false;
}

void WaveformArea::resetDecodeReports()
{
    for (LaDecodeHandler *h : decoders()) {
        if (h && h->reportModel())
            h->reportModel()->setAbsoluteTime(nullptr, 0);
    }
}

// ---- Painting ----------------------------------------------------------------------


