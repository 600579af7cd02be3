/*
 * Turns the capture settings into stream form and back, both as the versioned block and as the
 * oscilloscope section, which share the entry and sample helpers. Writers put down the pair count,
 * then all channel entries, then all samples, and the readers depend on exactly this order because
 * nothing in the stream names a field. A section flag selects between the two forms wherever their
 * counts or fields differ. readLaSettings fills a copy and assigns it to the caller's object once
 * everything has been read, and readDsoWaveforms does the same with the channel list, so a refused
 * stream changes neither.
 */
#include "la/config/LaSettingsBlock.h"

#include "core/storage/cBinStream.h"

#include <QCoreApplication>

#include <cstring>
#include <memory>

LaCaptureSettings::LaCaptureSettings()
{
    std::memset(&trigger, 0, sizeof trigger);
}

LaCaptureSettings::LaCaptureSettings(const LaCaptureSettings &o)
{
    *this = o;
}

// The copy constructor and both ends of readLaSettings go through this list, so a field added to
// the struct but not here would be lost whenever a block is read.
LaCaptureSettings &LaCaptureSettings::operator=(const LaCaptureSettings &o)
{
    // memcpy must not get overlapping areas, which self-assignment would give it below.
    if (this == &o)
        return *this;
    marker = o.marker;
    version = o.version;
    workMode = o.workMode;
    threshold[0] = o.threshold[0];
    threshold[1] = o.threshold[1];
    memorySize = o.memorySize;
    clockMode = o.clockMode;
    std::memcpy(&trigger, &o.trigger, sizeof trigger);
    sampleRate = o.sampleRate;
    capturedRate = o.capturedRate;
    glitch = o.glitch;
    swFilter = o.swFilter;
    std::memcpy(savedTriggers.records(), o.savedTriggers.records(), sizeof(TRIG_RECORD) * size_t(kLaTrigTypeCount));
    startTime = o.startTime;
    trigTime = o.trigTime;
    stopTime = o.stopTime;
    stopWithTime = o.stopWithTime;
    stopTimeMs = o.stopTimeMs;
    dsoRate = o.dsoRate;
    dsoValue = o.dsoValue;
    dsoPairs = o.dsoPairs;
    dso = o.dso;
    dsoIdentity = o.dsoIdentity;
    portMapping = o.portMapping;
    return *this;
}

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LaSettingsBlock", text);
}

void addProgress(qint64 *progress, qint64 n)
{
    if (progress)
        *progress += n;
}

void writeRaw(cBinStream &out, const void *data, int n)
{
    out.writeRawData(static_cast<const char *>(data), n);
}

// Reads exactly n raw bytes (short reads in block mode are repeated).
bool readRaw(cBinStream &in, void *data, qint64 n)
{
    char *p = static_cast<char *>(data);
    while (n > 0) {
        // The chunk limit keeps the length within int, which a qint64 n need not do.
        const int got = in.readRawData(p, int(qMin<qint64>(n, 0x40000000)));
        // No progress counts as failure; otherwise a stream that has run out would keep the loop
        // going for ever.
        if (got <= 0)
            return false;
        p += got;
        n -= got;
    }
    return !in.hasError();
}

// The sample count an entry's record carries in the file: bytes, except for
// format 3 in the block, which counts 16-bit samples.
qint64 fileCount(const DsoWaveEntry &e, bool section)
{
    // Example: byteCount 2000 in format 3 gives 1000 in the block and 2000 in the section; in
    // another format both give 2000.
    return (!section && e.brandId == 3) ? e.byteCount / 2 : e.byteCount;
}

void writeEntry(cBinStream &out, const DsoWaveEntry &e, bool section)
{
    out << e.reserved << e.gain << e.zeroCode << e.offset << e.probe << e.triggerIndex << fileCount(e, section)
        << e.sampleIntervalPs << e.flags << e.probeIsDivider << e.brandId << e.viewFlags;
}

// Bytes an entry's samples take in the file.
qint64 sampleBytes(qint64 count, qint32 format, qint32 version, bool section)
{
    // Example for a count of 500: the section takes 500 bytes, a block up to version 110 takes
    // 1000 in whatever format, a later block takes 1000 for format 3 and 500 otherwise.
    if (count <= 0)
        return 0;
    if (section)
        return count;
    if (version <= 110)
        return 2 * count;
    return format == 3 ? 2 * count : count;
}

qint64 sampleBytes(const DsoWaveEntry &e, qint32 version, bool section)
{
    return sampleBytes(fileCount(e, section), e.brandId, version, section);
}

