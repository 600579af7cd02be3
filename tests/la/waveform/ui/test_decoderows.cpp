// Decode rows of the waveform area: decoders started for the protocol rows of
// a demonstration capture, their rows painted with results or with their
// state, reports named and selected, decoders moving with their rows.

#include "core/settings/EnvSetting.h"
#include "la/decode/DecoderCatalog.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/decode/LaDecodeReport.h"
#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "sim/core/TrafficScenario.h"
#include "support/ScenarioStore.h"
#include "widgets/ChannelLabel.h"
#include "widgets/ProtocolPicker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QTest>

#include <cstring>
#include <memory>

namespace {

constexpr quint64 kPeriod = 5000;   // 200 MHz

class DecodeRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        page = std::make_unique<QWidget>();
        page->setAccessibleName(QStringLiteral("VirtualSubWindow"));
        page->resize(1200, 700);
        area = new WaveformArea(pageKind, 16, 1, page.get());
        area->setGeometry(0, 0, 1200, 700);
        area->setSampleRate(200000000);
        page->show();
        QApplication::processEvents();
        // 20 ms of the demonstration traffic.
        testenv::fillScenarioStore(area->store(), 20000000000ull, kPeriod);
        uartText = sim::TrafficScenario(1).transactions(0, 20000000000ull).uart;
    }

    void addProtocolRow(const char *name, int decoderIndex, quint32 flags = 0)
    {
        CHINFO r;
        std::memset(static_cast<void *>(&r), 0, sizeof r);
        r.setName(QString::fromLatin1(name));
        r.iLabelType = kLaRowProtocol;
        r.iDecodeIdx = decoderIndex;
        r.iHeight = 40;
        r.iColorIdx = 3;
        r.uFlags = flags;
        ASSERT_TRUE(area->onAddLabel(&r));
        r.clear();
    }

    // Prepares the handlers quietly and gives each decoder its default
    // settings, as a page restored from a file does (no configuration dialog).
    void configureRows()
    {
        area->setQuietDecode(true);
        area->startDecoders(-1);
        area->setQuietDecode(false);
        for (int i = 0; i < area->labelCount(); ++i) {
            if (LaDecodeHandler *h = area->decodeHandler(i))
                h->applyDefaultSettings();
        }
    }

    bool waitForDecoders()
    {
        QElapsedTimer t;
        t.start();
        while (area->isDecodeBusy() && t.elapsed() < 30000)
            QTest::qWait(20);
        QTest::qWait(20);
        return !area->isDecodeBusy();
    }

    // Pixels of one colour inside the given row's band.
    int count(const QImage &img, int row, const QColor &c)
    {
        const int top = area->rowTop(row), h = area->label(row).iHeight - 2;
        int n = 0;
        for (int y = top; y < top + h && y < img.height(); ++y)
            for (int x = area->waveRect().left(); x < area->waveRect().right(); ++x)
                n += QColor(img.pixel(x, y)) == c;
        return n;
    }

    // The characters the instrument sent that end inside the capture.
    std::vector<int> sentText() const
    {
        std::vector<int> sent;
        for (const sim::UartChar &c : uartText) {
            if (c.startPs + 100000000ull < 20000000000ull)
                sent.push_back(c.value);
        }
        return sent;
    }

    static std::vector<int> decodedText(const LaDecodeHandler *h)
    {
        std::vector<int> got;
        for (qint64 i = 0; h && i < h->resultCount(); ++i)
            got.push_back(h->resultValues()[i] & 0xFF);
        return got;
    }

    int pageKind = 1;
    std::unique_ptr<QWidget> page;
    WaveformArea *area = nullptr;
    std::vector<sim::UartChar> uartText;
};

} // namespace

