/*
 * Runs a worker thread that drives a capture device, turns its read-queue blocks into a bit-rate
 * measurement and leaves the result for the GUI thread to paint. A flag with its own mutex passes
 * the sample store back and forth. While it is clear, the worker refills the store, publishes a
 * value, sets the flag and emits the signal; while it is set, the worker drains the queue and
 * keeps the newest block. A second mutex covers the device calls of a pass and the published
 * value. Thresholds and ports are set before the thread starts, as their setters take no lock.
 */
#include "widgets/cDetectDataRate.h"

#include "core/device/DrvLib.h"
#include "la/store/WfmList.h"
#include "pa/framework/PAServices.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QReadLocker>
#include <QWriteLocker>
#include <cstring>

namespace {

cDetectDataRate *g_detection = nullptr;   // GUI thread only

constexpr int kSkippedBytes = 1024;
// Caps one draining pass, so a queue that fills as fast as it is read can't hold the device mutex
// for good.
constexpr int kMaxDrainBlocks = 32;
constexpr int kLostReportMs = 500;

} // namespace

cDetectDataRate::cDetectDataRate(QGraphicsView *view, QObject *sceneParent, int protocolTag, int device)
    : QThread(nullptr), m_protocolTag(protocolTag), m_device(device), m_store(new WFM_LIST),
      m_view(view)
{
    {
        QWriteLocker lock(&m_store->rwLock);
        m_store->u16SampleBits = 16;
        m_store->u16SampleBytes = 2;
        m_store->resetToRam();
    }
    if (m_view) {
        m_scene = new QGraphicsScene(sceneParent);
        m_view->setScene(m_scene);
    }
}

cDetectDataRate::~cDetectDataRate()
{
    // The worker uses members of this object, so it has to end before they are destroyed.
    if (isRunning())
        stop();
    delete m_scene;   // leaves the view without a scene
}

cDetectDataRate *cDetectDataRate::instance()
{
    return g_detection;
}

void cDetectDataRate::setInstance(cDetectDataRate *detection)
{
    g_detection = detection;
}

// Clears the pointer before the slow part, so instance() gives null while the thread winds down,
// and disconnects so that later emits reach no slot. The call blocks until the thread has ended;
// the delete relies on that.
bool cDetectDataRate::stopInstance()
{
    cDetectDataRate *detection = g_detection;
    if (!detection)
        return false;
    g_detection = nullptr;
    disconnect(detection, &cDetectDataRate::sig_UpdateWaveformUI, nullptr, nullptr);
    detection->stop();
    delete detection;
    return true;
}

int cDetectDataRate::device() const
{
    return m_device;
}

int cDetectDataRate::publishedMeasurement()
{
    QMutexLocker lock(&m_deviceMutex);
    return m_published;
}

bool cDetectDataRate::handOverPending()
{
    QMutexLocker lock(&m_handOverMutex);
    return m_handOver;
}

void cDetectDataRate::setHandOver(bool value)
{
    QMutexLocker lock(&m_handOverMutex);
    m_handOver = value;
}

void cDetectDataRate::clearHandOver()
{
    setHandOver(false);
}

// The order matters: the cleared flag makes the loops in run() end, the mutex wait lets the
// current device calls finish, and the read queue is closed once the thread that reads it has
// ended.
void cDetectDataRate::stop()
{
    m_running.store(false);
    setHandOver(false);
    // Let a pass that is talking to the device finish its calls.
    while (!m_deviceMutex.tryLock())
        QThread::msleep(5);
    m_deviceMutex.unlock();
    DrvLib::paStop(device());
    while (isRunning() && !isFinished())
        QThread::msleep(10);
    wait();
    DrvLib::paCloseReadQueue(device());
}

// The channel goes in as a one-bit mask, low byte first: channel 9 gives 0x0200, so byte 192 is 0
// and byte 193 is 2. A channel above 15 leaves the mask at 0.
QByteArray cDetectDataRate::basicTriggerBlock(quint16 channel)
{
    QByteArray block(256, '\0');
    auto *b = reinterpret_cast<quint8 *>(block.data());
    auto put16 = [b](int offset, quint16 value) {
        b[offset] = quint8(value);
        b[offset + 1] = quint8(value >> 8);
    };
    b[11] = 0x80;                       // bit 63 of the 64-bit word at offset 4
    put16(20, 1);
    std::memset(b + 52, 0xFF, 64);      // eight 64-bit words of all ones
    put16(118, 1);
    put16(122, 1);
    put16(192, channel <= 15 ? quint16(1u << channel) : quint16(0));
    return block;
}

