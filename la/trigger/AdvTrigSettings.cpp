#include "la/trigger/AdvTrigSettings.h"

#include "core/base/Helpers.h"
#include "core/settings/SettingsPaths.h"
#include "core/settings/cKeyFile.h"

#include <cstdlib>
#include <limits>
#include <utility>

namespace {
const char* const kKeys[8] = {"AdvTrig_TimeMin", "AdvTrig_TimeMax", "AdvTrig_TimeStep", "AdvTrig_CountMin",
                              "AdvTrig_CountMax", "AdvTrig_Flag", "AdvTrig_TimeRandCount", "AdvTrig_PCRandCount"};
}

QString advTrigSettingsPath()
{
    const QString doc = getDocumentFolder();
    if (doc.isEmpty())
        return QString();
    return toNativeCleanPath(doc + QStringLiteral("/Tavik/WYN/UserEnv_PA.kvr"));
}

AdvTrigRecord loadAdvTrigSettings(const QString& path)
{
    AdvTrigRecord r;
    if (path.isEmpty())
        return r;
    cKeyFile f;
    if (f.open(path) != 0)
        return r;
    qint64 v[8] = {};
    for (int i = 0; i < 8; ++i)
        f.readInt64(QString::fromLatin1(kKeys[i]), v[i], 0);
    r.i64TimeMax = v[0];   // the crossed keys
    r.i64TimeMin = v[1];
    r.i64TimeStep = v[2];
    r.i32CountMin = qint32(v[3]);
    r.i32CountMax = qint32(v[4]);
    r.i32Flags = qint32(v[5]);
    r.i32TimeRandCount = qint32(v[6]);
    r.i32CountRandCount = qint32(v[7]);
    return r;
}

bool saveAdvTrigSettings(const AdvTrigRecord& r, const QString& path)
{
    if (path.isEmpty())
        return false;
    cKeyFile f;
    if (f.open(path) != 0)
        return false;
    const qint64 v[8] = {r.i64TimeMax, r.i64TimeMin, r.i64TimeStep, r.i32CountMin, r.i32CountMax,
                         r.i32Flags, r.i32TimeRandCount, r.i32CountRandCount};
    bool ok = true;
    for (int i = 0; i < 8; ++i)
        ok = f.writeInt64(QString::fromLatin1(kKeys[i]), v[i]) && ok;
    return ok;
}

void advTrigTimeField(qint64 ns, qint64* shown, int* unit)
{
    int u = 1;
    while (ns > 999 && ns % 1000 == 0 && u < 4) {
        ns /= 1000;
        ++u;
    }
    *shown = ns;
    *unit = u;
}

qint64 advTrigTimeOf(const QString& text, int unit)
{
    const QByteArray latin = text.toLatin1().left(63);
    double v = std::atof(latin.constData());
    for (int k = 1; k < qBound(1, unit, 4); ++k)
        v *= 1000.0;
    if (!(v > -9.2e18 && v < 9.2e18))
        return v > 0 ? std::numeric_limits<qint64>::max() : 0;
    return qint64(v);
}

void advTrigNormalize(AdvTrigRecord& r)
{
    if (r.i64TimeMin > r.i64TimeMax)
        std::swap(r.i64TimeMin, r.i64TimeMax);
    if (r.i32CountMin > r.i32CountMax)
        std::swap(r.i32CountMin, r.i32CountMax);
    if (r.i64TimeMax < 5)
        r.i64TimeMax = 5;
    if (r.i64TimeStep < 5)
        r.i64TimeStep = 5;
}
