#pragma once
// The trigger kit: the steps every protocol trigger family takes, so that a
// family folder states its record layout, its event slots and its dialog
// form and leaves the rest here. This part works without widgets: the
// refusals of a record the instrument cannot be sent (a signal channel the
// buffer's 16-bit masks cannot name), the firmware buffer of a family that
// packs by its layout (la/trigger/FwTrigBuffer.h), and the bit helpers of
// the event slots. The widget part (field checks, the OK of a dialog) is
// la/trigger/protocols/common/ui. The kit registers nothing.

#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigRecord.h"

#include <QList>
#include <QString>

#include <initializer_list>

namespace TrigKit {

// Sets or clears bit `bit` of `byte`.
void setBit(quint8& byte, int bit, bool on);

// Stores the reason (when error is not null) and answers false: the end of a
// builder that refuses a record.
bool refuse(QString* error, const QString& reason);

// The refusal of a signal channel the buffer's masks cannot name: "<trigger>
// trigger: channel N is beyond the 16 channels the trigger can watch" for the
// first channel outside 0..15; empty when every channel is one of them.
QString channelProblem(const char* trigger, std::initializer_list<qint64> channels);

// The highest LA channel a signal's channel box offers: the page's last
// channel, at most 15 (the masks name channels 0..15 only).
int lastSignalChannel(int channelCount);

// The buffer of a family that packs by its layout (clauseFamilyLayout of
// trigType): layout.bufferLength zeroed bytes with the channel header of the
// signal channels (or the port's, writeFwTrigChannelHeader), the clause block
// and the family's parameter bytes and event slots. The used channels go to
// *used. False (nothing written) for a type without a layout.
bool packFamilyBuffer(const TRIG_RECORD& rec, qint32 trigType, const QList<int>& channels, bool onPort,
                      FwTrigBuffer* out, QList<int>* used);

} // namespace TrigKit
