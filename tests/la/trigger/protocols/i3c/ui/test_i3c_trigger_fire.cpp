// An I3C trigger set in its real dialog (keys typed, OK pressed) fires a
// demonstration capture on the event it names: a private read from the
// board's second target (dynamic address 31h) whose first data byte is C3h.
// The mark lies at the end of that byte (its T bit) in the first such read
// after the pre-trigger part, by the board's own frame list (no outside
// decoder here reads I3C).

#include "la/trigger/protocols/i3c/I3CClause.h"
#include "la/trigger/protocols/i3c/ui/I3C_TrigObjWidget.h"
#include "la/trigger/protocols/i3c/ui/I3C_Trigger.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "sim/core/SimGenerators.h"
#include "sim/la/I3cLaTraffic.h"
#include "support/TestEnv.h"
#include "support/TrigFireCapture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using trigfire::child;
using trigfire::typeInto;
using trigfire::kPeriodPs;

TEST(I3CTriggerFires, DialogPrivateReadPutsTheMarkOnItsByte)
{
    testenv::ScopedTestFolder folder;
    constexpr uint64_t kSeed = 3;
    const trigfire::Fired f = trigfire::runCapture(LaTrigI3C, 279, kSeed, 16 << 20, [](QWidget* w) {
        auto* dlg = dynamic_cast<I3C_Trigger*>(w);
        ASSERT_TRUE(dlg);
        auto* ed = static_cast<I3C_TrigObjWidget*>(dlg->i3cClause()->event(0)->editor()->widget());
        typeInto(child<QLineEdit>(ed, "edAddr_Value"), QStringLiteral("31h"));
        auto* rw = child<QComboBox>(ed, "cbAddr_RW");
        ASSERT_TRUE(rw);
        rw->setCurrentIndex(rw->findText(QStringLiteral("Read")));
        typeInto(child<QLineEdit>(ed, "edData_Value1"), QStringLiteral("C3h"));
        QTest::mouseClick(child<QPushButton>(dlg, "bnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(f.kind, 104) << "the program fired";
    ASSERT_EQ(f.buffer.size(), 279u);
    ASSERT_FALSE(f.samples.empty());

    const uint64_t endPs = f.samples.back().first;
    uint64_t want = 0;
    for (uint64_t ep = 0; ep * sim::kEpisodePs < endPs && !want; ++ep)
        for (const simla::I3cLaFrame& fr : simla::i3cLaFrames(kSeed, ep, simla::i3cLaBitPs(trigfire::kRate), 0)) {
            if (fr.what != "read" || fr.address != simla::kI3cDynamicAddress[1] || fr.data.empty()
                || fr.data[0] != 0xC3)
                continue;
            const uint64_t t = fr.unitEndPs(1, 1);
            if (t >= f.fromPs) {
                want = t;
                break;
            }
        }
    ASSERT_GT(want, 0u) << "the board has no such read after the pre-trigger part";
    EXPECT_NEAR(double(f.trigPs), double(want), 2.0 * kPeriodPs);
}
