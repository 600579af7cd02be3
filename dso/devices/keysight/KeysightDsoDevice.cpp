#include "dso/devices/keysight/KeysightDsoDevice.h"

#include "dso/DsoSettings.h"

namespace DsoStackV2 {

bool KeysightDsoDevice::pointsQuery(int &points)
{
    double v = 0;
    if (queryDoubleEither(QStringLiteral(":ACQuire:POINts?"), QStringLiteral(":ACQuire:POINts:ANALog?"), v) && v > 0)
        return dsoToInteger(v, points);
    if (queryDouble(QStringLiteral(":WAVeform:POINts?"), v) && v > 0)
        return dsoToInteger(v, points);
    return false;
}

bool KeysightDsoDevice::probeInstrument()
{
    write(QStringLiteral(":KEY:LOCK DISable"));
    m_channelCount = probeChannelsVerified(":CHANnel%d:SCALe?");
    if (m_channelCount < 1)
        return false;
    channelsOnMask(":CHANnel%d:DISPlay?", m_channelCount);
    QString r;
    if (queryText(QStringLiteral(":OPER:COND?"), r))
        m_completionQuery = 1;
    else if (queryText(QStringLiteral("*OPC?"), r))
        m_completionQuery = 2;
    else
        m_completionQuery = 0;
    pointsQuery(m_recordLength);
    return true;
}

bool KeysightDsoDevice::configureTrigger(const DsoCaptureSetup &setup)
{
    Q_UNUSED(setup);
    const int variant = variantSetting(m_brandId);
    write(QStringLiteral(":TIMebase:MODE MAIN"));
    write(QStringLiteral(":TRIGger:MODE EDGE"));
    // Infiniium (model line 1) names the external input AUX: that one first.
    QStringList sources{QStringLiteral("EXT"), QStringLiteral("AUX")};
    if (variant == 1)
        std::swap(sources[0], sources[1]);
    QVector<Candidate> candidates;
    for (const QString &s : sources)
        candidates.append({QStringLiteral(":TRIGger:EDGE:SOURce %1").arg(s), QStringLiteral(":TRIGger:EDGE:SOURce?"), s.left(3)});
    const int taken = firstConfirmed(candidates);
    m_triggerSource = taken >= 0 ? sources.at(taken) : QString();
    if (taken < 0)
        return false;
    write(QStringLiteral(":TRIGger:EDGE:SLOPe POSITIVE"));
    write(QStringLiteral(":TRIGger:EDGE:COUPling DC"));
    if (m_triggerSource == QLatin1String("AUX"))
        write(QStringLiteral(":TRIGger:LEVel AUX,0.6"));
    else
        write(QStringLiteral(":TRIGger:EDGE:LEVel 1.4, EXT"));
    QStringList sweeps{QStringLiteral(":TRIGger:SWEep TRIGgered"), QStringLiteral(":TRIGger:SWEep NORMal"),
                       QStringLiteral(":TRIGger:SWEep SINGle")};
    if (variant == 2)
        std::swap(sweeps[0], sweeps[1]);
    setTriggerModeVerified(sweeps, QStringLiteral(":TRIGger:SWEep?"));
    double r = 0;
    if (queryDoubleEither(QStringLiteral(":ACQuire:SRATe?"), QStringLiteral(":ACQuire:SRATe:ANALog?"), r) && r > 0) {
        m_sampleRateHz = dsoToIntegerOr<qint64>(r, 0);
        m_sampleIntervalS = 1.0 / r;
    }
    pointsQuery(m_recordLength);
    return true;
}

bool KeysightDsoDevice::acquisitionStopped()
{
    int v = 0;
    if (m_completionQuery == 2)
        return queryInt(QStringLiteral("*OPC?"), v) && (v & 1) != 0;
    // Bit 3 of the operation condition: the instrument is running.
    return queryInt(QStringLiteral(":OPER:COND?"), v) && (v & 8) == 0;
}

void KeysightDsoDevice::restoreInterpolation()
{
    if (m_keptInterpolate)
        write(QStringLiteral(":ACQuire:INTerpolate %1").arg(m_interpolate));
    m_keptInterpolate = false;
}

bool KeysightDsoDevice::readRecordHeader(DsoWaveformSet &set)
{
    const int variant = variantSetting(m_brandId);
    write(QStringLiteral(":ACQuire:MODE RTIME"));
    m_interpolate.clear();
    m_keptInterpolate = queryText(QStringLiteral(":ACQuire:INTerpolate?"), m_interpolate);
    if (m_keptInterpolate)
        write(QStringLiteral(":ACQuire:INTerpolate 0"));
    if (variant != 1) {
        write(QStringLiteral(":WAVeform:POINts MAXimum"));
        write(QStringLiteral(":WAVeform:POINts:MODE MAXimum"));
    }
    int n = 0;
    if (!pointsQuery(n) || n <= 0) {
        restoreInterpolation();
        return false;
    }
    m_recordLength = n;
    double xinc = 0, xorg = 0, xref = 0;
    if (queryDouble(QStringLiteral(":WAVeform:XINCrement?"), xinc) && xinc > 0) {
        m_sampleIntervalS = xinc;
        m_sampleRateHz = dsoToIntegerOr<qint64>(1.0 / xinc, 0);
    } else {
        xinc = 0;
    }
    queryDouble(QStringLiteral(":WAVeform:XORigin?"), xorg);
    queryDouble(QStringLiteral(":WAVeform:XREFerence?"), xref);
    set.triggerIndex = xinc != 0 ? dsoToIntegerOr<qint32>(xref - xorg / xinc, n / 2) : n / 2;
    return true;
}

qint64 KeysightDsoDevice::readChannel(DsoWaveformSet &set, int i)
{
    const int c = i + 1;
    if (!write(fmt(":WAVeform:SOURce CHAN%d", c)))
        return 0;
    write(QStringLiteral(":WAVeform:FORMat BYTE"));
    m_unsignedTransfer = writeThenCheck(QStringLiteral(":WAVeform:UNSigned ON"), QStringLiteral(":WAVeform:UNSigned?"), QStringLiteral("1"));
    if (!m_unsignedTransfer && !m_unsignedNoted) {
        m_unsignedNoted = true;
        note(QStringLiteral(":WAVeform:UNSigned not supported - samples are signed, converting after transfer"));
    }
    double yinc = 0, yorg = 0, yref = 0;
    queryDouble(QStringLiteral(":WAVeform:YINCrement?"), yinc);
    queryDouble(QStringLiteral(":WAVeform:YORigin?"), yorg);
    queryDouble(QStringLiteral(":WAVeform:YREFerence?"), yref);
    QString coup, bwl;
    queryText(fmt(":CHANnel%d:COUPling?", c), coup);
    queryText(fmt(":CHANnel%d:BWLimit?", c), bwl);
    setScale(set.channels[i], yinc, m_unsignedTransfer ? yref - 128 : 0, yorg * 1000.0, coup.startsWith(QLatin1String("AC"), Qt::CaseInsensitive),
             bwl.startsWith(QLatin1Char('1')) || bwl.startsWith(QLatin1String("ON"), Qt::CaseInsensitive));
    noteProbeRatio(c, fmt(":CHANnel%d:PROBe?", c), "YINCrement");
    double np = 0;
    qint64 expected = m_recordLength;
    if (queryDouble(QStringLiteral(":WAVeform:POINts?"), np) && np > 0)
        expected = dsoToIntegerOr<qint64>(qMin(np, double(std::numeric_limits<int>::max() - 64)), expected);
    if (!write(QStringLiteral(":WAVeform:DATA?")))
        return 0;
    return readChannelBlock(set, i, expected + 64, !m_unsignedTransfer, QStringLiteral("CH%1 waveform block not read (expected %2 bytes)"),
                            expected);
}

void KeysightDsoDevice::afterChannels(int channelsRead)
{
    Q_UNUSED(channelsRead);
    restoreInterpolation();
}

void KeysightDsoDevice::recordRead(DsoWaveformSet &set, qint64 largest)
{
    const int n = m_recordLength;
    if (largest > 0 && largest != n) {
        // The record the instrument sent spans the same time: the interval shrinks.
        if (n * m_sampleIntervalS > 0) {
            m_sampleIntervalS = n * m_sampleIntervalS / double(largest);
            m_sampleRateHz = dsoToIntegerOr<qint64>(1.0 / m_sampleIntervalS, 0);
            set.sampleIntervalPs = dsoPicoseconds(m_sampleIntervalS);
        }
        note(QStringLiteral("record length %1 points, not the %2 reported before the transfer; sample interval rescaled").arg(largest).arg(n));
        m_recordLength = int(largest);
    }
}

} // namespace DsoStackV2

namespace dso::devices::keysight {

void registerModule()
{
    using namespace DsoStackV2;
    const auto create = [](qint32 id) -> IDsoDevice * { return new KeysightDsoDevice(id); };
    registerDsoDevice(BrandAgilent, create);
    registerDsoDevice(BrandKeysight, create);
}

} // namespace dso::devices::keysight
