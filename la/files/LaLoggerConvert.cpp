/*
 * Turns the sections of a logger recording into capture files, one file per chosen section. The
 * recording is read from its end: the trailer leads to the section table, and the table leads to
 * the samples. convertLoggerRecording checks all of that first, then for each chosen row loads the
 * section into a fresh sample store and writes the store out as a page body. The shared object
 * carries progress and errors out and the stop request in, and it must outlive the call.
 * LaLoggerConverter wraps this for a caller that wants a file to load, and writeLoggerRecording
 * produces the same layout that the reader expects.
 */
#include "la/files/LaLoggerConvert.h"

#include "la/config/LaSettingsBlock.h"
#include "la/files/CaptureFile.h"
#include "la/files/LaPageBody.h"
#include "la/files/LaWaveformBlock.h"
#include "la/store/WfmList.h"
#include "la/store/LaWaveformRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>

namespace la::files {

namespace {

int fail(QString *detail, int code, const QString &why)
{
    // Returning the code lets each check report its reason and leave in one statement.
    if (detail)
        *detail = why;
    return code;
}

// Reading through a byte pointer works at any alignment, which matters because the fields are
// picked out of raw character buffers.
qint64 le64(const char *p) { return qFromLittleEndian<qint64>(reinterpret_cast<const uchar *>(p)); }
qint32 le32(const char *p) { return qFromLittleEndian<qint32>(reinterpret_cast<const uchar *>(p)); }

bool readAt(QIODevice &d, qint64 at, char *dest, qint64 n)
{
    if (!d.seek(at))
        return false;
    qint64 got = 0;
    while (got < n) {
        // A device may deliver less than was asked for, so the read goes on until n bytes are
        // there. Zero bytes counts as failure too: a short file never passes as a shorter read.
        const qint64 r = d.read(dest + got, n - got);
        if (r <= 0)
            return false;
        got += r;
    }
    return true;
}

// Samples read per piece of a section.
constexpr qint64 kPieceSamples = 65536;

} // namespace

int readLoggerRecording(QIODevice &d, LoggerRecording &rec, QString *detail)
{
    // Results of an earlier call are dropped first. After a refusal the record may still hold the
    // fields read so far, so callers must go by the return code.
    rec = LoggerRecording();
    const qint64 size = d.size();
    // The smallest valid file has a header, a section count of zero and the trailer. This check
    // also keeps the trailer position computed below from being negative.
    if (size < kLoggerHeaderBytes + 4 + kLoggerTrailerBytes)
        return fail(detail, kLoggerDamaged, QStringLiteral("the file is too short for a logger recording"));
    char head[kLoggerHeaderBytes];
    if (!readAt(d, 0, head, kLoggerHeaderBytes))
        return fail(detail, kLoggerDamaged, QStringLiteral("the header cannot be read"));
    if (std::memcmp(head, kLoggerHeadMagic, 8) != 0)
        return fail(detail, kLoggerDamaged, QStringLiteral("not a logger recording"));
    rec.version = le32(head + 8);
    // The version is judged before the other fields, since a newer format may lay them out
    // differently. It has its own code because errorText tells the user to update in this case,
    // not that the file is damaged.
    if (rec.version > kLoggerFormatVersion)
        return fail(detail, kLoggerNewerFormat, QStringLiteral("recording format %1 is newer than this program").arg(rec.version));
    if (rec.version < 1)
        return fail(detail, kLoggerDamaged, QStringLiteral("format version %1").arg(rec.version));
    rec.sampleBytes = le32(head + 12);
    rec.channels = le32(head + 16);
    rec.thresholdMv = le32(head + 20);
    rec.sampleRate = le64(head + 24);
    if (rec.sampleBytes < 1 || rec.sampleBytes > kLoggerMaxSampleBytes)
        return fail(detail, kLoggerDamaged, QStringLiteral("%1 bytes per sample").arg(rec.sampleBytes));
    // Each channel takes one bit of the sample, so 2-byte samples can hold at most 16 channels.
    if (rec.channels < 1 || rec.channels > 8 * rec.sampleBytes)
        return fail(detail, kLoggerDamaged, QStringLiteral("%1 channels in %2-byte samples").arg(rec.channels).arg(rec.sampleBytes));
    if (rec.sampleRate <= 0)
        return fail(detail, kLoggerDamaged, QStringLiteral("sample rate %1").arg(rec.sampleRate));

    char tail[kLoggerTrailerBytes];
    if (!readAt(d, size - kLoggerTrailerBytes, tail, kLoggerTrailerBytes))
        return fail(detail, kLoggerDamaged, QStringLiteral("the section table cannot be read"));
    // The writer puts this mark down last, so a recording that was cut short lacks it.
    if (std::memcmp(tail + 8, kLoggerTailMagic, 8) != 0)
        return fail(detail, kLoggerDamaged, QStringLiteral("the recording has no section table (cut short?)"));
    const qint64 tableAt = le64(tail);
    const qint64 tableEnd = size - kLoggerTrailerBytes;
    // Four bytes must remain between the table offset and the trailer for the section count.
    if (tableAt < kLoggerHeaderBytes || tableAt > tableEnd - 4)
        return fail(detail, kLoggerDamaged, QStringLiteral("section table offset %1 outside the file").arg(tableAt));
    char countBytes[4];
    if (!readAt(d, tableAt, countBytes, 4))
        return fail(detail, kLoggerDamaged, QStringLiteral("the section count cannot be read"));
    const qint32 count = le32(countBytes);
    // The count is bounded before it sizes the table buffer, so a damaged number cannot ask for a
    // huge allocation.
    if (count < 0 || count > kLoggerMaxSections)
        return fail(detail, kLoggerDamaged, QStringLiteral("%1 sections").arg(count));
    // The table has to fill the space up to the trailer exactly. The product is formed in 64 bits
    // so that it cannot overflow.
    if (qint64(count) * kLoggerTableEntryBytes != tableEnd - tableAt - 4)
        return fail(detail, kLoggerDamaged, QStringLiteral("the section table does not hold %1 sections").arg(count));
    QByteArray table(count * kLoggerTableEntryBytes, '\0');
    if (count > 0 && !readAt(d, tableAt + 4, table.data(), table.size()))
        return fail(detail, kLoggerDamaged, QStringLiteral("the section table cannot be read"));

    const qint64 record = 8 + qint64(rec.sampleBytes);
    // This is the lowest offset at which the next section may begin. Sections must therefore come
    // in file order without overlapping; gaps between them are accepted.
    qint64 next = kLoggerHeaderBytes;
    rec.sections.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const char *e = table.constData() + i * kLoggerTableEntryBytes;
        LoggerSection s;
        s.offset = le64(e);
        s.count = le64(e + 8);
        s.firstPs = le64(e + 16);
        s.lastPs = le64(e + 24);
        if (s.offset < next || s.offset > tableAt)
            return fail(detail, kLoggerDamaged, QStringLiteral("section %1 starts at %2, outside its place").arg(i + 1).arg(s.offset));
        // Dividing the space avoids the overflow that multiplying an unchecked count could cause.
        // With 2-byte samples a record is 10 bytes, so 1000 bytes ahead of the table hold at most
        // 100 samples. It also makes the product for the next offset below harmless.
        if (s.count < 0 || s.count > (tableAt - s.offset) / record)
            return fail(detail, kLoggerDamaged, QStringLiteral("section %1 announces %2 samples the file cannot hold").arg(i + 1).arg(s.count));
        // A single sample is both first and last, so its two times must agree. For an empty
        // section the times only have to be in order.
        if (s.firstPs < 0 || s.lastPs < s.firstPs || (s.count == 1 && s.lastPs != s.firstPs))
            return fail(detail, kLoggerDamaged, QStringLiteral("section %1 has the times %2 .. %3").arg(i + 1).arg(s.firstPs).arg(s.lastPs));
        next = s.offset + s.count * record;
        rec.sections.push_back(s);
    }
    return kLoggerOk;
}

