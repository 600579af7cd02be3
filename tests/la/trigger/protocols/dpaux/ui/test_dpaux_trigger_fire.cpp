// A DP AUX trigger set in the real trigger dialog (its buttons pressed) fires a
// demonstration capture on the AUX frame it describes: the demonstration
// board drives the sink's traffic onto the trigger's LA channel, the
// instrument evaluates the 456-byte buffer on the captured frames, and the
// trigger cursor lands inside the first "Native Read of 00108h, 1 byte"
// request after the pre-trigger part, as the traffic's own script says. The
// captured AUX levels around the cursor read back as that request's bytes.

#include "core/device/DrvLib.h"
#include "la/capture/LaCapture.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/WfmList.h"
#include "la/trigger/protocols/dpaux/DpAuxClause.h"
#include "la/trigger/protocols/dpaux/ui/DP_AUX_TrigObjWidget.h"
#include "la/trigger/protocols/dpaux/ui/DP_AUX_Trigger.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"
#include "sim/core/SimDriverControl.h"
#include "sim/pa/DpAuxWords.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

constexpr quint64 kRate = 200000000;
constexpr quint64 kPeriodPs = 1000000000000ull / kRate;
constexpr quint64 kUs = 1000000;
constexpr int kAuxChannel = 3;

void whenModal(std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start(20);
}

template <class T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    EXPECT_TRUE(c) << name;
    return c;
}

} // namespace

TEST(DpAuxTriggerFires, DialogEventPutsTheCursorOnTheFrame)
{
    testenv::ScopedTestFolder folder;
    sim::DriverControl ctl;
    ASSERT_TRUE(ctl.setSettingsJson(R"({"seed": 3, "laMemoryPaced": false})"));
    ASSERT_TRUE(DrvLib::load());
    uint32_t slot = 32;
    ASSERT_TRUE(DrvLib::connectDevice(&slot, -1, 131, 0));
    LaCaptureSession session;
    session.store()->resetToRam();
    LaCaptureHost host;
    {
        LaCapture cap(&host, &session);
        cap.setVMIndex(slot);
        cap.setSampleRate(qint64(kRate));
        cap.setMemorySize(8 << 20);
        cap.trigRecord().u64TrigPos = 1;
        cap.setClauseTriggerEditor(laRunClauseTriggerDialog);
        whenModal([](QWidget *w) {
            auto *dlg = dynamic_cast<DP_AUX_Trigger *>(w);
            ASSERT_TRUE(dlg);
            // LA channel 3; no simple trigger; event 1: Native Read of 00108h, 1 byte.
            child<QSpinBox>(dlg, "spAuxCh")->setValue(kAuxChannel);
            for (const char *box : {"cbTrigMaStart", "cbTrigMaEnd", "cbTrigSlStart", "cbTrigSlEnd", "cbChkTimeout"})
                child<QCheckBox>(dlg, box)->setChecked(false);
            DP_AUX_TrigObjWidget *ed = dlg->eventEditor(0);
            ASSERT_TRUE(ed);
            child<QComboBox>(ed, "cbCmd")->setCurrentIndex(8);
            auto *addr = child<QComboBox>(ed, "cbAddr");
            const int at = addr->findText(QStringLiteral("00108h"), Qt::MatchStartsWith);
            ASSERT_GT(at, 0);
            addr->setCurrentIndex(at);
            child<QComboBox>(ed, "cbLen")->setCurrentIndex(1);
            child<QPushButton>(dlg, "bnOK")->click();
        });
        cap.setInteractive(true);
        ASSERT_TRUE(cap.on_TriggerSetting(LaTrigDPAUX)) << cap.lastTriggerError().toStdString();
        ASSERT_EQ(cap.trigBuffer().size(), 456);
        const quint8 *b = cap.trigBuffer().data();
        EXPECT_EQ(b[0] | b[1] << 8, 1 << kAuxChannel);
        EXPECT_EQ(b[120 + 1] & 0x1F, 5) << "four header bytes and the data box";
        EXPECT_EQ(b[120 + 2], 0x90);
        EXPECT_EQ(b[120 + 4], 0x08);

        ctl.clearJournal();
        QSignalSpy trig(&cap, &LaCapture::UpdateTrigCursorPos);
        QSignalSpy finished(&cap, &LaCapture::ClearRunning);
        cap.startCapture();
        ASSERT_TRUE(finished.wait(60000));
        long long kind = -1, fromTick = -1, trigTick = -1, detail = -1;
        for (const std::string &line : ctl.journal())
            std::sscanf(line.c_str(), "simLaTrigger(%lld,%lld,%lld,%lld)", &kind, &fromTick, &trigTick, &detail);
        ASSERT_GE(fromTick, 0);
        ASSERT_GE(trigTick, fromTick) << "no trigger found";
        EXPECT_EQ(kind, 202) << "the program fired";
        EXPECT_EQ(detail, 1) << "on event 1";
        ASSERT_EQ(trig.count(), 1);
        const quint64 t = trig.at(0).at(0).toULongLong();
        EXPECT_EQ(t, quint64(trigTick) * kPeriodPs);

        // The script: the first such request after the pre-trigger part.
        const quint64 fromPs = quint64(fromTick) * kPeriodPs;
        const simpa::DpAuxItem *want = nullptr;
        std::vector<simpa::DpAuxItem> script;
        for (quint64 c = 0; c < 2 && !want; ++c) {
            script = simpa::DpAuxScript(c * simpa::kDpAuxCyclePs, 3);
            for (const simpa::DpAuxItem &it : script)
                if (it.kind == simpa::DpAuxItem::Request && it.endPs >= fromPs
                    && it.bytes == std::vector<uint8_t>{0x90, 0x01, 0x08, 0x00}) {
                    want = &it;
                    break;
                }
        }
        ASSERT_TRUE(want);
        EXPECT_GE(t, want->startPs) << "inside the request";
        EXPECT_LE(t, want->endPs);

        // The captured AUX line there: Manchester bits, 1 low then high.
        const WFM_LIST &store = *session.store();
        auto levelAt = [&](quint64 ps) {
            qint64 lo = 0, hi = store.count() - 1;
            while (lo < hi) {
                const qint64 mid = (lo + hi + 1) / 2;
                if (store.timeAt(mid) <= ps)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            quint16 v = 0;
            store.readSample(lo, &v);
            return (v >> kAuxChannel) & 1;
        };
        std::vector<uint8_t> bytes;
        quint64 bit = want->startPs;
        for (size_t k = 0; k < want->bytes.size(); ++k) {
            uint8_t v = 0;
            for (int j = 0; j < 8; ++j, bit += kUs)
                v = uint8_t(v << 1 | (levelAt(bit + kUs / 4) ? 0 : 1));
            bytes.push_back(v);
        }
        EXPECT_EQ(bytes, want->bytes);
    }
    DrvLib::paDisConnectDev(slot, false);
    ctl.clearSettings();
}
