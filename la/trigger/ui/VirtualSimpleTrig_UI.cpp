#include "la/trigger/ui/VirtualSimpleTrig_UI.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex g_simpleLock;
QHash<qint32, SimpleTrigDialogFactory>& simpleFactories()
{
    static QHash<qint32, SimpleTrigDialogFactory> table;
    return table;
}
} // namespace

void registerSimpleTrigDialog(qint32 trigType, SimpleTrigDialogFactory factory)
{
    QMutexLocker lock(&g_simpleLock);
    if (factory)
        simpleFactories().insert(trigType, factory);
    else
        simpleFactories().remove(trigType);
}

SimpleTrigDialogFactory simpleTrigDialogFactory(qint32 trigType)
{
    QMutexLocker lock(&g_simpleLock);
    return simpleFactories().value(trigType, nullptr);
}
