#pragma once
// A simulated oscilloscope on the wire for the stack's tests: the scope, its
// server, and the stand-in VISA library's resource table pointing at it.

#include "dso/DsoCommandLog.h"
#include "dso/DsoSettings.h"
#include "dso/DsoVisaLibrary.h"
#include "sim/dso/DsoSimServer.h"

#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QSettings>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace dsotest {

// The stack's settings store in this test program's own folder (test
// programs run side by side), emptied.
inline void freshSettings()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, testenv::rootFolder() + QStringLiteral("/settings"));
    QSettings().clear();
}

class SimRig
{
public:
    explicit SimRig(const dsosim::ScopeOptions &options, dsosim::Wire wire = dsosim::Wire::Framed)
        : scope(std::make_shared<dsosim::SimScope>(options)), server(std::make_unique<dsosim::SimServer>(scope, wire)), m_wire(wire)
    {
        ok = server->start();
        DsoStackV2::setVisaLibraryFolder(QCoreApplication::applicationDirPath());
    }
    ~SimRig()
    {
        server->stop();
        qunsetenv("PELLUCAST_SIM_VISA");
    }

    // Points the stand-in VISA library's table at the given resources (each
    // reaching this rig's server, or `endpoint` when given).
    void publish(const QStringList &resources, const QString &endpoint = QString())
    {
        QString text;
        const QString ep = !endpoint.isEmpty() ? endpoint
                           : wireKind() == dsosim::Wire::Serial ? QStringLiteral("serial:") + QString::fromStdString(server->devicePath())
                                                                : QStringLiteral("framed:127.0.0.1:%1").arg(server->port());
        for (const QString &r : resources)
            text += r + QLatin1Char(' ') + ep + QLatin1Char('\n');
        appendTable(text);
    }
    void appendTable(const QString &text)
    {
        QFile f(dir.filePath(QStringLiteral("visa.table")));
        f.open(QIODevice::Append);
        f.write(text.toUtf8());
        f.close();
        qputenv("PELLUCAST_SIM_VISA", f.fileName().toUtf8());
    }
    dsosim::Wire wireKind() const { return m_wire; }

    // A command without a reply reaches the simulator some time after the
    // write returns (later still on a loaded machine): these wait for its
    // effect, up to ten seconds.
    bool journalHas(const std::string &line) const
    {
        return waitUntil([&] {
            const std::vector<std::string> j = scope->journal();
            return std::find(j.begin(), j.end(), line) != j.end();
        });
    }
    bool reachesAcquisitionState(int state) const
    {
        return waitUntil([&] { return scope->acquisitionState() == state; });
    }

    std::shared_ptr<dsosim::SimScope> scope;
    std::unique_ptr<dsosim::SimServer> server;
    QTemporaryDir dir;
    bool ok = false;

private:
    template <typename Pred>
    static bool waitUntil(Pred done)
    {
        for (int i = 0; i < 1000; ++i) {
            if (done())
                return true;
            QThread::msleep(10);
        }
        return done();
    }

    dsosim::Wire m_wire = dsosim::Wire::Framed;
};

} // namespace dsotest
