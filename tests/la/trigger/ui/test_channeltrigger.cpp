// The channel trigger selector: one condition per channel, at most one edge,
// and the four condition words of a trigger step.

#include "la/trigger/BasicTrigForm.h"
#include "la/trigger/ui/LaChannelTrigger.h"

#include "la/trigger/LaTrigLabels.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

namespace {

quint16 word(const quint8 *form, int index)
{
    return quint16(form[2 * index] | (form[2 * index + 1] << 8));
}

void putWord(quint8 *form, int index, quint16 v)
{
    form[2 * index] = quint8(v);
    form[2 * index + 1] = quint8(v >> 8);
}

} // namespace

TEST(ChannelTriggerSelector, OneEdgeAtATime)
{
    LaChannelTrigger sel(16, 0);
    QSignalSpy edge(&sel, &LaChannelTrigger::sig_SelEdgeTrig);
    sel.setCondition(2, LaCondRising);
    sel.setCondition(5, LaCondHigh);
    sel.setCondition(9, LaCondRising);
    EXPECT_EQ(sel.condition(2), LaCondAny) << "the first edge gives way";
    EXPECT_EQ(sel.condition(9), LaCondRising);
    EXPECT_EQ(sel.condition(5), LaCondHigh) << "levels stay";
    EXPECT_EQ(edge.count(), 2);
    sel.clearEdges();
    EXPECT_EQ(sel.condition(9), LaCondAny);
    EXPECT_EQ(sel.condition(5), LaCondHigh);
    sel.clearAll();
    EXPECT_EQ(sel.condition(5), LaCondAny);
}

// Words of step s: 64 + s level values, 80 + s level enables, 96 + s rising,
// 112 + s falling edges; bit i for channel i.
TEST(ChannelTriggerSelector, TriggerWordsBothWays)
{
    const struct {
        int step;
        int channel;
        int condition;
        quint16 value, enable, rising, falling;
    } cases[] = {
        {0, 0, LaCondLow, 0, 0x0001, 0, 0},
        {0, 3, LaCondHigh, 0x0008, 0x0008, 0, 0},
        {1, 15, LaCondEither, 0, 0, 0x8000, 0x8000},
        {2, 7, LaCondRising, 0, 0, 0x0080, 0},
        {3, 4, LaCondFalling, 0, 0, 0, 0x0010},
        {0, 6, LaCondAny, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.channel);
        LaChannelTrigger sel(16, 0);
        sel.setCondition(c.channel, c.condition);
        quint8 form[256];
        std::memset(form, 0xFF, sizeof form);
        sel.toTriggerWords(c.step, form);
        EXPECT_EQ(word(form, 64 + c.step), c.value);
        EXPECT_EQ(word(form, 80 + c.step), c.enable);
        EXPECT_EQ(word(form, 96 + c.step), c.rising);
        EXPECT_EQ(word(form, 112 + c.step), c.falling);
        EXPECT_EQ(word(form, 64 + c.step + 1), 0xFFFF) << "other steps untouched";
        LaChannelTrigger back(16, 0);
        back.fromTriggerWords(c.step, form);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(back.condition(i), i == c.channel ? c.condition : LaCondAny) << i;
    }
    // Low, High and Either on three channels come back the same; a level
    // enable wins over an edge bit of the same channel.
    LaChannelTrigger sel(16, 0);
    sel.setCondition(1, LaCondLow);
    sel.setCondition(2, LaCondHigh);
    sel.setCondition(3, LaCondEither);
    quint8 form[256] = {};
    sel.toTriggerWords(0, form);
    putWord(form, 80, quint16(word(form, 80) | 0x0400));
    putWord(form, 96, quint16(word(form, 96) | 0x0400));
    LaChannelTrigger back(16, 0);
    back.fromTriggerWords(0, form);
    EXPECT_EQ(back.condition(1), LaCondLow);
    EXPECT_EQ(back.condition(2), LaCondHigh);
    EXPECT_EQ(back.condition(3), LaCondEither);
    EXPECT_EQ(back.condition(10), LaCondLow) << "the level test comes first";
}