bool readEntries(cBinStream &in, QVector<DsoWaveEntry> &entries, qint32 n, qint32 version, bool section,
                 QString *error)
{
    // Smallest entry: 4 doubles, 2 x int32, int32 count, int64, 2 x int16.
    if (!in.checkCount(quint64(n), 48)) {
        *error = tr("The oscilloscope channel count is larger than the data.");
        return false;
    }
    entries.resize(n);
    // The counts wait here until the samples are read: all entries precede the first sample, and a
    // count becomes a byte size only with the format, which follows it in the entry.
    QVector<qint64> counts(n);
    for (int k = 0; k < n; ++k) {
        DsoWaveEntry &e = entries[k];
        in >> e.reserved >> e.gain >> e.zeroCode >> e.offset >> e.probe >> e.triggerIndex;
        if (version < 115 && !section) {
            qint32 c = 0;
            in >> c;
            counts[k] = c;
        } else {
            in >> counts[k];
        }
        in >> e.sampleIntervalPs >> e.flags >> e.probeIsDivider;
        if (version > 110 || section)
            in >> e.brandId;
        if (version > 113 || section)
            in >> e.viewFlags;
        if (counts[k] < 0) {
            *error = tr("An oscilloscope channel has a negative sample count.");
            return false;
        }
    }
    if (in.hasError()) {
        *error = in.errorString();
        return false;
    }
    for (int k = 0; k < n; ++k) {
        DsoWaveEntry &e = entries[k];
        const qint64 bytes = sampleBytes(counts[k], e.brandId, version, section);
        e.byteCount = bytes;
        if (bytes == 0)
            continue;
        // The stream check comes before the resize, so a false size allocates nothing; the second
        // test keeps the size within the int used for the resize.
        if (!in.checkCount(quint64(bytes), 1) || bytes > 0x7fffffff) {
            *error = tr("The oscilloscope samples are larger than the data.");
            return false;
        }
        e.samples.resize(int(bytes));
        if (!readRaw(in, e.samples.data(), bytes)) {
            *error = tr("The oscilloscope samples are cut short.");
            return false;
        }
        // Older blocks hold two bytes per sample without saying so; the entry
        // says it now (format 3), so writing it again keeps every byte.
        if (!section && version <= 110)
            e.brandId = 3;
    }
    return true;
}

// Indexed by an entry's brandId. readLaSettings tests for 0 to 8 before it looks here, so a
// further label needs a wider test there.
const char *const kBrandLabels[] = {"", ":Tavik", ":Agilent", ":GwInstek", ":HAMEG", ":Keysight", ":LeCroy", ":R & S", ":Tektronix"};

} // namespace

// The order of the steps matters, as each works on the result of the one before. With marker 257,
// type 4 of version 103 becomes 5 and then 6, and type 50 of version 108 becomes 51 and falls back
// to 50. With the converted marker, type 4 of version 106 stays 4. Negative types pass unchanged.
qint32 laRenumberTriggerType(qint32 type, qint32 version, qint32 marker)
{
    if (version <= 103 && type >= 4)
        ++type;
    if (version <= 108 && type >= 0 && marker != kLaSettingsMarkerConverted)
        ++type;
    if (type == 51)
        type = 50;
    return type;
}

// The block gets the current marker and version whatever s.marker and s.version say, so settings
// read from an old file are written in the new form. s.sampleRate has no place of its own; the
// reader takes the rate from the trigger record.
void writeLaSettings(cBinStream &out, const LaCaptureSettings &s, bool settingsOnly, qint64 *progress)
{
    out << kLaSettingsMarker << kLaSettingsVersion << s.workMode << s.threshold[0] << s.threshold[1] << s.memorySize
        << s.clockMode;
    writeRaw(out, &s.trigger, kTrigRecordSize);
    out << s.capturedRate;
    writeRaw(out, &s.glitch, 24);
    writeRaw(out, &s.swFilter, int(sizeof(SWFilterSettings)));
    s.savedTriggers.save(out);
    out << s.startTime << s.trigTime << s.stopTime << s.stopWithTime << s.stopTimeMs;
    out << s.dsoRate << qint32(1);
    // The smaller number wins so that the loops stay inside s.dso: dsoPairs 3 with 4 entries
    // writes 2 pairs.
    const qint32 pairs = settingsOnly ? 0 : qMin(s.dsoPairs, qint32(s.dso.size() / 2));
    out << pairs;
    addProgress(progress, 1000);
    for (int i = 0; i < 2 * pairs; ++i)
        writeEntry(out, s.dso[i], false);
    for (int i = 0; i < 2 * pairs; ++i) {
        const DsoWaveEntry &e = s.dso[i];
        const qint64 bytes = sampleBytes(e, kLaSettingsVersion, false);
        // Samples missing from memory are written as zeros so the reader stays in step.
        QByteArray data = e.samples.left(int(bytes));
        if (data.size() < bytes)
            data.append(QByteArray(int(bytes - data.size()), '\0'));
        writeRaw(out, data.constData(), data.size());
    }
    // Cut after the conversion, since the limit of 31 holds for local 8-bit bytes, not for
    // characters.
    const QByteArray id = s.dsoIdentity.toLocal8Bit().left(31);
    out << id.constData();
    out << s.portMapping;
    addProgress(progress, 2000);
}

