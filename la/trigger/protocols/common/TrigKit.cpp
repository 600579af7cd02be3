#include "la/trigger/protocols/common/TrigKit.h"

namespace TrigKit {

void setBit(quint8& byte, int bit, bool on)
{
    if (on)
        byte |= quint8(1u << bit);
    else
        byte &= quint8(~(1u << bit));
}

bool refuse(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

QString channelProblem(const char* trigger, std::initializer_list<qint64> channels)
{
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
    return qBound(1, channelCount, 16) - 1;
}

bool packFamilyBuffer(const TRIG_RECORD& rec, qint32 trigType, const QList<int>& channels, bool onPort,
                      FwTrigBuffer* out, QList<int>* used)
{
    const ClauseFamilyLayout* layout = clauseFamilyLayout(trigType);
    if (!layout || !out)
        return false;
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
