/*
 * Keeps the report's column choice and widths, streams them with the settings, and runs one build
 * at a time on a worker thread. startReport() copies the columns and page data into the worker;
 * its ready signal comes back queued to onCustReportReady(), which fills the model, emits the
 * table and lets go of the worker. A non-null m_thread means a build is running, and it is cleared
 * there or in the destructor. The model reads m_block in place, so that buffer has to stay
 * unchanged while the table is in use.
 */
#include "la/report/LaCustomizeRptHandler.h"

#include "core/storage/cBinStream.h"
#include "la/decode/LaDecodeReport.h"
#include "la/report/LaCustRptThread.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaWaveformRecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstring>

LaCustomizeRptHandler::LaCustomizeRptHandler(QObject *page)
    : QObject(page), m_page(page), m_model(std::make_unique<LaDecodeReport>())
{
}

LaCustomizeRptHandler::~LaCustomizeRptHandler()
{
    // The wait has to come before the delete, because destroying a QThread that is still running
    // aborts the program.
    if (m_thread) {
        m_thread->onForceStop();
        disconnect(m_thread, nullptr, this, nullptr);
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
}

LaCustRptColumn LaCustomizeRptHandler::makeColumn(const QString &label, const QString &decoder, const QString &field,
                                                  bool signal, int order)
{
    LaCustRptColumn c;
    // Zeroing ends every name with a 0 byte and fixes the unused bytes, which matters because
    // records are compared with memcmp and saved raw.
    std::memset(&c, 0, sizeof(c));
    // Names are cut to their fields on a character boundary.
    auto put = [](char *dst, int size, const QByteArray &src) {
        int n = qMin(src.size(), size - 1);
        // Steps back while the first dropped byte is a UTF-8 continuation byte. Eleven 3-byte
        // characters (33 bytes) in a 32-byte field start at n = 31, inside the last one, and end
        // at 30, keeping ten whole characters.
        while (n > 0 && n < src.size() && (quint8(src[n]) & 0xC0) == 0x80)
            --n;
        std::memcpy(dst, src.constData(), size_t(n));
    };
    put(c.labelName, 32, label.toUtf8());
    put(c.decoderName, 16, decoder.toLatin1());
    put(c.fieldName, 32, signal ? label.toUtf8() : field.toLatin1());
    c.kind = signal ? 1 : 0;
    c.order = order;
    return c;
}

// Everything is read into locals first, so a failed load leaves the current columns and widths as
// they were.
bool LaCustomizeRptHandler::loadColumns(cBinStream &s, int version)
{
    qint32 n = 0, r = 0;
    s >> n >> r;
    // The limits are checked before r sizes the buffer and n drives the loop.
    if (s.hasError() || n < 0 || r < 0 || n > 100000 || r > 1 << 20)
        return false;
    QList<LaCustRptColumn> cols;
    QByteArray buf(r, 0);
    for (int i = 0; i < n; ++i) {
        if (s.readRawData(buf.data(), r) != r)
            return false;
        LaCustRptColumn c;
        std::memset(&c, 0, sizeof(c));
        // The stored record size may differ from 96: a shorter record leaves the remaining fields
        // zero, a longer one loses its tail.
        std::memcpy(&c, buf.constData(), size_t(qMin<int>(r, int(sizeof(c)))));
        cols << c;
    }
    // Streams older than kWidthVersion hold no width list, so the present widths are kept.
    QList<int> widths = m_savedWidths;
    if (version >= kWidthVersion) {
        qint32 w = 0;
        s >> w;
        if (s.hasError() || w < 0 || w > 100000)
            return false;
        widths.clear();
        for (int i = 0; i < w; ++i) {
            qint32 v = 0;
            s >> v;
            widths << v;
        }
        if (s.hasError())
            return false;
    }
    m_columns = cols;
    m_savedWidths = widths;
    return true;
}

void LaCustomizeRptHandler::saveColumns(cBinStream &s) const
{
    s << qint32(m_columns.size()) << qint32(sizeof(LaCustRptColumn));
    for (const LaCustRptColumn &c : m_columns)
        s.writeRawData(reinterpret_cast<const char *>(&c), int(sizeof(c)));
    // The width list is written even when empty, so loadColumns() needs a version of at least
    // kWidthVersion to consume it.
    s << qint32(m_savedWidths.size());
    for (int w : m_savedWidths)
        s << qint32(w);
}

void LaCustomizeRptHandler::setColumns(const QList<LaCustRptColumn> &columns)
{
    m_savedWidths.clear();
    m_columns.clear();
    for (const LaCustRptColumn &c : columns)
        if (c.order >= 0)
            m_columns << c;
}

void LaCustomizeRptHandler::takeChosenColumns(const QList<LaCustRptColumn> &chosen)
{
    bool same = chosen.size() == m_columns.size();
    for (int i = 0; same && i < chosen.size(); ++i)
        same = std::memcmp(&chosen[i], &m_columns[i], sizeof(LaCustRptColumn)) == 0;
    // Saved widths belong to columns by position, so any difference in content or order makes them
    // meaningless.
    if (!same)
        m_savedWidths.clear();
    m_columns = chosen;
}

// Every column gets order -1 (not chosen); setColumns() would drop them all until an order is
// assigned.
QList<LaCustRptColumn> LaCustomizeRptHandler::defaultColumns(const LaCustRptPage &page)
{
    QList<LaCustRptColumn> out;
    const LaCustRptSource &src = page.source;
    for (int i = 0; src.labels && i < src.labelCount; ++i) {
        const CHINFO &l = src.labels[i];
        const QString name = l.name();
        const QString plug = QString::fromLatin1(l.szDecodeName, int(strnlen(l.szDecodeName, 16)));
        if (l.iLabelType == kLaRowChannel || l.iLabelType == kLaRowBus) {
            LaCustRptColumn c = makeColumn(name, QString(), name, true, -1);
            std::memcpy(c.decoderName, l.szDecodeName, 16);
            out << c;
        } else if (l.iLabelType == kLaRowProtocol && page.fieldNames) {
            for (const QString &f : page.fieldNames(i))
                out << makeColumn(name, plug, f, false, -1);
        }
    }
    return out;
}

// The first width is the time column's, which the saved list leaves out.
void LaCustomizeRptHandler::setColumnWidths(const QList<int> &widths) { m_savedWidths = widths.mid(1); }

const int *LaCustomizeRptHandler::columnWidthArray()
{
    const int n = m_defaultWidths.size();
    m_widthArray.assign(size_t(n) + 1, 0);
    // Saved widths count only if there is one for each built column; otherwise all defaults apply.
    // A saved 120 becomes 109, as the division by 1.1 is truncated.
    for (int i = 0; i < n; ++i)
        m_widthArray[size_t(i)] = m_savedWidths.size() == n ? int(double(m_savedWidths[i]) / 1.1) : m_defaultWidths[i];
    // The pointer is into m_widthArray and may dangle after the next call.
    return m_widthArray.data();
}

double LaCustomizeRptHandler::progress() const { return m_thread ? m_thread->progress() : m_lastProgress; }

bool LaCustomizeRptHandler::startReport(const LaCustRptPage &page)
{
    m_stopped = false;
    if (m_columns.isEmpty() || !page.source.store || page.source.store->count() == 0 || m_thread)
        return false;
    m_defaultWidths.clear();
    m_lastProgress = 0;
    m_startMs = page.startMs;
    m_sampleRate = page.sampleRate;
    m_triggerPs = page.triggerPs;
    auto *t = new LaCustRptThread(m_columns, page.source);
    connect(t, &LaCustRptThread::sig_CustReportReady, this, &LaCustomizeRptHandler::onCustReportReady,
            Qt::QueuedConnection);
    // Direct, so the atomic stop flag is already set when forceStop() returns.
    connect(this, &LaCustomizeRptHandler::sig_ForceStop, t, &LaCustRptThread::onForceStop, Qt::DirectConnection);
    m_thread = t;
    t->start();
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &LaCustomizeRptHandler::onCustReportProgressTimer);
    }
    m_timer->start(100);
    emit sig_SetToolbarDisable(true);
    return true;
}

