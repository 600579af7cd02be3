// The parameters of remote commands as the handlers read them. The first byte
// chooses the reader (its low three bits) and, for the saves, the table's row
// count (the next byte) and whether cursors bound a report range (bit 3); the
// rest is a command line as a client sends it, split as the dispatch splits
// it, whose parameters go to the reader.

#include "fuzz/FuzzSupport.h"
#include "remote/RemoteCommand.h"
#include "remote/RemoteParams.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const int choice = in.u8();
    const int rows = in.u8();
    const QString line = QString::fromUtf8(in.take(size));
    QStringList header, para;
    parseRemoteCommand(line, &header, &para);
    const QString first = para.value(0);

    switch (choice & 7) {
    case 0: {
        const RemoteTableSave o = remoteTableSaveOptions(para, rows, 8);
        FUZZ_CHECK(o.fileName == first);
        if (o.rowRange || o.split) {
            FUZZ_CHECK(o.rowFrom >= 0 && o.rowFrom <= o.rowTo);
            FUZZ_CHECK(o.rowTo <= qMax(0, rows - 1));
        }
        FUZZ_CHECK(o.split == (o.linesPerFile > 0));
        break;
    }
    case 1: {
        const bool cursors = choice & 8;
        const RemoteReportSave s = remoteReportSaveOptions(para, rows, cursors);
        if (!cursors)
            FUZZ_CHECK(!s.beginIsCursor && !s.endIsCursor && !s.duration);
        if (s.beginIsCursor)
            FUZZ_CHECK(s.begin >= 'A' && s.begin <= 'Z');
        if (s.endIsCursor)
            FUZZ_CHECK(s.end >= 'A' && s.end <= 'Z');
        if (s.duration || s.beginIsCursor || s.endIsCursor)
            FUZZ_CHECK(s.range);
        break;
    }
    case 2: {
        qint64 v = 0;
        if (remoteParseNumber(first, v))
            FUZZ_CHECK(v >= -1000000000000LL && v <= 1000000000000LL);
        const int category = remoteParseCategory(first);
        FUZZ_CHECK(category >= -1 && category <= 3);
        break;
    }
    case 3: {
        bool unit = false;
        const qint64 ps = remoteParseTime(first, unit);
        (void)ps;
        qint64 t = 0;
        if (remoteReadTimePs(first, t))
            FUZZ_CHECK(t > std::numeric_limits<qint64>::min());
        break;
    }
    default: {
        const int letter = remoteParseCursorLetter(first);
        FUZZ_CHECK(letter == -1 || (letter >= 'A' && letter <= 'Z'));
        const int cursor = remoteCursorIndex(first);
        FUZZ_CHECK(cursor >= -1 && cursor < 26);
        int value = 0;
        if (remoteReadInt(first, value)) {
            int again = 0;
            FUZZ_CHECK(remoteReadInt(QString::number(value), again) && again == value);
        }
        break;
    }
    }
    return 0;
}
