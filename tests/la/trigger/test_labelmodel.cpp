#include "la/trigger/LaTrigLabels.h"
#include "la/trigger/BasicTrigForm.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

LaTrigLabel label(const QString &name, int kind, const QList<int> &channels)
{
    LaTrigLabel l;
    l.name = name;
    l.kind = kind;
    l.channels = channels;
    return l;
}

} // namespace

TEST(LaLabelModelTable, ChannelTexts)
{
    struct Case {
        QList<int> channels;
        const char *text;
    } cases[] = {
        {{5}, "5"},
        {{0, 1, 2, 3}, "3:0"},
        {{7, 6, 5, 4}, "4:7"},
        {{0, 2, 5}, "5,2,0"},
        {{3, 4, 6}, "6,4,3"},
        {{40, 41}, "41:40"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LaLabelModel::channelText(c.channels).toStdString(), c.text);
    LaTrigLabels labels{label("BUS", 1, {0, 1, 2, 3})};
    LaLabelModel m(labels, nullptr, 0);
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), "3:0");
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "Channel");
    EXPECT_EQ(m.data(m.index(0, 0), LaLabelModel::KindRole).toInt(), 1);
    EXPECT_TRUE(m.data(m.index(0, 2), Qt::ToolTipRole).toString().startsWith("Syntax:"));
    EXPECT_TRUE(m.flags(m.index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.flags(m.index(0, 2)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(m.flags(m.index(0, 0)) & Qt::ItemIsSelectable);
}

TEST(LaLabelModelTable, LevelPatterns)
{
    LaTrigLabels labels{label("BUS8", 1, {0, 1, 2, 3, 4, 5, 6, 7}), label("HI", 1, {32, 33, 34, 35}),
                        label("CH32", 0, {32})};
    quint8 form[256];
    std::memset(form, 0, sizeof form);
    LaLabelModel m(labels, form, 0);
    EXPECT_EQ(m.levelPatternText(0), "XXh") << "nothing cared for";
    ASSERT_TRUE(m.setData(m.index(0, 2), "5Ah"));
    EXPECT_EQ(m.levelPatternText(0), "5Ah");
    EXPECT_EQ(m.data(m.index(0, 2), LaLabelModel::PatternRole).toString(), "5Ah");
    ASSERT_TRUE(m.setData(m.index(0, 2), "0101101Xb"));
    EXPECT_EQ(m.levelPatternText(0), "0101101Xb") << "a nibble cared for in part stays binary";
    // Channels 32..35 have no condition bits: don't care, and they never change channels 0..3.
    EXPECT_EQ(m.levelPatternText(1), "Xh");
    m.setData(m.index(1, 2), "Fh");
    EXPECT_EQ(m.levelPatternText(1), "Xh");
    EXPECT_EQ(m.levelPatternText(0), "0101101Xb") << "channels 0..3 untouched";
    EXPECT_EQ(m.valueText(2), "Any");
    EXPECT_FALSE(m.setData(m.index(2, 2), "High"));
    EXPECT_EQ(m.levelPatternText(0), "0101101Xb");
}
