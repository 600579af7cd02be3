// The customised report over real decoders: a waveform area with a UART
// decoder row on the demonstration traffic; the report's field names come from
// the decoder, and a build merges the decoder's rows with a signal column.

#include "la/decode/DecoderCatalog.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/decode/LaDecodeReport.h"
#include "la/report/LaCustomizeRptHandler.h"
#include "la/report/ui/LaReportPageSource.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaWaveformRecords.h"
#include "la/waveform/ui/WaveformArea.h"
#include "sim/core/TrafficScenario.h"
#include "support/ScenarioStore.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest/QTest>

#include <cstring>
#include <memory>

namespace {

constexpr quint64 kPeriod = 5000;   // 200 MHz

class CustomReportDecoders : public ::testing::Test {
protected:
    void SetUp() override
    {
        page = std::make_unique<QWidget>();
        page->setAccessibleName(QStringLiteral("VirtualSubWindow"));
        area = new WaveformArea(1, 16, 1, page.get());
        area->setSampleRate(200000000);
        testenv::fillScenarioStore(area->store(), 20000000000ull, kPeriod);
        uart = sim::TrafficScenario(1).transactions(0, 20000000000ull).uart;
    }

    std::unique_ptr<QWidget> page;
    WaveformArea *area = nullptr;
    std::vector<sim::UartChar> uart;
};

} // namespace

TEST_F(CustomReportDecoders, FieldNamesAndAMergedBuild)
{
    DecoderCatalog catalog;
    const int uartIdx = DecoderCatalog::indexOf(QStringLiteral("UART"));
    ASSERT_GE(uartIdx, 0);
    ASSERT_TRUE(area->onAddSpecifiedLabel(sim::channels::SpiCs, QStringLiteral("CS")));
    CHINFO r;
    std::memset(static_cast<void *>(&r), 0, sizeof r);
    r.setName(QStringLiteral("U1"));
    r.iLabelType = kLaRowProtocol;
    r.iDecodeIdx = uartIdx;
    r.iHeight = 40;
    ASSERT_TRUE(area->onAddLabel(&r));
    r.clear();
    const int row = area->labelCount() - 1;
    area->setQuietDecode(true);
    area->startDecoders(-1);
    area->setQuietDecode(false);
    LaDecodeHandler *h = area->decodeHandler(row);
    ASSERT_NE(h, nullptr);
    h->applyDefaultSettings();

    const QStringList fields = decoderFieldNames(area, row);
    ASSERT_FALSE(fields.isEmpty());
    EXPECT_FALSE(fields.contains(QStringLiteral("Clock")));

    LaCustomizeRptHandler handler;
    LaCustRptPage probe;
    probe.source.labels = area->labelTable();
    probe.source.labelCount = area->labelCount();
    probe.fieldNames = [this](int r) { return decoderFieldNames(area, r); };
    const QList<LaCustRptColumn> all = LaCustomizeRptHandler::defaultColumns(probe);
    QList<LaCustRptColumn> chosen;
    for (const LaCustRptColumn &c : all)
        if (c.isSignal() ? QByteArray(c.labelName) == "CS" : QString::fromLatin1(c.fieldName) == fields.first())
            chosen << c;
    ASSERT_EQ(chosen.size(), 2);
    for (int i = 0; i < chosen.size(); ++i)
        chosen[i].order = i;
    handler.setColumns(chosen);
    ASSERT_TRUE(handler.startReport(customReportPage(area, handler.columns(), 0, 0)));
    ASSERT_TRUE(handler.waitForBuild(60000));
    LaDecodeReport *m = handler.reportModel();
    // One row per decoded character at least, plus the chip-select changes.
    ASSERT_GE(m->rowCount(), int(uart.size()));
    EXPECT_EQ(m->columnCount(), 3);
    int withText = 0;
    for (int i = 0; i < m->rowCount(); ++i)
        withText += m->index(i, 1).data().toString().trimmed().isEmpty() ? 0 : 1;
    EXPECT_GE(withText, int(uart.size()) - 1);
    EXPECT_EQ(handler.defaultWidths().size(), 2);
}