int readLoggerRecording(const QString &path, LoggerRecording &rec, QString *detail)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(detail, kLoggerDamaged, QStringLiteral("cannot open %1: %2").arg(path, f.errorString()));
    // The record keeps offsets and counts but no samples, so the file may close here. Whoever
    // wants the data opens it again.
    return readLoggerRecording(f, rec, detail);
}

bool writeLoggerRecording(QIODevice &d, const LoggerRecording &h, const std::vector<std::vector<qint64>> &times,
                          const std::vector<QByteArray> &samples)
{
    // The two lists run in parallel, one entry per section. A false return can leave part of the
    // recording on the device.
    if (times.size() != samples.size() || h.sampleBytes < 1)
        return false;
    auto put32 = [](QByteArray &b, qint32 v) {
        const qint32 le = qToLittleEndian(v);
        b.append(reinterpret_cast<const char *>(&le), 4);
    };
    auto put64 = [](QByteArray &b, qint64 v) {
        const qint64 le = qToLittleEndian(v);
        b.append(reinterpret_cast<const char *>(&le), 8);
    };
    QByteArray head(kLoggerHeadMagic, 8);
    put32(head, h.version);
    put32(head, h.sampleBytes);
    put32(head, h.channels);
    put32(head, h.thresholdMv);
    put64(head, h.sampleRate);
    if (d.write(head) != head.size())
        return false;
    QByteArray table;
    // Section offsets are counted from the first byte written here, while the reader seeks from
    // the start of the device. The device must therefore stand at position 0 on entry.
    qint64 at = head.size();
    for (size_t s = 0; s < times.size(); ++s) {
        const std::vector<qint64> &t = times[s];
        if (samples[s].size() != qint64(t.size()) * h.sampleBytes)
            return false;
        QByteArray data;
        // Within a section all times come first and all states follow, and readSection relies on
        // this split when it computes its positions.
        for (qint64 v : t)
            put64(data, v);
        data.append(samples[s]);
        if (d.write(data) != data.size())
            return false;
        put64(table, at);
        put64(table, qint64(t.size()));
        // An empty section has no first or last time and is entered with 0 for both, which the
        // reader accepts.
        put64(table, t.empty() ? 0 : t.front());
        put64(table, t.empty() ? 0 : t.back());
        at += data.size();
    }
    QByteArray tail;
    put32(tail, qint32(times.size()));
    tail.append(table);
    // After the last section this offset points at the section count, which is where the reader
    // looks for the table.
    put64(tail, at);
    tail.append(kLoggerTailMagic, 8);
    return d.write(tail) == tail.size();
}

