// The answers the brand drivers share.

#include "dso/legacy/CommonStackDso.h"

#include <cstring>
#include <limits>

namespace DsoStackV2 {

bool isOneOf(int value, std::initializer_list<int> set)
{
    for (int v : set) {
        if (v == value)
            return true;
    }
    return false;
}

QByteArray stackCommand(const char *pattern, int n)
{
    return QByteArray(pattern).replace("%d", QByteArray::number(n));
}

CommonStackDso::CommonStackDso(const DsoModelRecord *models, int sampleTypeCode) : m_models(models), m_sampleType(sampleTypeCode)
{
}

const DsoModelRecord *CommonStackDso::model() const
{
    if (m_model < 0 || m_model >= dsoModelCount(m_models))
        return nullptr;
    return &m_models[m_model];
}

int CommonStackDso::family() const
{
    const DsoModelRecord *m = model();
    return m ? m->word2 : -1;
}

bool CommonStackDso::inFamily(std::initializer_list<int> families) const
{
    return isOneOf(family(), families);
}

bool CommonStackDso::close()
{
    return true;
}

bool CommonStackDso::openAt(quint32 packedIpv4, int connection)
{
    return open(stackIpv4Text(packedIpv4), connection);
}

bool CommonStackDso::openAny()
{
    return open(QString(), StackAnyListed);
}

qint64 CommonStackDso::readSampleRate()
{
    return m_rate;
}

double CommonStackDso::sampleInterval()
{
    return m_interval;
}

int CommonStackDso::setVoltsPerDiv(int, int)
{
    return 1000000;
}

int CommonStackDso::voltsPerDiv(int)
{
    return 1000000;
}

bool CommonStackDso::setCoupling(int channel, bool ac)
{
    if (!inStore(channel))
        return false;
    m_coupling[channel] = ac ? 1 : 0;
    return true;
}

int CommonStackDso::coupling(int channel)
{
    return inStore(channel) ? m_coupling[channel] : 0;
}

bool CommonStackDso::setBandwidthLimit(int channel, bool on)
{
    if (!inStore(channel))
        return false;
    m_bandwidth[channel] = on ? 1 : 0;
    return true;
}

int CommonStackDso::bandwidthLimit(int channel)
{
    return inStore(channel) ? m_bandwidth[channel] : 0;
}

double CommonStackDso::triggerPosition()
{
    return m_trigger;
}

bool StackDsoStore::setReading(bool reading)
{
    m_reading = reading;
    return reading;
}

bool StackDsoStore::isReading()
{
    return m_reading;
}

bool StackDsoStore::clearReading()
{
    m_reading = false;
    return true;
}

int CommonStackDso::channelCount()
{
    const DsoModelRecord *m = model();
    return m ? m->channels : 0;
}

int CommonStackDso::pointCount(bool current)
{
    if (current)
        return int(m_record);
    const DsoModelRecord *m = model();
    return m ? m->maxPoints : 0;
}

bool CommonStackDso::setPointCount(int points)
{
    m_record = points;
    return true;
}

qint64 CommonStackDso::sampleIndexAt(double time)
{
    if (m_interval == 0)
        return 0;
    return dsoSaturated<qint64>((double(m_record) * m_interval * 0.5 + m_trigger + time) / m_interval + 0.5);
}

bool CommonStackDso::stop()
{
    return true;
}

bool CommonStackDso::modelName(QString &out)
{
    const DsoModelRecord *m = model();
    out = m ? QString::fromLatin1(m->name, int(qstrnlen(m->name, sizeof m->name))) : QString();
    return m != nullptr;
}

bool CommonStackDso::modelCode(int &out)
{
    QString name;
    modelName(name);
    int v = 0, i = 0;
    while (i < name.size() && name.at(i).isDigit() && v < 100000000)
        v = v * 10 + name.at(i++).digitValue();
    out = v;
    return true;
}

bool CommonStackDso::modelRecord(DsoModelRecord &out)
{
    const DsoModelRecord *m = model();
    if (!m) {
        std::memset(&out, 0, sizeof out);
        return false;
    }
    out = *m;
    return true;
}

bool StackDsoStore::reservedTrue()
{
    return true;
}

double StackDsoStore::channelOffset(int c)
{
    return inStore(c) ? m_offset[c] : 0.0;
}

double StackDsoStore::channelScale(int c)
{
    return inStore(c) ? m_scale[c] : 0.0;
}

double CommonStackDso::channelPosition(int)
{
    return 0.0;
}

bool StackDsoStore::setChannelOffset(int c, double v)
{
    if (!inStore(c))
        return false;
    m_offset[c] = v;
    return true;
}

bool StackDsoStore::setChannelScale(int c, double v)
{
    if (!inStore(c))
        return false;
    m_scale[c] = v;
    return true;
}

bool CommonStackDso::setChannelPosition(int, double)
{
    return true;
}

int CommonStackDso::sampleType()
{
    return m_sampleType;
}

bool CommonStackDso::setSampleType(int code)
{
    return code == m_sampleType;
}

int CommonStackDso::bytesPerSample()
{
    return 1;
}

int StackDsoStore::lastError()
{
    return m_error;
}

double StackDsoStore::channelUserValue(int c)
{
    return inStore(c) ? m_userValue[c] : 0.0;
}

bool StackDsoStore::setChannelUserValue(int c, double v)
{
    if (!inStore(c))
        return false;
    m_userValue[c] = v;
    return true;
}

int CommonStackDso::applySettings()
{
    return settingsFlag;
}

void CommonStackDso::setApplySettings(int value)
{
    settingsFlag = value;
}

bool CommonStackDso::sendCommand(const char *)
{
    return true;
}

bool CommonStackDso::readReply(void *, int)
{
    return true;
}

} // namespace DsoStackV2