void cDetectDataRate::programDevice()
{
    QMutexLocker lock(&m_deviceMutex);
    const int dev = device();
    // Read once, so the channel mask and the trigger block name the same channel even if
    // setChannel() runs in between.
    const quint16 channel = m_channel.load();
    m_lastMeasurement.store(kNotMeasured);
    DrvLib::paSetSampleRate(dev, kSampleRate);
    DrvLib::paSetI2CThreshold(dev, m_i2cThreshold);
    DrvLib::paSetLAThreshold(dev, m_laThreshold);
    DrvLib::paSetStateMode(dev, 1, 3);
    DrvLib::paSetStateMode(dev, 0, 2);
    DrvLib::paEnableExtPin(dev, m_externalPort);
    DrvLib::paSetSelI2CPort(dev, m_i2cPort);
    DrvLib::paSetChMask(dev, channel <= 15 ? quint64(1) << channel : quint64(0));
    DrvLib::paEnableLAMode(dev, 1);
    DrvLib::paSelectExtPin(dev, m_externalPinKind);
    DrvLib::paSetBlockSize(dev, 2);
    DrvLib::paSetTimeOutValue(dev, 500);
    DrvLib::paSetPassCnt(dev, 0);
    QByteArray block = basicTriggerBlock(channel);
    DrvLib::paSendCmd(dev, 1, reinterpret_cast<unsigned char *>(block.data()), block.size());
    if (m_running.load())
        DrvLib::paInitReadQueue(dev, 2, 16);
}

void cDetectDataRate::restartCapture()
{
    const int dev = device();
    DrvLib::paStop(dev);
    DrvLib::paInitReadQueue(dev, 2, 16);
}

// Measures a fresh block if the queue has one, otherwise the block kept by keepLatestBlock(). The
// store is emptied first, so a pass without usable data returns 0 and leaves no old signal to
// paint. Those early returns neither restart the capture nor change m_lastMeasurement.
int cDetectDataRate::measure()
{
    {
        QWriteLocker lock(&m_store->rwLock);
        m_store->clearEntries();
    }
    unsigned char *data = nullptr;
    int length = 0;
    DrvLib::paReadQueueData(device(), &data, &length);
    if (!m_running.load())
        return 0;
    const unsigned char *block = data;
    if (!data || length <= 0) {
        if (!m_keptValid || m_keptBlock.isEmpty())
            return 0;
        block = reinterpret_cast<const unsigned char *>(m_keptBlock.constData());
        length = m_keptBlock.size();
    }
    if (length == kSkippedBytes)
        return 0;
    const int result = measureBlock(m_protocolTag, m_store.get(), block, length, m_channel.load());
    m_lastMeasurement.store(result);
    if (m_running.load())
        restartCapture();
    m_keptValid = false;
    return result;
}

// A block of 3072 bytes is measured on its last 2048, one of 512 bytes as a whole.
int cDetectDataRate::measureBlock(int protocolTag, WFM_LIST *store, const unsigned char *block, int length,
                                  quint16 channel)
{
    if (length >= kSkippedBytes) {
        if (length == kSkippedBytes)
            return 0;
        block += kSkippedBytes;
        length -= kSkippedBytes;
    }
    return PAWordsToLaChannel(&protocolTag, store, block, length, channel, kSampleRate);
}

// Copies the block out of the driver's buffer before restartCapture() touches the queue.
// Successive calls overwrite m_keptBlock, so the last block read is the one that survives.
bool cDetectDataRate::keepLatestBlock(bool firstOfPass)
{
    unsigned char *data = nullptr;
    int length = 0;
    DrvLib::paReadQueueData(device(), &data, &length);
    if (!data || !m_running.load() || length <= 0)
        return false;
    m_keptBlock = QByteArray(reinterpret_cast<const char *>(data), length);
    m_keptValid = true;
    if (firstOfPass && m_running.load())
        restartCapture();
    return true;
}

void cDetectDataRate::run()
{
    QElapsedTimer lostTimer;
    lostTimer.start();
    // The running flag was set at construction, so a stop that comes before
    // the thread gets here is not undone.
    setHandOver(true);
    // Sent with m_published still at kNotMeasured. The flag set above makes the worker drain
    // rather than measure until it is cleared.
    emit sig_UpdateWaveformUI();
    QThread::msleep(10);
    if (m_running.load())
        programDevice();

    bool wasConnected = true;
    while (m_running.load()) {
        if (DrvLib::paIsConnectDev(device()) < 0) {
            {
                QMutexLocker lock(&m_deviceMutex);
                m_published = kDeviceGone;
            }
            if (wasConnected) {
                wasConnected = false;
                clearHandOver();
            }
            // The timer runs from the thread start, so a device lost after 3 s is reported in the
            // first pass that sees it and then about every 500 ms.
            if (lostTimer.elapsed() >= kLostReportMs) {
                lostTimer.restart();
                emit sig_UpdateWaveformUI();
            }
        } else {
            wasConnected = true;
            // The signal waits until the mutex is released: a directly connected slot that called
            // publishedMeasurement() would otherwise block on a mutex its own thread holds.
            bool report = false;
            {
                // The driver's blocks are read after the calls that hand them
                // out: keep the library loaded for the whole pass (an unload
                // waits at most one pass).
                const DrvLib::UseGuard useGuard;
                QMutexLocker lock(&m_deviceMutex);
                if (handOverPending()) {
                    const int dev = device();
                    for (int i = 0; i < kMaxDrainBlocks && m_running.load() && handOverPending()
                                    && DrvLib::paReadQueueDataCnt(dev) > 0;
                         ++i) {
                        if (!keepLatestBlock(i == 0))
                            break;
                    }
                } else {
                    // The store and the value are complete before the flag is set, since the flag
                    // is what lets drawWaveform() read the store.
                    m_published = measure();
                    setHandOver(true);
                    report = true;
                }
            }
            if (report && m_running.load())
                emit sig_UpdateWaveformUI();
        }
        if (m_running.load())
            QThread::msleep(10);
    }
}

