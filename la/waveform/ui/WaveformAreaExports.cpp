// The waveform area's sample exports: its label rows and trigger handed to the
// export engine of la/files, which streams over the session's store.

#include "la/waveform/ui/WaveformArea.h"

#include "la/files/LaWaveformFiles.h"
#include "la/files/SampleExport.h"
#include "la/store/WfmList.h"

std::vector<la::files::ExportRow> WaveformArea::exportRows() const
{
    return la::files::exportRowsOf(const_cast<LaLabelTable &>(m_table).rows(), m_table.count(), *m_session);
}

bool WaveformArea::onSaveBinFile(const QString &strFileName, int *piProgress, qint64 i64StartTS, qint64 i64EndTS,
                                 qint64 i64SampleRate, int, bool fIsStateMode, const volatile quint8 *pfForceStop)
{
    QReadLocker lock(&m_store->rwLock);
    return la::files::saveBinFile(la::files::exportJobOf(*m_session, {}, piProgress, i64StartTS, i64EndTS, i64SampleRate,
                                          fIsStateMode, pfForceStop, m_keepUnfinishedExport, m_exportProgress),
                                  strFileName);
}

bool WaveformArea::onSaveTrBinFile(const QString &strFileName, int *piProgress, qint64 i64StartTS, qint64 i64EndTS,
                                   int iDataBit, int, bool, const volatile quint8 *pfForceStop)
{
    QReadLocker lock(&m_store->rwLock);
    la::files::ExportJob j =
        la::files::exportJobOf(*m_session, {}, piProgress, i64StartTS, i64EndTS, 0, false, pfForceStop, m_keepUnfinishedExport, m_exportProgress);
    j.timeOffsetPs = m_trigValid ? m_trigPos : 0;
    return la::files::saveTimestampBinFile(j, strFileName, iDataBit);
}

bool WaveformArea::onSaveMatlabFile(const QString &strFileName, int *piProgress, qint64 i64StartTS,
                                    qint64 i64EndTS, qint64 i64SampleRate, int, bool fIsStateMode,
                                    const volatile quint8 *pfForceStop)
{
    QReadLocker lock(&m_store->rwLock);
    return la::files::saveMatlabFile(la::files::exportJobOf(*m_session, exportRows(), piProgress, i64StartTS, i64EndTS,
                                             i64SampleRate, fIsStateMode, pfForceStop, m_keepUnfinishedExport, m_exportProgress),
                                     strFileName);
}

bool WaveformArea::onSaveVCDFile(const QString &strFileName, int *piProgress, qint64 i64StartTS, qint64 i64EndTS,
                                 qint64 i64SampleRate, int, bool, const volatile quint8 *pfForceStop)
{
    QReadLocker lock(&m_store->rwLock);
    return la::files::saveVcdFile(la::files::exportJobOf(*m_session, exportRows(), piProgress, i64StartTS, i64EndTS,
                                          i64SampleRate, false, pfForceStop, m_keepUnfinishedExport, m_exportProgress),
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
    la::files::ExportJob j = la::files::exportJobOf(*m_session, exportRows(), piProgress, i64StartTS, i64EndTS,
                                     i64SampleRate, false, pfForceStop, m_keepUnfinishedExport, m_exportProgress);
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
