#pragma once
// Default protocol triggers taken from the protocol trigger editors (which
// register themselves by trigger type): the quick setup's default program for
// a protocol-port choice, and the fresh trigger record of a protocol that a
// page converted from a protocol-analyzer capture starts with.

#include "la/capture/LaCapture.h"
#include "la/trigger/TrigRecord.h"

#include <QList>

// The editor of record.i32TrigType (types 49 and 50 use the I3C editor of
// type 32) writes its default program for the port choice into the record
// and builds its buffer. False when the type has no registered editor or the
// editor builds nothing; the record is then unchanged.
bool laClauseTriggerDefault(TRIG_RECORD &record, int channelCount, bool protocolPort, LaClauseTrigDefault *out);

// The trigger type a protocol id starts with (0 for an id without a protocol trigger).
int laProtocolTriggerType(qint64 protocolId);

// Zeroes the record, stores the sample rate (200 MHz below 1 Hz), lets the
// protocol's editor write its default record for the channel assignment and
// sets the trigger type and the record's valid flag. A protocol without a
// trigger type, or whose editor is not in this build, leaves a zero record of
// type 0 with only the rate and the flag.
TRIG_RECORD &initProtocolTrigInfo(TRIG_RECORD &record, qint64 protocolId, unsigned channelArg, qint64 sampleRate,
                                  const QList<int> &channels = {}, bool protocolPort = false,
                                  const void *extra = nullptr, int extraSize = 0);
