#include "pa/framework/PACapture.h"

#include "core/device/DrvLib.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PATrace.h"
#include "pa/framework/ProtocolRegistry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

#include <memory>
#include <vector>

PACapture::PACapture(quint32 deviceSlot, PAModuleCtx *ctx) : m_slot(deviceSlot), m_ctx(ctx) {}

void PACapture::SetOutputs(PADataModel *mainModel, PADataModel *secondModel, WFM_LIST *trace, LaBlockSummary *summary)
{
    m_mainModel = mainModel;
    m_secondModel = secondModel;
    m_mainStore = mainModel ? mainModel->Store() : nullptr;
    m_secondStore = (mainModel && secondModel) ? secondModel->Store() : nullptr;
    m_trace = trace;
    m_summary = summary;
}

bool PACapture::check(bool ok, const char *call)
{
    if (!ok) {
        m_failed.append(QString::fromLatin1(call));
        emit sigDriverError(QString::fromLatin1(call));
    }
    return ok;
}

void PACapture::process()
{
    DrvLib::UseGuard guard;
    // The stop flag starts clear with the worker (one run per worker); a stop
    // the page asked for before this thread got here must not be forgotten.
    m_failed.clear();

    quint8 *rawBlock = nullptr;
    const qint32 answered = PABuildFwParam(m_ctx, &rawBlock);
    std::unique_ptr<quint8[]> block(rawBlock);
    const qint32 blockLength = answered < 0 ? -answered : answered;

    check(DrvLib::paSetWatchDog(m_slot, false), "paSetWatchDog");

    std::vector<quint8> blob(PAParam::MaxBlobLength, 0);
    const qint32 blobLength = PAGetParam(m_ctx, blob.data(), PAParam::MaxBlobLength);
    if (blobLength >= PAParam::ChannelMask + 2) {
        const quint8 *b = blob.data();
        m_sampleRate = PAGetLE<quint64>(b, PAParam::SampleRate);
        check(DrvLib::paSetSampleRate(m_slot, qint64(m_sampleRate)), "paSetSampleRate");
        const bool port = b[PAParam::PortFlag] != 0;
        if (port)
            check(DrvLib::paSetI2CThreshold(m_slot, PAGetLE<quint16>(b, PAParam::PortThreshold)), "paSetI2CThreshold");
        else
            check(DrvLib::paSetLAThreshold(m_slot, PAGetLE<quint16>(b, PAParam::ProbeThreshold)), "paSetLAThreshold");
        check(DrvLib::paEnableExtPin(m_slot, port), "paEnableExtPin");
        check(DrvLib::paSetSelI2CPort(m_slot, PAGetLE<qint32>(b, PAParam::ProtocolId) == 100 ? 1 : 0),
              "paSetSelI2CPort");
        check(DrvLib::paEnableLAMode(m_slot, b[PAParam::TraceFlag] != 0), "paEnableLAMode");
        check(DrvLib::paSetChMask(m_slot, PAGetLE<quint16>(b, PAParam::ChannelMask)), "paSetChMask");
    } else {
        m_failed.append(QStringLiteral("GetParam"));
        emit sigDriverError(QStringLiteral("GetParam"));
    }
    check(DrvLib::paSetStateMode(m_slot, true, 3), "paSetStateMode");
    check(DrvLib::paSetStateMode(m_slot, false, 2), "paSetStateMode");
    check(DrvLib::paSetBlockSize(m_slot, 8), "paSetBlockSize");
    check(DrvLib::paSetTimeOutValue(m_slot, 0), "paSetTimeOutValue");
    check(DrvLib::paSetPassCnt(m_slot, 0), "paSetPassCnt");
    check(DrvLib::paSendCmd(m_slot, 1, block.get(), blockLength), "paSendCmd");
    QThread::msleep(50);
    block.reset();

    m_queueDepth = 32000;
    if (m_mainModel) {
        const QDateTime now = QDateTime::currentDateTime();
        m_mainModel->SetStartTime(now);
        if (m_secondModel)
            m_secondModel->SetStartTime(now);
    }
    const bool queueOpen = check(DrvLib::paInitReadQueue(m_slot, 8, 32000), "paInitReadQueue");

    if (m_trace) {
        PATraceClear(m_trace);
        PASetSinks(m_ctx, m_mainStore, m_trace, 0, m_secondStore);
    }
    m_maxDataLost = 0;
    emit SetRunning();
    // Without a read queue there is nothing to read; the run ends as after a stop.
    if (queueOpen)
        readLoop();
    check(DrvLib::paCloseReadQueue(m_slot), "paCloseReadQueue");
    if (m_trace)
        PATraceRebuildSummary(m_trace, m_summary);
    check(DrvLib::paSetWatchDog(m_slot, true), "paSetWatchDog");

    emit sigUpdateSampleRate(m_sampleRate);
    emit ClearRunning();
    emit finished();
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        QThread::currentThread()->quit();
}

void PACapture::readLoop()
{
    auto feed = [this](const unsigned char *data, qint32 bytes, qint32 mode) {
        const qint32 lost = PAFeed(m_ctx, reinterpret_cast<const quint32 *>(data), bytes, mode);
        if (lost > m_maxDataLost) {
            m_maxDataLost = lost;
            emit sigDataLost(lost);
        }
    };
    qint32 mode = 3;
    bool stopFailed = false;   // reported once: paStop is repeated on every pass while draining
    QElapsedTimer sinceStop;
    for (;;) {
        if (m_stop.load(std::memory_order_relaxed)) {
            if (!DrvLib::paStop(m_slot) && !stopFailed) {
                stopFailed = true;
                check(false, "paStop");
            }
            if (mode == 3)
                return;
            if (mode == 2) {
                mode = 1;
                sinceStop.start();
            }
        }
        unsigned char *data = nullptr;
        int32_t bytes = 8192;
        if (m_reader)
            m_reader(&data, &bytes);
        else
            DrvLib::paReadQueueData(m_slot, &data, &bytes);
        if (!data || bytes <= 0) {
            if (mode != 1) {
                // Nothing queued yet: wait a little instead of spinning on the queue.
                if (m_idleWaitMs > 0)
                    QThread::msleep(quint32(m_idleWaitMs));
                continue;
            }
            feed(nullptr, 0, 0);
            return;
        }
        feed(data, bytes, mode);
        if (mode == 3)
            mode = 2;
        if (mode == 1 && sinceStop.elapsed() >= m_drainLimitMs) {
            // A driver that keeps delivering after a stop cannot hold the
            // capture open for ever: end with the final call now.
            feed(nullptr, 0, 0);
            return;
        }
    }
}