QString loggerOutputName(const QString &base, const QString &suffixFormat, int row)
{
    // Row 0 keeps the bare base name, so only the later sections get a suffix.
    if (row <= 0)
        return base;
    // The format is the program's own; only its first integer conversion is
    // used, whatever else it holds is copied as text.
    QString out = base;
    bool done = false;
    for (int i = 0; i < suffixFormat.size(); ++i) {
        const QChar c = suffixFormat.at(i);
        if (c != QLatin1Char('%') || done) {
            out += c;
            continue;
        }
        int j = i + 1;
        // A doubled percent sign ahead of the number yields a single one, as in printf.
        if (j < suffixFormat.size() && suffixFormat.at(j) == QLatin1Char('%')) {
            out += c;
            i = j;
            continue;
        }
        bool zero = false;
        if (j < suffixFormat.size() && suffixFormat.at(j) == QLatin1Char('0')) {
            zero = true;
            ++j;
        }
        int width = 0;
        // The bound stops the width at three digits, so a long row of digits cannot overflow it.
        while (j < suffixFormat.size() && suffixFormat.at(j).isDigit() && width < 100)
            width = width * 10 + suffixFormat.at(j++).digitValue();
        if (j < suffixFormat.size() && (suffixFormat.at(j) == QLatin1Char('d') || suffixFormat.at(j) == QLatin1Char('i'))) {
            // The suffix "_%03d" with row 7 becomes "_007"; without the zero the padding would be
            // spaces.
            out += QStringLiteral("%1").arg(row, width, 10, zero ? QLatin1Char('0') : QLatin1Char(' '));
            done = true;
            i = j;
        } else {
            // Any other conversion is not interpreted: the percent sign is copied, and the
            // characters after it follow as ordinary text, so "_%x" stays as it is.
            out += c;
        }
    }
    return out;
}

