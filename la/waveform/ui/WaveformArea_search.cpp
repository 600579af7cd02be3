// WaveformArea: the cursor move slots (searches by time, edge, value, text and
// pulse width, the move-to menu) and the pulse-width and pulse-statistics
// keyboard commands. The searches are the engine's; this file validates the
// request, reports through the hint and emits the cursor signals.

#include "la/waveform/ui/WaveformArea.h"

#include "core/settings/EnvSetting.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaCursorSearch.h"
#include "la/waveform/LaMeasure.h"

#include <QAction>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QReadLocker>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <vector>

namespace {
bool validRequest(int ref, int cursor, int count)
{
    return ref >= 0 && ref < kLaCursorCount && cursor >= 0 && count >= 0 && cursor + count <= kLaCursorCount;
}
} // namespace

bool WaveformArea::finishSearch(const LaSearchResult &r, int iCursor, bool alwaysShow)
{
    if (!r.ran) {
        if (r.message != LaSearchMessage::None)
            showHint(laSearchMessageText(r.message));
        if (r.message == LaSearchMessage::WaveformEmpty)
            emit sig_CursorMoved_WithIdx(iCursor);
        return false;
    }
    m_moveResult = r.ok;
    if (r.message != LaSearchMessage::None)
        showHint(laSearchMessageText(r.message));
    emit sig_CursorMoved();
    emit sig_CursorUpdate(&m_cursors);
    if ((r.placed > 0 || alwaysShow) && iCursor >= 0 && iCursor < kLaCursorCount)
        ensureVisible(m_cursors.ui64CursorPos[iCursor], false);
    update();
    return r.ok;
}

void WaveformArea::onCursorMoveByTime(int iRefCursor, int iCursor, int iCursorCount, bool fMoveRight,
                                      quint64 i64Time_ps)
{
    m_moveResult = false;
    if (!validRequest(iRefCursor, iCursor, iCursorCount))
        return;
    onDataUpdate();   // the data end of the view follows the store
    LaSearchResult r;
    {
        QReadLocker lock(&m_store->rwLock);
        r = LaCursorSearch::byTime(m_cursors, {iRefCursor, iCursor, iCursorCount, fMoveRight}, *m_store,
                                   m_view.viewStart(), m_view.dataEnd(), i64Time_ps);
    }
    finishSearch(r, iCursor, true);
}

void WaveformArea::onCursorMoveByEdge(int iRefCursor, int iCursor, int iCursorCount, bool fMoveRight, int iChannel,
                                      int iEdgeCount, int iEdgeType)
{
    m_moveResult = false;
    if (!validRequest(iRefCursor, iCursor, iCursorCount))
        return;
    LaSearchResult r;
    {
        QReadLocker lock(&m_store->rwLock);
        m_levels.sync(*m_store);
        r = LaCursorSearch::byEdge(m_cursors, {iRefCursor, iCursor, iCursorCount, fMoveRight}, *m_store, m_levels,
                                   iChannel, iEdgeCount, iEdgeType);
    }
    finishSearch(r, iCursor, false);
}

void WaveformArea::onCursorMoveByValueMatch(int iRefCursor, int iCursor, int iCursorCount, bool fMoveRight,
                                            int iLabel, quint64 i64Value, quint64 i64Mask)
{
    m_moveResult = false;
    if (!validRequest(iRefCursor, iCursor, iCursorCount) || iLabel < 0 || iLabel >= m_table.count())
        return;
    const CHINFO &row = m_table.row(iLabel);
    LaSearchResult r;
    {
        QReadLocker lock(&m_store->rwLock);
        m_levels.sync(*m_store);
        r = LaCursorSearch::byValue(m_cursors, {iRefCursor, iCursor, iCursorCount, fMoveRight}, *m_store, m_levels,
                                    row.piChList, qMin(row.iChCount, 64), i64Value, i64Mask);
    }
    finishSearch(r, iCursor, false);
}