TEST_F(DecodeRows, ProtocolRowsDecodeAndShowTheirState)
{
    DecoderCatalog catalog;
    const int uart = DecoderCatalog::indexOf(QStringLiteral("UART")), i2c = DecoderCatalog::indexOf(QStringLiteral("I2C"));
    ASSERT_GE(uart, 0);
    ASSERT_GE(i2c, 0);
    ASSERT_TRUE(area->onAddSpecifiedLabel(2, QStringLiteral("TX")));
    addProtocolRow("U1", uart);
    addProtocolRow("I1", i2c);
    addProtocolRow("Bad", -1);
    addProtocolRow("Held", uart, kLaRowFlagDecodeSuspended);
    configureRows();
    QSignalSpy toolbar(area, &WaveformArea::sig_SetToolbarDisable);
    area->startDecoders(-1);
    ASSERT_TRUE(waitForDecoders());
    ASSERT_GE(toolbar.count(), 1);
    EXPECT_TRUE(toolbar.first().at(0).toBool());

    LaDecodeHandler *u = area->decodeHandler(1);
    ASSERT_NE(u, nullptr);
    EXPECT_TRUE(u->isDecoded());
    // The characters the instrument sent that end inside the capture.
    std::vector<int> sent;
    for (const sim::UartChar &c : uartText) {
        if (c.startPs + 100000000ull < 20000000000ull)
            sent.push_back(c.value);
    }
    ASSERT_GT(sent.size(), 20u);
    std::vector<int> got;
    for (qint64 i = 0; i < u->resultCount(); ++i)
        got.push_back(u->resultValues()[i] & 0xFF);
    EXPECT_EQ(got, sent);
    EXPECT_EQ(QString::fromLatin1(area->label(1).szDecodeName), QStringLiteral("UART"));
    EXPECT_EQ(QString::fromLatin1(area->label(1).szDisplayName), QStringLiteral("UART (RS232)"));
    EXPECT_EQ(area->decodeHandler(4)->resultCount(), 0);   // suspended: results cleared, not started
    EXPECT_FALSE(area->decodeHandler(4)->isRunning());
    EXPECT_EQ(area->decoderSettings(1).size(), 1952);
    EXPECT_EQ(area->decoderSettings(0), QByteArray(1952, '\0'));
    int inputs = 0;
    const int *map = area->decoderChannelList(1, &inputs);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(inputs, 1);
    EXPECT_EQ(map[0], 2);
    EXPECT_EQ(area->decoderChannelNames(2), QStringList({"Clock SCL", "Data SDA"}));

    // Show the first characters of the UART line: about 30 character times.
    const quint64 first = uartText.front().startPs;
    area->setTimeDivision(30000000);   // 30 us a division
    area->setViewStart(first - 20000000);
    const QImage img = area->renderToImage();
    img.save(QStringLiteral("/tmp/decoderows.png"));
    EXPECT_EQ(count(img, 1, QColor(128, 0, 0)), 0);
    EXPECT_GT(count(img, 1, laPaletteColor(3)), 200);    // box outlines in the row's colour
    EXPECT_GT(count(img, 3, QColor(128, 0, 0)), 1000);   // "Decoder Not Valid!!"
    EXPECT_GT(count(img, 3, QColor(255, 255, 0)), 20);
    EXPECT_GT(count(img, 4, QColor(112, 112, 112)), 1000);   // suspended

    // The zoom window's strip shows the decoded row over the whole capture, in
    // its lane, and leaves the view as it was.
    const quint64 viewStart = area->viewStart(), span = area->span();
    const QImage strip = area->GetZoomWaveform(0, 600, area->zoomWindowHeight(0)).toImage();
    EXPECT_EQ(area->viewStart(), viewStart);
    EXPECT_EQ(area->span(), span);
    int lane1 = 0, elsewhere = 0;
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            (y >= 16 && y < 32 ? lane1 : elsewhere) += strip.pixelColor(x, y) == laPaletteColor(3);
    EXPECT_GT(lane1, 50);
    if (qEnvironmentVariableIsSet("WAVE_TEST_DUMP"))
        strip.save(QStringLiteral("/tmp/decode_strip.png"));

    // Reports: named by label and decoder; a selection decodes that row again.
    const QStringList names = area->decodeReportNames();
    EXPECT_EQ(names, QStringList({"U1(UART (RS232))", "I1(I2C)", "Bad()", "Held(UART (RS232))"}));
    area->selectDecodeReport(QStringLiteral("I1(I2C)"));
    EXPECT_EQ(area->reportRow(), 2);
    ASSERT_TRUE(waitForDecoders());
    ASSERT_NE(area->decodeReportModel(2), nullptr);
    EXPECT_GT(area->decodeReportModel(2)->rowCount(), 3);
    EXPECT_EQ(area->decodeReportModel(99), nullptr);

    // A decoder moves with its row.
    area->onDelLabel(0);
    EXPECT_EQ(area->decodeHandler(0), u);
    ASSERT_TRUE(area->moveLabel(0, 2));
    EXPECT_EQ(area->decodeHandler(1), u);
    EXPECT_TRUE(area->hasDecoders());

    // Stopping leaves nothing running.
    area->startDecoders(-1);
    area->onForceStopDecode();
    EXPECT_FALSE(area->isDecodeBusy());
}

TEST_F(DecodeRows, PageWithoutProtocolRowsReportsTheEndAtOnce)
{
    DecoderCatalog catalog;
    ASSERT_TRUE(area->onAddSpecifiedLabel(2, QStringLiteral("TX")));
    QSignalSpy progress(area, &WaveformArea::sig_UpdateDecodeProgress);
    QSignalSpy toolbar(area, &WaveformArea::sig_SetToolbarDisable);
    area->startDecoders(-1);
    ASSERT_EQ(progress.count(), 1);
    EXPECT_EQ(progress.at(0).at(1).toInt(), 6);
    ASSERT_EQ(toolbar.count(), 1);
    EXPECT_FALSE(toolbar.at(0).at(0).toBool());
}

TEST_F(DecodeRows, ADecoderThatDrawsItsRowItselfPlaysItsDrawingList)
{
    DecoderCatalog catalog;
    const int uart = DecoderCatalog::indexOf(QStringLiteral("UART"));
    addProtocolRow("U1", uart);
    configureRows();
    area->startDecoders(-1);
    ASSERT_TRUE(waitForDecoders());
    LaDecodeHandler *u = area->decodeHandler(0);
    ASSERT_NE(u, nullptr);
    u->context().options |= LA_OPTION_VIEW;
    ASSERT_TRUE(u->drawsItself());
    area->setTimeDivision(30000000);
    area->setViewStart(uartText.front().startPs - 20000000);
    const QImage img = area->renderToImage();
    // The plug-in's lines are in its pen colour (0x40, 0xC0, 0xFF).
    EXPECT_GT(count(img, 0, QColor(0x40, 0xC0, 0xFF)), 20);
    EXPECT_TRUE(u->errorText().isEmpty()) << u->errorText().toStdString();
}

