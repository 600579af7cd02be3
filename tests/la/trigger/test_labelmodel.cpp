/*
 * Exercises LaLabelModel, a table of trigger labels, through its data, flag and text calls. Each
 * test builds rows with label() and hands them to a model; two of the tests also pass a zeroed
 * form block, write the value column with setData and read the result back as text or as icons.
 * Conditions are kept per channel rather than per row, so after an edit the tests also look at
 * rows that must not have changed.
 */
#include "la/trigger/LaTrigLabels.h"
#include "la/trigger/BasicTrigForm.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// In these tests a row for a single channel gets kind 0 and a row for a group of channels gets
// kind 1.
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
    // The text runs from the last listed channel to the first. A run without gaps shortens to
    // last:first, so {7, 6, 5, 4} gives 4:7, while {3, 4, 6} has a gap and is spelled out as
    // 6,4,3.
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
    // One hex digit covers four channels, hence two digits for the eight channels of BUS8.
    EXPECT_EQ(m.levelPatternText(0), "XXh") << "nothing cared for";
    ASSERT_TRUE(m.setData(m.index(0, 2), "5Ah"));
    EXPECT_EQ(m.levelPatternText(0), "5Ah");
    EXPECT_EQ(m.data(m.index(0, 2), LaLabelModel::PatternRole).toString(), "5Ah");
    // The rightmost digit belongs to the first listed channel, so this X frees channel 0 alone.
    // The low nibble 101X fits no hex digit, which turns the whole text binary.
    ASSERT_TRUE(m.setData(m.index(0, 2), "0101101Xb"));
    EXPECT_EQ(m.levelPatternText(0), "0101101Xb") << "a nibble cared for in part stays binary";
    // Channels 32..35 have no condition bits: don't care, and they never change channels 0..3.
    EXPECT_EQ(m.levelPatternText(1), "Xh");
    // If channels 32..35 were folded onto 0..3, this would set the low nibble to 1111 and row 0
    // would read 5Fh.
    m.setData(m.index(1, 2), "Fh");
    EXPECT_EQ(m.levelPatternText(1), "Xh");
    EXPECT_EQ(m.levelPatternText(0), "0101101Xb") << "channels 0..3 untouched";
    EXPECT_EQ(m.valueText(2), "Any");
    EXPECT_FALSE(m.setData(m.index(2, 2), "High"));
    EXPECT_EQ(m.levelPatternText(0), "0101101Xb");
}

// The value column of a channel row shows the icons of its channels' conditions,
// cut from the icon sheet with its white made transparent.
TEST(LaLabelModelTable, IconStripsShowTheConditionsOfTheRowsChannels)
{
    const QImage sheet = QImage(":/image/res/Trig.bmp").convertToFormat(QImage::Format_ARGB32);
    // The width holds seven icons of 12 pixels. An image that fails to load has size 0 x 0, so
    // stopping here keeps the pixel reads below in range.
    ASSERT_EQ(sheet.size(), QSize(84, 64));
    LaTrigLabels labels{label("CH3", 0, {3}), label("BUS", 1, {0, 1, 2}), label("CH20", 0, {20})};
    quint8 form[256];
    std::memset(form, 0, sizeof form);
    LaLabelModel m(labels, form, 0);
    ASSERT_TRUE(m.setData(m.index(0, 2), "Rising"));
    ASSERT_TRUE(m.setData(m.index(1, 2), "X10b"));   // channel 0 low, 1 high, 2 don't care
    // Codes stand in strip order from the left, first listed channel first, which is the reverse
    // of the digits in X10b.
    const struct {
        int row;
        QList<int> codes;
    } cases[] = {
        {0, {LaCondRising}},
        {1, {LaCondLow, LaCondHigh, LaCondAny}},
        {2, {LaCondAny}},   // no condition bits beyond channel 15
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        const QImage strip = m.data(m.index(c.row, 2), LaLabelModel::IconStripRole).value<QPixmap>().toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(strip.size(), QSize(12 * c.codes.size(), 16));
        for (int i = 0; i < c.codes.size(); ++i) {
            int shown = 0;
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 12; ++x) {
                    const QRgb icon = sheet.pixel(12 * c.codes[i] + x, y);
                    const QRgb got = strip.pixel(12 * i + x, y);
                    if (icon == qRgb(255, 255, 255)) {
                        ASSERT_EQ(qAlpha(got), 0) << i << " " << x << "," << y;
                    } else {
                        ASSERT_EQ(got, icon) << i << " " << x << "," << y;
                        ++shown;
                    }
                }
            }
            // A cell that is white throughout would pass the pixel loop without showing an icon,
            // so the drawn pixels are counted too.
            EXPECT_GT(shown, 8) << "the icon of channel " << i << " is drawn";
        }
    }
    // The role follows a change of the conditions.
    ASSERT_TRUE(m.setData(m.index(0, 2), "High"));
    const QImage high = m.data(m.index(0, 2), LaLabelModel::IconStripRole).value<QPixmap>().toImage();
    EXPECT_EQ(high.convertToFormat(QImage::Format_ARGB32), laTrigIconStrip({LaCondHigh}).toImage().convertToFormat(QImage::Format_ARGB32));
}