void WaveformArea::onCursorMoveByTextMatch(int iRefCursor, int iCursor, int iCursorCount, bool fMoveRight,
                                           int iLabel, QString strText)
{
    m_moveResult = false;
    if (!validRequest(iRefCursor, iCursor, iCursorCount))
        return;
    qint64 n;
    {
        QReadLocker lock(&m_store->rwLock);
        n = m_store->count();
    }
    if (n == 0) {
        showHint(laSearchMessageText(LaSearchMessage::WaveformEmpty));
        emit sig_CursorMoved_WithIdx(iCursor);
        return;
    }
    LaDecodeHandler *h = iLabel >= 0 && iLabel < m_table.count() ? decodeHandler(iLabel) : nullptr;
    if (!h) {
        showHint(tr("Decoder is not available!"));
        emit sig_CursorMoved_WithIdx(iCursor);
        return;
    }
    // One search state for all cursors, so that items at one time are not found twice.
    qint64 t = m_cursors.isOn(iRefCursor) ? qint64(m_cursors.ui64CursorPos[iRefCursor]) : 0;
    qint64 position = 0;
    bool valid = false;
    int placed = 0;
    for (int k = iCursor; k < iCursor + iCursorCount; ++k) {
        t = h->findResultText(t, fMoveRight, strText, &position, &valid);
        if (t < 0) {
            showHint(tr("No more search result in the waveform!"));
            if (placed > 0) {
                ensureVisible(m_cursors.ui64CursorPos[iCursor], false);
                update();
            }
            return;
        }
        m_cursors.ui64CursorPos[k] = quint64(t);
        m_cursors.fCursorOn[k] = 1;
        ++placed;
    }
    LaSearchResult r;
    r.ran = true;
    r.ok = true;
    r.placed = placed;
    finishSearch(r, iCursor, false);
}

void WaveformArea::onCursorMoveByPulseWidth(int iRefCursor, int iCursor, int iCursorCount, bool fMoveRight,
                                            int iLabel, int iPulseType, int iCondition, qint64 iT1_ps,
                                            qint64 iT2_ps)
{
    m_moveResult = false;
    if (!validRequest(iRefCursor, iCursor, iCursorCount) || iLabel < 0 || iLabel >= m_table.count())
        return;
    const CHINFO &row = m_table.row(iLabel);
    LaSearchResult r;
    {
        QReadLocker lock(&m_store->rwLock);
        m_levels.sync(*m_store);
        r = LaCursorSearch::byPulseWidth(m_cursors, {iRefCursor, iCursor, iCursorCount, fMoveRight}, *m_store,
                                         m_levels, row.piChList, qMin(row.iChCount, 64),
                                         row.iLabelType == kLaRowChannel, iPulseType, iCondition, iT1_ps, iT2_ps);
    }
    finishSearch(r, iCursor, false);
}

void WaveformArea::onMoveToAction(QAction *pAction)
{
    if (!pAction)
        return;
    const int d = pAction->data().toInt();
    quint64 target = 0;
    {
        QReadLocker lock(&m_store->rwLock);
        const qint64 n = m_store->count();
        if (n < 2) {
            lock.unlock();
            showHint(laSearchMessageText(LaSearchMessage::WaveformEmpty));
            return;
        }
        switch (d) {
        case 0: target = 0; break;
        case 1: target = m_store->timeAt(1); break;
        case 3: target = m_store->timeAt(n - 1); break;
        case 4: target = m_store->timeAt(n - 2); break;
        case 6: target = m_trigValid && m_trigPos > 0 ? quint64(m_trigPos) : 0; break;
        case 2:
        case 5: {
            std::vector<quint8> mask(size_t(m_store->u16SampleBytes), 0);
            QVector<bool> selected;
            for (int i = 0; i < m_table.count(); ++i)
                selected.append(isRowSelected(i));
            if (!m_table.selectedChannelMask(selected, mask.data(), int(mask.size()), protocolChannels())) {
                lock.unlock();
                showHint(laSearchMessageText(LaSearchMessage::NoChannelSelected));
                return;
            }
            m_levels.sync(*m_store);
            LaSearchMessage msg = LaSearchMessage::None;
            if (!LaCursorSearch::transition(*m_store, m_levels, mask.data(), d == 2, &target, &msg)) {
                lock.unlock();
                showHint(laSearchMessageText(msg));
                return;
            }
            break;
        }
        default:
            if (d >= 4096 && d < 4096 + kLaCursorCount) {
                target = m_cursors.ui64CursorPos[d - 4096];
                break;
            }
            return;
        }
    }
    ensureVisible(target, false);
}