namespace {

TEST_F(DecodeRows, ProtocolRowAddedByNameOpensItsSettings)
{
    DecoderCatalog catalog;
    std::vector<int> popups;
    WaveformAreaHooks hooks;
    hooks.openChannelSettings = [&](WaveformArea &, int row, QPoint) { popups.push_back(row); };
    area->setHooks(hooks);
    QSignalSpy labels(area, &WaveformArea::sig_DecodeLabelUpdate);
    EXPECT_FALSE(area->onAddDefaultProtocol(QStringLiteral("NoSuchDecoder")));
    EXPECT_EQ(area->labelCount(), 0);
    EXPECT_EQ(labels.count(), 1);

    ASSERT_TRUE(area->onAddSpecifiedLabel(2, QStringLiteral("TX")));
    // The new row's decoder asks for its settings: press OK in its dialog.
    int dialogs = 0;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            EXPECT_EQ(d->objectName(), QStringLiteral("DecoderSettingsDialog"));
            ++dialogs;
            d->accept();
        }
    });
    press.start(20);
    ASSERT_TRUE(area->onAddDefaultProtocol(QStringLiteral("uart")));   // plug-in name, any case
    press.stop();
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(waitForDecoders());
    ASSERT_EQ(area->labelCount(), 2);
    const CHINFO &r = area->label(1);
    EXPECT_EQ(r.iLabelType, quint32(kLaRowProtocol));
    EXPECT_EQ(r.name(), QStringLiteral("BUS_UART "));   // the display name cut before "("
    EXPECT_EQ(QString::fromLatin1(r.szDecodeName), QStringLiteral("UART"));
    EXPECT_EQ(QString::fromLatin1(r.szDisplayName), QStringLiteral("UART (RS232)"));
    EXPECT_EQ(r.iColorIdx, 10u);
    EXPECT_EQ(r.iDecodeIdx, DecoderCatalog::indexOf(QStringLiteral("UART")));
    EXPECT_TRUE(r.uFlags & kLaRowFlagExpanded);
    const int h = qMax(EnvSetting::value(EnvSetting::DefaultLabelHeight).toInt(), 40);
    EXPECT_EQ(r.iHeight, h * 2);   // one decoder input
    EXPECT_EQ(popups, std::vector<int>({1}));
    EXPECT_NE(area->decodeHandler(1), nullptr);
    EXPECT_FALSE(area->decodeHandler(0));
}

TEST_F(DecodeRows, TextSearchPlacesCursorsOnDecodedItems)
{
    DecoderCatalog catalog;
    const int uart = DecoderCatalog::indexOf(QStringLiteral("UART"));
    ASSERT_TRUE(area->onAddSpecifiedLabel(2, QStringLiteral("TX")));
    addProtocolRow("U1", uart);
    configureRows();
    area->startDecoders(-1);
    ASSERT_TRUE(waitForDecoders());
    LaDecodeHandler *u = area->decodeHandler(1);
    ASSERT_NE(u, nullptr);
    ASSERT_GT(u->resultCount(), 10);

    // The text of an item that occurs more than once; the cursors go to the
    // first two items after time 0 whose text holds it (items at one time count once).
    QString text;
    std::vector<qint64> times;
    for (qint64 k = 0; k < u->resultCount() && times.size() < 2; ++k) {
        text = u->resultString(k);
        times.clear();
        for (qint64 i = 0; i < u->resultCount() && times.size() < 2; ++i) {
            const qint64 t = u->resultTime(i);
            if (t > 0 && (times.empty() || t > times.back()) && u->resultString(i).contains(text))
                times.push_back(t);
        }
    }
    ASSERT_FALSE(text.isEmpty());
    ASSERT_EQ(times.size(), 2u);
    LPCURSOR_INFO c = area->cursorInfo();
    c->fCursorOn[0] = 0;   // reference A absent: from time 0
    QSignalSpy moved(area, &WaveformArea::sig_CursorMoved);
    area->onCursorMoveByTextMatch(0, 1, 2, true, 1, text);
    EXPECT_TRUE(area->GetCursorMoveResult());
    EXPECT_EQ(c->ui64CursorPos[1], quint64(times[0]));
    EXPECT_EQ(c->ui64CursorPos[2], quint64(times[1]));
    EXPECT_TRUE(c->fCursorOn[1] && c->fCursorOn[2]);
    EXPECT_EQ(moved.count(), 1);

    // Backwards from cursor C: cursor D lands on the item of cursor B.
    area->onCursorMoveByTextMatch(2, 3, 1, false, 1, text);
    EXPECT_TRUE(area->GetCursorMoveResult());
    EXPECT_EQ(c->ui64CursorPos[3], quint64(times[0]));

    // A text no item holds; a row without a decoder.
    area->onCursorMoveByTextMatch(0, 1, 1, true, 1, QStringLiteral("no such text"));
    EXPECT_FALSE(area->GetCursorMoveResult());
    EXPECT_EQ(area->lastHint(), QStringLiteral("No more search result in the waveform!"));
    EXPECT_EQ(c->ui64CursorPos[1], quint64(times[0]));
    area->onCursorMoveByTextMatch(0, 1, 1, true, 0, text);
    EXPECT_EQ(area->lastHint(), QStringLiteral("Decoder is not available!"));
    EXPECT_EQ(moved.count(), 2);
}

} // namespace

