#pragma once
// cDetectDataRate: the data-rate detection behind the channel panel. A worker
// thread captures one logic-analyzer channel at 200 MHz through the driver's
// read queue, estimates the bit rate from the pulse widths and hands every
// result to the GUI thread, which shows the rate and paints the captured
// signal into the panel's preview view. At most one detection runs in the
// program; it is reached through instance().
//
// Exchange: the worker writes the sample store and the published measurement
// only while the hand-over flag is clear and sets it when a result is ready;
// the GUI paints and reads the published value in the panel's
// On_UpdateWaveformUI and clears the flag at its end.

#include <QByteArray>
#include <QElapsedTimer>
#include <QMutex>
#include <QPixmap>
#include <QThread>

#include <atomic>
#include <memory>

class QGraphicsScene;
class QGraphicsView;
class QPainter;
struct WFM_LIST;

class cDetectDataRate : public QThread
{
    Q_OBJECT
public:
    static constexpr quint64 kSampleRate = 200000000;
    static constexpr int kNotMeasured = -2;
    static constexpr int kDeviceGone = -1;

    // `view` is the panel's preview; the preview scene is made a child of the
    // view's window-side owner `sceneParent`. The detection drives the device
    // slot its panel gives it (`device`, 32 = none) for its whole life, so it
    // never stops another page's device or drains its read queue.
    cDetectDataRate(QGraphicsView *view, QObject *sceneParent, int protocolTag, int device);
    ~cDetectDataRate() override;

    // The running detection, or null.
    static cDetectDataRate *instance();
    static void setInstance(cDetectDataRate *detection);
    // Stops and deletes the running detection; true when one was running.
    static bool stopInstance();

    // Settings, written by the panel before start().
    void setChannel(quint16 channel) { m_channel.store(channel); }
    quint16 channel() const { return m_channel.load(); }
    // Thresholds in mV, signed: the scale reaches down to -6000 mV.
    void setThresholds(qint16 laMv, qint16 i2cMv) { m_laThreshold = laMv; m_i2cThreshold = i2cMv; }
    void setPorts(bool externalPort, bool i2cPort, int externalPinKind)
    {
        m_externalPort = externalPort;
        m_i2cPort = i2cPort;
        m_externalPinKind = externalPinKind;
    }

    // Clears the running flag, waits for the device calls and the thread to end
    // and closes the read queue.
    void stop();

    int lastMeasurement() const { return m_lastMeasurement.load(); }
    int publishedMeasurement();
    bool handOverPending();
    void clearHandOver();

    // GUI thread: repaints the preview for rate R over `periods` bit periods.
    void paintPreview(int rate, int periods);
    // Draws the captured signal (or the no-signal line) on a W x H canvas.
    void drawWaveform(QPainter &painter, int rate, int periods, int width, int height);

    static QString formatPulseDuration(quint64 ps);
    // The measurement of one read-queue block: a block of 1024 bytes or more
    // loses its first 1024 bytes (exactly 1024 bytes measure 0); the rest goes
    // through PAWordsToLaChannel at the detection's sample rate.
    static int measureBlock(int protocolTag, WFM_LIST *store, const unsigned char *block, int length,
                            quint16 channel);
    // The 256-byte basic trigger block sent before the read queue is opened.
    static QByteArray basicTriggerBlock(quint16 channel);

signals:
    void sig_UpdateWaveformUI();

protected:
    void run() override;

private:
    int device() const;
    void programDevice();
    int measure();
    bool keepLatestBlock(bool firstOfPass);
    void restartCapture();
    void setHandOver(bool value);

    std::atomic<quint16> m_channel{0};
    qint16 m_laThreshold = 1600;
    qint16 m_i2cThreshold = 1600;
    bool m_externalPort = false;
    bool m_i2cPort = false;
    int m_externalPinKind = -1;
    const int m_protocolTag;
    const int m_device;

    std::atomic<bool> m_running{true};     // cleared once by stop()
    std::atomic<int> m_lastMeasurement{kNotMeasured};
    int m_published = kNotMeasured;        // under m_deviceMutex
    bool m_handOver = false;               // under m_handOverMutex
    QMutex m_handOverMutex;
    QMutex m_deviceMutex;

    QByteArray m_keptBlock;
    bool m_keptValid = false;
    std::unique_ptr<WFM_LIST> m_store;

    QGraphicsView *m_view = nullptr;
    QGraphicsScene *m_scene = nullptr;
    QPixmap m_pixmap;
    int m_noSignalCount = 0;
};