// ---- Developer keys ------------------------------------------------------------------

void WaveformArea::runPulseWidthSearchDialog()
{
    bool ok = false;
    int label = QInputDialog::getInt(this, tr("Input Label Index"), tr("Label Index = ?"), 0, 0,
                                     qMax(0, m_table.count() - 1), 1, &ok);
    if (!ok)
        label = 0;
    int type = QInputDialog::getInt(this, tr("Input Pulse Type"),
                                    QStringLiteral("CM_PULSE_HIGH = 0\r\nCM_PULSE_LOW = 1\r\nCM_PULSE_ALL = 2\r\n") +
                                        tr("Pulse Type = ?"),
                                    0, 0, 2, 1, &ok);
    if (!ok)
        type = 0;
    int width = QInputDialog::getInt(this, tr("Input Pulse Width"), tr("Pulse Width < ? (ps)"), 1, 1, 1000000, 1, &ok);
    if (!ok)
        width = 1;
    onCursorMoveByPulseWidth(1, 1, 20, true, label, type, 1, width, width);
}

void WaveformArea::runPulseStatistics()
{
    const QString title = tr("Start Pulse Calculation");
    LaPulseKind kind;
    if (QMessageBox::question(this, title, tr("Measure All Pulse?")) == QMessageBox::Yes)
        kind = LaPulseKind::All;
    else if (QMessageBox::question(this, title, tr("Measure High Pulse?")) == QMessageBox::Yes)
        kind = LaPulseKind::High;
    else if (QMessageBox::question(this, title, tr("Measure Low Pulse?")) == QMessageBox::Yes)
        kind = LaPulseKind::Low;
    else
        return;
    QList<int> channels;
    for (int i = 0; i < m_table.count(); ++i)
        if (m_table.row(i).iLabelType == kLaRowChannel && isRowSelected(i))
            channels << m_table.row(i).firstChannel();
    if (channels.isEmpty())
        return;
    auto *watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher] {
        QStringList written;
        for (const QString &r : watcher->result()) {
            if (r.startsWith(QLatin1Char('!')))
                showHint(r.mid(1));
            else
                written << QDir::toNativeSeparators(r);
        }
        if (!written.isEmpty())
            showHint(written.join(QStringLiteral(", ")));
        watcher->deleteLater();
    });
    watcher->setFuture(writePulseStatistics(channels, kind));
}

QFuture<QStringList> WaveformArea::writePulseStatistics(const QList<int> &channels, LaPulseKind kind)
{
    // The statistics walk every pulse of a channel: they run on a worker thread
    // holding the store's read lock, each into a fresh file of the program's
    // temporary folder. A capture does not start while they run: the page
    // waits for the store's write lock.
    const QString folder = EnvSetting::tempFolder();
    WFM_LIST *store = m_store;
    LaSummaryLevels *levels = &m_levels;
    return QtConcurrent::run(m_workers.get(), [store, levels, channels, kind, folder] {
        QStringList results;
        QReadLocker lock(&store->rwLock);
        levels->sync(*store);
        for (int c : channels) {
            const auto hist = laPulseHistogram(*store, *levels, c, kind);
            const LaPulseStatsResult r = laWritePulseStatistics(folder, c, kind, hist);
            results << (r.ok ? r.path : QStringLiteral("!") + r.error);
        }
        return results;
    });
}
