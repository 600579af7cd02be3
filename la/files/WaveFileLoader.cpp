/*
 * Parses a logic-analyzer capture front to back into the loader's fields: the file header picks a
 * settings layout, then come the body head, the waveform block, the capture settings, the cursor
 * measurement and the report sections that the body date calls for. No section is located by an
 * offset, so each reader has to consume the bytes of its version exactly, including values it
 * throws away; one wrong width shifts all that follows. Waveform samples and oscilloscope data are
 * skipped, not stored. The first failure ends the load with its message in m_error, and fields
 * filled up to then keep their new values.
 */
#include "la/files/WaveFileLoader.h"

#include "la/files/CaptureFile.h"
#include "la/files/LaPageBody.h"
#include "la/trigger/TrigRecord.h"

#include <QDataStream>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>

namespace la::files {

namespace {

// Byte offset of the 32-bit little-endian trigger type inside a trigger record; renumberTrigger()
// rewrites it in place.
constexpr int kTrigTypeOffset = 28;
// The first word of the measurement report selects its form: this value means rows of
// kForeignOldMeasRowBytes, the next two rows of kForeignMeasRowBytes, and the last one also a list
// of texts behind the rows. After any other value the report is taken to end with that word.
constexpr qint32 kOldMeasHeader = 0x160419;
constexpr qint32 kMeasHeader = 0x220629;
constexpr qint32 kMeasHeaderWithInfo = 0x230620;

// Repeats the read because one call may deliver less than asked and takes an int length, hence the
// cap of 1 << 30 bytes per call. Returns the bytes obtained, which is less than `count` when the
// stream ends or fails.
qint64 readFully(cBinStream &stream, char *buffer, qint64 count)
{
    qint64 done = 0;
    while (done < count) {
        const int n = stream.readRawData(buffer + done, int(std::min<qint64>(count - done, 1 << 30)));
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

// Reads `count` raw bytes; false when the stream cannot hold them or ends early.
bool readRaw(cBinStream &stream, QByteArray &into, qint64 count)
{
    // The length is tested before the resize, so a damaged count is refused instead of leading to
    // a huge allocation.
    if (count < 0 || !stream.checkCount(quint64(count), 1))
        return false;
    into.resize(int(count));
    return readFully(stream, into.data(), count) == count;
}

// Reads past `count` raw bytes in pieces.
bool skipRaw(cBinStream &stream, qint64 count)
{
    if (count < 0 || !stream.checkCount(quint64(count), 1))
        return false;
    // One 64 KiB buffer serves all pieces, so memory use does not grow with the section: 150000
    // bytes are passed as 65536, 65536 and 18928.
    std::unique_ptr<char[]> piece(new char[1 << 16]);
    while (count > 0) {
        const qint64 n = std::min<qint64>(count, 1 << 16);
        if (readFully(stream, piece.get(), n) != n)
            return false;
        count -= n;
    }
    return true;
}

// Reads the values from left to right and tests the stream once at the end. On false some of them
// may hold no file data, so callers use them just for the error text.
template <typename... T>
bool readValues(cBinStream &stream, T &...values)
{
    (stream >> ... >> values);
    return !stream.hasError();
}

// Reads past the sample section of a waveform block.
bool skipSampleSection(cBinStream &stream, int blockVersion, QString &why)
{
    // Blocks before version 106 store no width, so the default of 2 bytes stands for them.
    qint32 count = 0, width = 2;
    stream >> count;
    if (blockVersion >= 106)
        stream >> width;
    if (stream.hasError()) {
        why = QStringLiteral("the sample count is cut short");
        return false;
    }
    if (count < 0 || width <= 0 || width > kMaxSampleBytes) {
        why = QStringLiteral("a sample section of %1 samples of %2 bytes").arg(count).arg(width);
        return false;
    }
    // Each sample takes 8 bytes plus its width, which gives the fixed 10 of the older blocks. The
    // product is formed in 64 bits: 300000000 samples of 2 bytes are 3000000000 bytes, too many
    // for a qint32.
    const qint64 bytes = blockVersion >= 106 ? qint64(count) * (8 + width) : qint64(count) * 10;
    if (!skipRaw(stream, bytes)) {
        why = QStringLiteral("the sample data ends early");
        return false;
    }
    return true;
}

// Reads through the Qt helper, which needs no alignment, so `p` may point anywhere inside a
// record.
qint32 getLe32(const char *p)
{
    return qFromLittleEndian<qint32>(reinterpret_cast<const uchar *>(p));
}

void putLe32(char *p, qint32 v)
{
    qToLittleEndian<qint32>(v, reinterpret_cast<uchar *>(p));
}

} // namespace

// Codes 16, 17 and 21 lead to readSettingsLayout1(), 18 and 20 to readSettingsLayout0(), and 19 to
// readSettingsLayout4(). Layout 2 is accepted by readPageSections() but does not result from any
// code here.
int settingsLayoutOfModeCode(qint32 modeCode)
{
    switch (modeCode) {
    case 16: return 3;
    case 17: return 1;
    case 18: return 0;
    case 19: return 4;
    case 20: return 10;
    case 21: return 11;
    default: return kNoSettingsLayout;
    }
}

// Gives the lists and raw records their full size up front, because older settings versions lack
// some of them. open() fills the existing serial slots and adds none, and renumberTrigger()
// indexes into the trigger record.
WaveFileLoader::WaveFileLoader()
{
    for (int i = 0; i < 8; ++i)
        deviceSerials << QString();
    for (int i = 0; i < kForeignMaxMeasRows; ++i)
        userInfo << QStringLiteral(" ");
    cursors.reset();
    capture.trigger = QByteArray(kTrigRecordSize, '\0');
    capture.glitch = QByteArray(24, '\0');
    capture.block160 = QByteArray(160, '\0');
}

// Keeps the first message, so the precise reason from a deeper reader survives the general one its
// caller adds on the way out. The constant false lets callers write "return fail(...)".
bool WaveFileLoader::fail(const QString &why)
{
    if (m_error.isEmpty())
        m_error = why;
    return false;
}

// Falls back to "is damaged" when a value was refused although the stream itself is in order, for
// example a negative channel count.
bool WaveFileLoader::failStream(cBinStream &stream, const QString &where)
{
    return fail(stream.hasError() ? QStringLiteral("%1: %2").arg(where, stream.errorString())
                                  : QStringLiteral("%1 is damaged").arg(where));
}

bool WaveFileLoader::open(const QString &path)
{
    m_error.clear();
    CaptureFileReader reader;
    CaptureHeaderReadOptions options;
    options.allowForeign = true;
    options.exactLength = true;
    const CaptureFileStatus status = reader.open(path, options);
    if (status != CaptureFileStatus::Ok)
        return fail(reader.errorString().isEmpty() ? captureFileStatusText(status) : reader.errorString());
    const CaptureFileHeader &h = reader.header();
    // The sections below fit page kind 1 alone, so other kinds are turned away before the body is
    // touched.
    if (h.pageKind != 1)
        return fail(QStringLiteral("The file holds no logic-analyzer capture (page kind %1).").arg(h.pageKind));
    fileVersion = h.version();
    // The format code is consulted from file version 8 on; older files get no settings layout
    // whatever the code says.
    settingsLayout = fileVersion >= 8 ? settingsLayoutOfModeCode(h.formatCode) : kNoSettingsLayout;
    modeId = h.protocolId;
    deviceVariant = h.usbSpeedCode;
    modelCode = h.modelCode;
    softwareVersion = h.softwareVersion;
    deviceCount = h.deviceCount;
    // Bounded by both lists: surplus texts in the header are dropped, and slots without a text
    // keep their value.
    for (int i = 0; i < h.deviceTexts.size() && i < deviceSerials.size(); ++i)
        deviceSerials[i] = h.deviceTexts[i];
    return readPageSections(*reader.bodyStream(), settingsLayout);
}

// Each section starts where the one before it stopped, so the order of the calls is the order in
// the file. bodyDate has to be read first, since it decides which report sections exist at the
// end.
bool WaveFileLoader::readPageSections(cBinStream &stream, int layout)
{
    if (!readPageBodyHead(stream, bodyDate, pageFlags, &m_error))
        return fail(QStringLiteral("The body date is not readable."));
    if (!readWaveBlock(stream))
        return false;
    bool ok = true;
    switch (layout) {
    case 0:
    case 10:
        ok = readSettingsLayout0(stream);
        break;
    case 1:
    case 2:
    case 3:
    case 11:
        ok = readSettingsLayout1(stream);
        break;
    case 4:
        ok = readSettingsLayout4(stream);
        break;
    default:
        break;   // no reader: the blocks after it are read from where the stream stands
    }
    if (!ok)
        return false;
    // Has to follow the settings reader, because the renumbering depends on capture.version and
    // works on the record just read. The layouts named are the ones that have a reader above.
    if (layout == 0 || layout == 10 || layout == 1 || layout == 2 || layout == 3 || layout == 11 || layout == 4)
        renumberTrigger(layout);
    if (!readCursorMeas(stream))
        return false;

    if (bodyHasMeasReport(bodyDate)) {
        qint32 header = 0;
        if (!readValues(stream, header))
            return failStream(stream, QStringLiteral("The measurement report"));
        if (header == kOldMeasHeader || header == kMeasHeader || header == kMeasHeaderWithInfo) {
            qint32 count = 0;
            if (!readValues(stream, count))
                return failStream(stream, QStringLiteral("The measurement report"));
            const int recordBytes = header == kOldMeasHeader ? kForeignOldMeasRowBytes : kForeignMeasRowBytes;
            // Checks the announced rows against the fixed maximum and against what the stream can
            // hold before the loop allocates anything.
            if (count < 0 || count > kForeignMaxMeasRows || !stream.checkCount(quint64(count), quint64(recordBytes)))
                return fail(QStringLiteral("The measurement report announces %1 rows.").arg(count));
            measRows.clear();
            for (qint32 i = 0; i < count; ++i) {
                QByteArray raw;
                if (!readRaw(stream, raw, recordBytes))
                    return failStream(stream, QStringLiteral("Measurement row %1").arg(i + 1));
                // Old rows are widened to the current size, so users of measRows see one layout:
                // the first 84 bytes stay in place, byte 84 moves to 128 and the rest is zero.
                QByteArray row(kForeignMeasRowBytes, '\0');
                if (header == kOldMeasHeader) {
                    std::memcpy(row.data(), raw.constData(), 84);
                    row[128] = raw[84];
                } else {
                    row = raw;
                }
                measRows.push_back(row);
            }
            if (header == kMeasHeaderWithInfo) {
                qint32 texts = 0;
                if (!readValues(stream, texts) || texts < 0 || !stream.checkCount(quint64(texts), 4))
                    return fail(QStringLiteral("The measurement report announces %1 texts.").arg(texts));
                // The texts are not kept, but they have to be read, because the next section
                // starts right behind them.
                for (qint32 i = 0; i < texts; ++i) {
                    QString text;
                    if (!readValues(stream, text))
                        return failStream(stream, QStringLiteral("The measurement report's texts"));
                }
            }
        }
    }

    if (bodyHasCustomReport(bodyDate)) {
        qint32 count = 0, recordBytes = 0;
        if (!readValues(stream, count, recordBytes))
            return failStream(stream, QStringLiteral("The customised report"));
        if (count < 0 || count > kForeignMaxReportColumns || recordBytes < 0 ||
            recordBytes > kForeignMaxReportRecordBytes || !stream.checkCount(quint64(count), quint64(recordBytes)))
            return fail(QStringLiteral("The customised report announces %1 columns of %2 bytes.")
                            .arg(count)
                            .arg(recordBytes));
        reportColumns.clear();
        for (qint32 i = 0; i < count; ++i) {
            QByteArray raw;
            if (!readRaw(stream, raw, recordBytes))
                return failStream(stream, QStringLiteral("Report column %1").arg(i + 1));
            // Columns are brought to 96 bytes whatever the file's record size: a 60-byte record
            // gets 36 zero bytes, a longer one loses its end.
            QByteArray column(96, '\0');
            std::memcpy(column.data(), raw.constData(), size_t(std::min(96, recordBytes)));
            reportColumns.push_back(column);
        }
        // Later bodies add a list of widths with a count of its own, which need not equal the
        // number of columns.
        if (bodyDate > 20181224) {
            qint32 widths = 0;
            if (!readValues(stream, widths) || widths < 0 || widths > kForeignMaxReportColumns ||
                !stream.checkCount(quint64(widths), 4))
                return fail(QStringLiteral("The customised report announces %1 column widths.").arg(widths));
            reportWidths.assign(size_t(widths), 0);
            for (qint32 &w : reportWidths)
                stream >> w;
            if (stream.hasError())
                return failStream(stream, QStringLiteral("The column widths"));
        }
    }

    if (bodyHasReportKind(bodyDate)) {
        if (!readValues(stream, reportKind))
            return failStream(stream, QStringLiteral("The report kind"));
        // The tagged blocks are parsed as a check on the end of the body; their content is dropped
        // with this local.
        TaggedBlocks tags;
        if (!readTaggedBlocks(stream, tags, &m_error))
            return fail(QStringLiteral("The tagged blocks are damaged."));
    }
    return true;
}

// Reads the block in its three stored parts: head, sample section, tail. The tail reader calls
// back for each decoder record it meets, and those records land in `decoders` by row index.
bool WaveFileLoader::readWaveBlock(cBinStream &stream)
{
    WaveformBlockHead head;
    QString why;
    if (readWaveformBlockHead(stream, head, &why) != BlockStatus::Ok)
        return fail(QStringLiteral("The waveform block is damaged: %1").arg(why));
    if (head.rows.count() > kForeignMaxRows)
        return fail(QStringLiteral("The waveform block holds %1 rows.").arg(head.rows.count()));
    blockVersion = head.version;
    settingsOnly = head.settingsOnly;
    view = head.view;
    // A settings-only block leaves the two view rectangles empty; it also has no sample section to
    // skip further down.
    if (settingsOnly) {
        view.labelRect = QRect();
        view.channelRect = QRect();
    }
    rows.clear();
    rowImages.clear();
    for (int i = 0; i < head.rows.count(); ++i) {
        CHINFO &row = rows.append();
        row.assign(head.rows[i]);
        // rowImages runs parallel to rows: entry i is the encoded form of row i, so both lists
        // have to be filled together.
        QByteArray image(kRowImageBytes, '\0');
        encodeRowImage(row, image.data());
        rowImages.push_back(image);
    }
    cursors = head.cursors;
    if (!settingsOnly && !skipSampleSection(stream, head.version, why))
        return fail(QStringLiteral("The waveform block is damaged: %1").arg(why));

    // Sized to the row count before the tail is read, because the callback below writes to
    // decoders[row] without growing the vector.
    decoders.assign(size_t(head.rows.count()), ForeignDecoderRecord());
    std::vector<WaveformNote> notes;
    const DecoderReader readDecoder = [this](int row, cBinStream &s, int version) {
        ForeignDecoderRecord &d = decoders[size_t(row)];
        s >> d.optionWord >> d.triggerTime;
        for (qint32 &v : d.values)
            s >> v;
        for (qint32 &c : d.channels)
            s >> c;
        // The record grew with the block version: version 103 carries extra64 but not extra32,
        // version 105 carries both.
        if (version > 101)
            s >> d.extra64;
        if (version > 104)
            s >> d.extra32;
        // Set after the last field, so a record that was cut short does not count as present.
        d.present = !s.hasError();
        return d.present;
    };
    if (readWaveformBlockTail(stream, head, readDecoder, notes, &why) != BlockStatus::Ok)
        return fail(QStringLiteral("The waveform block is damaged: %1").arg(why));
    return true;
}

// Reads all announced records but keeps the first kForeignTrigRecords. The surplus still has to be
// consumed, or the next field would be read from the middle of a record.
bool WaveFileLoader::readTrigRecordArray(cBinStream &stream)
{
    qint32 count = 0;
    if (!readValues(stream, count) || count < 0 || !stream.checkCount(quint64(count), quint64(kTrigRecordSize)))
        return fail(QStringLiteral("The capture settings announce %1 trigger records.").arg(count));
    capture.trigRecords.clear();
    for (qint32 i = 0; i < count; ++i) {
        QByteArray record;
        if (!readRaw(stream, record, kTrigRecordSize))
            return failStream(stream, QStringLiteral("Trigger record %1").arg(i + 1));
        if (i < kForeignTrigRecords)
            capture.trigRecords.push_back(record);
    }
    return true;
}

// The file holds the headers of all entries first and then their data in the same order, hence the
// two loops. Results are appended to capture.dso, so the two calls of readSettingsLayout4()
// collect into one list.
bool WaveFileLoader::readDsoEntries(cBinStream &stream, qint64 count, bool int64Size, int kindWords,
                                    bool dataByKind)
{
    // Smallest size of the announced headers, for the plausibility check: 56 bytes with a 32-bit
    // size and no kind word, 64 with a 64-bit size and one kind word.
    const quint64 headerBytes = 4 * 8 + 4 + 4 + (int64Size ? 8 : 4) + 8 + 2 + 2 + 4 * quint64(kindWords);
    if (count < 0 || count > kForeignMaxDsoEntries || !stream.checkCount(quint64(count), headerBytes))
        return fail(QStringLiteral("The capture settings announce %1 oscilloscope entries.").arg(count));
    std::vector<ForeignDsoEntry> entries(static_cast<size_t>(count));
    for (ForeignDsoEntry &e : entries) {
        double d[4];
        qint32 a = 0, b = 0;
        qint64 t = 0;
        qint16 c = 0, f = 0;
        stream >> d[0] >> d[1] >> d[2] >> d[3] >> a >> b;
        if (int64Size) {
            stream >> e.dataSize;
        } else {
            qint32 s32 = 0;
            stream >> s32;
            e.dataSize = s32;
        }
        stream >> t >> c >> f;
        for (int k = 0; k < kindWords; ++k) {
            qint32 w = 0;
            stream >> w;
            // Just the first kind word matters for the data size; a second one is read past.
            if (k == 0)
                e.kind = w;
        }
        if (stream.hasError())
            return failStream(stream, QStringLiteral("An oscilloscope entry"));
        // The limit of 2^40 samples also keeps the doubling below far inside the range of qint64.
        if (e.dataSize < 0 || e.dataSize > (qint64(1) << 40))
            return fail(QStringLiteral("An oscilloscope entry announces %1 samples.").arg(e.dataSize));
    }
    for (const ForeignDsoEntry &e : entries) {
        // Samples take two bytes, except that with dataByKind an entry of a kind other than 3
        // takes one: 1000 samples are 2000 bytes for kind 3 and 1000 for kind 2.
        const qint64 bytes = (!dataByKind || e.kind == 3) ? 2 * e.dataSize : e.dataSize;
        if (!skipRaw(stream, bytes))
            return fail(QStringLiteral("The oscilloscope data ends early."));
        capture.dso.push_back(e);
    }
    return true;
}

// The settings version decides which fields exist, and unneeded ones go into scratch variables to
// keep the position right. Version 105, for example, has the glitch block, the trigger records and
// one extra 64-bit value, but no captured rate, no kind words and no closing text.
bool WaveFileLoader::readSettingsLayout0(cBinStream &stream)
{
    ForeignCaptureSettings &c = capture;
    if (!readValues(stream, c.marker, c.version))
        return failStream(stream, QStringLiteral("The capture settings"));
    const qint32 v = c.version;
    qint32 i32 = 0;
    qint64 i64 = 0, i64b = 0;
    bool flag = false;
    stream >> i32 >> i32 >> i64;
    if (v != 100)
        stream >> i32;
    if (!readRaw(stream, c.trigger, kTrigRecordSize))
        return failStream(stream, QStringLiteral("The trigger record"));
    if (v >= 108)
        stream >> c.capturedRate;
    if (v >= 102 && !readRaw(stream, c.glitch, 24))
        return failStream(stream, QStringLiteral("The glitch settings"));
    if (v > 102 && !readTrigRecordArray(stream))
        return false;
    if (v >= 105)
        stream >> i64;
    if (v >= 110)
        stream >> i64 >> i64b;
    if (v >= 107)
        stream >> flag >> i32;
    stream >> i64 >> i32;
    qint32 channels = 0;
    if (!readValues(stream, channels) || channels < 0)
        return failStream(stream, QStringLiteral("The oscilloscope channels"));
    // Each channel contributes two entries. The kind word and the sizing by kind both begin with
    // version 111, while 64-bit sizes begin with 106.
    if (!readDsoEntries(stream, 2 * qint64(channels), v >= 106, v > 110 ? 1 : 0, v >= 111))
        return false;
    if (v > 110) {
        // Reading into a char pointer allocates the text with new[] and leaves null for an empty
        // one, hence the null test and the delete[].
        char *text = nullptr;
        stream >> text;
        c.text = QByteArray(text ? text : "");
        delete[] text;
    }
    // Many reads above are not tested one by one; this last test catches an error left by any of
    // them.
    return !stream.hasError() || failStream(stream, QStringLiteral("The capture settings"));
}

// Same scheme as readSettingsLayout0(), with more version steps. Mind the mix of > and >= in the
// tests: "v > 111" first holds for 112, "v >= 111" already for 111.
bool WaveFileLoader::readSettingsLayout1(cBinStream &stream)
{
    ForeignCaptureSettings &c = capture;
    if (!readValues(stream, c.marker, c.version))
        return failStream(stream, QStringLiteral("The capture settings"));
    const qint32 v = c.version;
    qint32 i32 = 0;
    qint64 i64 = 0;
    stream >> i32;
    if (v > 101)
        stream >> i32;
    if (v >= 121)
        stream >> i32 >> i32;
    qint32 n = 0;
    if (!readValues(stream, n))
        return failStream(stream, QStringLiteral("The capture settings"));
    c.extraValues.assign(size_t(std::clamp(n, 0, 16)), 0);
    for (qint32 &value : c.extraValues)
        stream >> value;
    stream >> i64 >> i32;
    if (v > 103 && !readRaw(stream, c.trigger, kTrigRecordSize))
        return failStream(stream, QStringLiteral("The trigger record"));
    if (v >= 117)
        stream >> c.capturedRate;
    if (v > 111) {
        qint32 length = 0;
        QByteArray raw;
        // This block carries its own length; it is read to get past it and then dropped. A
        // negative length is refused by readRaw().
        if (!readValues(stream, length) || !readRaw(stream, raw, length))
            return fail(QStringLiteral("The capture settings announce a block of %1 bytes.").arg(length));
    }
    if (v > 102)
        stream >> i32;
    QByteArray raw;
    if (v > 104 && !readRaw(stream, raw, 36))
        return failStream(stream, QStringLiteral("The capture settings"));
    if (v >= 107) {
        qint8 flags = 0;
        stream >> flags;
    }
    if (v > 107 && !readRaw(stream, c.glitch, 24))
        return failStream(stream, QStringLiteral("The glitch settings"));
    if (v > 108 && !readTrigRecordArray(stream))
        return false;
    if (v >= 110)
        stream >> i64;
    if (v >= 120)
        stream >> i64 >> i64;
    if (v >= 111) {
        // The block is 128 bytes in versions 111 to 113 and 136 from 114 on.
        if (!readRaw(stream, raw, v > 113 ? 136 : 128))
            return failStream(stream, QStringLiteral("The capture settings"));
        qint8 b = 0;
        stream >> b;
    }
    stream >> i64 >> i32;
    qint32 channels = 0;
    if (!readValues(stream, channels) || channels < 0)
        return failStream(stream, QStringLiteral("The oscilloscope channels"));
    // Kind words per entry follow the version: none up to 105, one from 106, two from 122. The
    // 64-bit sizes come one version later, with 123.
    if (!readDsoEntries(stream, 2 * qint64(channels), v >= 123, (v > 105 ? 1 : 0) + (v > 121 ? 1 : 0), true))
        return false;
    if (v > 105) {
        char *text = nullptr;
        stream >> text;
        c.text = QByteArray(text ? text : "");
        delete[] text;
    }
    if (v > 112 && !readRaw(stream, c.block160, 160))
        return failStream(stream, QStringLiteral("The capture settings"));
    if (v >= 115) {
        double d = 0;
        stream >> d >> i32;
    }
    if (v >= 116) {
        bool b = false;
        stream >> b >> i32;
    }
    if (v >= 118) {
        QString s;
        stream >> s >> i32;
    }
    return !stream.hasError() || failStream(stream, QStringLiteral("The capture settings"));
}

// Up to version 101 the fields lie directly in the stream; from 102 on they are packed into one
// byte array. The oscilloscope lists and the text after them are in the stream in both forms.
bool WaveFileLoader::readSettingsLayout4(cBinStream &stream)
{
    ForeignCaptureSettings &c = capture;
    if (!readValues(stream, c.marker, c.version))
        return failStream(stream, QStringLiteral("The capture settings"));
    const qint32 v = c.version;
    if (v < 102) {
        qint32 i32 = 0;
        qint64 i64 = 0;
        qint16 i16 = 0;
        double d = 0;
        bool b = false;
        stream >> i32 >> i32 >> i32 >> i64 >> i64 >> i16 >> i16 >> i32 >> i64 >> i32 >> d >> i32;
        if (!readRaw(stream, c.trigger, kTrigRecordSize) || !readRaw(stream, c.glitch, 24))
            return failStream(stream, QStringLiteral("The trigger record"));
        if (!readTrigRecordArray(stream))
            return false;
        stream >> i64 >> b >> i32 >> i64 >> i32;
    } else {
        // One byte array; a field beyond its end reads as 0.
        QByteArray array;
        if (!readValues(stream, array))
            return failStream(stream, QStringLiteral("The capture settings"));
        // Parsing from a separate stream keeps `stream` right behind the array, however many
        // fields it holds, and running out of array does not fail the load.
        QDataStream in(array);
        qint32 i32 = 0;
        qint64 i64 = 0;
        qint16 i16 = 0;
        double d = 0;
        bool b = false;
        auto raw = [&in](QByteArray &into, int n) {
            // Zero-filled before the read, so whatever the array no longer covers stays zero and
            // the length is right in any case.
            into = QByteArray(n, '\0');
            in.readRawData(into.data(), n);
        };
        for (int k = 0; k < 5; ++k)
            in >> i32;
        in >> i64 >> i64 >> i16 >> i16 >> i32 >> i64 >> i32 >> d >> i32;
        raw(c.trigger, kTrigRecordSize);
        raw(c.glitch, 24);
        qint32 count = 0;
        in >> count;
        c.trigRecords.clear();
        // The status test ends the loop once the array is used up, so a damaged count cannot keep
        // it running.
        for (qint32 k = 0; k < count && in.status() == QDataStream::Ok; ++k) {
            QByteArray record;
            raw(record, kTrigRecordSize);
            if (k < kForeignTrigRecords && in.status() == QDataStream::Ok)
                c.trigRecords.push_back(record);
        }
        in >> i64 >> b >> i32 >> i64 >> i32 >> i64 >> i64;
        qint32 extra = 0;
        in >> extra;
        c.extraValues.clear();
        for (qint32 k = 0; k < std::min(extra, kForeignMaxExtraValues) && in.status() == QDataStream::Ok; ++k) {
            in >> i32;
            c.extraValues.push_back(in.status() == QDataStream::Ok ? i32 : 0);
        }
    }
    qint32 entries = 0;
    if (!readValues(stream, entries))
        return failStream(stream, QStringLiteral("The oscilloscope channels"));
    // The first list is sized at two bytes per sample whatever the kind (dataByKind false); the
    // second list further down goes by the kind.
    if (!readDsoEntries(stream, entries, v >= 106, v >= 105 ? 2 : 1, false))
        return false;
    qint64 i64 = 0;
    qint32 i32 = 0;
    stream >> i64 >> i32;
    if (!readValues(stream, entries))
        return failStream(stream, QStringLiteral("The oscilloscope channels"));
    if (!readDsoEntries(stream, entries, v >= 106, v >= 105 ? 2 : 1, true))
        return false;
    char *text = nullptr;
    stream >> text;
    c.text = QByteArray(text ? text : "");
    delete[] text;
    return !stream.hasError() || failStream(stream, QStringLiteral("The capture settings"));
}

// Each pair is two cursor indices stored one after the other. An index outside 0 to 25 becomes 0,
// so a value of 26 reads as the first cursor, and slots not filled from the file are 0 too.
bool WaveFileLoader::readCursorMeas(cBinStream &stream)
{
    if (!readValues(stream, cursorMeasMode, cursorPairCount))
        return failStream(stream, QStringLiteral("The cursor measurement"));
    cursorPairCount = std::clamp(cursorPairCount, 0, kForeignMaxCursorPairs);
    cursorPairs.fill(0);
    for (int i = 0; i < 2 * cursorPairCount; ++i) {
        qint32 index = 0;
        stream >> index;
        cursorPairs[size_t(i)] = index >= 0 && index < 26 ? index : 0;
    }
    return !stream.hasError() || failStream(stream, QStringLiteral("The cursor measurement"));
}

// Lifts the trigger type of older settings versions to the current numbering. The steps build on
// each other, the oldest first: in layout 0 a type 4 becomes 6 at version 103, 5 at version 105
// and stays 4 at version 109.
void WaveFileLoader::renumberTrigger(int layout)
{
    if (capture.trigger.size() < kTrigRecordSize)
        return;
    char *rec = capture.trigger.data();
    const qint32 v = capture.version;
    qint32 type = getLe32(rec + kTrigTypeOffset);
    if (layout == 0 || layout == 10) {
        if (v <= 103 && type > 3)
            ++type;
        // Type 0 is shifted here as well, unlike in the other layouts, where 0 keeps its value.
        if (v <= 108 && type >= 0)
            ++type;
    } else if (layout == 4) {
        if (v < 103 && type > 0)
            ++type;
    } else {
        if (v <= 111 && type > 3)
            ++type;
        if (v <= 118 && type > 0)
            ++type;
    }
    // Applied after the shifts, so it sees the new number: in layout 0 at version 103 a type 49
    // goes to 51 and ends as 50.
    if (type == 51)
        type = 50;
    putLe32(rec + kTrigTypeOffset, type);
    if (layout == 1 || layout == 2 || layout == 3 || layout == 11) {
        TRIG_RECORD r;
        // Copied after the new type was stored, since the whole record is written back below and
        // an earlier copy would restore the old type. Copying also avoids relying on the alignment
        // of the byte array.
        std::memcpy(&r, rec, sizeof r);
        // For these layouts a zero rate or position is replaced, so later users of the record find
        // both nonzero.
        if (r.u64SampleRate == 0)
            r.u64SampleRate = kTrigDefaultSampleRate;
        if (r.u64TrigPos == 0)
            r.u64TrigPos = 1;
        std::memcpy(rec, &r, sizeof r);
    }
}

} // namespace la::files
