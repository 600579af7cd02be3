/*
 * Gives the trigger families their shared steps: bit conversions for event slots, a default
 * program written without a dialog, and the packing of a firmware buffer. A family passes a
 * refusal text, for instance from channelProblem, to packFamilyBuffer, which stops there if it is
 * not empty.
 */
#include "la/trigger/protocols/common/TrigKit.h"

#include "la/trigger/ClauseEditorModel.h"

namespace TrigKit {

void setBit(quint8& byte, int bit, bool on)
{
    if (on)
        byte |= quint8(1u << bit);
    else
        byte &= quint8(~(1u << bit));
}

void setBits(quint8& byte, quint8 mask, bool on)
{
    if (on)
        byte |= mask;
    else
        byte &= quint8(~mask);
}

void bitsToByte(const QByteArray& bits, int width, quint8* value, quint8* mask)
{
    quint8 v = 0, m = 0;
    // Example: "1X0" with width 3 gives value 4 and mask 5. A character other than 0 or 1 leaves
    // both bits clear, so a value bit is set only where its mask bit is.
    for (int i = 0; i < width; ++i) {
        const char c = i < bits.size() ? bits.at(i) : 'X';
        v = quint8(v << 1);
        m = quint8(m << 1);
        if (c == '0' || c == '1') {
            v |= c == '1' ? 1 : 0;
            m |= 1;
        }
    }
    *value = v;
    *mask = m;
}

QByteArray byteToBits(quint8 value, quint8 mask, int width)
{
    QByteArray out(width, 'X');
    for (int i = 0; i < width; ++i) {
        // Position 0 is the highest of the width bits: value 4, mask 5, width 3 gives "1X0" again.
        const quint8 bit = quint8(1u << (width - 1 - i));
        if (mask & bit)
            out[i] = (value & bit) ? '1' : '0';
    }
    return out;
}

int ackChoice(quint8 careBits, quint8 nackBits, int bit)
{
    // The care bit decides first; a NACK bit without it has no effect.
    if (!((careBits >> bit) & 1))
        return 0;
    return ((nackBits >> bit) & 1) ? 2 : 1;
}

void writeDefaultProgram(cClauseTrig_Virtual& clause, TRIG_RECORD* rec, int events,
                         const std::function<void()>& afterSave)
{
    ClauseEditorModel model(&clause, rec, events);
    // The callback captures locals by reference, so it is valid only during this function.
    // copyRecord comes before trigSetTimingRate and afterSave, so that the copy does not overwrite
    // what they put into rec.
    model.setTransferUi([&](bool) {
        model.transferStates(true);
        clause.setSignalChannel(0, 0);
        clause.setSignalChannel(1, 1);
        clause.setFormatWord(kTrigFormatClause);
        clause.transferProtocol(true);
        clause.copyRecord(rec);
        trigSetTimingRate(*rec, rec->u64SampleRate);
        if (afterSave)
            afterSave();
        return true;
    });
    model.resetProgram();
    model.rebuildProgramFromObjects();
}

bool refuse(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

QString channelProblem(const char* trigger, std::initializer_list<qint64> channels)
{
    // As qint64, a large u32 channel number stays positive and appears unchanged in the message.
    for (const qint64 ch : channels) {
        if (ch < 0 || ch > 15)
            return QStringLiteral("%1 trigger: channel %2 is beyond the 16 channels the trigger can watch")
                .arg(QLatin1String(trigger))
                .arg(ch);
    }
    return QString();
}

int lastSignalChannel(int channelCount)
{
    // A count of 32 gives 15, and a count of 0 still gives channel 0.
    return qBound(1, channelCount, 16) - 1;
}

bool packFamilyBuffer(const TRIG_RECORD& rec, qint32 trigType, const QList<int>& channels, bool onPort,
                      FwTrigBuffer* out, QList<int>* used, QString* error, const QString& refusal)
{
    if (!refusal.isEmpty())
        return refuse(error, refusal);
    const ClauseFamilyLayout* layout = clauseFamilyLayout(trigType);
    if (!layout || !out)
        return false;
    // Built aside and moved to *out at the end, after the checks that can fail, so a refused
    // record leaves *out and *used unchanged.
    FwTrigBuffer buffer(layout->bufferLength);
    const QList<int> taken = writeFwTrigChannelHeader(buffer.data(), channels, onPort);
    packClauseFamily(rec, *layout, buffer.data());
    if (used)
        *used = taken;
    *out = std::move(buffer);
    return true;
}

} // namespace TrigKit

namespace la::trigger::protocols::common {
// The kit is a library of the families; it has no entries of its own.
void registerModule() {}
} // namespace la::trigger::protocols::common
