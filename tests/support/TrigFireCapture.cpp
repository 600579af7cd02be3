/*
 * Runs protocol-trigger captures end to end on the simulated instrument. A Rig connects the
 * device, lets a callback work the trigger dialog and clears the journal; runCapture and
 * runWaitingCapture then start the capture and collect results from Qt signals, the driver's
 * journal and the sample store. Results are copied out before the Rig goes, since its destructor
 * drops the controller and disconnects the device. sigrokDecode works afterwards on such a copy
 * alone.
 */
#include "support/TrigFireCapture.h"

#include "core/device/DrvLib.h"
#include "la/capture/LaCapture.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/WfmList.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "sim/core/SimDriverControl.h"
#include "sim/pa/LaRender.h"
#include "support/SigrokCli.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace trigfire {

namespace {
// A capture host that answers the instrument's protocol ports.
class PortHost : public LaCaptureHost
{
public:
    explicit PortHost(uint32_t slot) : m_slot(slot) {}
    quint32 deviceInfo13() override
    {
        // Only the first word of the answer is used; a failed query reports 0.
        qint32 answer[8] = {};
        return DrvLib::paGetInfo(m_slot, 13, answer) ? quint32(answer[0]) : 0;
    }

private:
    uint32_t m_slot;
};
} // namespace

