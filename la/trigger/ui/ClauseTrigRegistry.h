#pragma once
// Protocol trigger dialogs register themselves by trigger type: adding a family
// is its folder and one registration. The capture controller reaches them
// through laRunClauseTriggerDialog (installed with
// LaCapture::setClauseTriggerEditor) and, for its silent builds, through the
// firmware-buffer builder the registration installs.

#include "la/trigger/BasicTrigSession.h"
#include "la/trigger/FwTrigBuffer.h"

#include <QString>

class QWidget;
class VirtualClauseTrig_UI;
struct LaTrigFamily;

// The family's dialog on a record, with the page's channel count, whether the
// instrument offers the family's protocol port, and the parent.
typedef VirtualClauseTrig_UI* (*ClauseTrigDialogFactory)(TRIG_RECORD* record, int channelCount, bool portAvailable,
                                                         QWidget* parent);

// Registers the dialog of a trigger type (and its silent buffer builder).
void registerClauseTrigDialog(qint32 trigType, ClauseTrigDialogFactory factory);
ClauseTrigDialogFactory clauseTrigDialogFactory(qint32 trigType);

// Runs the dialog of record.i32TrigType modally (parent: the sending control), or
// unseen with its default program written into the record. The family's port is
// offered when its bit is in portFlags (the instrument's ports, device query 13).
int laRunClauseTriggerDialog(QObject* sender, bool show, TRIG_RECORD& record, int channelCount, quint32 portFlags,
                             FwTrigBuffer* out, QList<int>* used);
// The title of a family's settings dialog ("I2C Trigger Settings").
QString laTrigDialogTitle(const LaTrigFamily& family);
// Whether an instrument with these port flags offers the port of the type's family.
bool laTrigPortAvailable(qint32 trigType, quint32 portFlags);
