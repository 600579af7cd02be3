// The text exports of a waveform area with a real UART decoder row over the
// demonstration traffic: the protocol column carries the decoder's text of
// every character at the stored sample where it is in effect.

#include "la/decode/DecoderCatalog.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaWaveformRecords.h"
#include "la/waveform/ui/WaveformArea.h"
#include "sim/core/TrafficScenario.h"
#include "support/ScenarioStore.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>

namespace {

constexpr quint64 kPeriod = 5000;   // 200 MHz
constexpr quint64 kEnd = 20000000000ull;

class TextExportDecoder : public ::testing::Test {
protected:
    void SetUp() override
    {
        page = std::make_unique<QWidget>();
        page->setAccessibleName(QStringLiteral("VirtualSubWindow"));
        area = new WaveformArea(1, 16, 1, page.get());
        area->setSampleRate(200000000);
        testenv::fillScenarioStore(area->store(), kEnd, kPeriod);
        uart = sim::TrafficScenario(1).transactions(0, kEnd).uart;
    }

    std::unique_ptr<QWidget> page;
    WaveformArea *area = nullptr;
    std::vector<sim::UartChar> uart;
};

// The protocol column (the last field) of each line, with consecutive repeats dropped.
QStringList decoderTexts(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QString text = QString::fromLatin1(line.trimmed()).section(',', -1);
        if (!text.isEmpty() && (texts.isEmpty() || texts.last() != text))
            texts << text;
    }
    return texts;
}

} // namespace

TEST_F(TextExportDecoder, TheProtocolColumnCarriesEveryDecodedCharacter)
{
    DecoderCatalog catalog;
    ASSERT_TRUE(area->onAddSpecifiedLabel(sim::channels::UartTx, QStringLiteral("TX")));
    const int row = testenv::addDecoderRow(area, QStringLiteral("U1"), QStringLiteral("UART"));
    ASSERT_GE(row, 0);
    LaDecodeHandler *h = area->decodeHandler(row);
    ASSERT_TRUE(h->decodeForReport(false));
    ASSERT_TRUE(h->hasResults());

    // The decoder's own groups, in order.
    QStringList want;
    h->nextExportText(nullptr);
    LaDecodeExportRecord rec;
    while (h->nextExportText(&rec))
        want << QString::fromLatin1(rec.text);
    ASSERT_GE(want.size(), int(uart.size()) - 1);
    ASSERT_FALSE(want.first().isEmpty());
    // Each character's text names its value (as the decoder writes it).
    EXPECT_TRUE(want.first().contains(QString::number(uart.front().value, 16), Qt::CaseInsensitive) ||
                want.first().contains(QChar(uart.front().value)))
        << want.first().toStdString();

    int progress = 0;
    const quint8 stop = 0;
    // Every character spans many stored samples: the state and transition
    // texts show each group once in order (a repeated character shows as one).
    ASSERT_TRUE(area->onSaveStateText(QStringLiteral("state.txt"), &progress, -1, -1, 200000000, 3, &stop));
    EXPECT_EQ(progress, 10000);
    QStringList wantDistinct;
    for (const QString &t : want)
        if (wantDistinct.isEmpty() || wantDistinct.last() != t)
            wantDistinct << t;
    EXPECT_EQ(decoderTexts(QStringLiteral("state.txt")), wantDistinct);
    ASSERT_TRUE(area->onSaveTransText(QStringLiteral("trans.txt"), &progress, -1, -1, 200000000, 0, &stop));
    EXPECT_EQ(decoderTexts(QStringLiteral("trans.txt")), wantDistinct);
    // The estimates the save dialog shows are in the written files' range.
    const qint64 written = QFile(QStringLiteral("state.txt")).size();
    const quint64 estimate = area->GetEstimateStateFileSize(-1, -1, 200000000);
    EXPECT_GT(estimate, quint64(written) / 4);
    EXPECT_LT(estimate, quint64(written) * 4);
}