QString FormatHms(qint64 ms)
{
    // Negative times show as zero and parts of a second are dropped: 3,661,999 ms gives 01:01:01.
    // Hours are not wrapped at 24.
    const qint64 s = std::max<qint64>(ms, 0) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// One section in memory. The cut flag says that the sample limit left out the section's end, which
// later makes the whole conversion count as incomplete.
struct SectionStore {
    WFM_LIST store;
    bool cut = false;
};

// Reads one section into `out` (times from its first sample). kLoggerOk,
// kLoggerDamaged with a reason, or -1 when stopped.
int readSection(QIODevice &d, const LoggerRecording &rec, const LoggerSection &sec, qint64 maxSamples,
                LoggerConvertShared &shared, SectionStore &out, QString *detail)
{
    WFM_LIST &store = out.store;
    {
        QWriteLocker lock(&store.rwLock);
        store.resetToRam();
        store.clearEntries();
        store.setWidthForStateBytes(rec.sampleBytes);
    }
    // A limit of zero or below loads no samples at all; it does not mean "no limit".
    const qint64 n = std::min(sec.count, std::max<qint64>(maxSamples, 0));
    out.cut = n < sec.count;
    const int w = rec.sampleBytes;
    const int storeBytes = store.u16SampleBytes;
    std::unique_ptr<qint64[]> raw(new qint64[size_t(kPieceSamples)]);
    std::unique_ptr<quint64[]> times(new quint64[size_t(kPieceSamples)]);
    QByteArray bytes(int(kPieceSamples * w), '\0');
    // The store may use wider samples than the recording. This buffer starts as zeros and only the
    // first w bytes of each slot are ever overwritten, so the padding stays zero in every piece.
    QByteArray widened(storeBytes == w ? 0 : int(kPieceSamples * storeBytes), '\0');
    // Starting at -1 allows a first time of 0 while still demanding that each time be greater than
    // the one before.
    qint64 last = -1;
    for (qint64 done = 0; done < n;) {
        if (shared.stopRequested())
            return -1;
        const qint64 k = std::min(kPieceSamples, n - done);
        // The states begin after the times of the whole section, so the position uses sec.count
        // even when the load is cut short. With 1000 samples of 2 bytes, the state of sample 10
        // lies 8000 + 20 bytes into the section.
        if (!readAt(d, sec.offset + 8 * done, reinterpret_cast<char *>(raw.get()), 8 * k)
            || !readAt(d, sec.offset + 8 * sec.count + w * done, bytes.data(), k * w))
            return fail(detail, kLoggerDamaged, QStringLiteral("the section data cannot be read"));
        for (qint64 i = 0; i < k; ++i) {
            // Times must rise strictly and agree with the table at both ends. The check for the
            // last sample compares with sec.count, so a cut section does not trigger it.
            const qint64 t = qFromLittleEndian(raw[size_t(i)]);
            if (t <= last || (done + i == 0 && t != sec.firstPs) || t > sec.lastPs
                || (done + i == sec.count - 1 && t != sec.lastPs))
                return fail(detail, kLoggerDamaged,
                            QStringLiteral("sample %1 of the section has the time %2").arg(done + i).arg(t));
            last = t;
            // Each output file starts at time 0, whatever the section's place in the recording.
            times[size_t(i)] = quint64(t - sec.firstPs);
        }
        const quint8 *states = reinterpret_cast<const quint8 *>(bytes.constData());
        if (storeBytes != w) {
            for (qint64 i = 0; i < k; ++i)
                std::memcpy(widened.data() + i * storeBytes, bytes.constData() + i * w, size_t(w));
            states = reinterpret_cast<const quint8 *>(widened.constData());
        }
        {
            // The lock is held per piece and not across the file reads, so other users of the
            // store are not kept waiting for the disk.
            QWriteLocker lock(&store.rwLock);
            store.appendEntries(times.get(), states, k);
        }
        done += k;
        // Loading covers the range 0 to 5000; the progress of writing the file is kept separately.
        shared.progress.store(int(5000 * done / std::max<qint64>(n, 1)));
    }
    store.openForRead();
    return kLoggerOk;
}

bool writeSectionFile(const QString &path, const LoggerRecording &rec, const LoggerConvertJob &job,
                      SectionStore &sec, LoggerConvertShared &shared, bool *stopped, QString *detail)
{
    // Until commit the target is untouched, so each early return below leaves an existing file of
    // that name as it was.
    CaptureFileWriter w(path);
    if (!w.open()) {
        *detail = w.errorString();
        return false;
    }
    cBinStream &s = *w.stream();
    // The bar follows the blocks that have reached the file (the samples are
    // nearly all of the body; the rest is allowed for roughly).
    const qint64 count = sec.store.count();
    // 1000 samples of 2 bytes are announced as 10000 + 65536 bytes. The figure only scales the
    // progress bar and is no limit on the file.
    shared.startFile(count * (8 + sec.store.u16SampleBytes) + (qint64(1) << 16));
    // The counter is attached before the header is written, so that the header's bytes count as
    // well.
    s.setWrittenCounter(&shared.fileBytesWritten);
    CaptureFileHeader h;
    h.pageKind = 1;
    h.protocolId = capfile::DefaultModeId;
    h.deviceTexts = QStringList{job.deviceText};
    writeCaptureFileHeader(s, h, true);

    const int rows = std::min(rec.channels, 250);
    std::vector<CHINFO> table(static_cast<size_t>(rows));
    for (int c = 0; c < rows; ++c) {
        CHINFO &r = table[size_t(c)];
        std::memset(static_cast<void *>(&r), 0, sizeof r);
        r.iLabelType = kLaRowChannel;
        const qint32 ch = c;
        // Each row shows exactly one channel, and the row number serves as the channel number.
        r.setChannels(&ch, 1);
        r.setName(QString::asprintf("CH-%02d", c));
        r.iColorIdx = quint32(laChannelColorIndex(c));
        r.iHeight = 45;
        r.iDecodeIdx = -1;
    }
    WaveformBlockSource src;
    src.version = kWaveformBlockVersion;
    const qint64 end = count > 0 ? qint64(sec.store.timeAt(count - 1)) : 0;
    src.view.viewStart = 0;
    src.view.dataEnd = end;
    // With no samples or only one, the end time is 0. The view still gets a span of 1 so that it
    // is never empty.
    src.view.span = std::max<qint64>(end, 1);
    src.view.triggerValid = false;
    src.rows = table.data();
    src.rowCount = rows;
    src.store = &sec.store;
    SampleIo io;
    io.stop = &shared.forceStop;
    io.error = detail;

    // The body has a fixed order: page head, waveform block, settings, then the two zero counts. A
    // reader takes the parts in sequence, so a new part cannot be slipped in between.
    writePageBodyHead(s, kConvertedPageFlags);
    BlockStatus status;
    {
        QReadLocker lock(&sec.store.rwLock);
        status = writeWaveformBlock(s, src, io);
    }
    // The rows are cleared ahead of the status check so that both the early return and the normal
    // path are covered.
    for (CHINFO &r : table)
        r.clear();
    if (status != BlockStatus::Ok || shared.stopRequested()) {
        *stopped = true;
        // A stop that arrives after the block is complete still lands here, and since nothing has
        // been committed the target keeps its old content.
        w.cancel();
        return false;
    }
    TRIG_RECORD trigger{};
    writeLaSettingsV106(s, capfile::DefaultModeId, rec.sampleRate, quint32(std::max(rec.thresholdMv, 0)), trigger);
    s << qint32(0) << qint32(0);   // no cursor measurement units
    if (s.hasError() || !w.commit()) {
        *detail = w.errorString().isEmpty() ? s.errorString() : w.errorString();
        return false;
    }
    // The end value is stored only once the commit has succeeded, so a full bar means that the
    // file is in place.
    shared.fileProgress.storeRelease(kLoggerFileProgressEnd);
    return true;
}

} // namespace