bool readLaSettings(cBinStream &in, LaCaptureSettings &dest, QString *errorOut, qint64 *progress,
                    QString *dsoInfoText)
{
    QString localError;
    QString &error = errorOut ? *errorOut : localError;
    // The copy starts from dest, not from defaults. What an old version lacks and no line below
    // resets therefore keeps the caller's value, such as the second threshold, the saved triggers,
    // the identity and the port mapping.
    std::unique_ptr<LaCaptureSettings> sp(new LaCaptureSettings(dest));
    LaCaptureSettings &s = *sp;
    auto fail = [&](const QString &why) {
        // An empty reason asks for the stream's own error text; when that is empty too, the
        // general message stands in.
        error = in.hasError() && why.isEmpty() ? in.errorString() : why;
        if (error.isEmpty())
            error = tr("The capture settings are cut short.");
        return false;
    };
    qint32 m = 0, v = 0;
    in >> m >> v;
    // Tested before the marker, so that a stream cut here is reported as cut and not as an unknown
    // marker.
    if (in.hasError())
        return fail(QString());
    if (m != kLaSettingsMarker && m != kLaSettingsMarkerConverted)
        return fail(tr("The capture settings block has an unknown marker (%1).").arg(m));
    if (v < 100 || v > kLaSettingsVersion)
        return fail(tr("The capture settings block has an unknown version (%1).").arg(v));
    s.marker = m;
    s.version = v;
    in >> s.workMode >> s.threshold[0];
    if (v > 112)
        in >> s.threshold[1];
    in >> s.memorySize;
    s.clockMode = 0;
    if (v != 100)
        in >> s.clockMode;
    if (!readRaw(in, &s.trigger, kTrigRecordSize))
        return fail(QString());
    s.trigger.i32TrigType = laRenumberTriggerType(s.trigger.i32TrigType, v, m);
    // Must precede the captured rate, which blocks up to 107 do not hold and which then takes this
    // value. A record without a positive rate leaves the sample rate as it was.
    if (qint64(s.trigger.u64SampleRate) > 0)
        s.sampleRate = qint64(s.trigger.u64SampleRate);
    addProgress(progress, 1000);
    if (v > 107)
        in >> s.capturedRate;
    else
        s.capturedRate = s.sampleRate;
    // Reset even when the block holds no filter, or the caller's old filter would survive in the
    // copy.
    s.glitch = GlitchFilterData();
    if (v > 101 && !readRaw(in, &s.glitch, 24))
        return fail(QString());
    s.swFilter = SWFilterSettings();
    s.swFilter.widthValid = false;
    if (v > 111 && !readRaw(in, &s.swFilter, int(sizeof(SWFilterSettings))))
        return fail(QString());
    if (v > 102) {
        qint32 count = 0;
        in >> count;
        if (count < 0 || !in.checkCount(quint64(count), quint64(kTrigRecordSize)))
            return fail(tr("The saved trigger count (%1) is larger than the data.").arg(count));
        std::memset(s.savedTriggers.records(), 0, sizeof(TRIG_RECORD) * size_t(kLaTrigTypeCount));
        // Records beyond the known trigger types are read into this one and dropped, which keeps
        // the stream in step. When there are fewer, the remaining slots stay zero.
        TRIG_RECORD surplus;
        for (qint32 i = 0; i < count; ++i) {
            void *dst = i < kLaTrigTypeCount ? static_cast<void *>(s.savedTriggers.record(i)) : &surplus;
            if (!readRaw(in, dst, kTrigRecordSize))
                return fail(QString());
        }
    }
    s.startTime = 0;
    if (v > 104)
        in >> s.startTime;
    s.trigTime = s.stopTime = 0;
    if (v > 109)
        in >> s.trigTime >> s.stopTime;
    s.stopWithTime = false;
    s.stopTimeMs = 0;
    if (v > 106)
        in >> s.stopWithTime >> s.stopTimeMs;
    qint32 pairs = 0;
    in >> s.dsoRate >> s.dsoValue >> pairs;
    if (in.hasError())
        return fail(QString());
    addProgress(progress, 1000);
    // A block without pairs leaves no channels, so the ones copied from dest have to go;
    // readDsoWaveforms keeps them in that case.
    s.dso.clear();
    s.dsoPairs = 0;
    // The upper limit keeps 2 * pairs at 131072 or less, well inside int.
    if (pairs < 0 || pairs > 0x10000)
        return fail(tr("The oscilloscope channel count (%1) is not valid.").arg(pairs));
    if (pairs > 0) {
        if (!readEntries(in, s.dso, 2 * pairs, v, false, &error))
            return false;
        s.dsoPairs = pairs;
    }
    QString info;
    if (v > 110) {
        char *text = nullptr;
        in >> text;
        // Taken into ownership before the error test, so that the early return frees the text too.
        std::unique_ptr<char[]> owned(text);
        if (in.hasError())
            return fail(QString());
        s.dsoIdentity = text ? QString::fromLocal8Bit(text) : QString();
        // The last entry speaks for the whole capture. Brand 0 has an empty label, so the shown
        // text then starts with the space.
        const qint32 brand = s.dso.isEmpty() ? 0 : s.dso.last().brandId;
        if (v > 115 && brand >= 0 && brand < 9)
            info = QString::fromLatin1(kBrandLabels[brand]) + QLatin1Char(' ') + s.dsoIdentity;
        else
            info = s.dsoIdentity;
    }
    if (v > 115)
        in >> s.portMapping;
    if (in.hasError())
        return fail(QString());
    addProgress(progress, 1000);
    dest = s;
    if (dsoInfoText)
        *dsoInfoText = info;
    return true;
}

