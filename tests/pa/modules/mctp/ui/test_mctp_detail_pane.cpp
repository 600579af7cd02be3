// The MCTP detail pages in a detail browser wired as the protocol-analyzer
// page wires its pane (links not opened by the browser, a clicked link
// handed to the module, the row's page asked for again): clicking the
// expand link of a long message shows the whole grid and the raw data,
// clicking it again collapses it; a link the module refuses leaves the page
// as it is.
//
// PELLUCAST_TEST_SHOTS=<folder> keeps screenshots of a message page
// collapsed and expanded, an ENTDAA page and a CCC page with an error.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/mctp/MctpDetail.h"
#include "pa/modules/mctp/MctpModule.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/MctpWords.h"
#include "tests/pa/modules/mctp/MctpTestPage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>

#include <functional>

using namespace pa::modules::mctp;
namespace M = MctpMessageCell;

namespace {

void keepShot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("PELLUCAST_TEST_SHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void capture(mctptest::Page &page, bool i3c)
{
    if (!i3c)
        for (int a : {simpa::kMctpBmc.address, simpa::kMctpEndpoints[0].address, simpa::kMctpEndpoints[1].address})
            page.param()->SetEndpointBit(a, true);
    sim::PaStreamConfig config;
    config.seed = 5;
    config.sampleRate = 10000000;
    sim::TrafficScenario scenario(config.seed);
    config.scenario = &scenario;
    const simpa::MctpDemoCycle cycle =
        i3c ? simpa::MctpI3cCycle(config.seed, 0) : simpa::MctpSmbusCycle(config.seed, scenario.params(), 0);
    auto source = i3c ? simpa::makeMctpI3cWordSource(config) : simpa::makeMctpSmbusWordSource(config);
    std::vector<uint32_t> words;
    source->produce(simpa::kMctpFirstCyclePs + cycle.durationPs, words);
    mctptest::Bus bus;
    bus.words.assign(words.begin(), words.end());
    page.capture(bus);
}

// A detail pane over one table of the page, as the page's window runs it.
struct Pane {
    Pane(mctptest::Page &p, PARowStore *s) : page(p), store(s)
    {
        browser.setOpenLinks(false);
        browser.resize(720, 900);
        QObject::connect(&browser, &QTextBrowser::anchorClicked, [this](const QUrl &url) {
            ++clicks;
            if (PALinkClicked(&page.ctx, nullptr, url.toString()))
                show(row);
        });
        browser.show();
    }
    void show(qint64 r)
    {
        row = r;
        QString html;
        ASSERT_TRUE(BuildMctpDetail(&page.ctx, store, r, html));
        browser.setHtml(html);
        QTest::qWait(20);
    }
    // Clicks the point of the viewport whose anchor is the link; false when no point shows it.
    bool clickLink(const QString &href)
    {
        QScrollBar *bar = browser.verticalScrollBar();
        for (int value = 0;; value = qMin(bar->maximum(), value + qMax(1, bar->pageStep() / 2))) {
            bar->setValue(value);
            QTest::qWait(10);
            const QSize size = browser.viewport()->size();
            for (int y = 2; y < size.height(); y += 3)
                for (int x = 2; x < size.width(); x += 6)
                    if (browser.anchorAt(QPoint(x, y)) == href) {
                        QTest::mouseClick(browser.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
                        QTest::qWait(20);
                        return true;
                    }
            if (value >= bar->maximum())
                break;
        }
        return false;
    }
    QString text() const { return browser.toPlainText(); }
    // Screenshots of the top of the page and of its end.
    void keepShots(const QString &name)
    {
        browser.verticalScrollBar()->setValue(0);
        keepShot(&browser, name);
        if (browser.verticalScrollBar()->maximum() > 0) {
            browser.verticalScrollBar()->setValue(browser.verticalScrollBar()->maximum());
            keepShot(&browser, name + QStringLiteral("-end"));
            browser.verticalScrollBar()->setValue(0);
        }
    }

    mctptest::Page &page;
    PARowStore *store;
    QTextBrowser browser;
    qint64 row = -1;
    int clicks = 0;
};

qint64 messageRow(mctptest::Page &page, const QByteArray &start)
{
    for (qint64 r = 0; r < page.messageRows(); ++r)
        if (page.message(r, M::Raw).toByteArray().mid(6).startsWith(start))
            return r;
    return -1;
}

} // namespace

TEST(MctpDetailPane, ClickingTheLinkExpandsAndCollapsesTheGrid)
{
    mctptest::Page page;
    capture(page, false);
    const qint64 r = messageRow(page, QByteArray::fromHex("0003040001"));
    ASSERT_GE(r, 0);
    Pane pane(page, &page.messages);
    pane.show(r);
    EXPECT_TRUE(pane.text().contains(QStringLiteral("… 1 more rows …")));
    EXPECT_FALSE(pane.text().contains(QStringLiteral("Raw Data\n")));
    EXPECT_TRUE(pane.text().contains(QStringLiteral("[ -- 展開全部 -- ]")));
    pane.keepShots(QStringLiteral("mctp-message-collapsed"));

    const QString link = QStringLiteral("mctp:toggle?row=%1").arg(r);
    ASSERT_TRUE(pane.clickLink(link));
    EXPECT_EQ(pane.clicks, 1);
    EXPECT_TRUE(page.decoder()->RowExpanded(r));
    EXPECT_FALSE(pane.text().contains(QStringLiteral("more rows")));
    EXPECT_TRUE(pane.text().contains(QStringLiteral("Raw Data")));
    EXPECT_TRUE(pane.text().contains(QStringLiteral("[ -- 收合 -- ]")));
    pane.keepShots(QStringLiteral("mctp-message-expanded"));

    ASSERT_TRUE(pane.clickLink(link));
    EXPECT_FALSE(page.decoder()->RowExpanded(r));
    EXPECT_TRUE(pane.text().contains(QStringLiteral("… 1 more rows …")));

    // A page carrying a foreign link: the browser opens nothing and the module refuses it.
    pane.browser.setHtml(QStringLiteral("<a href=\"http://example.com/\">elsewhere</a> <a href=\"mctp:toggle?row=x\">bad</a>"));
    const QUrl before = pane.browser.source();
    ASSERT_TRUE(pane.clickLink(QStringLiteral("http://example.com/")));
    ASSERT_TRUE(pane.clickLink(QStringLiteral("mctp:toggle?row=x")));
    EXPECT_EQ(pane.clicks, 4);
    EXPECT_EQ(pane.browser.source(), before);
    EXPECT_TRUE(pane.text().contains(QStringLiteral("elsewhere")));
}

TEST(MctpDetailPane, I3cPagesForTheEye)
{
    mctptest::Page page(MctpOverI3cId);
    capture(page, true);
    Pane pane(page, &page.packets);
    bool entdaa = false, ccc = false;
    for (qint64 r = 0; r < page.rows(); ++r) {
        pane.show(r);
        const QString t = pane.text();
        if (!entdaa && t.contains(QStringLiteral("(DCR CCh: an MCTP endpoint - DSP0233)"))) {
            entdaa = true;
            pane.keepShots(QStringLiteral("mctp-entdaa"));
        }
        if (!ccc && t.contains(QStringLiteral("Enable Target Events Command Byte")) && t.contains(QStringLiteral("- TE2"))) {
            ccc = true;
            pane.keepShots(QStringLiteral("mctp-ccc-te2"));
        }
    }
    EXPECT_TRUE(entdaa);
    EXPECT_TRUE(ccc);
}
