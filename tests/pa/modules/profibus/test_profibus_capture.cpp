// A protocol-analyzer capture of PROFIBUS DP on a demonstration device, end
// to end: the rows equal the generator's telegrams for the seed (texts,
// values, error texts, row colours, times), and the statistics count the
// telegrams the rows show.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/DemoCaptureTest.h"
#include "pa/modules/profibus/ProfibusModule.h"
#include "sim/pa/ProfibusWordSource.h"

#include <gtest/gtest.h>

#include <map>

using namespace pa::modules::profibus;

namespace {

class ProfiBusCaptureTest : public DemoCaptureTest {
protected:
    void SetUp() override { open("{\"seed\": 7}", ProfiBusProtocolId); }
};

struct Row {
    qint64 time;
    QString hex, error;
    int flag;
    bool operator==(const Row &o) const { return time == o.time && hex == o.hex && error == o.error && flag == o.flag; }
};

std::ostream &operator<<(std::ostream &os, const Row &r)
{
    return os << r.time << " " << r.hex.toStdString() << " [" << r.error.toStdString() << "] " << r.flag;
}

// The field names of a telegram's characters, read off the layout of FDL
// telegrams (the demonstration's SD2 addresses carry their SAPs).
std::vector<QString> fieldNames(const std::vector<uint8_t> &c)
{
    switch (c[0]) {
    case 0x10: return {"SD1", "DA", "SA", "FC", "FCS", "ED"};
    case 0xA2: {
        std::vector<QString> n{"SD3", "DA", "SA", "FC"};
        n.insert(n.end(), 8, QStringLiteral("DU"));
        n.insert(n.end(), {"FCS", "ED"});
        return n;
    }
    case 0xDC: return {"SD4", "DA", "SA"};
    case 0xE5: return {"SC"};
    default: {
        std::vector<QString> n{"SD2", "LE", "LEr", "SD2", "DA", "SA", "FC", "DSAP", "SSAP"};
        n.insert(n.end(), c.size() - 11, QStringLiteral("DU"));
        n.insert(n.end(), {"FCS", "ED"});
        return n;
    }
    }
}

} // namespace

TEST_F(ProfiBusCaptureTest, RowsCarryTheGeneratorsTelegrams)
{
    auto *param = static_cast<cProfiBusParam *>(ctx.param);
    param->SetBitRate(500000);
    param->SetSampleRate(5000000);
    const qint64 tickPs = 200000;
    const uint64_t bitPs = 2000000;
    // Forty cycles: the telegrams with a wrong FCS and with LEr != LE are among them.
    const uint64_t untilPs = 40 * simpa::ProfibusCycleBits() * bitPs;
    runCaptureUntil(qint64(untilPs), 300);
    EXPECT_TRUE(failed.isEmpty()) << failed.join(',').toStdString();
    const auto sent = ctl.sentCommands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().bytes.size(), size_t(ProfiBusFwParamSize));

    std::vector<Row> want;
    std::map<int, int> telegrams;   // start character -> telegrams
    int errors = 0;
    for (const auto &[startPs, t] : simpa::ProfibusTelegramsIn(7, bitPs, 0, untilPs)) {
        const std::vector<QString> names = fieldNames(t.chars);
        for (size_t k = 0; k < t.chars.size(); ++k) {
            const uint64_t at = k == 0 ? startPs : simpa::ProfibusCharReportPs(startPs, bitPs, k - 1);
            Row r{qint64(at) / tickPs * tickPs, QString::asprintf("%s (%02X)", qPrintable(names[k]), t.chars[k]),
                  QString(), 15};
            if (names[k] == QLatin1String("LEr") && t.chars[2] != t.chars[1])
                r.flag = 7;
            if (k + 1 == t.chars.size() && t.errorCode) {
                r.error = t.errorCode == 2 ? QStringLiteral("FCS") : QStringLiteral("LE");
                r.flag = 0;
            }
            // The short acknowledgement's row is timed by its character.
            if (t.chars.size() == 1)
                r.time = qint64(simpa::ProfibusCharReportPs(startPs, bitPs, 0)) / tickPs * tickPs;
            want.push_back(r);
        }
        ++telegrams[t.chars[0]];
        errors += t.errorCode != 0;
    }
    EXPECT_EQ(errors, 10);

    QMutexLocker lock(model->Mutex());
    const PARowStore *store = model->Store();
    ASSERT_GE(store->Count(), qint64(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        const PAReportRecord *r = store->At(i);
        const Row got{r->time, r->cells[ProfiBusCell::FrameHex].toString(), r->cells[ProfiBusCell::Error].toString(),
                      r->flags & 0x0F};
        ASSERT_EQ(got, want[i]) << "row " << i;
        EXPECT_EQ(r->cells[ProfiBusCell::FrameDec].toInt(),
                  got.hex.mid(got.hex.indexOf(QLatin1Char('(')) + 1, 2).toInt(nullptr, 16));
    }
    lock.unlock();

    // The statistics: per kind the telegrams closed, at least the ones of the rows compared.
    PTC_STAT_LIST *tree = PAStatistics(&ctx, 0);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->size(), 6);
    EXPECT_EQ(tree->at(0).childCount, 5);
    qint64 closedRows = 0;
    for (int i = 1; i < tree->size(); ++i) {
        const PTC_STAT &kind = tree->at(i);
        ASSERT_TRUE(kind.subList);
        const int frames = kind.subList->at(0).v2;
        EXPECT_GE(frames, telegrams[kind.v1]) << kind.name;
        // Every closed telegram of the kind has its rows in the table.
        qint64 rowsOfKind = 0;
        QMutexLocker again(model->Mutex());
        for (qint64 r = 0; r < model->Store()->Count(); ++r) {
            int k = -1;
            if (ProfiBusRowKind(*model->Store(), r, k) && k == ProfiBusKindOf(kind.v1) &&
                model->Store()->At(quint64(r))->cells[ProfiBusCell::FrameHex].toString().startsWith(
                    QString::fromLatin1(kind.name).left(3)))
                ++rowsOfKind;
        }
        // SD2 shows its delimiter twice.
        EXPECT_EQ(rowsOfKind, qint64(frames) * (kind.v1 == 0x68 ? 2 : 1)) << kind.name;
        closedRows += rowsOfKind;
    }
    EXPECT_GT(closedRows, 0);
}