namespace {

TEST_F(DecodeRows, ExpandedDecodeRowTicksTheBitsOfItsChannels)
{
    DecoderCatalog catalog;
    const int uart = DecoderCatalog::indexOf(QStringLiteral("UART"));
    ASSERT_TRUE(area->onAddSpecifiedLabel(2, QStringLiteral("TX")));
    addProtocolRow("U1", uart, kLaRowFlagExpanded);
    configureRows();
    area->startDecoders(-1);
    ASSERT_TRUE(waitForDecoders());
    LaDecodeHandler *u = area->decodeHandler(1);
    ASSERT_NE(u, nullptr);
    area->setTimeDivision(30000000);   // about 17 pixels per bit at 115,200 baud
    area->setViewStart(uartText.front().startPs - 20000000);
    area->onDataUpdate();
    const QImage plain = area->renderToImage().copy();

    // The decoder reports 1,736 samples per bit at 200 MHz: a bit period of 8.68 us.
    u->context().clearedWord = 1736;
    area->setViewStart(area->viewStart() + 1);   // a new view: the row layers are rebuilt
    area->setViewStart(area->viewStart() - 1);
    const QImage ticked = area->renderToImage().copy();
    if (qEnvironmentVariableIsSet("WAVE_TEST_DUMP"))
        ticked.save(QStringLiteral("/tmp/decode_ticks.png"));
    const double ppx = 8680000.0 * area->waveRect().width() / double(area->span());
    ASSERT_GT(ppx, 8);
    // The ticks are the only difference, all inside the row; ticked columns
    // are at least one bit apart, and one bit apart inside a character.
    const int top = area->rowTop(1), bottom = top + area->label(1).iHeight;
    std::vector<int> columns;
    int outside = 0;
    for (int x = area->waveRect().left(); x <= area->waveRect().right(); ++x) {
        bool any = false;
        for (int y = area->waveRect().top(); y <= area->waveRect().bottom(); ++y) {
            if (plain.pixel(x, y) != ticked.pixel(x, y)) {
                any = true;
                outside += y < top || y >= bottom;
            }
        }
        if (any)
            columns.push_back(x);
    }
    EXPECT_EQ(outside, 0);
    ASSERT_GT(columns.size(), 10u);
    int oneBit = 0;
    for (size_t k = 1; k < columns.size(); ++k) {
        EXPECT_GE(columns[k] - columns[k - 1], ppx - 1.5) << columns[k];
        oneBit += std::abs(columns[k] - columns[k - 1] - ppx) <= 1.5;
    }
    EXPECT_GE(oneBit, 5);
}

} // namespace

namespace {

TEST_F(DecodeRows, TheAddMenuPickerAddsAProtocolRow)
{
    DecoderCatalog catalog;
    auto *add = area->findChild<QPushButton *>(QStringLiteral("btnAddLabel"));
    ASSERT_NE(add, nullptr);
    QMenu *menu = add->menu();
    ASSERT_NE(menu, nullptr);
    // Opening the menu fills its protocol sub-menu with a picker over the catalogue.
    QTimer::singleShot(0, menu, [menu] { menu->close(); });
    menu->exec(area->mapToGlobal(QPoint(10, 10)));
    QMenu *protocols = nullptr;
    for (QAction *a : menu->actions())
        if (a->menu() && a->text() == QStringLiteral("Add Protocol Decode"))
            protocols = a->menu();
    ASSERT_NE(protocols, nullptr);
    EXPECT_TRUE(protocols->menuAction()->isVisible());
    auto *picker = protocols->findChild<ProtocolPickerWidget *>();
    ASSERT_NE(picker, nullptr);

    // Choosing I2C adds its row after its settings dialog (answered OK), and
    // makes it recent; its two lines, which no row shows, come with it.
    int dialogs = 0;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            ++dialogs;
            d->accept();
        }
    });
    press.start(20);
    ASSERT_TRUE(picker->selectProtocol(QStringLiteral("I2C")));
    picker->activateCurrent();
    press.stop();
    ASSERT_EQ(area->labelCount(), 3);
    EXPECT_EQ(area->label(0).iLabelType, quint32(kLaRowProtocol));
    EXPECT_EQ(area->label(0).name(), QStringLiteral("BUS_I2C"));
    EXPECT_EQ(area->label(1).name(), QStringLiteral("CH-00"));
    EXPECT_EQ(area->label(2).name(), QStringLiteral("CH-01"));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(recentProtocolList().value(0), QStringLiteral("I2C"));

    // While a capture runs the picker adds nothing and the hint says why.
    area->lockAndWait();
    picker->activateCurrent();
    EXPECT_EQ(area->labelCount(), 3);
    EXPECT_EQ(area->lastHint(), QStringLiteral("Labels and decodes cannot be changed while capturing."));
    area->unlock();
}

} // namespace

// ---- Rows handed over by a protocol-analyzer page ---------------------------------------

namespace {

class PaLabelRows : public DecodeRows {
protected:
    PaLabelRows() { pageKind = 2; }

