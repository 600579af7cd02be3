// Threshold panel: scale conversion, voltage text, presets and the change signal.

#include "widgets/cThresWidget.h"

#include <QComboBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QAbstractButton>
#include <QSlider>
#include <gtest/gtest.h>

namespace {

// Holds a fresh panel per test and finds its children by object name. A child under another name
// comes back as null and is dereferenced by the tests, so the three names are part of the
// contract.
struct Panel {
    cThresWidget w;
    QProgressBar *bar() const { return w.findChild<QProgressBar *>("m_ThresProgress"); }
    QSlider *slider() const { return w.findChild<QSlider *>("m_ThresSlider"); }
    QComboBox *presets() const { return w.findChild<QComboBox *>("m_CBSelectThres"); }
};

TEST(ThresholdPanel, StartsAt1600mVWithPresetsAndHiddenSchmitt)
{
    Panel p;
    EXPECT_EQ(p.w.threshold(), 1600);
    EXPECT_EQ(p.bar()->value(), 76);
    EXPECT_EQ(p.slider()->value(), 76);
    EXPECT_EQ(p.bar()->format(), "1.60V");
    ASSERT_EQ(p.presets()->count(), 4);
    EXPECT_EQ(p.presets()->itemText(0), "Quick Setup");
    EXPECT_EQ(p.presets()->itemText(3), "Vcc 1.8 V (Threshold 0.9 V)");
    // isHidden reports an explicit hide, so it works on this panel that has not been shown;
    // isVisible would be false for every child here.
    EXPECT_TRUE(p.w.findChild<QWidget *>("m_ckSchmitt")->isHidden());
    EXPECT_TRUE(p.w.findChild<QWidget *>("m_bnSchmitt")->isHidden());
}

TEST(ThresholdPanel, SetThresholdRoundsTowardZeroAndFormatsVolts)
{
    // The figures follow scale = (mV + 6000) / 100 with the fraction dropped, and threshold =
    // (scale - 60) * 100. Truncation acts on the shifted sum: -1550 gives 4450 / 100 = 44 and
    // reads back as -1600, while 1650 gives 76 and reads back as 1600.
    const struct { int mV; int scale; int threshold; const char *text; } cases[] = {
        {1650, 76, 1600, "1.60V"}, {-1550, 44, -1600, "-1.60V"}, {-500, 55, -500, "-0.50V"},
        {0, 60, 0, "0.00V"},       {6000, 120, 6000, "6.00V"},   {-6000, 0, -6000, "-6.00V"},
        {2500, 85, 2500, "2.50V"},
    };
    for (const auto &c : cases) {
        Panel p;
        p.w.setThreshold(c.mV);
        EXPECT_EQ(p.bar()->value(), c.scale) << c.mV;
        EXPECT_EQ(p.slider()->value(), c.scale) << c.mV;
        EXPECT_EQ(p.w.threshold(), c.threshold) << c.mV;
        EXPECT_EQ(p.bar()->format(), QString::fromLatin1(c.text)) << c.mV;
    }
}

TEST(ThresholdPanel, ValueOutsideTheScaleChangesNothing)
{
    Panel p;
    p.w.setThreshold(900);
    QSignalSpy spy(&p.w, &cThresWidget::sig_m_ThresSlider_valueChanged);
    // QSlider by itself would clamp 130 to its maximum, so an unchanged 69 (900 mV) shows that the
    // value was dropped, not limited.
    p.w.setThreshold(7000);    // scale value 130
    p.w.setThreshold(-7000);   // scale value -10
    EXPECT_EQ(p.w.threshold(), 900);
    EXPECT_EQ(p.slider()->value(), 69);
    EXPECT_EQ(p.bar()->format(), "0.90V");
    EXPECT_EQ(spy.count(), 0);
}

TEST(ThresholdPanel, PresetSetsValueOnceAndReturnsToQuickSetup)
{
    Panel p;
    QSignalSpy spy(&p.w, &cThresWidget::sig_m_ThresSlider_valueChanged);
    // A user's choice runs both combo slots, as the combo box does.
    p.presets()->setCurrentIndex(3);
    // Setting the index from code does not emit activated, so the second half of a user's choice
    // is emitted by hand.
    emit p.presets()->activated(3);
    EXPECT_EQ(p.w.threshold(), 900);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(p.presets()->currentIndex(), 0);
    EXPECT_EQ(p.presets()->currentText(), "Quick Setup");

    spy.clear();
    p.presets()->setCurrentIndex(3);   // the value it already has
    EXPECT_EQ(spy.count(), 0);
}

TEST(ThresholdPanel, SliderMovesTextAndSignal)
{
    Panel p;
    QSignalSpy spy(&p.w, &cThresWidget::sig_m_ThresSlider_valueChanged);
    // Scale value 10 stands for (10 - 60) * 100 = -5000 mV.
    p.slider()->setValue(10);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(p.w.threshold(), -5000);
    EXPECT_EQ(p.bar()->format(), "-5.00V");
}

TEST(ThresholdPanel, SchmittButtonOnLocksTheScale)
{
    Panel p;
    auto *check = p.w.findChild<QAbstractButton *>("m_ckSchmitt");
    auto *button = p.w.findChild<QAbstractButton *>("m_bnSchmitt");
    // The lock depends on the button's text as well as on the tick, so the text is set before the
    // slot is called directly.
    button->setText("ON");
    p.w.on_m_ckSchmitt_clicked(true);
    EXPECT_FALSE(p.slider()->isEnabled());
    EXPECT_FALSE(p.presets()->isEnabled());
    p.w.on_m_ckSchmitt_clicked(false);
    EXPECT_EQ(button->text(), "...");
    EXPECT_TRUE(p.slider()->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    (void)check;
}

} // namespace
