// The channel trigger selector: one condition per channel, at most one edge,
// and the four condition words of a trigger step.

#include "la/trigger/BasicTrigForm.h"
#include "la/trigger/ui/LaChannelTrigger.h"

#include <QSignalSpy>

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
