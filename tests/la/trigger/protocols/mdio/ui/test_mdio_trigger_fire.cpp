// An MDIO trigger set in its real dialog (its fields typed) fires a
// demonstration capture on the frame its event names, as sigrok-cli's MDIO
// decoder reads the store: a clause-22 frame of PHY 2 whose register
// address matches X0001b (1 or 17), a don't-care bit above the compared
// ones.

#include "la/trigger/protocols/mdio/ui/MDIO_TrigObjWidget.h"
#include "la/trigger/protocols/mdio/ui/MDIO_Trigger.h"
#include "support/TestEnv.h"
#include "support/TrigFireCapture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using trigfire::child;
using trigfire::typeInto;
using trigfire::Fired;

TEST(MdioTriggerFires, DialogEventLandsOnTheFrameTheDecoderReads)
{
    testenv::ScopedTestFolder folder;
    const Fired f = trigfire::runCapture(LaTrigMDIO, 184, 1, 16 << 20, [](QWidget* w) {
        auto* dlg = dynamic_cast<MDIO_Trigger*>(w);
        ASSERT_TRUE(dlg);
        MDIO_TrigObjWidget* ed = dlg->eventEditor(0);
        ed->stBox()->setCurrentIndex(2);   // 01 (Clause22)
        typeInto(ed->phyEdit(0), QStringLiteral("02h"));
        typeInto(ed->regEdit(0), QStringLiteral("X0001b"));
        QTest::mouseClick(child<QPushButton>(dlg, "bnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(f.kind, 104) << "the program fired";
    ASSERT_GT(f.trigPs, f.fromPs);
    const quint64 unitPs = 100000;   // 100 ns: ten samples a bit of the 1 MHz MDC
    const auto rows = trigfire::sigrokDecode(f, {0, 1}, f.fromPs, f.trigPs + 200000000ull, unitPs,
                                             {QStringLiteral("mdio:mdc=ch0:mdio=ch1")}, QStringLiteral("mdio=decode"));
    // The decoder's frames after the pre-trigger part: the first of PHY 2,
    // register 1 or 17, clause 22, ends where the trigger is.
    static const QRegularExpression frame(QStringLiteral("PHYAD: ([0-9A-Fa-fx]+).*REGAD: ([0-9A-Fa-fx]+)"));
    const trigfire::Decoded* first = nullptr;
    int frames = 0;
    for (const auto& r : rows) {
        const QRegularExpressionMatch m = frame.match(r.text);
        if (!m.hasMatch())
            continue;
        ++frames;
        const int phy = m.captured(1).toInt(nullptr, 0), reg = m.captured(2).toInt(nullptr, 0);
        if (phy == 2 && (reg == 1 || reg == 17) && !r.text.contains(QStringLiteral("Clause 45"))) {
            first = &r;
            break;
        }
    }
    ASSERT_GT(frames, 0) << (rows.empty() ? std::string("no rows") : rows.front().text.toStdString());
    ASSERT_NE(first, nullptr) << "no such frame decoded";
    EXPECT_GE(double(f.trigPs), double(first->fromPs));
    EXPECT_LE(double(f.trigPs), double(first->toPs) + 2.0 * unitPs) << first->text.toStdString();
}