LoggerConvertResult convertLoggerRecording(const LoggerConvertJob &job, LoggerConvertShared &shared)
{
    LoggerConvertResult result;
    // The shared object may come from an earlier run, so its error is reset before anything can
    // fail.
    shared.error.store(kLoggerOk);
    QFile f(job.logFile);
    if (!f.open(QIODevice::ReadOnly)) {
        result.detail = QStringLiteral("cannot open %1: %2").arg(job.logFile, f.errorString());
        shared.error.store(kLoggerDamaged);
        return result;
    }
    LoggerRecording rec;
    const int code = readLoggerRecording(f, rec, &result.detail);
    if (code != kLoggerOk) {
        shared.error.store(code);
        return result;
    }
    QString dir = job.outDir;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    // completeBaseName removes only the last extension, so "run.1.log" gives the base "run.1".
    const QString base = job.outBase.isEmpty() ? QFileInfo(job.logFile).completeBaseName() : job.outBase;

    bool complete = true;
    for (int row : job.selected) {
        if (shared.stopRequested())
            break;
        // An unknown row is skipped and marks the result as incomplete, but the remaining rows are
        // still converted.
        if (row < 0 || row >= int(rec.sections.size())) {
            complete = false;
            continue;
        }
        shared.progress.store(0);
        shared.startFile(0);
        // The store lives for one turn of the loop, so only one section is held in memory at a
        // time.
        SectionStore sec;
        const int r = readSection(f, rec, rec.sections[size_t(row)], job.maxSamplesPerFile, shared, sec, &result.detail);
        // A negative value means stopped, not damaged: the loop ends without an error code, and
        // files already finished stay in the result.
        if (r < 0)
            break;
        if (r != kLoggerOk) {
            shared.error.store(r);
            return result;
        }
        // A shortened section is still written and listed as a file; only the overall result says
        // that something is missing.
        if (sec.cut)
            complete = false;
        shared.progress.store(5000);
        // Only the base's file-name part is used: the output stays in the chosen folder.
        const QString name = QFileInfo(loggerOutputName(base, job.outSuffixFormat, row)).fileName();
        const QString path = dir + name + QStringLiteral(".PLW");
        bool stopped = false;
        QString why;
        if (!writeSectionFile(path, rec, job, sec, shared, &stopped, &why)) {
            if (!stopped) {
                result.detail = why;
                complete = false;
            }
            break;
        }
        result.written << path;
        // The file to load is named only after it has been written, so the name stays empty if
        // that row was not selected or not reached.
        if (row == job.loadIndex)
            result.loadFile = path;
        shared.fileCount.fetch_add(1);
    }
    result.complete = complete && !shared.stopRequested();
    return result;
}

