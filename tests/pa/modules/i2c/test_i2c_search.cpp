// The record search over I2C rows: the decoder's compact rows are judged
// from their fields, and must match exactly what the same rows with plain
// cells (as a loaded file gives them) match, for every column and text.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/I2CWordSource.h"
#include "sim/pa/I2CWords.h"

#include <gtest/gtest.h>

#include <vector>

using namespace simpa;

namespace {

// Rows of hand-made packets (7- and 10-bit addresses, a NACKed address and
// data byte, printable data, a long packet) followed by demonstration traffic.
std::vector<quint32> searchWords()
{
    std::vector<quint32> words = {I2CStartWord(), I2CByteWord(0xA0), I2CByteWord(0x1A), I2CByteWord(0x2B),
                                  I2CByteWord(0x3C, true), I2CStopWord(),
                                  I2CStartWord(), I2CByteWord(0xA1, true), I2CStopWord(),
                                  I2CStartWord(), I2CByteWord(0xF4), I2CByteWord(0x34), I2CByteWord('H'),
                                  I2CByteWord('i'), I2CByteWord('!'), I2CStopWord(),
                                  I2CStartWord(), I2CByteWord(0x00), I2CByteWord(0x06), I2CStopWord(),
                                  EncodeTimeWord(1, true)};
    words.push_back(I2CStartWord());
    words.push_back(I2CByteWord(0xA2));
    for (int i = 0; i < 300; ++i)   // longer than any buffer kept in place
        words.push_back(I2CByteWord(quint8(i * 7), i == 299));
    words.push_back(I2CStopWord());
    sim::TrafficScenario scenario(5);
    sim::PaStreamConfig config;
    config.key = 100;
    config.protocolId = 100;
    config.sampleRate = 50000000;
    config.scenario = &scenario;
    auto source = makeI2CWordSource(config);
    std::vector<uint32_t> demo;
    source->produce(1000000000000ull, demo);
    words.insert(words.end(), demo.begin(), demo.end());
    return words;
}

struct Decoded {
    Decoded()
    {
        SelectProtocol(&ctx, 100);
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        const std::vector<quint32> words = searchWords();
        PAFeed(&ctx, words.data(), qint32(words.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
        store.SetMatchContext(&ctx);
    }
    ~Decoded() { CloseModule(&ctx); }
    PAModuleCtx ctx;
    QMutex lock;
    PARowStore store;
};

PAReportRecord searchKey(const QString &text, int column)
{
    PAReportRecord key;
    key.cells[column > 0 ? column - 1 : 0] = text;
    key.flags = quint8(column);
    return key;
}

TEST(I2CSearch, CompactRowsMatchWhatTheirPlainCellsMatch)
{
    Decoded compact, plain;
    ASSERT_GT(compact.store.Count(), 50);
    int compactRows = 0;
    for (qint64 r = 0; r < plain.store.Count(); ++r) {
        compactRows += compact.store.At(quint64(r))->cells.Layout() ? 1 : 0;
        PAReportRecord *row = plain.store.At(quint64(r));
        row->cells[PAReportCellCount - 1] = QVariant();   // writing a cell makes every cell plain
        ASSERT_EQ(row->cells.Layout(), nullptr);
    }
    EXPECT_GT(compactRows, 40);
    QStringList texts = {"50", "50*", "A0", "a0", "*", "234", "1A", "1a 2b", "2B 3C*", "3C* ", "00 06",
                         "Hi!", "hi", ".", "!", "Rd", "wr", "Repeat", "START", "rt", "general", "Data Lost",
                         "ZZ", "F5 FC*", "\u00fc", "1A2B", " ", "0"};
    // Needles cut anywhere from the cells' own texts, in either case.
    quint32 x = 2024;
    auto next = [&](quint32 n) {
        x = x * 1103515245u + 12345u;
        return (x >> 8) % n;
    };
    for (int k = 0; k < 60; ++k) {
        const PAReportRecord &p = *plain.store.At(quint64(next(quint32(plain.store.Count()))));
        const QString cell = p.cells[int(next(PAReportCellCount))].toString();
        if (cell.isEmpty())
            continue;
        const int from = int(next(quint32(cell.size())));
        QString needle = cell.mid(from, 1 + int(next(6)));
        texts << (next(2) ? needle.toLower() : needle);
    }
    const int columns = ColumnCount(&compact.ctx, 0);
    ASSERT_GE(columns, 7);
    int hits = 0;
    for (const QString &text : texts) {
        for (int column = 0; column < columns; ++column) {
            const PAReportRecord key = searchKey(text, column);
            PARowMatcher fast(key, &compact.ctx);
            PARowMatcher fastPlain(key, &plain.ctx);
            for (qint64 r = 0; r < plain.store.Count(); ++r) {
                const PAReportRecord &p = *plain.store.At(quint64(r));
                const bool want = p.Matches(key, &plain.ctx);
                ASSERT_EQ(fast.Matches(*compact.store.At(quint64(r))), want)
                    << "row " << r << " text '" << text.toStdString() << "' column " << column;
                ASSERT_EQ(fastPlain.Matches(p), want) << "row " << r;
                hits += want ? 1 : 0;
            }
        }
        // A walk over the store finds the same rows either way.
        const PAReportRecord key = searchKey(text, 0);
        for (qint64 a = 0, b = 0; a >= 0 || b >= 0;) {
            compact.store.setSearchLimit(compact.store.Count());
            plain.store.setSearchLimit(plain.store.Count());
            a = compact.store.IndexOf(key, a);
            b = plain.store.IndexOf(key, b);
            ASSERT_EQ(a, b) << text.toStdString();
            if (a < 0)
                break;
            ++a;
            ++b;
        }
    }
    EXPECT_GT(hits, 200);
}

} // namespace
