#include "dso/devices/lecroy/LeCroyDsoDevice.h"

namespace DsoStackV2 {

bool LeCroyDsoDevice::inspect(int channel, const char *name, double &value)
{
    QString reply;
    if (!queryText(QStringLiteral("C%1:INSPECT? \"%2\"").arg(channel).arg(QLatin1String(name)), reply))
        return false;
    const int colon = reply.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    QString t = reply.mid(colon + 1).trimmed();
    t.remove(QLatin1Char('"'));
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    if (!ok)
        return false;
    value = v;
    return true;
}

bool LeCroyDsoDevice::probeInstrument()
{
    write(QStringLiteral("CHDR OFF"));
    m_channelCount = probeChannelsNumeric("C%d:VDIV?");
    return m_channelCount > 0;
}

QString LeCroyDsoDevice::armCommand() const
{
    // The single-shot mode the set-up found, else the usual one.
    return m_triggerModeCommand.isEmpty() ? QStringLiteral("TRIG_MODE SINGLE") : m_triggerModeCommand;
}

bool LeCroyDsoDevice::configureTrigger(const DsoCaptureSetup &setup)
{
    Q_UNUSED(setup);
    for (const char *c : {"CHDR OFF", "COMM_FORMAT OFF,BYTE,BIN", "TRIG_SELECT EDGE,SR,EX10,HT,OFF", "EX10:TRIG_SLOPE POS",
                          "EX10:TRIG_LEVEL 1.4V", "EX10:TRIG_COUPLING DC1M", "EX10:TRIG_COUPLING DC"})
        write(QString::fromLatin1(c));
    setTriggerModeVerified({QStringLiteral("TRIG_MODE SINGLE"), QStringLiteral("TRIG_MODE NORM")}, QStringLiteral("TRIG_MODE?"));
    return true;
}

bool LeCroyDsoDevice::acquisitionStopped()
{
    QString mode;
    if (queryText(QStringLiteral("TRIG_MODE?"), mode) && mode.contains(QLatin1String("STOP"), Qt::CaseInsensitive))
        return true;
    if (!m_armed)
        return false;
    // Bit 0 of the internal state register: a new signal was acquired.
    int inr = 0;
    return queryInt(QStringLiteral("INR?"), inr) && (inr & 1);
}

bool LeCroyDsoDevice::readRecordHeader(DsoWaveformSet &set)
{
    write(QStringLiteral("CHDR OFF"));
    write(QStringLiteral("COMM_FORMAT OFF,BYTE,BIN"));
    double count = 0;
    int n = 0;
    if (!inspect(1, "WAVE_ARRAY_COUNT", count) || !dsoToInteger(count, n) || n <= 0)
        return false;
    m_recordLength = n;
    double interval = 0, hoff = 0;
    if (inspect(1, "HORIZ_INTERVAL", interval) && interval > 0) {
        m_sampleIntervalS = interval;
        m_sampleRateHz = dsoToIntegerOr<qint64>(1.0 / interval, 0);
    } else {
        interval = 0;
    }
    inspect(1, "HORIZ_OFFSET", hoff);
    set.triggerIndex = interval > 0 ? dsoToIntegerOr<qint32>(-hoff / interval, n / 2) : n / 2;
    return true;
}

qint64 LeCroyDsoDevice::readChannel(DsoWaveformSet &set, int i)
{
    const int c = i + 1;
    double gain = 0, voff = 0;
    inspect(c, "VERTICAL_GAIN", gain);
    inspect(c, "VERTICAL_OFFSET", voff);
    QString coup, bw;
    queryText(fmt("C%d:COUPLING?", c), coup);
    queryText(fmt("BANDWIDTH_LIMIT? C%d", c), bw);
    setScale(set.channels[i], gain, gain != 0 ? voff / gain : 0, 0, coup.startsWith(QLatin1Char('A'), Qt::CaseInsensitive),
             bw.contains(QLatin1String("ON"), Qt::CaseInsensitive) || bw.contains(QLatin1String("20M"), Qt::CaseInsensitive));
    noteProbeRatio(c, fmt("C%d:ATTeNuation?", c), "VERTICAL_GAIN");
    if (!write(fmt("C%d:WF? DAT1", c)))
        return 0;
    return readChannelBlock(set, i, qint64(m_recordLength) + 64, true, QStringLiteral("CH%1 WF? block not read (expected %2 bytes)"),
                            m_recordLength);
}

void LeCroyDsoDevice::afterChannels(int channelsRead)
{
    // The identity is asked once more after the last channel (the answer is
    // not used).
    if (channelsRead > 0) {
        QString idn;
        queryText(QStringLiteral("*IDN?"), idn);
    }
}

} // namespace DsoStackV2

namespace dso::devices::lecroy {

void registerModule()
{
    using namespace DsoStackV2;
    registerDsoDevice(BrandLeCroy, [](qint32) -> IDsoDevice * { return new LeCroyDsoDevice; });
}

} // namespace dso::devices::lecroy