// Rounds up to the next rate of the table, which must stay in rising order: 300000 gives 500000. A
// rate above the last one gives 200000000, and zero or less gives 0.
qint64 laConvertedSampleRate(qint64 rate)
{
    static const qint64 rates[] = {10000,     20000,     50000,     100000,     200000,     500000,
                                   1000000,   2000000,   5000000,   10000000,   20000000,   50000000,
                                   100000000, 200000000, 400000000, 800000000};
    if (rate <= 0)
        return 0;
    for (qint64 r : rates)
        if (r >= rate)
            return r;
    return 200000000;
}

// Has to hold exactly the fields readLaSettings expects for version 106: one threshold, no
// captured rate, no software filter, no stop data and no identity. The converted marker also keeps
// laRenumberTriggerType from raising the trigger type on the way back.
void writeLaSettingsV106(cBinStream &out, qint32 workMode, qint64 sampleRate, quint32 threshold,
                         const TRIG_RECORD &trigger)
{
    out << kLaSettingsMarkerConverted << qint32(106) << workMode << qint32(threshold & 0xFFFF) << qint64(250000000)
        << qint32(0);
    alignas(8) TRIG_RECORD rec;
    // Position and rate are changed in a copy, so the caller's record stays as it is.
    std::memcpy(&rec, &trigger, sizeof rec);
    rec.u64TrigPos = 50;
    rec.u64SampleRate = quint64(laConvertedSampleRate(sampleRate));
    writeRaw(out, &rec, kTrigRecordSize);
    const quint8 zero[24] = {};
    writeRaw(out, zero, 24);
    // In order: no saved triggers, start time 0, oscilloscope rate, oscilloscope value, no pairs.
    out << qint32(0) << qint64(0) << qint32(500000000) << qint32(1) << qint32(0);
}

void writeDsoWaveforms(cBinStream &out, const LaCaptureSettings &s, qint64 *progress)
{
    const qint32 pairs = qMin(s.dsoPairs, qint32(s.dso.size() / 2));
    out << pairs;
    addProgress(progress, 1000);
    for (int i = 0; i < 2 * pairs; ++i)
        writeEntry(out, s.dso[i], true);
    for (int i = 0; i < 2 * pairs; ++i) {
        const DsoWaveEntry &e = s.dso[i];
        const qint64 bytes = sampleBytes(e, kLaSettingsVersion, true);
        QByteArray data = e.samples.left(int(bytes));
        if (data.size() < bytes)
            data.append(QByteArray(int(bytes - data.size()), '\0'));
        writeRaw(out, data.constData(), data.size());
    }
    addProgress(progress, 2000);
}

bool readDsoWaveforms(cBinStream &in, LaCaptureSettings &s, QString *errorOut, qint64 *progress)
{
    QString localError;
    QString &error = errorOut ? *errorOut : localError;
    qint32 pairs = 0;
    in >> pairs;
    if (in.hasError()) {
        error = in.errorString();
        return false;
    }
    addProgress(progress, 1000);
    if (pairs > 0x10000) {
        error = tr("The oscilloscope channel count (%1) is not valid.").arg(pairs);
        return false;
    }
    if (pairs > 0) {
        // Read into a list of its own, so that a failure in the middle leaves the channels in s
        // untouched.
        QVector<DsoWaveEntry> entries;
        // The section carries no version. With the section flag set, no choice in readEntries
        // depends on the one passed.
        if (!readEntries(in, entries, 2 * pairs, kLaSettingsVersion, true, &error))
            return false;
        s.dso = entries;
        s.dsoPairs = pairs;
    }
    addProgress(progress, 2000);
    return true;
}