    // flags, then (channel, name) pairs.
    static QByteArray labelBlock(quint8 flags, const QList<QPair<int, QByteArray>> &channels)
    {
        QByteArray b;
        b.append(char(flags)).append(char(channels.size()));
        for (const auto &c : channels)
            b.append(char(c.first));
        for (const auto &c : channels)
            b.append(char(c.second.size())).append(c.second);
        return b;
    }

    // A UART set-up on one channel at the given rate (the demonstration line runs at 115200).
    static DecodeDataSetting uartSetting(int channel, qint32 baud)
    {
        DecodeDataSetting s;
        std::memset(s.bytes, 0, sizeof s.bytes);
        s.bytes[0] = 1;
        const qint32 aux[32] = {baud, 8, 0, 2, 0, 0, 777};   // aux 6: unused by the decoder, marks the set-up
        std::memcpy(s.bytes + 1, aux, sizeof aux);
        const qint32 marker = 0x55415254;   // the decoder's mark of its own settings
        std::memcpy(s.bytes + 1 + 4 * 31, &marker, 4);
        s.setChannel(0, channel);
        s.bytes[390] = 1;
        return s;
    }

    static DecodeDataSetting busSetting(const QVector<int> &channels)
    {
        DecodeDataSetting s;
        std::memset(s.bytes, 0, sizeof s.bytes);
        s.bytes[0] = 1;
        for (int k = 0; k < channels.size(); ++k)
            s.setChannel(k, channels[k]);
        s.bytes[390] = quint8(channels.size());
        return s;
    }
};

} // namespace

TEST_F(PaLabelRows, DecoderRowsDecodeWithTheSetupsOfThePage)
{
    DecoderCatalog catalog;
    const int uart = DecoderCatalog::indexOf(QStringLiteral("UART"));
    ASSERT_GE(uart, 0);
    // Without set-ups from its page a protocol-analyzer area starts no decoder.
    addProtocolRow("Own", uart);
    area->startDecoders(-1);
    EXPECT_EQ(area->decodeHandler(0), nullptr);
    EXPECT_FALSE(area->isDecodeBusy());

    QByteArray block = labelBlock(1, {{2, "TX"}, {200, "beyond"}, {5, "RTS"}});
    DecodeDataSetting setups[] = {uartSetting(2, 115200), uartSetting(2, 57600), busSetting({8, 9, 10, 11})};
    const char *decoders[] = {"UART", "UART", "Bus"};
    const char *shown[] = {"Tx", "Slow", "Counter"};
    QSignalSpy notices(area, &WaveformArea::sig_LabelUpdate);
    area->onLabelChangedEx(reinterpret_cast<quint8 *>(block.data()), 3, setups, decoders, shown, true);
    EXPECT_GE(notices.count(), 1);

    const struct { quint32 kind; const char *name; QVector<int> channels; } want[] = {
        {kLaRowProtocol, "Tx", {0}}, {kLaRowProtocol, "Slow", {0}}, {kLaRowBus, "Counter", {8, 9, 10, 11}},
        {kLaRowChannel, "TX", {2}}, {kLaRowChannel, "RTS", {5}},
    };
    ASSERT_EQ(area->labelCount(), 5);
    for (int i = 0; i < 5; ++i) {
        const CHINFO &r = area->label(i);
        EXPECT_EQ(r.iLabelType, want[i].kind) << i;
        EXPECT_EQ(r.name(), QString::fromLatin1(want[i].name)) << i;
        EXPECT_EQ(QVector<int>(r.piChList, r.piChList + r.iChCount), want[i].channels) << i;
        EXPECT_TRUE(r.uFlags & kLaRowFlagMappedPort) << i;
        ASSERT_NE(area->labelWidget(i), nullptr);
    }
    EXPECT_EQ(area->label(0).iDecodeIdx, uart);
    EXPECT_EQ(QString::fromLatin1(area->label(0).szDisplayName), QStringLiteral("UART (RS232)"));
    EXPECT_EQ(area->label(2).iDecodeIdx, -1);
    EXPECT_EQ(area->label(2).iHeight, 4 * WaveformArea::defaultLabelHeight());

    ASSERT_TRUE(waitForDecoders());
    // Each row decodes with its own set-up: the right rate gives the sent text.
    EXPECT_EQ(decodedText(area->decodeHandler(0)), sentText());
    ASSERT_NE(area->decodeHandler(1), nullptr);
    EXPECT_EQ(area->decodeHandler(1)->context().aux[0], 57600);
    EXPECT_NE(decodedText(area->decodeHandler(1)), sentText());
    EXPECT_TRUE(area->labelWidget(0)->m_arrowShown);   // the decode-state mark: results exist
    EXPECT_EQ(area->decodeReportNames(), QStringList({"Tx(UART (RS232))", "Slow(UART (RS232))"}));

    // A cut-short block changes nothing.
    EXPECT_FALSE(area->applyPaLabels(reinterpret_cast<const quint8 *>(block.constData()), block.size() - 1, 3,
                                     setups, decoders, shown, true));
    EXPECT_EQ(area->labelCount(), 5);
}

