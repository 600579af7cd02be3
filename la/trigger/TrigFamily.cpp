#include "la/trigger/TrigFamily.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace {
QMutex g_lock;
// Entries are never moved once made: callers keep their pointers.
QHash<qint32, std::shared_ptr<const LaTrigFamily>>& families()
{
    static QHash<qint32, std::shared_ptr<const LaTrigFamily>> table;
    return table;
}
} // namespace

bool registerLaTrigFamily(const LaTrigFamily& family)
{
    if (family.trigType <= 0)
        return false;
    {
        QMutexLocker lock(&g_lock);
        if (families().contains(family.trigType))
            return false;
        families().insert(family.trigType, std::make_shared<const LaTrigFamily>(family));
    }
    if (family.buildBuffer)
        registerClauseFwBuilder(family.trigType, family.buildBuffer);
    return true;
}

const LaTrigFamily* laTrigFamily(qint32 trigType)
{
    QMutexLocker lock(&g_lock);
    const auto it = families().constFind(trigType);
    return it == families().constEnd() ? nullptr : it->get();
}

bool laTrigUsesProtocolPort(const TRIG_RECORD& record)
{
    const LaTrigFamily* f = laTrigFamily(record.i32TrigType);
    return f && f->usesProtocolPort && f->usesProtocolPort(record);
}

void unregisterLaTrigFamily(qint32 trigType)
{
    std::shared_ptr<const LaTrigFamily> gone;
    {
        QMutexLocker lock(&g_lock);
        gone = families().take(trigType);
    }
    if (gone && gone->buildBuffer)
        registerClauseFwBuilder(trigType, nullptr);
}