// ---- preview -------------------------------------------------------------------

QString cDetectDataRate::formatPulseDuration(quint64 ps)
{
    struct Unit { quint64 scale; const char *name; };
    static const Unit units[] = {
        {1000000000000ull, "S"}, {1000000000ull, "ms"}, {1000000ull, "us"}, {1000ull, "ns"},
    };
    // Takes the largest unit that fits and trims the fraction: 1500 gives "1.5 ns"; 20000 gives
    // "20.000", then "20 ns", because the trimming of zeros halts at the point.
    for (const Unit &u : units) {
        if (ps >= u.scale) {
            QString number = QString::number(double(ps) / double(u.scale), 'f', 3);
            while (number.endsWith(QLatin1Char('0')))
                number.chop(1);
            if (number.endsWith(QLatin1Char('.')))
                number.chop(1);
            return number + QLatin1Char(' ') + QLatin1String(u.name);
        }
    }
    return QStringLiteral("%1 ps").arg(ps);
}

void cDetectDataRate::paintPreview(int rate, int periods)
{
    if (!m_scene || !m_view)
        return;
    const QSize size = m_view->size();
    if (m_pixmap.size() != size)
        m_pixmap = QPixmap(size);
    m_scene->clear();
    m_pixmap.fill(Qt::black);
    {
        QPainter painter(&m_pixmap);
        drawWaveform(painter, rate, periods, m_pixmap.width(), m_pixmap.height());
    }
    m_scene->addPixmap(m_pixmap);
    m_scene->setSceneRect(0, 0, size.width(), size.height());
}

void cDetectDataRate::drawWaveform(QPainter &painter, int rate, int periods, int width, int height)
{
    // The store is only read while a result waits to be shown: the worker then
    // leaves it alone.
    const bool mayRead = handOverPending();
    QReadLocker lock(&m_store->rwLock);
    const qint64 count = mayRead ? m_store->count() : 0;

    if (count == 0 || rate < 1) {
        painter.setPen(Qt::white);
        const int y = (height - 2) / 2;
        painter.drawLine(0, y, width, y);
        // Alternates the picture from paint to paint. After a signal the counter runs 2, 1, 0 with
        // the bare line, then shows the picture at -1, -3 and so on. The remainder of a negative
        // odd number is -1, hence the test against 0.
        if (m_noSignalCount < 0 && (m_noSignalCount % 2) != 0) {
            const QPixmap question(QStringLiteral("://icon//res//RYX_Question.png"));
            if (!question.isNull())
                painter.drawPixmap((width - question.width()) / 2, (height - question.height()) / 2, question);
        }
        --m_noSignalCount;
        return;
    }
    m_noSignalCount = 2;
    if (count < 2)
        return;

    // At 1000000 bit/s and 4 periods the window is 1000000 ps * 12 = 12 us; on 240 pixels an edge
    // 1 us after entry 1 lands near x = 20.
    const double windowPs = 1e12 / double(rate) * double(3 * periods);
    const quint64 start = m_store->timeAt(1);
    const double pxPerPs = double(width) / windowPs;
    const int yHigh = 10;
    const int yLow = height - 12;
    auto xOf = [&](quint64 t) { return int((double(t - start)) * pxPerPs); };

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    painter.setFont(font);
    const QFontMetrics fm(font);
    const QPen trace(Qt::yellow);
    painter.setPen(trace);

    int level = m_store->sampleBit(1, 0);
    int lastEdgeX = 0;
    quint64 lastEdgeTime = start;
    // Entries with an unchanged level are merged; position, time and level move on at an edge. An
    // edge at or past the right border ends the loop, and the line drawn after it carries the last
    // level to the border.
    for (qint64 i = 2; i < count; ++i) {
        const int next = m_store->sampleBit(i, 0);
        if (next == level)
            continue;
        const quint64 t = m_store->timeAt(i);
        const int x = xOf(t);
        if (x >= width)
            break;
        const int y = level ? yHigh : yLow;
        painter.drawLine(lastEdgeX, y, x, y);
        painter.drawLine(x, yHigh, x, yLow);
        const int span = x - lastEdgeX;
        if (span >= 11) {
            const QString text = formatPulseDuration(t - lastEdgeTime);
            if (fm.horizontalAdvance(text) < span - 1) {
                painter.setPen(Qt::white);
                painter.drawText(QRect(lastEdgeX, yHigh, span, height - 13 - yHigh), Qt::AlignCenter, text);
                painter.setPen(trace);
            }
        }
        lastEdgeX = x;
        lastEdgeTime = t;
        level = next;
    }
    const int y = level ? yHigh : yLow;
    painter.drawLine(lastEdgeX, y, width - 1, y);
}
