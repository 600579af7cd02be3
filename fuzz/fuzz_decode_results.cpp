// Fuzzing harness for what a decoder plug-in hands back to the host: result
// arrays with their count and declared length, drawing lists (item counts,
// opcodes, text lengths) and report data (the report model's parser, cells
// and CSV writer).
//
// Input layout (all little-endian, every part optional):
//   i32 count, u32 capacity, u64 last sample index, u8 draw item count,
//   then per drawing item: u8 opcode, i32 length field, i32 x, i32 y;
//   then result values and indices (capacity pairs as far as the bytes go);
//   the rest is report data.

#include "la/decode/LaDecodeReport.h"
#include "la/decode/PluginChecks.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Reader {
    const uint8_t *p;
    size_t n;
    template <typename T>
    T take()
    {
        T v{};
        if (n >= sizeof v) {
            std::memcpy(&v, p, sizeof v);
            p += sizeof v;
            n -= sizeof v;
        } else {
            n = 0;
        }
        return v;
    }
};

void freeItem(LaDrawItem *item) { std::free(item); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader r{data, size};
    const int32_t count = r.take<int32_t>();
    const uint32_t capacity = r.take<uint32_t>() % 4096;
    const uint64_t lastIndex = r.take<uint64_t>();

    // Drawing list.
    const int items = r.take<uint8_t>() % 32;
    {
        decodecheck::DrawList list;
        for (int i = 0; i < items && r.n > 0; ++i) {
            const int opcode = r.take<uint8_t>();
            const int32_t length = r.take<int32_t>();
            const int32_t x = r.take<int32_t>(), y = r.take<int32_t>();
            // Every item is allocated at the size of the largest record, so any
            // opcode reads inside it.
            LaDrawItem *item = static_cast<LaDrawItem *>(std::calloc(1, sizeof(LaDrawTextItem)));
            item->destroy = freeItem;
            item->opcode = opcode;
            if (opcode == LA_DRAW_TEXT) {
                LaDrawTextItem *t = reinterpret_cast<LaDrawTextItem *>(item);
                std::memset(t->text, 'A', sizeof t->text);
                t->length = length;
                t->x = x;
                t->y = y;
            } else if (opcode == LA_DRAW_LINE) {
                LaDrawLineItem *l = reinterpret_cast<LaDrawLineItem *>(item);
                l->x1 = x;
                l->y1 = y;
            }
            // Polylines and pens keep null pointers: the host must refuse them.
            list.list()->items[list.list()->count++] = item;
        }
        const int made = list.list()->count;
        if (items & 1)
            list.list()->count = count;   // a count that need not match the items
        QString error;
        list.paint(nullptr, 0, 1.0, 0.0, &error);
        list.release();
        // Items beyond a count that claimed fewer are the plug-in's to free.
        for (int i = 0; i < made; ++i) {
            if (list.list()->items[i])
                freeItem(list.list()->items[i]);
            list.list()->items[i] = nullptr;
        }
    }

    // Result arrays.
    const size_t pairs = std::min<size_t>(capacity, r.n / 12);
    std::vector<int32_t> values(pairs);
    std::vector<uint64_t> indices(pairs);
    for (size_t i = 0; i < pairs; ++i)
        values[i] = r.take<int32_t>();
    for (size_t i = 0; i < pairs; ++i)
        indices[i] = r.take<uint64_t>();
    decodecheck::checkResults(count, values.empty() ? nullptr : values.data(),
                              indices.empty() ? nullptr : indices.data(), pairs, lastIndex);

    // Report data.
    QByteArray report(reinterpret_cast<const char *>(r.p), int(r.n));
    LaDecodeReport model;
    model.fillFromBuffer(report.data(), (count & 1) != 0, 1000, 0, count & 2 ? 1 : 0, report.size());
    const int rows = std::min(model.rowCount(), 64);
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < model.columnCount() + 1; ++col) {
            model.data(model.index(row, col), Qt::DisplayRole);
            model.data(model.index(row, col), Qt::BackgroundRole);
        }
    }
    static const QString out = QDir::temp().absoluteFilePath(QStringLiteral("fuzz_decode_results.csv"));
    RptSaveSetting options;
    options.u64Options = RptSaveSetting::OptTimeColumn;
    if (rows > 0 && rows < 64) {
        LaDecodeReport::saveCsv(&model, out, options, nullptr);
        LaDecodeReport::saveTxt(&model, out, options, nullptr);
    }
    return 0;
}
