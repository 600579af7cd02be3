#include "la/trigger/ui/ClauseTrigRegistry.h"

#include "la/trigger/TrigFamily.h"
#include "la/trigger/ui/VirtualClauseTrig_UI.h"
#include "la/trigger/ui/VirtualSimpleTrig_UI.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace {
QMutex g_lock;
QHash<qint32, ClauseTrigDialogFactory>& factories()
{
    static QHash<qint32, ClauseTrigDialogFactory> table;
    return table;
}

// The dialog's buffer; without one the dialog's reason goes to error.
template <class Dialog> bool takeBuffer(Dialog& dlg, FwTrigBuffer* out, QList<int>* used, QString* error)
{
    const int length = dlg.fwBufferLength();
    quint8* buf = dlg.buildFwBuffer();
    if (!buf || length <= 0) {
        delete[] buf;
        if (error)
            *error = dlg.fwBufferError();
        return false;
    }
    if (out)
        *out = FwTrigBuffer::adopt(buf, length);
    else
        delete[] buf;
    if (used)
        *used = dlg.usedChannels();
    return true;
}

// The silent build: the family's dialog on a copy of the record, never shown; a
// record without a program of its type gets the family's default program.
bool buildThroughDialog(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* used, QString* error)
{
    const ClauseTrigDialogFactory factory = clauseTrigDialogFactory(rec.i32TrigType);
    if (!factory)
        return false;
    auto copy = std::make_unique<TRIG_RECORD>(rec);
    // The record says where the signals come from; the port is not questioned here.
    std::unique_ptr<VirtualClauseTrig_UI> dlg(factory(copy.get(), 16, true, nullptr));
    if (!dlg)
        return false;
    if (!(copy->u32Flags & kTrigFlagValid)) {
        dlg->resetProgram();
        dlg->rebuildProgramFromObjects();
    }
    dlg->rescaleToSampleRate(copy.get());
    return takeBuffer(*dlg, out, used, error);
}
// A trigger without a program: its dialog shown (OK stores its settings in
// the record), or unseen on the record with the trigger set up on the first
// channels. A buffer the dialog cannot build answers -1: the controller's own
// build from the record then says why.
int runSimpleTriggerDialog(QObject* sender, bool show, TRIG_RECORD& record, int channelCount, FwTrigBuffer* out,
                           QList<int>* used)
{
    const SimpleTrigDialogFactory factory = simpleTrigDialogFactory(record.i32TrigType);
    if (!factory)
        return -1;
    QWidget* parent = show && sender && sender->isWidgetType() ? static_cast<QWidget*>(sender) : nullptr;
    std::unique_ptr<VirtualSimpleTrig_UI> dlg(factory(&record, channelCount, parent));
    if (!dlg)
        return -1;
    if (show) {
        if (const LaTrigFamily* family = laTrigFamily(record.i32TrigType))
            dlg->setWindowTitle(laTrigDialogTitle(*family));
        if (dlg->exec() != QDialog::Accepted)
            return 0;
    } else {
        const quint16 channels[3] = {0, 1, 2};
        dlg->setDefaultRecordForChannels(&record, channels);
        dlg.reset(factory(&record, channelCount, nullptr));
    }
    const bool built = takeBuffer(*dlg, out, used, nullptr);
    if (show)
        dlg->storeSettings(&record);
    return built ? 1 : -1;
}
} // namespace

QString laTrigDialogTitle(const LaTrigFamily& family)
{
    const QString prefix = family.titlePrefix ? QString::fromLatin1(family.titlePrefix)
                           : family.name      ? QString::fromLatin1(family.name) + QLatin1Char(' ')
                                              : QString();
    return prefix + QObject::tr("Trigger Settings");
}

void registerClauseTrigDialog(qint32 trigType, ClauseTrigDialogFactory factory)
{
    {
        QMutexLocker lock(&g_lock);
        factories().insert(trigType, factory);
    }
    registerClauseFwBuilder(trigType, factory ? buildThroughDialog : nullptr);
}

ClauseTrigDialogFactory clauseTrigDialogFactory(qint32 trigType)
{
    QMutexLocker lock(&g_lock);
    return factories().value(trigType, nullptr);
}

bool laTrigPortAvailable(qint32 trigType, quint32 portFlags)
{
    const LaTrigFamily* family = laTrigFamily(trigType);
    if (!family || family->portMapping < 0)
        return false;
    return family->devicePortFlag == 0 || (portFlags & family->devicePortFlag) != 0;
}

int laRunClauseTriggerDialog(QObject* sender, bool show, TRIG_RECORD& record, int channelCount, quint32 portFlags,
                             FwTrigBuffer* out, QList<int>* used)
{
    const ClauseTrigDialogFactory factory = clauseTrigDialogFactory(record.i32TrigType);
    if (!factory)
        return runSimpleTriggerDialog(sender, show, record, channelCount, out, used);
    QWidget* parent = show && sender && sender->isWidgetType() ? static_cast<QWidget*>(sender) : nullptr;
    std::unique_ptr<VirtualClauseTrig_UI> dlg(
        factory(&record, channelCount, laTrigPortAvailable(record.i32TrigType, portFlags), parent));
    if (!dlg)
        return -1;
    if (show) {
        if (const LaTrigFamily* family = laTrigFamily(record.i32TrigType))
            dlg->setWindowTitle(laTrigDialogTitle(*family));
        if (dlg->exec() != QDialog::Accepted)
            return 0;
    } else {
        // The default program with its layout words, so the dialog opens on it later.
        dlg->resetProgram();
        dlg->rebuildProgramFromObjects();
    }
    return takeBuffer(*dlg, out, used, nullptr) ? 1 : -1;
}
