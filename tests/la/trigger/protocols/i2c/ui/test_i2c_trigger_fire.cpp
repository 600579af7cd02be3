// An I2C trigger set in the real trigger dialog (its buttons pressed) fires a
// demonstration capture on the described transfer: the trigger cursor lands on
// the ACK clock of the first "50h Write, data 10h" after the pre-trigger part,
// as the traffic's own record says, and sigrok-cli's i2c decoder reading the
// captured samples shows that transfer there and none like it between the
// pre-trigger part and the trigger.

#include "la/trigger/protocols/i2c/I2CClause.h"
#include "la/trigger/protocols/i2c/ui/I2C_Trigger.h"
#include "la/trigger/protocols/i2c/ui/I2C_TrigObjWidget.h"
#include "sim/core/TrafficScenario.h"
#include "support/TestEnv.h"
#include "support/TrigFireCapture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using trigfire::child;
using trigfire::kPeriodPs;

namespace {

// The ACK clock (rising SCL edge of the ninth bit) of each data byte 10h that
// a write to 50h carries, from the record of the traffic, rendered to edges.
std::vector<quint64> writes50With10(const sim::TrafficScenario& scenario, quint64 untilPs)
{
    std::vector<quint64> out;
    for (sim::I2cTransaction tx : scenario.transactions(0, untilPs).i2c) {
        std::vector<sim::LayerEvent> ev;
        sim::RenderI2cTransaction(scenario.params(), tx, &ev);
        std::vector<quint64> rises;
        for (const sim::LayerEvent& e : ev)
            if ((e.mask & 1) && (e.value & 1))
                rises.push_back(e.timePs);
        size_t r = 0;
        for (const sim::I2cSegment& s : tx.segments) {
            r += s.repeatedStart ? 1 : 0;
            r += 9;
            if (!s.addressAck)
                break;
            for (const sim::I2cByte& b : s.data) {
                r += 9;
                if (s.address == 0x50 && !s.read && b.value == 0x10)
                    out.push_back(rises[r - 1]);
            }
        }
    }
    return out;
}

} // namespace

TEST(I2CTriggerFires, DialogEventPutsTheCursorOnTheTransfer)
{
    testenv::ScopedTestFolder folder;
    // A seed whose traffic writes 10h to 50h once after the pre-trigger part of the capture.
    const trigfire::Fired f = trigfire::runCapture(LaTrigI2C, 279, 13, 8 << 20, [](QWidget* w) {
        auto* dlg = dynamic_cast<I2C_Trigger*>(w);
        ASSERT_TRUE(dlg);
        // State 1 holds event 1: 50h, Write, data 10h; SCL 0 and SDA 1 on the LA port.
        auto* ed = static_cast<I2C_TrigObjWidget*>(dlg->i2cClause()->event(0)->editor()->widget());
        child<QLineEdit>(ed, "edAddr_Value")->setText(QStringLiteral("50h"));
        child<QComboBox>(ed, "cbAddr_RW")->setCurrentIndex(2);
        child<QLineEdit>(ed, "edData_Value1")->setText(QStringLiteral("10h"));
        child<QPushButton>(dlg, "bnOK")->click();
    });
    EXPECT_EQ(f.kind, 104) << "the program fired";
    ASSERT_FALSE(f.samples.empty());
    const quint64 t = f.trigPs;

    // The record: the first such byte after the pre-trigger part.
    const sim::TrafficScenario scenario(13);
    quint64 want = 0;
    for (quint64 p : writes50With10(scenario, f.samples.back().first))
        if (p >= f.fromPs) {
            want = p;
            break;
        }
    ASSERT_GT(want, 0u) << "the seed has no such transfer in the capture";
    EXPECT_NEAR(double(t), double(want), 2.0 * kPeriodPs);

    // sigrok-cli over the captured SCL/SDA from the pre-trigger part to just after the trigger.
    constexpr quint64 kVcdUnitPs = 100000;   // 100 ns
    const quint64 from = f.fromPs - std::min(f.fromPs, quint64(200000000));
    const auto rows = trigfire::sigrokDecode(f, {0, 1}, from, t + 3000000, kVcdUnitPs, {QStringLiteral("i2c:scl=ch0:sda=ch1")},
                                             QStringLiteral("i2c=start:repeat-start:stop:ack:nack:address-write:"
                                                            "address-read:data-write:data-read"));
    ASSERT_GT(rows.size(), 10u);
    // The last data byte the decoder shows is the 10h written to 50h, ACKed at the trigger.
    int matches = 0;
    QString address;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString& a = rows[i].text;
        if (a.startsWith(QStringLiteral("Address ")))
            address = a;
        if (a == QStringLiteral("Data write: 10") && address == QStringLiteral("Address write: 50")
            && rows[i].fromPs >= f.fromPs) {
            ++matches;
            ASSERT_LT(i + 1, rows.size());
            EXPECT_EQ(rows[i + 1].text, QStringLiteral("ACK"));
            EXPECT_NEAR(double(rows[i + 1].fromPs), double(t), double(2 * kVcdUnitPs));
        }
    }
    EXPECT_EQ(matches, 1) << "the decoder sees the transfer at the trigger and none before it";
}
