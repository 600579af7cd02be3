// Channel label of the waveform rows: hit tests and painting.

#include "widgets/ChannelLabel.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

QColor pixel(ChannelLabel &label, int x, int y)
{
    return label.grab().toImage().pixelColor(x, y);
}

TEST(ChannelLabel, DefaultsFromItsForm)
{
    ChannelLabel label;
    EXPECT_EQ(label.size(), QSize(265, 73));
    EXPECT_EQ(label.m_labelText, "Label");
    EXPECT_EQ(label.m_decodeText, "Decode");
    EXPECT_EQ(label.m_kind, 0);
    EXPECT_FALSE(label.m_selected);
}

TEST(ChannelLabel, SettingIconHitOnlyForBusAndProtocolRowsWithTheIcon)
{
    QWidget parent;
    ChannelLabel label(&parent);
    label.setGeometry(100, 50, 200, 20);
    label.m_settingIconShown = true;
    const QPoint nearTopRight(100 + 199 - 5, 50 + 6);   // 5 pixels from the right edge, near the top

    label.m_kind = ChannelLabel::KindBus;
    EXPECT_TRUE(label.hitSettingIcon(nearTopRight));
    label.m_kind = ChannelLabel::KindProtocol;
    EXPECT_TRUE(label.hitSettingIcon(nearTopRight));
    label.m_kind = ChannelLabel::KindChannel;
    EXPECT_FALSE(label.hitSettingIcon(nearTopRight));
    label.m_kind = ChannelLabel::KindBus;
    label.m_settingIconShown = false;
    EXPECT_FALSE(label.hitSettingIcon(nearTopRight));
    label.m_settingIconShown = true;
    EXPECT_FALSE(label.hitSettingIcon(QPoint(100 + 199 - 1, 50 + 6)));   // right of the icon
}

TEST(ChannelLabel, SettingIconSizeFollowsHeightWithin10To15)
{
    ChannelLabel label;
    const struct { int height; int size; } cases[] = {{20, 15}, {12, 10}, {17, 13}, {73, 15}};
    for (const auto &c : cases) {
        label.resize(200, c.height);
        EXPECT_EQ(label.settingIconSize(), c.size) << c.height;
    }
}

TEST(ChannelLabel, ExpandIconAreaIsCentredAt5To16)
{
    QWidget parent;
    ChannelLabel label(&parent);
    label.setGeometry(10, 10, 200, 40);   // t = 14
    EXPECT_TRUE(label.hitExpandIcon(QPoint(10 + 5, 10 + 14)));
    EXPECT_TRUE(label.hitExpandIcon(QPoint(10 + 16, 10 + 25)));
    EXPECT_FALSE(label.hitExpandIcon(QPoint(10 + 17, 10 + 20)));
    EXPECT_FALSE(label.hitExpandIcon(QPoint(10 + 10, 10 + 13)));
}

TEST(ChannelLabel, BackgroundByKindAndSelection)
{
    ChannelLabel label;
    label.resize(120, 30);
    label.setTexts(QString(), QString());
    const struct { int kind; bool selected; QColor colour; } cases[] = {
        {0, false, QColor(240, 240, 240)}, {1, false, QColor(255, 255, 196)}, {2, false, QColor(200, 255, 255)},
        {4, false, QColor(254, 220, 230)}, {5, false, QColor(255, 220, 169)}, {4, true, QColor(0, 0, 255)},
        {1, true, QColor(0, 0, 255)},
    };
    for (const auto &c : cases) {
        label.m_kind = c.kind;
        label.m_selected = c.selected;
        // Middle of the label: away from the marker, arrow and pictures.
        EXPECT_EQ(pixel(label, 60, 15), c.colour) << c.kind << c.selected;
    }
}

TEST(ChannelLabel, MarkerIsARedSquareAtTheCorner)
{
    ChannelLabel label;
    label.resize(120, 30);
    label.m_marker = true;
    EXPECT_EQ(pixel(label, 3, 3), QColor(Qt::red));
    label.m_marker = false;
    EXPECT_NE(pixel(label, 3, 3), QColor(Qt::red));
}

} // namespace
