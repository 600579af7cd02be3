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

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>

class cClauseTrig_Virtual;

namespace TrigKit {

// Sets or clears bit `bit` of `byte`; setBits the bits of `mask`.
void setBit(quint8& byte, int bit, bool on);
void setBits(quint8& byte, quint8 mask, bool on);

// A bit string ('0', '1', 'X', the most significant first; characters past
// its end count as 'X') of `width` (1..8) bits as a value and the mask of
// its compared bits, and back.
void bitsToByte(const QByteArray& bits, int width, quint8* value, quint8* mask);
QByteArray byteToBits(quint8 value, quint8 mask, int width);
// The ACK choice of bit `bit` of an event's ACK bits: 0 "---" (not
// compared), 1 "ACK", 2 "NACK".
int ackChoice(quint8 careBits, quint8 nackBits, int bit);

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

// The program a family's dialog opens with on a record without one, written
// into `rec` without a dialog (the capture controller's silent builds):
// `clause` (over rec, its family fields at the dialog's defaults) gets the
// default program (state 1 waits for event 0) with signals 0 and 1 on LA
// channels 0 and 1, and is saved into rec as OK would save it; afterSave
// runs then (what the family keeps besides).
void writeDefaultProgram(cClauseTrig_Virtual& clause, TRIG_RECORD* rec, int events,
                         const std::function<void()>& afterSave = {});

// The buffer of a family that packs by its layout (clauseFamilyLayout of
// trigType): layout.bufferLength zeroed bytes with the channel header of the
// signal channels (or the port's, writeFwTrigChannelHeader), the clause block
// and the family's parameter bytes and event slots. The used channels go to
// *used. False (nothing written) for a type without a layout, and with
// `refusal` in *error when the family refuses the record (a refusal that
// is not empty).
bool packFamilyBuffer(const TRIG_RECORD& rec, qint32 trigType, const QList<int>& channels, bool onPort,
                      FwTrigBuffer* out, QList<int>* used, QString* error = nullptr,
                      const QString& refusal = QString());

} // namespace TrigKit
