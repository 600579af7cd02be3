/*
 * Drives an oscilloscope that describes its waveforms through named descriptor fields, which
 * inspect() fetches one at a time as numbers. Configuring sets an edge trigger on the external
 * input, arming sends the trigger mode command, and polling accepts either of two signs that the
 * capture ended. Reading takes the length and time axis from channel 1, then the scaling and
 * samples of each channel that is on.
 */
#include "dso/DsoBrandCommon.h"
#include "dso/DsoBrandDevices.h"

namespace DsoStackV2 {

bool LeCroyDsoDevice::matches(const QString &idn) const
{
    return idn.contains(QLatin1String("LECROY"), Qt::CaseInsensitive) || idn.contains(QLatin1String("TELEDYNE"), Qt::CaseInsensitive);
}

bool LeCroyDsoDevice::inspect(int channel, const char *name, double &value)
{
    QString reply;
    if (!queryText(QStringLiteral("C%1:INSPECT? \"%2\"").arg(channel).arg(QLatin1String(name)), reply))
        return false;
    // The number follows the last colon, inside the quotes: "VERTICAL_GAIN : 3.2e-03 " leaves
    // 3.2e-03. The second trim below is for a blank before the closing quote. On failure value is
    // not touched, so callers start it at 0 and read 0 as unknown.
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
    // Has to precede the channel probing: with headers on, a reply would start with the command's
    // name instead of the number.
    write(QStringLiteral("CHDR OFF"));
    m_channelCount = probeChannelsNumeric("C%d:VDIV?");
    return m_channelCount > 0;
}

bool LeCroyDsoDevice::configure(const DsoCaptureSetup &setup)
{
    if (!isOpen())
        return false;
    if (setup.triggerType == 7) {
        m_configured = false;
        m_state = StateArmed;
        return true;
    }
    // Once set up, a repeated call only refreshes the state and sends no settings, until type 7
    // clears the flag.
    if (m_configured) {
        poll();
        return true;
    }
    for (const char *c : {"CHDR OFF", "COMM_FORMAT OFF,BYTE,BIN", "TRIG_SELECT EDGE,SR,EX10,HT,OFF", "EX10:TRIG_SLOPE POS",
                          "EX10:TRIG_LEVEL 1.4V", "EX10:TRIG_COUPLING DC1M", "EX10:TRIG_COUPLING DC"})
        write(QString::fromLatin1(c));
    setTriggerModeVerified({QStringLiteral("TRIG_MODE SINGLE"), QStringLiteral("TRIG_MODE NORM")}, QStringLiteral("TRIG_MODE?"));
    m_configured = true;
    m_state = StateConfigured;
    return true;
}

int LeCroyDsoDevice::poll()
{
    if (!isOpen()) {
        m_state = StateError;
        return m_state;
    }
    QString mode;
    const bool answered = queryText(QStringLiteral("TRIG_MODE?"), mode);
    bool done = answered && m_armed && mode.contains(QLatin1String("STOP"), Qt::CaseInsensitive);
    // The second sign is bit 0 of INR?: 8193 has it set, 8192 does not. Reading that register
    // clears it, so it is asked only while armed and when the trigger mode has not already shown
    // the stop.
    if (!done && m_armed) {
        int inr = 0;
        done = queryInt(QStringLiteral("INR?"), inr) && (inr & 1);
    }
    m_state = done ? StateComplete : StateArmed;
    return m_state;
}

bool LeCroyDsoDevice::stop()
{
    return isOpen() && write(QStringLiteral("STOP"));
}

bool LeCroyDsoDevice::arm()
{
    // An empty m_triggerModeCommand falls back to single-shot mode, so arming has a command to
    // send in either case.
    return armWith(m_triggerModeCommand.isEmpty() ? QStringLiteral("TRIG_MODE SINGLE") : m_triggerModeCommand);
}

bool LeCroyDsoDevice::readWaveforms(DsoWaveformSet &set)
{
    set.reset();
    if (!isOpen())
        return false;
    // Sent again because configure() returns before its own commands for trigger type 7. The byte
    // format also makes the byte counts below equal to points.
    write(QStringLiteral("CHDR OFF"));
    write(QStringLiteral("COMM_FORMAT OFF,BYTE,BIN"));
    double count = 0;
    if (!inspect(1, "WAVE_ARRAY_COUNT", count) || int(count) <= 0) {
        m_state = StateError;
        return false;
    }
    const int n = int(count);
    m_recordLength = n;
    double interval = 0, hoff = 0;
    if (inspect(1, "HORIZ_INTERVAL", interval) && interval > 0) {
        m_sampleIntervalS = interval;
        m_sampleRateHz = qint64(1.0 / interval);
    } else {
        interval = 0;
    }
    inspect(1, "HORIZ_OFFSET", hoff);
    set.channelCount = qMin(m_channelCount, kDsoMaxChannels);
    set.sampleIntervalPs = qint64(m_sampleIntervalS * 1e12);
    set.bytesPerChannel = n;
    // An offset of -5 us at 1 ns per sample gives about sample 5000; without an interval the
    // middle of the record is used.
    set.triggerIndex = interval > 0 ? qint32(-hoff / interval) : n / 2;
    const int mask = channelsOnMask("C%d:TRACE?", m_channelCount);
    qint64 largest = 0;
    int read = 0;
    for (int i = 0; i < set.channelCount; ++i) {
        const int c = i + 1;
        if (mask != 0 && !(mask & (1 << i)))
            continue;
        double gain = 0, voff = 0;
        inspect(c, "VERTICAL_GAIN", gain);
        inspect(c, "VERTICAL_OFFSET", voff);
        QString coup, bw;
        queryText(fmt("C%d:COUPLING?", c), coup);
        queryText(fmt("BANDWIDTH_LIMIT? C%d", c), bw);
        // The offset is passed in counts: 0.1 V at 0.002 V per count is 50. A gain that could not
        // be read is 0 and must not be divided by. Coupling such as A1M counts as AC by its first
        // letter.
        brand::setScale(set.channels[i], gain, gain != 0 ? voff / gain : 0, 0, coup.startsWith(QLatin1Char('A'), Qt::CaseInsensitive),
                        bw.contains(QLatin1String("ON"), Qt::CaseInsensitive) || bw.contains(QLatin1String("20M"), Qt::CaseInsensitive));
        double ratio = 0;
        const bool pr = queryDouble(fmt("C%d:ATTeNuation?", c), ratio);
        note(QStringLiteral("CH%1 probe ratio %2 (already included in VERTICAL_GAIN, not applied again)").arg(c).arg(brand::probeText(pr, ratio)));
        // DAT1 asks for the sample block alone, without the descriptor, which is why the scaling
        // was fetched field by field above.
        if (!write(fmt("C%d:WF? DAT1", c)))
            continue;
        const qint64 got = brand::readChannelBlock(*this, set, i, qint64(n) + 64, true,
                                                   QStringLiteral("CH%1 WF? block not read (expected %2 bytes)"), n);
        if (got > 0) {
            ++read;
            largest = qMax(largest, got);
        }
    }
    if (read > 0) {
        QString idn;
        queryText(QStringLiteral("*IDN?"), idn);
    }
    if (read == 0) {
        m_state = StateError;
        return false;
    }
    // Only the length is corrected here; the sample interval stays as the descriptor gave it.
    if (largest != n) {
        note(QStringLiteral("record length %1 points, not the %2 from WAVEDESC").arg(largest).arg(n));
        m_recordLength = int(largest);
    }
    set.bytesPerChannel = largest;
    m_state = StateComplete;
    return true;
}

} // namespace DsoStackV2