QString LaLoggerConverter::convertLoggerFile(const QString &logFile, const QString &outDir, const QList<int> *selected,
                                             int loadIndex, LoggerConvertShared &shared, bool *cvtOk)
{
    LoggerConvertJob job;
    job.logFile = logFile;
    job.outDir = outDir;
    job.outBase = m_base;
    job.outSuffixFormat = m_suffix;
    // A null selection becomes an empty list, which converts nothing; it does not stand for all
    // sections.
    job.selected = selected ? *selected : QList<int>();
    job.loadIndex = loadIndex;
    job.maxSamplesPerFile = m_maxSamples;
    // The pointer lets fileLoadProgress follow the running conversion. It is cleared right after
    // the call, because the shared object belongs to the caller and may be gone later.
    m_active.store(&shared);
    const LoggerConvertResult r = convertLoggerRecording(job, shared);
    m_active.store(nullptr);
    m_error.store(shared.error.load());
    m_detail = r.detail;
    if (cvtOk)
        *cvtOk = r.complete;
    return r.loadFile;
}

int LaLoggerConverter::fileLoadProgress() const
{
    const LoggerConvertShared *s = m_active.load();
    // Outside a conversion there is nothing to ask, and the progress reads as 0.
    return s ? s->fileLoadProgress() : 0;
}

QString LaLoggerConverter::errorText(int code) const
{
    if (code == kLoggerNewerFormat)
        return QStringLiteral("This Logger file cannot be converted.\r\nPlease update the software to the latest version.");
    if (code == kLoggerDamaged)
        return QStringLiteral("This Logger file cannot be converted.\r\nThe section table at the end of the file is damaged.");
    // Other codes, including success, have no message, so an empty text means there is nothing to
    // show.
    return QString();
}

QString LaLoggerConverter::lastDetail() const
{
    // The text is a plain member set near the end of convertLoggerFile, so it should be read after
    // that call has returned.
    return m_detail;
}

} // namespace la::files
