#include "support/TrigFireCapture.h"

#include "core/device/DrvLib.h"
#include "la/capture/LaCapture.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/WfmList.h"
#include "la/trigger/ui/ClauseTrigRegistry.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "sim/core/SimDriverControl.h"
#include "sim/pa/LaRender.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace trigfire {

namespace {
// A capture host that answers the instrument's protocol ports.
class PortHost : public LaCaptureHost
{
public:
    explicit PortHost(uint32_t slot) : m_slot(slot) {}
    quint32 deviceInfo13() override
    {
        qint32 answer[8] = {};
        return DrvLib::paGetInfo(m_slot, 13, answer) ? quint32(answer[0]) : 0;
    }

private:
    uint32_t m_slot;
};
} // namespace

void whenModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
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
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(dlg->stateButton(1), &enter);
    QTest::mouseClick(dlg->stateButton(1), Qt::LeftButton, {}, QPoint(5, dlg->stateButton(1)->height() / 2));
    QTest::mouseClick(dlg->triggerButton(), Qt::LeftButton, {}, QPoint(5, dlg->triggerButton()->height() - 5));
    cCounterObj* counter = static_cast<cCounterObj*>(dlg->clause()->object(kTrigFirstCounterObj));
    ASSERT_TRUE(counter->editor());
    child<QSpinBox>(counter->editor()->widget(), "spinBox")->setValue(passes);
}

Fired runCapture(int type, int length, uint64_t seed, qint64 memory, std::function<void(QWidget*)> dialog,
                 const QString& settings, int model)
{
    Fired f;
    sim::DriverControl ctl;
    const QString extra = settings.isEmpty() ? QString() : QStringLiteral(", ") + settings;
    EXPECT_TRUE(ctl.setSettingsJson(
        QStringLiteral(R"({"seed": %1, "laMemoryPaced": false%2})").arg(seed).arg(extra).toStdString()));
    EXPECT_TRUE(DrvLib::load());
    uint32_t slot = 32;
    EXPECT_TRUE(DrvLib::connectDevice(&slot, -1, model, 0));
    LaCaptureSession session;
    session.store()->resetToRam();
    PortHost host(slot);
    {
        LaCapture cap(&host, &session);
        cap.setVMIndex(slot);
        cap.setSampleRate(qint64(kRate));
        cap.setMemorySize(memory);
        cap.setClauseTriggerEditor(laRunClauseTriggerDialog);
        whenModal(dialog);
        cap.setInteractive(true);
        EXPECT_TRUE(cap.on_TriggerSetting(type)) << cap.lastTriggerError().toStdString();
        EXPECT_EQ(cap.trigBuffer().size(), length);
        ctl.clearJournal();
        QSignalSpy trig(&cap, &LaCapture::UpdateTrigCursorPos);
        QSignalSpy finished(&cap, &LaCapture::ClearRunning);
        cap.startCapture();
        EXPECT_TRUE(finished.wait(60000));
        const std::vector<sim::SentCommand> sent = ctl.sentCommands();
        EXPECT_FALSE(sent.empty());
        if (!sent.empty())
            f.buffer = sent.back().bytes;
        if (!sent.empty())
            EXPECT_EQ(sent.back().bytes,
                      std::vector<uint8_t>(cap.trigBuffer().data(), cap.trigBuffer().data() + cap.trigBuffer().size()));
        long long kind = -1, fromTick = -1, trigTick = -1, detail = -1;
        const std::string extPinOn = "paEnableExtPin(" + std::to_string(slot) + ",1)";
        for (const std::string& line : ctl.journal()) {
            std::sscanf(line.c_str(), "simLaTrigger(%lld,%lld,%lld,%lld)", &kind, &fromTick, &trigTick, &detail);
            if (line == extPinOn)
                f.extPin = true;
        }
        f.kind = kind;
        f.fromPs = quint64(std::max(0ll, fromTick)) * kPeriodPs;
        EXPECT_GE(trigTick, fromTick) << "no trigger found";
        EXPECT_EQ(trig.count(), 1);
        if (trig.count() == 1) {
            f.trigPs = trig.at(0).at(0).toULongLong();
            EXPECT_EQ(f.trigPs, quint64(trigTick) * kPeriodPs);
        }
        const WFM_LIST& store = *session.store();
        f.samples.reserve(size_t(store.count()));
        for (qint64 i = 0; i < store.count(); ++i) {
            quint16 s = 0;
            store.readSample(i, &s);
            f.samples.emplace_back(store.timeAt(i), s);
        }
    }
    DrvLib::paDisConnectDev(slot, false);
    ctl.clearSettings();
    return f;
}

std::vector<Decoded> sigrokDecode(const Fired& f, const std::vector<int>& channels, quint64 fromPs, quint64 toPs,
                                  quint64 unitPs, const QStringList& decoders, const QString& annotations)
{
    std::vector<Decoded> out;
    testenv::ScopedTestFolder folder;
    simpa::LaTrace trace(int(channels.size()), (1u << channels.size()) - 1);
    for (const auto& s : f.samples) {
        if (s.first > toPs)
            break;
        const quint64 at = s.first > fromPs ? s.first - fromPs : 0;
        for (size_t c = 0; c < channels.size(); ++c)
            trace.set(at, int(c), (s.second >> channels[c]) & 1);
    }
    const QString vcd = QDir(folder.path()).filePath(QStringLiteral("store.vcd"));
    if (!trace.writeVcd(vcd.toStdString(), unitPs)) {
        ADD_FAILURE() << "no VCD";
        return out;
    }
    QStringList args{QStringLiteral("-I"), QStringLiteral("vcd"), QStringLiteral("-i"), vcd};
    for (const QString& d : decoders)
        args << QStringLiteral("-P") << d;
    args << QStringLiteral("--protocol-decoder-samplenum");
    if (!annotations.isEmpty())
        args << QStringLiteral("-A") << annotations;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/sigrok-cli"), args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "sigrok-cli: " << p.readAllStandardError().toStdString();
        return out;
    }
    // "<from>-<to> <decoder>: <text>", the sample numbers in units of unitPs.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int dash = line.indexOf(QLatin1Char('-')), space = line.indexOf(QLatin1Char(' '));
        const int colon = line.indexOf(QStringLiteral(": "));
        if (dash < 0 || space < dash || colon < space)
            continue;
        Decoded d;
        d.fromPs = fromPs + line.left(dash).toULongLong() * unitPs;
        d.toPs = fromPs + line.mid(dash + 1, space - dash - 1).toULongLong() * unitPs;
        d.decoder = line.mid(space + 1, colon - space - 1);
        d.text = line.mid(colon + 2);
        out.push_back(d);
    }
    return out;
}

} // namespace trigfire
