// The About box's hidden entry: a right click with Ctrl held on the logo opens
// what the program installed (the advanced trigger settings), nothing else does.

#include "widgets/AboutDlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

TEST(AboutBox, CtrlRightClickOnTheLogoOpensTheHiddenSettings)
{
    int opened = 0;
    QWidget *owner = nullptr;
    KvAbout::setHiddenSettingsOpener([&](QWidget *w) {
        ++opened;
        owner = w;
    });
    {
        KvAbout about;
        QLabel *logo = about.findChild<QLabel *>(QStringLiteral("lbLogo"));
        ASSERT_TRUE(logo);
        QTest::mouseClick(logo, Qt::RightButton);
        QTest::mouseClick(logo, Qt::LeftButton, Qt::ControlModifier);
        EXPECT_EQ(opened, 0);
        QTest::mouseClick(logo, Qt::RightButton, Qt::ControlModifier);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(owner, &about);
    }
    KvAbout::setHiddenSettingsOpener(nullptr);
}