TEST_F(PaLabelRows, WithoutAnalysisTheDecodersAreOnlySetUpAndPodBMovesChannels)
{
    DecoderCatalog catalog;
    QByteArray block = labelBlock(2, {{40, "B8"}, {3, "A3"}});
    DecodeDataSetting setups[] = {uartSetting(34, 115200)};
    const char *decoders[] = {"UART"};
    const char *shown[] = {"Line"};
    // A decode still running when new labels arrive is stopped, not waited for.
    area->onLabelChangedEx(reinterpret_cast<quint8 *>(block.data()), 1, setups, decoders, shown, true);
    area->onLabelChangedEx(reinterpret_cast<quint8 *>(block.data()), 1, setups, decoders, shown, false);
    EXPECT_FALSE(area->isDecodeBusy());
    ASSERT_EQ(area->labelCount(), 3);
    EXPECT_TRUE(area->podBMapping());
    EXPECT_EQ(area->label(1).firstChannel(), 8);
    EXPECT_EQ(area->label(2).firstChannel(), 3);
    EXPECT_FALSE(area->label(1).uFlags & kLaRowFlagMappedPort);
    LaDecodeHandler *h = area->decodeHandler(0);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(h->isRunning());
    EXPECT_EQ(h->resultCount(), 0);
    EXPECT_EQ(h->context().aux[6], 777);        // the page's set-up was applied
    EXPECT_EQ(h->context().channelMap[0], 2);   // 34 on pod B
    ASSERT_EQ(area->paDecodeSettings().size(), 1);
    EXPECT_EQ(area->paDecodeSettings()[0].channel(0), 2);
    // The page asks for a decode later: the kept set-up is used.
    area->startDecoders(-1);
    ASSERT_TRUE(waitForDecoders());
    EXPECT_EQ(decodedText(area->decodeHandler(0)), sentText());
}

TEST_F(PaLabelRows, SingleDecoderBlockServesEveryDecoderOfThePage)
{
    DecoderCatalog catalog;
    const int uart = DecoderCatalog::indexOf(QStringLiteral("UART"));
    QByteArray block;
    block.append(char(0)).append(char(2)).append(char(2)).append(char(6));
    block.append(char(4)).append("UART");
    block.append(char(2)).append("TX").append(char(3)).append("CTS");
    const DecodeDataSetting setup = uartSetting(2, 115200);
    block.append(reinterpret_cast<const char *>(setup.bytes), kLaDecodeSettingSize);
    area->onLabelChanged(reinterpret_cast<quint8 *>(block.data()));
    ASSERT_EQ(area->labelCount(), 3);
    EXPECT_EQ(area->label(0).name(), QStringLiteral("Decode"));
    EXPECT_EQ(area->label(0).iDecodeIdx, uart);
    EXPECT_EQ(QVector<int>(area->label(0).piChList, area->label(0).piChList + 2), QVector<int>({2, 6}));
    EXPECT_EQ(area->label(2).name(), QStringLiteral("CTS"));
    EXPECT_EQ(QString::fromLatin1(area->label(2).szDecodeName), QStringLiteral("UART"));
    EXPECT_TRUE(area->paSingleSettingPresent());
    // Nothing is started by the labels themselves.
    EXPECT_EQ(area->decodeHandler(0), nullptr);
    area->startDecoders(-1);
    ASSERT_TRUE(waitForDecoders());
    EXPECT_EQ(decodedText(area->decodeHandler(0)), sentText());
}

// ---- Label marks -------------------------------------------------------------------------

TEST_F(DecodeRows, LabelMarksShowGlitchFiltersAndDecodeStateAndGateTheExpandToggle)
{
    DecoderCatalog catalog;
    const int uart = DecoderCatalog::indexOf(QStringLiteral("UART"));
    ASSERT_TRUE(area->onAddSpecifiedLabel(0, QStringLiteral("SCL")));
    ASSERT_TRUE(area->onAddSpecifiedLabel(1, QStringLiteral("SDA")));
    addProtocolRow("U1", uart);   // its record lists channel 0; its decoder reads channel 2
    configureRows();
    QSignalSpy masks(area, &WaveformArea::sig_ChannelMaskUpdate);
    area->emitLabelUpdate();
    ASSERT_EQ(masks.count(), 1);
    EXPECT_EQ(masks.first().at(0).toULongLong(), 0x7ull);   // channels 0, 1 and the decoder's 2

    // Glitch marks (the red marker): rows with a filtered channel; the protocol row by its decoder's input.
    quint8 flags[16] = {0x04};
    area->onUpdateChGlitchFilter(flags, 16, 1);
    EXPECT_FALSE(area->labelWidget(0)->m_marker);
    EXPECT_FALSE(area->labelWidget(1)->m_marker);
    EXPECT_TRUE(area->labelWidget(2)->m_marker);
    flags[0] = 0x02;
    area->onUpdateChGlitchFilter(flags, 16, 1);
    EXPECT_TRUE(area->labelWidget(1)->m_marker);
    EXPECT_FALSE(area->labelWidget(2)->m_marker);
    area->onUpdateChGlitchFilter(flags, 16, 0);   // switched off: every mark cleared
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(area->labelWidget(i)->m_marker) << i;

    // The expand arrow is the decode-state mark: a protocol row unfolds only once decoded.
    auto clickArrow = [&](int row) {
        ChannelLabel *w = area->labelWidget(row);
        const QPoint at = area->labelColumnRect().topLeft() + w->geometry().topLeft() + QPoint(10, w->height() / 2);
        QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, at);
    };
    EXPECT_FALSE(area->labelWidget(2)->m_arrowShown);
    clickArrow(2);
    EXPECT_FALSE(area->label(2).uFlags & kLaRowFlagExpanded);
    area->startDecoders(-1);
    ASSERT_TRUE(waitForDecoders());
    EXPECT_TRUE(area->labelWidget(2)->m_arrowShown);
    clickArrow(2);
    EXPECT_TRUE(area->label(2).uFlags & kLaRowFlagExpanded);
    clickArrow(2);
    EXPECT_FALSE(area->label(2).uFlags & kLaRowFlagExpanded);
}

