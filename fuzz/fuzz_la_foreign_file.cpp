// Foreign logic-analyzer capture files (another family member's capture-
// settings layout): a byte of options, then the bytes. Options: bit 0 block
// mode (compressed blocks), bits 1..3 the settings layout (0, 1, 4, 10, 11, 3,
// 2 or none), bit 4 the bytes are a whole file (header and body, opened from
// a scratch file) instead of a page body. What was read must keep the
// loader's tables within their sizes.

#include "fuzz/FuzzSupport.h"
#include "la/files/WaveFileLoader.h"

#include <QFile>

using namespace la::files;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t opts = in.u8();
    QByteArray bytes = in.rest();
    static const int layouts[] = {0, 1, 4, 10, 11, 3, 2, kNoSettingsLayout};
    WaveFileLoader w;
    bool ok;
    if (opts & 0x10) {
        const QString path = fuzzScratchPath(QStringLiteral("foreign.bin"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 0;
        f.close();
        ok = w.open(path);
    } else {
        cBinStream s(&bytes, QIODevice::ReadOnly);
        s.setBlockMode(opts & 1);
        ok = w.readPageSections(s, layouts[(opts >> 1) & 7]);
    }
    FUZZ_CHECK(w.rows.count() <= kForeignMaxRows);
    FUZZ_CHECK(w.measRows.size() <= size_t(kForeignMaxMeasRows));
    FUZZ_CHECK(w.cursorPairCount >= 0 && w.cursorPairCount <= kForeignMaxCursorPairs);
    FUZZ_CHECK(w.capture.trigRecords.size() <= size_t(kForeignTrigRecords));
    FUZZ_CHECK(w.capture.dso.size() <= size_t(2 * kForeignMaxDsoEntries));
    if (ok) {
        FUZZ_CHECK(w.decoders.size() == size_t(w.rows.count()));
        FUZZ_CHECK(w.rowImages.size() == size_t(w.rows.count()));
        for (const QByteArray &row : w.measRows)
            FUZZ_CHECK(row.size() == kForeignMeasRowBytes);
        for (int i = 0; i < w.rows.count(); ++i)
            FUZZ_CHECK(w.rows[i].iChCount == 0 || w.rows[i].piChList);
    }
    return 0;
}
