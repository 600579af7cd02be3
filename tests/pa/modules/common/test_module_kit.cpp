// A module described by a traits struct: the registry entry the kit makes of
// it creates the module's objects into a context, feeds blocks through its
// decoder, copies its firmware block, answers its status texts within their
// table and keeps what the traits customise.

#include "pa/framework/PAReportRecord.h"
#include "pa/modules/common/ModuleKit.h"
#include "sim/pa/I2CWords.h"

#include <QMutex>

#include <gtest/gtest.h>

namespace {

constexpr int kBlobSize = 128;
constexpr int kFwSize = 6;

class KitParam : public cProtocolParam {
public:
    KitParam() : cProtocolParam(m_data) { InitParamHeader(m_data, kBlobSize, true); }
    const quint8 *BuildFwBlock()
    {
        for (int i = 0; i < kFwSize; ++i)
            m_fw[i] = quint8(0xA0 + i);
        return m_fw;
    }
    quint8 m_data[kBlobSize];
    quint8 m_fw[kFwSize];
};

class KitStat : public cProtocolStat {
public:
    using cProtocolStat::cProtocolStat;
    void ResetTree() override {}
};

class KitFilter : public cProtocolFilter {
public:
    explicit KitFilter(PAModuleCtx *ctx) : cProtocolFilter(ctx, m_data) { ClearFilter(8); }
    quint8 m_data[8];
};

// One row per event word, its time the running time.
class KitDecoder : public cPAFWData {
public:
    KitDecoder(PAModuleCtx *ctx, int columns) : cPAFWData(ctx) { SetColumnCount(columns); }
    bool OnEvent() override
    {
        ++events;
        EmitRow();
        return true;
    }
    void EmitRow() override
    {
        PAReportRecord &row = BeginRow();
        row.time = RunningTime();
        row.cells[0] = qint64(events);
        EndRow(row);
    }
    void BeginDecode(int bytes, bool trace)
    {
        BeginCapture(bytes, trace);
        started = true;
        ++begun;
    }
    void FinishDecode()
    {
        started = false;
        ++finished;
    }
    bool CaptureStarted() const { return started; }
    int events = 0, begun = 0, finished = 0;
    bool started = false;
};

bool customised = false;
bool customSetParam(PAModuleCtx *, const void *, qint32)
{
    customised = true;
    return true;
}

const PAColumnDesc kColumns[] = {{1, 2, "Time", 100, 0, {0, 0, 0}}, {10, 9, "Status", 60, 0, {0, 0, 0}},
                                 {0, 0, "", 0, 0, {0, 0, 0}}};

struct KitTraits {
    static constexpr qint32 Id = 0x7E57;
    using Decoder = KitDecoder;
    using Param = KitParam;
    using Stat = KitStat;
    using Filter = KitFilter;
    static const PAColumnDesc *Columns() { return kColumns; }
    static constexpr int ResultColumns[] = {2, 0, 1};
    static constexpr int FwParamSize = kFwSize;
    static constexpr const char *StatusTexts[] = {"Zero", "One"};
    static void Customize(ProtocolModuleOps &ops) { ops.SetParam = customSetParam; }
};

TEST(ModuleKit, EntryMadeFromTheTraits)
{
    const ProtocolModuleOps ops = pa::modules::common::ModuleEntry<KitTraits>();
    EXPECT_EQ(ops.protocolId, KitTraits::Id);

    PAModuleCtx ctx;
    ASSERT_EQ(ops.Create(&ctx, KitTraits::Id), 1);
    ASSERT_NE(ctx.decoder, nullptr);
    ASSERT_NE(ctx.stat, nullptr);
    ASSERT_NE(ctx.filter, nullptr);
    EXPECT_EQ(ctx.columns->Count(), 2);
    EXPECT_EQ(ctx.resultColumns, (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(PAGetLE<qint32>(ctx.param->Blob(), PAParam::ProtocolId), KitTraits::Id);

    // Blocks go through the walker to the decoder; the capture's first block
    // begins it and the last one finishes it.
    PARowStore store;
    QMutex lock;
    ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
    ctx.param->SetSampleRate(1000000);
    const std::vector<quint32> words = {simpa::EncodeTimeWord(3), 0x80000001u, simpa::EncodeTimeWord(2), 0x80000002u};
    ops.Feed(&ctx, words.data(), qint32(words.size() * 4), 3);
    ops.Feed(&ctx, words.data(), qint32(words.size() * 4), 2);
    ops.Feed(&ctx, nullptr, 0, 0);
    auto *dec = static_cast<KitDecoder *>(ctx.decoder);
    EXPECT_EQ(dec->begun, 1);
    EXPECT_EQ(dec->finished, 1);
    ASSERT_EQ(store.Count(), 4);
    EXPECT_LT(store.At(0)->time, store.At(1)->time);
    EXPECT_EQ(store.At(3)->cells[0].toLongLong(), 4);

    quint8 *fw = nullptr;
    ASSERT_EQ(ops.BuildFwParam(&ctx, &fw), kFwSize);
    ASSERT_NE(fw, nullptr);
    EXPECT_EQ(fw[0], 0xA0);
    EXPECT_EQ(fw[kFwSize - 1], 0xA5);
    delete[] fw;

    struct Case {
        qint64 code;
        const char *text;
    } cases[] = {{-1, ""}, {0, "Zero"}, {1, "One"}, {2, ""}, {1ll << 40, ""}};
    for (const Case &c : cases) {
        QString out = QStringLiteral("stale");
        ops.StatusText(out, &ctx, c.code);
        EXPECT_EQ(out, QString::fromLatin1(c.text)) << c.code;
    }

    customised = false;
    EXPECT_TRUE(ops.SetParam(&ctx, nullptr, 0));
    EXPECT_TRUE(customised);
    // What the traits leave alone keeps the framework's default.
    EXPECT_EQ(ops.GetFilter, PAOps::GetFilter);

    ctx.decoder->AttachStores(nullptr, nullptr, nullptr, nullptr);
    FreeModule(&ctx);
}

} // namespace