TEST_F(DecodeRows, DuplicatedRowsKeepTheirDecoderSettingsAndDecodeAgain)
{
    DecoderCatalog catalog;
    const int uart = DecoderCatalog::indexOf(QStringLiteral("UART"));
    ASSERT_TRUE(area->onAddSpecifiedLabel(2, QStringLiteral("TX")));
    addProtocolRow("U1", uart);
    ASSERT_TRUE(area->onAddSpecifiedLabel(5, QStringLiteral("Other")));
    configureRows();
    area->decodeHandler(1)->context().aux[6] = 4242;   // a setting the copy must carry
    area->startDecoders(-1);
    ASSERT_TRUE(waitForDecoders());
    area->setRowSelected(0, true);
    area->setRowSelected(1, true);

    EXPECT_EQ(area->duplicateSelectedRows(), 2);
    ASSERT_EQ(area->labelCount(), 5);
    EXPECT_EQ(area->label(3).firstChannel(), 2);
    EXPECT_NE(area->label(3).name(), area->label(0).name());   // names stay unique
    EXPECT_NE(area->label(3).piChList, area->label(0).piChList);   // its own channel list
    EXPECT_EQ(area->label(4).iLabelType, quint32(kLaRowProtocol));
    EXPECT_EQ(area->reportRow(), -1);
    ASSERT_TRUE(waitForDecoders());
    LaDecodeHandler *copy = area->decodeHandler(4);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, area->decodeHandler(1));
    EXPECT_EQ(copy->context().aux[6], 4242);
    EXPECT_EQ(decodedText(copy), sentText());
    ASSERT_NE(area->labelWidget(4), nullptr);
    EXPECT_TRUE(area->labelWidget(4)->m_arrowShown);

    // Nothing selected: nothing added.
    for (int i = 0; i < area->labelCount(); ++i)
        area->setRowSelected(i, false);
    EXPECT_EQ(area->duplicateSelectedRows(), 0);
    EXPECT_EQ(area->labelCount(), 5);
}

TEST_F(DecodeRows, QuickSetAddsADecodedProtocolRowWithItsChannelRowsAndNoPopup)
{
    DecoderCatalog catalog;
    int popups = 0;
    WaveformAreaHooks hooks;
    hooks.openChannelSettings = [&](WaveformArea &, int, const QPoint &) { ++popups; };
    area->setHooks(hooks);
    ASSERT_TRUE(area->onAddSpecifiedLabel(9, QStringLiteral("Old")));

    // Replace: the old rows go; the decoder's input lands where its defaults put it (channel 2).
    ASSERT_TRUE(area->addQuickSetProtocol(QStringLiteral("UART (RS232)"), false, true));
    EXPECT_EQ(popups, 0);
    ASSERT_EQ(area->labelCount(), 2);
    EXPECT_EQ(area->label(0).iLabelType, quint32(kLaRowProtocol));
    EXPECT_EQ(area->label(1).firstChannel(), 2);
    EXPECT_EQ(area->label(1).name(), QStringLiteral("Receive RX"));
    ASSERT_TRUE(waitForDecoders());
    EXPECT_EQ(decodedText(area->decodeHandler(0)), sentText());
    EXPECT_EQ(area->decodeHandler(0)->context().rowWord & 1, 1);

    // Consecutive: the inputs start at the mapped port's first channel.
    area->onUpdateMappingPort(true, {QStringLiteral("P0"), QStringLiteral("P1")}, 6);
    ASSERT_TRUE(area->addQuickSetProtocol(QStringLiteral("I2C"), true, false));
    ASSERT_EQ(area->labelCount(), 5);
    EXPECT_EQ(area->label(3).firstChannel(), 6);
    EXPECT_EQ(area->label(4).firstChannel(), 7);
    ASSERT_TRUE(waitForDecoders());

    // Unknown decoder: refused, and later rows still decode (the quiet flag does not stick).
    EXPECT_FALSE(area->addQuickSetProtocol(QStringLiteral("Nonesuch"), false, true));
    EXPECT_EQ(area->labelCount(), 0);
    ASSERT_TRUE(area->addQuickSetProtocol(QStringLiteral("UART"), false, false));
    ASSERT_TRUE(waitForDecoders());
    EXPECT_EQ(decodedText(area->decodeHandler(0)), sentText());

    // No name: four default rows.
    EXPECT_TRUE(area->addQuickSetProtocol(QString(), false, true));
    EXPECT_EQ(area->labelCount(), 4);
    EXPECT_EQ(popups, 0);
}