void typeInto(QLineEdit* edit, const QString& text)
{
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(edit);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void whenModal(std::function<void(QWidget*)> act)
{
    // Polls, so it must be armed before the blocking call that opens the dialog: the timer then
    // fires from the dialog's own event loop.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        // Stopped before act runs, as act may spin an event loop in which another tick would call
        // it again. deleteLater, because this running lambda belongs to the timer's connection.
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start(20);
}

void addCounter(VirtualClauseTrig_UI* dlg, int passes)
{
    QTest::mouseClick(dlg->counterAddButton(), Qt::LeftButton);
    QTest::mouseClick(dlg->triggerButton(), Qt::LeftButton, {}, dlg->triggerButton()->crossRect().center());
    // QTest::mouseClick sends only press and release, so the hover event is delivered by hand.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(dlg->stateButton(1), &enter);
    QTest::mouseClick(dlg->stateButton(1), Qt::LeftButton, {}, QPoint(5, dlg->stateButton(1)->height() / 2));
    QTest::mouseClick(dlg->triggerButton(), Qt::LeftButton, {}, QPoint(5, dlg->triggerButton()->height() - 5));
    cCounterObj* counter = static_cast<cCounterObj*>(dlg->clause()->object(kTrigFirstCounterObj));
    ASSERT_TRUE(counter->editor());
    child<QSpinBox>(counter->editor()->widget(), "spinBox")->setValue(passes);
}

namespace {
// The demonstration instrument connected with the given settings, and a
// capture on it of the trigger the dialog callback sets up, at kRate.
struct Rig {
    // Declaration order matters: cap holds pointers to host and session, so it comes after both
    // and is destroyed before them.
    sim::DriverControl ctl;
    uint32_t slot = 32;
    LaCaptureSession session;
    std::unique_ptr<PortHost> host;
    std::unique_ptr<LaCapture> cap;

    Rig(int type, uint64_t seed, qint64 memory, std::function<void(QWidget*)> dialog, const QString& settings,
        int model)
    {
        // `settings` is bare JSON members without braces or a leading comma: seed 7 and "a": 1
        // give {"seed": 7, "laMemoryPaced": false, "a": 1}.
        const QString extra = settings.isEmpty() ? QString() : QStringLiteral(", ") + settings;
        EXPECT_TRUE(ctl.setSettingsJson(
            QStringLiteral(R"({"seed": %1, "laMemoryPaced": false%2})").arg(seed).arg(extra).toStdString()));
        EXPECT_TRUE(DrvLib::load());
        EXPECT_TRUE(DrvLib::connectDevice(&slot, -1, model, 0));
        session.store()->resetToRam();
        host = std::make_unique<PortHost>(slot);
        cap = std::make_unique<LaCapture>(host.get(), &session);
        cap->setVMIndex(slot);
        cap->setSampleRate(qint64(kRate));
        cap->setMemorySize(memory);
        cap->setClauseTriggerEditor(laRunClauseTriggerDialog);
        whenModal(dialog);
        cap->setInteractive(true);
        EXPECT_TRUE(cap->on_TriggerSetting(type)) << cap->lastTriggerError().toStdString();
        // Drops the set-up's entries, so later journal searches see the capture alone.
        ctl.clearJournal();
    }
    ~Rig()
    {
        // Members are destroyed only after this body, which would leave the controller alive past
        // the disconnect; hence the explicit reset.
        cap.reset();
        DrvLib::paDisConnectDev(slot, false);
        ctl.clearSettings();
    }

    // The journal's last "simLaTrigger(cause, from, trig[, detail])".
    void lastTrigger(long long* kind, long long* fromTick, long long* trigTick, long long* detail) const
    {
        // Lines that don't match leave the outputs alone and each match overwrites them, so the
        // last wins. "simLaTrigger(2,100,250)" sets three values and leaves detail as it was;
        // callers preset all four.
        for (const std::string& line : ctl.journal())
            std::sscanf(line.c_str(), "simLaTrigger(%lld,%lld,%lld,%lld)", kind, fromTick, trigTick, detail);
    }
};
} // namespace

Fired runCapture(int type, int length, uint64_t seed, qint64 memory, std::function<void(QWidget*)> dialog,
                 const QString& settings, int model)
{
    Fired f;
    Rig rig(type, seed, memory, dialog, settings, model);
    LaCapture& cap = *rig.cap;
    EXPECT_EQ(cap.trigBuffer().size(), length);
    // The spies must exist before startCapture, or early signals would be missed.
    QSignalSpy trig(&cap, &LaCapture::UpdateTrigCursorPos);
    QSignalSpy finished(&cap, &LaCapture::ClearRunning);
    cap.startCapture();
    EXPECT_TRUE(finished.wait(60000));
    const std::vector<sim::SentCommand> sent = rig.ctl.sentCommands();
    EXPECT_FALSE(sent.empty());
    if (!sent.empty()) {
        f.buffer = sent.back().bytes;
        EXPECT_EQ(sent.back().bytes,
                  std::vector<uint8_t>(cap.trigBuffer().data(), cap.trigBuffer().data() + cap.trigBuffer().size()));
    }
    long long kind = -1, fromTick = -1, trigTick = -1, detail = -1;
    rig.lastTrigger(&kind, &fromTick, &trigTick, &detail);
    const std::string extPinOn = "paEnableExtPin(" + std::to_string(rig.slot) + ",1)";
    for (const std::string& line : rig.ctl.journal())
        if (line == extPinOn)
            f.extPin = true;
    f.kind = kind;
    // The clamp keeps a tick of -1 from wrapping to a huge unsigned time. At 5000 ps a tick, tick
    // 250 becomes 1250000 ps.
    f.fromPs = quint64(std::max(0ll, fromTick)) * kPeriodPs;
    EXPECT_GE(trigTick, fromTick) << "no trigger found";
    EXPECT_EQ(trig.count(), 1);
    if (trig.count() == 1) {
        f.trigPs = trig.at(0).at(0).toULongLong();
        EXPECT_EQ(f.trigPs, quint64(trigTick) * kPeriodPs);
    }
    const WFM_LIST& store = *rig.session.store();
    f.samples.reserve(size_t(store.count()));
    for (qint64 i = 0; i < store.count(); ++i) {
        quint16 s = 0;
        store.readSample(i, &s);
        f.samples.emplace_back(store.timeAt(i), s);
    }
    return f;
}

Waited runWaitingCapture(int type, uint64_t seed, qint64 memory, std::function<void(QWidget*)> dialog, int waitMs)
{
    Waited w;
    Rig rig(type, seed, memory, dialog, QString(), 131);
    LaCapture& cap = *rig.cap;
    QSignalSpy progress(&cap, &LaCapture::UpdateCaptureProgress);
    QSignalSpy trig(&cap, &LaCapture::UpdateTrigCursorPos);
    QSignalSpy finished(&cap, &LaCapture::ClearRunning);
    cap.startCapture();
    QTest::qWait(waitMs);
    // The in-buffer flag is masked off, so the waiting state matches with or without it.
    w.waiting = !progress.isEmpty()
                && (progress.last().at(1).toInt() & ~kLaProgressInBuffer) == int(LaProgressWaitTrigger);
    // Read before stopCapture, whose own ClearRunning would otherwise count as a natural end.
    w.endedByItself = !finished.isEmpty();
    cap.stopCapture();
    EXPECT_TRUE(finished.wait(60000));
    w.stored = rig.session.store()->count();
    for (const QList<QVariant>& t : trig)
        if (t.at(1).toBool())
            ++w.marks;
    long long kind = -1, fromTick = -1, detail = -1;
    // Stays 0 if the journal has no trigger line, which differs from the -1 of a search that found
    // nothing.
    w.trigTick = 0;
    rig.lastTrigger(&kind, &fromTick, &w.trigTick, &detail);
    return w;
}

std::vector<Decoded> sigrokDecode(const Fired& f, const std::vector<int>& channels, quint64 fromPs, quint64 toPs,
                                  quint64 unitPs, const QStringList& decoders, const QString& annotations)
{
    // One mask bit per channel: three channels give 7.
    simpa::LaTrace trace(int(channels.size()), (1u << channels.size()) - 1);
    for (const auto& s : f.samples) {
        // Relies on samples being in time order; one exactly at toPs is still included.
        if (s.first > toPs)
            break;
        // Times become relative to fromPs. Earlier samples all land at 0, the latest set last, to
        // give the level at the window's start.
        const quint64 at = s.first > fromPs ? s.first - fromPs : 0;
        // Renumbers channels by position: with {4, 7}, sample 0x80 sets trace channel 0 low and
        // channel 1 high.
        for (size_t c = 0; c < channels.size(); ++c)
            trace.set(at, int(c), (s.second >> channels[c]) & 1);
    }
    return sigrokcli::decode(trace, unitPs, fromPs, decoders, annotations);
}

} // namespace trigfire
