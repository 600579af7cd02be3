#pragma once
// Protocol trigger families register themselves here: each folder below
// la/trigger/protocols/ is a module (core/base/ModuleRegistry.h) whose
// registerModule() hands in one entry per trigger type it serves. The capture
// controller learns from the entry everything it needs of a family without
// naming one: the instrument's work mode, the buffer length, the protocol port
// (its mapping code, channels and signal names) and, from a record, whether the
// port is in use. Dialogs register apart (la/trigger/ui/ClauseTrigRegistry.h).
//
// Registration runs at start (registerAllModules), before the entries are read.

#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigRecord.h"

#include <QList>
#include <QStringList>

struct LaTrigFamily {
    qint32 trigType = 0;            // LaTriggerType
    const char* name = nullptr;     // as messages name the trigger ("UART")
    // The prefix of its settings dialog's title before "Trigger Settings"
    // (null: the name and a blank).
    const char* titlePrefix = nullptr;
    quint32 workMode = 0;           // the instrument's LA work mode while the trigger is in force
    int bufferLength = 0;           // bytes of the firmware trigger buffer
    // The instrument's protocol port: the port-mapping code selected when the
    // trigger is set (-2: the family has no port), the flag that tells the
    // instrument has it, the LA channels its signals arrive on, their names on
    // the page and the first of those channels.
    qint32 portMapping = -2;
    // The bit of the instrument's port flags (device query 13) naming the port;
    // 0: every instrument has the port (the I2C port).
    quint32 devicePortFlag = 0;
    QList<int> portChannels;
    QStringList portSignalNames;
    int firstMappedChannel = -1;
    // Whether the record's trigger runs on the protocol port (null: never).
    bool (*usesProtocolPort)(const TRIG_RECORD& record) = nullptr;
    // The firmware buffer of a record that holds the family's settings, built
    // without a dialog (null: the family builds only through its dialog).
    ClauseFwBuilder buildBuffer = nullptr;
};

// Registers a family (its silent buffer builder too, when it has one). False
// when the type is registered already or the entry has no type.
bool registerLaTrigFamily(const LaTrigFamily& family);
// The family of a trigger type; null when none registered it.
const LaTrigFamily* laTrigFamily(qint32 trigType);
// Whether the record of a registered family runs on the family's port.
bool laTrigUsesProtocolPort(const TRIG_RECORD& record);

// For tests: removes the entry of a type again (and its silent builder).
void unregisterLaTrigFamily(qint32 trigType);