TEST_F(DecodeRows, DecodersStartBySelfWhenACaptureEndsOrALoadCompletes)
{
    DecoderCatalog catalog;
    const int uart = DecoderCatalog::indexOf(QStringLiteral("UART"));
    ASSERT_GE(uart, 0);
    ASSERT_TRUE(area->onAddSpecifiedLabel(2, QStringLiteral("TX")));
    // Never set up: a start of its own asks nothing and decodes with the defaults.
    addProtocolRow("U1", uart);
    bool dialogShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            dialogShown = true;
            w->close();
        }
    });
    watch.start(20);
    struct Case {
        const char *name;
        bool capture;
        std::function<void()> end;
        bool decodes;
    };
    const Case cases[] = {
        {"a capture stopped", true, [&] { area->onStopCapture(); }, true},
        {"a capture stopped with decoding", true, [&] { area->onStopCaptureEx(true); }, true},
        {"a capture stopped without decoding", true, [&] { area->onStopCaptureEx(false); }, false},
        {"a load completed", false, [&] { area->reloadUserComments(true); }, true},
        {"a load completed before a filter pass", false, [&] { area->reloadUserComments(false); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (LaDecodeHandler *h = area->decodeHandler(1))
            h->clearResults();
        if (c.capture)
            area->onStartCapture();
        c.end();
        // A load's decoders start from the event loop: a start is waited for,
        // a decoder that stays idle is given a moment to show it does.
        QElapsedTimer started;
        started.start();
        do
            QTest::qWait(20);
        while (c.decodes && !area->isDecodeBusy() && decodedText(area->decodeHandler(1)).empty()
               && started.elapsed() < 30000);
        if (!c.decodes)
            QTest::qWait(50);
        ASSERT_TRUE(waitForDecoders());
        EXPECT_EQ(decodedText(area->decodeHandler(1)), c.decodes ? sentText() : std::vector<int>{});
    }
    EXPECT_FALSE(dialogShown);

    // A capture that starts meanwhile keeps a loaded page's decoders from starting.
    area->decodeHandler(1)->clearResults();
    area->reloadUserComments(true);
    area->lockAndWait();
    QTest::qWait(50);
    EXPECT_FALSE(area->isDecodeBusy());
    EXPECT_TRUE(decodedText(area->decodeHandler(1)).empty());
    area->unlock();
}

class ExerciserRows : public DecodeRows {
protected:
    ExerciserRows() { pageKind = 3; }
};

TEST_F(ExerciserRows, DecodeOnlyWhenAsked)
{
    DecoderCatalog catalog;
    addProtocolRow("U1", DecoderCatalog::indexOf(QStringLiteral("UART")));
    configureRows();
    area->onStartCapture();
    area->onStopCapture();
    QTest::qWait(50);
    EXPECT_FALSE(area->isDecodeBusy());
    EXPECT_TRUE(decodedText(area->decodeHandler(0)).empty());
}

TEST_F(DecodeRows, ClearingTheWaveformEndsTheRunningDecoders)
{
    DecoderCatalog catalog;
    addProtocolRow("U1", DecoderCatalog::indexOf(QStringLiteral("UART")));
    addProtocolRow("U2", DecoderCatalog::indexOf(QStringLiteral("UART")));
    configureRows();
    area->startDecoders(-1);
    ASSERT_TRUE(area->isDecodeBusy());
    area->onClearWaveform();
    EXPECT_FALSE(area->isDecodeBusy());
    for (int row : {0, 1}) {
        EXPECT_FALSE(area->decodeHandler(row)->isRunning()) << row;
        EXPECT_FALSE(area->decodeHandler(row)->hasResults()) << row;
    }
    EXPECT_EQ(area->store()->count(), 0);
}

TEST_F(DecodeRows, ThePointerOverAProtocolRowReadsTheDecodedCharacter)
{
    DecoderCatalog catalog;
    addProtocolRow("U1", DecoderCatalog::indexOf(QStringLiteral("UART")));
    configureRows();
    area->startDecoders(-1);
    ASSERT_TRUE(waitForDecoders());
    const sim::UartChar c = uartText.at(3);
    ASSERT_TRUE(area->setTimeDivision(100000000ull));   // 100 us a division
    area->setViewStart(c.startPs > 200000000ull ? c.startPs - 200000000ull : 0);
    area->renderToImage();
    area->setAttribute(Qt::WA_UnderMouse, true);
    const int y = area->rowTop(0) + 10;
    // Inside the character: its text; before the first character: nothing.
    QCursor::setPos(area->mapToGlobal(QPoint(area->timestampToX(c.startPs + 20000000ull), y)));
    area->renderToImage();
    EXPECT_EQ(area->hoverText(), QStringLiteral("%1").arg(c.value, 2, 16, QLatin1Char('0')).toUpper());
    area->setViewStart(0);
    area->renderToImage();
    ASSERT_GT(uartText.front().startPs, area->xToTimestamp(area->waveRect().left() + 2));
    QCursor::setPos(area->mapToGlobal(QPoint(area->waveRect().left() + 2, y)));
    area->renderToImage();
    EXPECT_TRUE(area->hoverText().isEmpty()) << area->hoverText().toStdString();
    area->setAttribute(Qt::WA_UnderMouse, false);
}
