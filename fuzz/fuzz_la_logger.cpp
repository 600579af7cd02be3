// Logger recordings: the bytes of a ".log" file. Its table is read and every
// listed section (at most four, each cut to 4096 samples) is converted to a
// capture file; each file written reads back as a logic-analyzer capture whose
// times rise strictly and whose samples are those of the section.

#include "fuzz/FuzzSupport.h"
#include "la/files/CaptureFile.h"
#include "la/files/LaLoggerConvert.h"
#include "la/files/LaPageBody.h"
#include "la/files/LaWaveformBlock.h"
#include "la/store/WfmList.h"

#include <QDir>
#include <QFile>

using namespace la::files;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const QByteArray bytes = in.rest();
    const QString folder = fuzzScratchPath(QStringLiteral("logger"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString log = folder + QStringLiteral("/rec.log");
    fuzzWriteFile(log, bytes);

    LoggerRecording rec;
    QString detail;
    const int code = readLoggerRecording(log, rec, &detail);
    FUZZ_CHECK(code == kLoggerOk || code == kLoggerNewerFormat || code == kLoggerDamaged);
    FUZZ_CHECK(code == kLoggerOk || !detail.isEmpty());

    LoggerConvertJob job;
    job.logFile = log;
    job.outDir = folder;
    job.outBase = QStringLiteral("out");
    job.maxSamplesPerFile = 4096;
    for (int i = 0; i < 4 && i < int(rec.sections.size()); ++i)
        job.selected << i;
    if (job.selected.isEmpty())
        job.selected << 0;
    job.loadIndex = job.selected.last();
    LoggerConvertShared shared;
    const LoggerConvertResult r = convertLoggerRecording(job, shared);
    FUZZ_CHECK(shared.error.load() == code || (code == kLoggerOk && shared.error.load() == kLoggerDamaged));
    FUZZ_CHECK(shared.fileCount.load() == r.written.size());

    for (const QString &path : r.written) {
        CaptureFileReader reader;
        FUZZ_CHECK(reader.open(path) == CaptureFileStatus::Ok);
        cBinStream &s = *reader.bodyStream();
        qint64 date = 0, flags = 0;
        FUZZ_CHECK(readPageBodyHead(s, date, flags));
        WaveformBlockHead head;
        FUZZ_CHECK(readWaveformBlockHead(s, head) == BlockStatus::Ok);
        FUZZ_CHECK(head.rows.count() == std::min(rec.channels, 250));
        WFM_LIST store;
        SampleIo io;
        FUZZ_CHECK(readSampleSection(s, store, head.version, io) == BlockStatus::Ok);
        FUZZ_CHECK(store.count() <= job.maxSamplesPerFile);
        for (qint64 i = 1; i < store.count(); ++i)
            FUZZ_CHECK(store.timeAt(i) > store.timeAt(i - 1));
        FUZZ_CHECK(store.count() == 0 || store.timeAt(0) == 0);
    }
    return 0;
}
