// The logic-analyzer capture settings files: a selector byte, then the data.
//   0: a capture settings block (any version) in the typed binary stream
//   1: the oscilloscope-waveform section
//   2: a label-set row file ("FileChInfo.bin"): every set listed and recalled
//   3: a label-set decoder file ("FileDecodeInfo.bin"): blocks recalled
//   4: a CSV label file: checked and, when it passes, imported
//   5: the notes of a page in the typed binary stream
//   6: notes in the page file's record form: u8 count, then per note its
//      136-byte record, a u16 data length and the data
// (bit 7 of the selector: block mode for 0, 1 and 5). What is read is
// written again and reads back unchanged.

#include "core/storage/cBinStream.h"
#include "fuzz/FuzzSupport.h"
#include "la/config/LaNotes.h"
#include "la/config/LaSettingsBlock.h"
#include "la/config/LabelSetStore.h"

#include <QDir>
#include <QFile>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t selector = in.u8();
    QByteArray bytes = in.rest();
    cBinStream stream(&bytes, QIODevice::ReadOnly);
    stream.setBlockMode(selector & 0x80);
    LaCaptureSettings s;
    QString error;
    switch (selector & 0x7F) {
    case 0: {
        if (!readLaSettings(stream, s, &error)) {
            FUZZ_CHECK(!error.isEmpty());
            break;
        }
        QByteArray again;
        cBinStream out(&again, QIODevice::WriteOnly);
        writeLaSettings(out, s, false);
        out.finish();
        cBinStream back(&again, QIODevice::ReadOnly);
        LaCaptureSettings t;
        FUZZ_CHECK(readLaSettings(back, t, &error));
        FUZZ_CHECK(t.workMode == s.workMode && t.portMapping == s.portMapping && t.dso == s.dso);
        FUZZ_CHECK(std::memcmp(&t.trigger, &s.trigger, sizeof t.trigger) == 0);
        break;
    }
    case 1:
        if (!readDsoWaveforms(stream, s, &error))
            FUZZ_CHECK(!error.isEmpty());
        break;
    case 2:
    case 3: {
        const QString folder = fuzzScratchPath(QStringLiteral("labelsets")) + QLatin1Char('/');
        QDir().mkpath(folder);
        QFile::remove(folder + QStringLiteral("FileChInfo.bin"));
        QFile::remove(folder + QStringLiteral("FileDecodeInfo.bin"));
        fuzzWriteFile(folder + ((selector & 0x7F) == 2 ? QStringLiteral("FileChInfo.bin") : QStringLiteral("FileDecodeInfo.bin")),
                      bytes);
        LabelSetStore store(folder);
        const QStringList names = store.listNames(&error);
        for (const QString &name : names) {
            QVector<LaLabelRecord> rows;
            FUZZ_CHECK(store.recallLabels(name, &rows));
            FUZZ_CHECK(rows.size() <= kLaMaxRows);
            for (const LaLabelRecord &r : rows) {
                CHINFO c = r.toChInfo();
                FUZZ_CHECK(c.iChCount == r.channels.size());
                c.clear();
            }
        }
        QByteArray block;
        for (int row = 0; row < 3; ++row)
            if (store.recallDecodeSettings(row, QStringLiteral("A"), &block))
                FUZZ_CHECK(block.size() == kLabelSetDecodeBlockSize);
        break;
    }
    case 4: {
        const LaCsvImport csv = laReadCsvLabels(bytes);
        const QVector<LaLabelRecord> rows = csv.records(40);
        FUZZ_CHECK(csv.ok() || rows.isEmpty());
        for (const LaLabelRecord &r : rows)
            FUZZ_CHECK(r.info.iChCount == r.channels.size());
        break;
    }
    case 5: {
        LaNoteList notes;
        if (!notes.read(stream, &error)) {
            FUZZ_CHECK(!error.isEmpty() && notes.count() == 0);
            break;
        }
        QByteArray again;
        cBinStream out(&again, QIODevice::WriteOnly);
        notes.write(out);
        out.finish();
        cBinStream back(&again, QIODevice::ReadOnly);
        LaNoteList t;
        FUZZ_CHECK(t.read(back, &error));
        FUZZ_CHECK(t.count() == notes.count());
        for (int i = 0; i < t.count(); ++i)
            FUZZ_CHECK(t.at(i).data == notes.at(i).data && t.at(i).title() == notes.at(i).title());
        break;
    }
    case 6: {
        FuzzInput records(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
        QVector<QPair<QByteArray, QByteArray>> list;
        const int count = records.u8();
        for (int i = 0; i < count && records.left() > 0; ++i) {
            const QByteArray record = records.take(sizeof(COMMENT_INFO));
            const uint16_t length = records.u16();
            list << qMakePair(record, records.take(length));
        }
        LaNoteList notes;
        if (!notes.setRecords(list, &error)) {
            FUZZ_CHECK(!error.isEmpty() && notes.count() == 0);
            break;
        }
        LaNoteList again;
        FUZZ_CHECK(again.setRecords(notes.records(), &error));
        FUZZ_CHECK(again.records() == notes.records());
        break;
    }
    default:
        break;
    }
    return 0;
}
