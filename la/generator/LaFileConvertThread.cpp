/*
 * Runs one generator export on a worker thread: run() passes the settings to the writer its mode
 * selects, then emits the finished flag and the converted range. Progress travels through an
 * atomic that the writer fills and on_UpdateProgress() reports when called.
 */
#include "la/generator/LaFileConvertThread.h"

LaFileConvertThread::LaFileConvertThread(int mode, const QString &path, const WFM_LIST *store,
                                         const GeneratorExportSettings &settings, GeneratorStopFlag *stopFlag,
                                         const QVector<ExportSignalRecord> &signalList)
    : m_mode(mode), m_path(path), m_store(store), m_settings(settings), m_stopFlag(stopFlag), m_signals(signalList)
{
}

void LaFileConvertThread::on_UpdateProgress()
{
    emit sig_UpdateSaveProgress(m_progress.load(), 23);
}

void LaFileConvertThread::run()
{
    ConvertedRange range;
    // Stands in when no stop flag was passed, since the writers take a reference; static keeps it
    // valid for the whole run.
    static const GeneratorStopFlag neverStop{0};
    const GeneratorStopFlag &stop = m_stopFlag ? *m_stopFlag : neverStop;
    switch (m_mode) {
    case PatternVectors:
        WritePatternVectorFile(m_path, m_store, m_settings, m_progress, stop, range);
        break;
    case CommandVectors:
        WriteCommandVectorFile(m_path, m_store, m_settings, m_progress, stop, range);
        break;
    case GeneratorWaveform:
        WriteGeneratorWaveformFile(m_path, m_store, m_settings, m_progress, stop, range, m_signals);
        break;
    default:
        break;
    }
    emit sig_UpdateSaveProgress(0.0, 24);
    emit sig_UpdateCvtInfo(range.startTimestamp, range.endTimestamp, range.startIndex, range.endIndex);
}