// Eight buttons to a row, channel 0 at the top right and higher channels to
// its left; button sizes follow the widget with 10-pixel margins.
TEST(ChannelTriggerSelector, GridFromTheTopRight)
{
    QWidget tab;
    tab.resize(410, 250);
    LaChannelTrigger sel(16, 0, &tab);
    EXPECT_EQ(sel.geometry(), tab.rect()) << "fills its parent";
    // (410 - 90) / 8 = 40 wide, (250 - 90) / 8 = 20 high; pitches 50 and 30.
    const struct {
        int channel;
        QRect rect;
    } cases[] = {
        {0, QRect(360, 10, 40, 20)},
        {1, QRect(310, 10, 40, 20)},
        {7, QRect(10, 10, 40, 20)},
        {8, QRect(360, 40, 40, 20)},
        {15, QRect(10, 40, 40, 20)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sel.button(c.channel)->geometry(), c.rect) << c.channel;
        EXPECT_EQ(sel.button(c.channel)->text(), QString::number(c.channel));
    }
    tab.show();
    sel.resize(490, 330);   // 50 x 30 buttons
    EXPECT_EQ(sel.button(9)->geometry(), QRect(490 - 2 * 60, 10 + 40, 50, 30));
}

// A click on a button opens the condition menu under it; the chosen entry
// becomes that channel's condition, and an edge takes the edge of another.
TEST(ChannelTriggerSelector, ConditionsChosenFromTheButtonsMenu)
{
    QWidget tab;
    tab.resize(410, 250);
    LaChannelTrigger sel(16, 0, &tab);
    tab.show();
    QMenu *menu = sel.conditionMenu();
    ASSERT_EQ(menu->actions().size(), 6);
    const QStringList names{"Low", "High", "Any", "Rising", "Falling", "Either"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(menu->actions()[i]->text(), names[i]);
        EXPECT_FALSE(menu->actions()[i]->icon().isNull()) << i;
    }
    QSignalSpy edge(&sel, &LaChannelTrigger::sig_SelEdgeTrig);
    EXPECT_EQ(sel.currentButton(), -1);
    sel.setCondition(6, LaCondHigh);
    const struct {
        int channel;
        int code;
    } picks[] = {{4, LaCondFalling}, {11, LaCondRising}};
    for (const auto &p : picks) {
        QTest::mouseClick(sel.button(p.channel), Qt::LeftButton);
        EXPECT_EQ(sel.currentButton(), p.channel);
        EXPECT_TRUE(menu->isVisible());
        menu->actions()[p.code]->trigger();
        menu->hide();
        EXPECT_EQ(sel.condition(p.channel), p.code);
    }
    EXPECT_EQ(sel.condition(4), LaCondAny) << "one edge in the selector";
    EXPECT_EQ(sel.condition(6), LaCondHigh);
    EXPECT_EQ(edge.count(), 2);
    // An action from elsewhere changes nothing.
    QAction stray("High");
    sel.on_TrigSelected(&stray);
    EXPECT_EQ(sel.condition(11), LaCondRising);
}

// A disabled selector shows the disabled icon on every button, whatever the
// condition; enabled, each button shows its own condition's icon.
TEST(ChannelTriggerSelector, DisabledButtonsShowTheDisabledIcon)
{
    const QImage sheet = QImage(":/image/res/Trig.bmp").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(sheet.isNull());
    QWidget tab;
    tab.resize(410, 250);
    LaChannelTrigger sel(16, 0, &tab);
    sel.setCondition(0, LaCondRising);
    sel.setCondition(1, LaCondLow);
    tab.show();
    // Every drawn pixel of the icon cell (black in the mask) is on the button.
    auto showsIcon = [&](LaTrigButton *b, int column) {
        const QImage shot = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint at = b->iconRect().topLeft();
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 12; ++x) {
                if (sheet.pixel(12 * column + x, 16 + y) == qRgb(0, 0, 0) &&
                    shot.pixel(at + QPoint(x, y)) != sheet.pixel(12 * column + x, y))
                    return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(showsIcon(sel.button(0), LaCondRising));
    EXPECT_TRUE(showsIcon(sel.button(1), LaCondLow));
    EXPECT_TRUE(showsIcon(sel.button(2), LaCondAny));
    EXPECT_FALSE(showsIcon(sel.button(0), LaTrigIconDisabled));
    sel.setEnabled(false);
    for (int i : {0, 1, 2, 15})
        EXPECT_TRUE(showsIcon(sel.button(i), LaTrigIconDisabled)) << i;
    EXPECT_EQ(sel.condition(0), LaCondRising) << "disabling keeps the conditions";
    if (!qEnvironmentVariableIsEmpty("PC_SHOT_DIR")) {
        // A look at the selector at the single-level dialog's size, enabled and not.
        tab.resize(560, 330);
        sel.setGeometry(tab.rect());
        sel.setCondition(3, LaCondHigh);
        sel.setCondition(9, LaCondFalling);
        sel.setCondition(12, LaCondEither);
        tab.grab().save(qEnvironmentVariable("PC_SHOT_DIR") + "/channeltrigger-disabled.png");
        sel.setEnabled(true);
        tab.grab().save(qEnvironmentVariable("PC_SHOT_DIR") + "/channeltrigger.png");
    }
}
