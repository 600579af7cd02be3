/*
 * Drives an oscilloscope whose models differ in the commands they accept, so many settings are
 * tried in several forms and read back. Probing picks the query that polling later uses to detect
 * the end of a capture; configuring settles on a trigger source and sweep mode. Reading turns
 * interpolation off for its duration, fetches one byte per sample from the channels that are on,
 * and then fits the record length and sample interval to what really arrived.
 */
#include "dso/DsoBrandCommon.h"
#include "dso/DsoBrandDevices.h"
#include "dso/DsoSettings.h"

namespace DsoStackV2 {

bool KeysightDsoDevice::matches(const QString &idn) const
{
    return idn.contains(QLatin1String("AGILENT"), Qt::CaseInsensitive) || idn.contains(QLatin1String("KEYSIGHT"), Qt::CaseInsensitive);
}

// Falls back from the acquisition's point count to the waveform's. Without a positive answer it
// returns false and leaves points as it was, so a caller may ignore the result and keep its old
// value.
bool KeysightDsoDevice::pointsQuery(int &points)
{
    double v = 0;
    if (queryDoubleEither(QStringLiteral(":ACQuire:POINts?"), QStringLiteral(":ACQuire:POINts:ANALog?"), v) && v > 0) {
        points = int(v);
        return true;
    }
    if (queryDouble(QStringLiteral(":WAVeform:POINts?"), v) && v > 0) {
        points = int(v);
        return true;
    }
    return false;
}

bool KeysightDsoDevice::probeInstrument()
{
    write(QStringLiteral(":KEY:LOCK DISable"));
    m_channelCount = probeChannelsVerified(":CHANnel%d:SCALe?");
    if (m_channelCount < 1)
        return false;
    m_channelsOn = channelsOnMask(":CHANnel%d:DISPlay?", m_channelCount);
    // The first query that gets an answer is remembered for poll(). With 0, poll() still asks
    // :OPER:COND?; as long as that stays unanswered, the state is StateArmed and no capture counts
    // as complete.
    QString r;
    if (queryText(QStringLiteral(":OPER:COND?"), r))
        m_completionQuery = 1;
    else if (queryText(QStringLiteral("*OPC?"), r))
        m_completionQuery = 2;
    else
        m_completionQuery = 0;
    pointsQuery(m_acquirePoints);
    return true;
}

bool KeysightDsoDevice::configure(const DsoCaptureSetup &setup)
{
    if (!isOpen())
        return false;
    // Nothing is sent for type 7, but the set-up is marked as not done, so a later call with
    // another type goes through all of it.
    if (setup.triggerType == 7) {
        m_configured = false;
        m_state = StateArmed;
        return true;
    }
    if (m_configured) {
        poll();
        return true;
    }
    const int variant = variantSetting(m_brandId);
    write(QStringLiteral(":TIMebase:MODE MAIN"));
    write(QStringLiteral(":TRIGger:MODE EDGE"));
    QStringList sources{QStringLiteral("EXT"), QStringLiteral("AUX")};
    // The variant setting changes only which candidate goes first: 1 puts AUX ahead of EXT here, 2
    // puts NORMal ahead of TRIGgered in the sweep list further down.
    if (variant == 1)
        std::swap(sources[0], sources[1]);
    m_triggerSource.clear();
    for (const QString &s : sources) {
        if (writeThenCheck(QStringLiteral(":TRIGger:EDGE:SOURce %1").arg(s), QStringLiteral(":TRIGger:EDGE:SOURce?"), s.left(3))) {
            m_triggerSource = s;
            break;
        }
    }
    // With no confirmed source the set-up ends before m_configured is set, so the next call starts
    // it from the top.
    if (m_triggerSource.isEmpty()) {
        m_state = StateError;
        return false;
    }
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
        m_sampleRateHz = qint64(r);
        m_sampleIntervalS = 1.0 / r;
    }
    pointsQuery(m_acquirePoints);
    m_configured = true;
    m_state = StateConfigured;
    return true;
}

int KeysightDsoDevice::poll()
{
    if (!isOpen()) {
        m_state = StateError;
        return m_state;
    }
    int v = 0;
    bool answered = false;
    bool stopped = false;
    if (m_completionQuery == 2) {
        answered = queryInt(QStringLiteral("*OPC?"), v);
        stopped = (v & 1) != 0;
    } else {
        answered = queryInt(QStringLiteral(":OPER:COND?"), v);
        // Bit 3 set means still running: 40 (32 + 8) is running, 32 is stopped. As v starts at 0,
        // an unanswered query would look stopped here; the check of answered below prevents that.
        stopped = (v & 8) == 0;
    }
    m_state = (answered && stopped && m_armed) ? StateComplete : StateArmed;
    return m_state;
}

bool KeysightDsoDevice::stop()
{
    return isOpen() && write(QStringLiteral(":STOP"));
}

bool KeysightDsoDevice::arm()
{
    return armWith(QStringLiteral(":SINGle"));
}

