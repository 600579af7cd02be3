#pragma once
// Program-wide tables that every page uses: the USB speed names, the trigger
// mode names and which protocol each trigger mode needs, and the instrument
// model table (model code to model name).

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// "Unknown", "USB 1.1", "USB 2.0", "USB 3.0" for the USB speed codes 0..3;
// any other code gives "Unknown".
QString usbSpeedName(int speedCode);

// The 53 trigger mode names, indexed by trigger mode 0..52 (the first eight
// are translated).
QStringList triggerModeNames();

// The protocol id a trigger mode needs: 0 for the modes that need none
// (0, 1, 2, 5, 6, 7), -1 for modes 3 and 4, the protocol id for a mapped mode,
// and -2 for any mode that is not supported at all.
qint32 triggerModeProtocol(int mode);

// Whether a trigger mode can be used on a device supporting these protocol
// ids: modes 0, 1, 2, 5, 6 and 7 always; a mapped mode when its protocol id is
// in the list; any other mode never.
bool isTriggerModeSupported(const QList<qint32> &supportedProtocols, int mode);

// Copies the model name of a model code into `buffer` (at most size - 1
// characters and a terminating zero). False, with an empty buffer, when the
// code is not in the model table.
bool modelNameByCode(qint32 modelCode, char *buffer, int size);
bool isKnownModelCode(qint32 modelCode);
// The number of rows of the model table, the closing zero row included.
int modelTableRows();
