// The waveform area's sample exports: its label rows and trigger handed to the
// export engine of la/files, which streams over the area's store.

#include "la/waveform/ui/WaveformArea.h"

#include "la/decode/LaBusValue.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/files/SampleExport.h"
#include "la/store/WfmList.h"

namespace {

la::files::ExportJob areaJob(const WaveformArea &area, WFM_LIST *store, std::vector<la::files::ExportRow> rows,
                             int *progress, qint64 start, qint64 end, qint64 rate, bool stateMode,
                             const volatile quint8 *stop)
{
    la::files::ExportJob j;
    j.store = store;
    j.startTs = start;
    j.endTs = end;
    j.sampleRate = rate;
    j.stateMode = stateMode;
    j.rows = std::move(rows);
    j.progress = progress;
    j.stop = stop;
    j.keepUnfinished = area.keepUnfinishedExport();
    j.formatBus = [](const quint8 *value, int bits, int radix, std::string &out) {
        out = LaBusValue(value, (bits + 7) / 8, bits).toString(radix).toLatin1().toStdString();
    };
    return j;
}

} // namespace

std::vector<la::files::ExportRow> WaveformArea::exportRows() const
{
    std::vector<la::files::ExportRow> rows;
    for (int i = 0; i < m_table.count(); ++i) {
        const CHINFO &c = m_table.row(i);
        la::files::ExportRow r;
        // Bus and protocol rows keep their kinds; oscilloscope rows export nothing.
        r.kind = int(c.iLabelType);
        r.name = c.name().toUtf8();
        int inputs = 0;
        const int *decoderChannels = c.iLabelType == kLaRowProtocol ? decoderChannelList(i, &inputs) : nullptr;
        if (decoderChannels && inputs > 0) {
            // A protocol row exports the channels its decoder reads, in input order.
            for (int k = 0; k < inputs; ++k) {
                if (decoderChannels[k] >= 0)
                    r.channels.push_back(decoderChannels[k]);
            }
        } else if (c.piChList) {
            r.channels.assign(c.piChList, c.piChList + qMax(0, c.iChCount));
        }
        r.radix = c.iValueType;
        LaDecodeHandler *h = c.iLabelType == kLaRowProtocol ? decoderAt(i) : nullptr;
        if (h && h->hasResults()) {
            r.firstTextPs = h->firstResultTime();
            r.texts = [h](la::files::ExportTextGroup *g) {
                if (!g)
                    return h->nextExportText(nullptr);
                LaDecodeExportRecord rec;
                if (!h->nextExportText(&rec))
                    return false;
                g->startPs = rec.startPs;
                g->endPs = rec.endPs;
                g->text = QByteArray(rec.text);
                return true;
            };
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

bool WaveformArea::onSaveBinFile(const QString &strFileName, int *piProgress, qint64 i64StartTS, qint64 i64EndTS,
                                 qint64 i64SampleRate, int, bool fIsStateMode, const volatile quint8 *pfForceStop)
{
    QReadLocker lock(&m_store->rwLock);
    return la::files::saveBinFile(areaJob(*this, m_store, {}, piProgress, i64StartTS, i64EndTS, i64SampleRate,
                                          fIsStateMode, pfForceStop),
                                  strFileName);
}

bool WaveformArea::onSaveTrBinFile(const QString &strFileName, int *piProgress, qint64 i64StartTS, qint64 i64EndTS,
                                   int iDataBit, int, bool, const volatile quint8 *pfForceStop)
{
    QReadLocker lock(&m_store->rwLock);
    la::files::ExportJob j =
        areaJob(*this, m_store, {}, piProgress, i64StartTS, i64EndTS, 0, false, pfForceStop);
    j.timeOffsetPs = m_trigValid ? m_trigPos : 0;
    return la::files::saveTimestampBinFile(j, strFileName, iDataBit);
}

bool WaveformArea::onSaveMatlabFile(const QString &strFileName, int *piProgress, qint64 i64StartTS,
                                    qint64 i64EndTS, qint64 i64SampleRate, int, bool fIsStateMode,
                                    const volatile quint8 *pfForceStop)
{
    QReadLocker lock(&m_store->rwLock);
    return la::files::saveMatlabFile(areaJob(*this, m_store, exportRows(), piProgress, i64StartTS, i64EndTS,
                                             i64SampleRate, fIsStateMode, pfForceStop),
                                     strFileName);
}

bool WaveformArea::onSaveVCDFile(const QString &strFileName, int *piProgress, qint64 i64StartTS, qint64 i64EndTS,
                                 qint64 i64SampleRate, int, bool, const volatile quint8 *pfForceStop)
{
    QReadLocker lock(&m_store->rwLock);
    return la::files::saveVcdFile(areaJob(*this, m_store, exportRows(), piProgress, i64StartTS, i64EndTS,
                                          i64SampleRate, false, pfForceStop),
                                  strFileName);
}

quint64 WaveformArea::GetEstimateBinFileSize(qint64 i64StartTS, qint64 i64EndTS, qint64 i64SampleRate,
                                             bool fStateMode)
{
    QReadLocker lock(&m_store->rwLock);
    return la::files::estimateBinFileSize(*m_store, i64StartTS, i64EndTS, i64SampleRate, fStateMode);
}

quint64 WaveformArea::GetEstimateMatlabFileSize(qint64 i64StartTS, qint64 i64EndTS, qint64 i64SampleRate,
                                                bool fIsStateMode)
{
    QReadLocker lock(&m_store->rwLock);
    return la::files::estimateMatlabFileSize(*m_store, exportRows(), i64StartTS, i64EndTS, i64SampleRate,
                                             fIsStateMode);
}

quint64 WaveformArea::GetEstimateVCDFileSize(qint64 i64StartTS, qint64 i64EndTS, qint64 i64SampleRate, bool)
{
    QReadLocker lock(&m_store->rwLock);
    return la::files::estimateVcdFileSize(*m_store, exportRows(), i64StartTS, i64EndTS, i64SampleRate);
}

bool WaveformArea::saveTextExport(TextExportKind kind, const QString &strFileName, int *piProgress,
                                  qint64 i64StartTS, qint64 i64EndTS, qint64 i64SampleRate, int iFlag,
                                  const volatile quint8 *pfForceStop)
{
    QReadLocker lock(&m_store->rwLock);
    la::files::ExportJob j = areaJob(*this, m_store, exportRows(), piProgress, i64StartTS, i64EndTS,
                                     i64SampleRate, false, pfForceStop);
    j.timeOffsetPs = m_trigValid ? m_trigPos : 0;
    switch (kind) {
    case TextPerSample: return la::files::saveSampleText(j, strFileName, iFlag);
    case TextPerStoredSample: return la::files::saveStateText(j, strFileName, iFlag);
    default: return la::files::saveTransText(j, strFileName, iFlag);
    }
}

bool WaveformArea::onSaveSampleText(const QString &strFileName, int *piProgress, qint64 i64StartTS,
                                    qint64 i64EndTS, qint64 i64SampleRate, int iFlag,
                                    const volatile quint8 *pfForceStop)
{
    return saveTextExport(TextPerSample, strFileName, piProgress, i64StartTS, i64EndTS, i64SampleRate, iFlag,
                          pfForceStop);
}

bool WaveformArea::onSaveStateText(const QString &strFileName, int *piProgress, qint64 i64StartTS,
                                   qint64 i64EndTS, qint64 i64SampleRate, int iFlag,
                                   const volatile quint8 *pfForceStop)
{
    return saveTextExport(TextPerStoredSample, strFileName, piProgress, i64StartTS, i64EndTS, i64SampleRate, iFlag,
                          pfForceStop);
}

bool WaveformArea::onSaveTransText(const QString &strFileName, int *piProgress, qint64 i64StartTS,
                                   qint64 i64EndTS, qint64 i64SampleRate, int iFlag,
                                   const volatile quint8 *pfForceStop)
{
    return saveTextExport(TextPerChange, strFileName, piProgress, i64StartTS, i64EndTS, i64SampleRate, iFlag,
                          pfForceStop);
}

quint64 WaveformArea::GetEstimateSampleFileSize(qint64 i64StartTS, qint64 i64EndTS, qint64 i64SampleRate)
{
    QReadLocker lock(&m_store->rwLock);
    return la::files::estimateSampleTextSize(*m_store, exportRows(), i64StartTS, i64EndTS, i64SampleRate);
}

quint64 WaveformArea::GetEstimateTransFileSize(qint64 i64StartTS, qint64 i64EndTS, qint64)
{
    QReadLocker lock(&m_store->rwLock);
    return la::files::estimateTransTextSize(*m_store, exportRows(), i64StartTS, i64EndTS);
}

quint64 WaveformArea::GetEstimateStateFileSize(qint64 i64StartTS, qint64 i64EndTS, qint64)
{
    QReadLocker lock(&m_store->rwLock);
    return la::files::estimateStateTextSize(*m_store, exportRows(), i64StartTS, i64EndTS);
}