bool KeysightDsoDevice::readWaveforms(DsoWaveformSet &set)
{
    set.reset();
    if (!isOpen())
        return false;
    const int variant = variantSetting(m_brandId);
    write(QStringLiteral(":ACQuire:MODE RTIME"));
    QString interpolate;
    const bool keptInterpolate = queryText(QStringLiteral(":ACQuire:INTerpolate?"), interpolate);
    if (keptInterpolate)
        write(QStringLiteral(":ACQuire:INTerpolate 0"));
    if (variant != 1) {
        write(QStringLiteral(":WAVeform:POINts MAXimum"));
        write(QStringLiteral(":WAVeform:POINts:MODE MAXimum"));
    }
    // Puts back the interpolation setting read above, if there was an answer. Every return from
    // here on has to call it first, or the instrument is left with interpolation off.
    auto undo = [&]() {
        if (keptInterpolate)
            write(QStringLiteral(":ACQuire:INTerpolate %1").arg(interpolate));
    };
    int n = 0;
    if (!pointsQuery(n) || n <= 0) {
        undo();
        m_state = StateError;
        return false;
    }
    m_acquirePoints = n;
    double xinc = 0, xorg = 0, xref = 0;
    if (queryDouble(QStringLiteral(":WAVeform:XINCrement?"), xinc) && xinc > 0) {
        m_sampleIntervalS = xinc;
        m_sampleRateHz = qint64(1.0 / xinc);
    } else {
        // A zero xinc marks the increment as unknown: the trigger index below then falls back to
        // the middle of the record, and the interval keeps its earlier value.
        xinc = 0;
    }
    queryDouble(QStringLiteral(":WAVeform:XORigin?"), xorg);
    queryDouble(QStringLiteral(":WAVeform:XREFerence?"), xref);
    set.channelCount = qMin(m_channelCount, kDsoMaxChannels);
    set.sampleIntervalPs = qint64(m_sampleIntervalS * 1e12);
    set.bytesPerChannel = n;
    // An origin of -5 us at 1 ns per sample with reference 0 puts the trigger at about sample
    // 5000.
    set.triggerIndex = xinc != 0 ? qint32(xref - xorg / xinc) : n / 2;
    const int mask = channelsOnMask(":CHANnel%d:DISPlay?", m_channelCount);
    m_channelsOn = mask;
    qint64 largest = 0;
    int read = 0;
    for (int i = 0; i < set.channelCount; ++i) {
        const int c = i + 1;
        // Bit i stands for channel i + 1, so a mask of 5 reads channels 1 and 3. A mask of 0 does
        // not skip anything: all channels are tried.
        if (mask != 0 && !(mask & (1 << i)))
            continue;
        // The :WAVeform queries below answer for the selected source, so this has to come first;
        // if it cannot be sent, the channel is skipped rather than read with another one's
        // scaling.
        if (!write(fmt(":WAVeform:SOURce CHAN%d", c)))
            continue;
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
        // Unsigned bytes have their middle at 128, so the reference is passed relative to it: 130
        // becomes 2. The origin is passed times 1000, 0.25 V as 250.
        brand::setScale(set.channels[i], yinc, m_unsignedTransfer ? yref - 128 : 0, yorg * 1000.0,
                        coup.startsWith(QLatin1String("AC"), Qt::CaseInsensitive),
                        bwl.startsWith(QLatin1Char('1')) || bwl.startsWith(QLatin1String("ON"), Qt::CaseInsensitive));
        double ratio = 0;
        const bool pr = queryDouble(fmt(":CHANnel%d:PROBe?", c), ratio);
        note(QStringLiteral("CH%1 probe ratio %2 (already included in YINCrement, not applied again)").arg(c).arg(brand::probeText(pr, ratio)));
        double np = 0;
        const qint64 expected = (queryDouble(QStringLiteral(":WAVeform:POINts?"), np) && np > 0) ? qint64(np) : n;
        if (!write(QStringLiteral(":WAVeform:DATA?")))
            continue;
        const qint64 got = brand::readChannelBlock(*this, set, i, expected + 64, !m_unsignedTransfer,
                                                   QStringLiteral("CH%1 waveform block not read (expected %2 bytes)"), expected);
        if (got > 0) {
            ++read;
            largest = qMax(largest, got);
        }
    }
    undo();
    if (read == 0) {
        m_state = StateError;
        return false;
    }
    if (largest > 0 && largest != n) {
        // Keeps the time span and spreads it over the points received: 1000 points at 2 ns that
        // arrive as 2000 become 1 ns each. Without a known interval there is no span to spread.
        if (n * m_sampleIntervalS > 0) {
            m_sampleIntervalS = n * m_sampleIntervalS / double(largest);
            m_sampleRateHz = qint64(1.0 / m_sampleIntervalS);
            set.sampleIntervalPs = qint64(m_sampleIntervalS * 1e12);
        }
        note(QStringLiteral("record length %1 points, not the %2 reported before the transfer; sample interval rescaled").arg(largest).arg(n));
        m_acquirePoints = int(largest);
    }
    set.bytesPerChannel = largest;
    m_state = StateComplete;
    return true;
}

} // namespace DsoStackV2