void LaCustomizeRptHandler::forceStop()
{
    // Also discards a build that finished before it saw the stop flag; cleanup still happens in
    // onCustReportReady().
    m_stopped = true;
    emit sig_ForceStop();
}

void LaCustomizeRptHandler::onCustReportProgressTimer()
{
    const double p = progress();
    if (p > 0)
        emit sig_UpdateDecodeProgress(p, 14);
}

void LaCustomizeRptHandler::onCustReportReady()
{
    if (m_timer)
        m_timer->stop();
    LaCustRptThread *t = m_thread;
    if (t) {
        // The signal is emitted from inside run(), so the thread may not have ended yet.
        t->wait();
        m_lastProgress = t->progress();
        // Must be set before columnWidthArray(), which takes its column count from here.
        m_defaultWidths = t->result().widths;
        if (!m_stopped && t->applyTo(m_model.get(), &m_block, m_triggerPs)) {
            m_model->setAbsoluteTime(&m_startMs, quint64(m_sampleRate));
            emit sig_UpdateDecodeReport(tr("Customized Report"), m_model.get(),
                                        const_cast<int *>(columnWidthArray()));
        }
        m_thread = nullptr;
        t->deleteLater();
    }
    emit sig_SetToolbarDisable(false);
    emit sig_UpdateDecodeProgress(m_lastProgress * 10000.0, 6);
}

bool LaCustomizeRptHandler::waitForBuild(int timeoutMs)
{
    QElapsedTimer el;
    el.start();
    // Events must be processed here: m_thread is cleared by a queued slot, so a plain blocking
    // wait would always time out. On timeout the build keeps running.
    while (m_thread && el.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return m_thread == nullptr;
}
