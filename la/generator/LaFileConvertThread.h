#pragma once
// The worker thread of a generator export: runs one of the three writers and
// reports its progress and the converted range to the page.

#include "la/generator/GeneratorExport.h"

#include <QThread>

class LaFileConvertThread : public QThread {
    Q_OBJECT
public:
    enum Mode { PatternVectors = 0, CommandVectors = 1, GeneratorWaveform = 2 };

    // The store and the stop byte belong to the page and outlive the thread;
    // the signal list (waveform files) is made by the page from its label rows
    // before the thread starts.
    LaFileConvertThread(int mode, const QString &path, const WFM_LIST *store, const GeneratorExportSettings &settings,
                        GeneratorStopFlag *stopFlag, const QVector<ExportSignalRecord> &signalList = {});

    double progress() const { return m_progress.load(); }

public slots:
    void on_UpdateProgress();

signals:
    // flag 23: running (progress 0..1); 24: finished (progress 0).
    void sig_UpdateSaveProgress(double dbProgress, int iFlag);
    void sig_UpdateCvtInfo(quint64 i64StartTimestamp, quint64 i64EndTimestamp, quint64 i64StartIndex,
                           quint64 i64EndIndex);

protected:
    void run() override;

private:
    int m_mode;
    QString m_path;
    const WFM_LIST *m_store;
    const GeneratorExportSettings m_settings;
    GeneratorProgress m_progress{0.0};
    GeneratorStopFlag *m_stopFlag;
    QVector<ExportSignalRecord> m_signals;
};
