/*
 * Drives oscilloscopes whose identity text contains ROHDE, HAMEG or R&S. Where command spellings
 * differ between models, it sends one, reads the setting back and remembers the spelling that was
 * confirmed: probeInstrument does this for the sample format and configure for the trigger prefix.
 * readWaveforms then takes the time axis from channel 1 and fetches one block per channel. The
 * channel count found by the probe bounds the loops in configure and readWaveforms, so the probe
 * has to come first.
 */
#include "dso/DsoBrandCommon.h"
#include "dso/DsoBrandDevices.h"
#include "dso/DsoSettings.h"

namespace DsoStackV2 {

bool RohdeHamegDsoDevice::matches(const QString &idn) const
{
    return idn.contains(QLatin1String("ROHDE"), Qt::CaseInsensitive) || idn.contains(QLatin1String("HAMEG"), Qt::CaseInsensitive)
           || idn.contains(QLatin1String("R&S"), Qt::CaseInsensitive);
}

bool RohdeHamegDsoDevice::probeInstrument()
{
    // Counts channels up from 1 until one gives no answer; with none at all the instrument is
    // rejected.
    m_channelCount = probeChannelsNonEmpty(":CHANnel%d:STATe?\n");
    if (m_channelCount < 1)
        return false;
    QStringList formats{QStringLiteral(":FORMat UINT, 8\n"), QStringLiteral(":FORMat UINTeger, 8\n")};
    // The first confirmed spelling wins, so the swap only changes which one is tried first.
    if (variantSetting(m_brandId) == 6)
        std::swap(formats[0], formats[1]);
    m_formatCommand.clear();
    for (const QString &f : formats) {
        if (writeThenCheck(f, QStringLiteral(":FORMat?\n"), QStringLiteral("UINT"))) {
            m_formatCommand = f;
            break;
        }
    }
    // With neither spelling confirmed the first is kept, so readWaveforms still sends a format
    // command before each transfer.
    if (m_formatCommand.isEmpty())
        m_formatCommand = QStringLiteral(":FORMat UINT, 8\n");
    return true;
}

bool RohdeHamegDsoDevice::configure(const DsoCaptureSetup &setup)
{
    if (!isOpen())
        return false;
    if (setup.triggerType == 7) {
        // Leaving the flag false makes the next call with another trigger type run the full setup.
        m_configured = false;
        m_state = StateArmed;
        return true;
    }
    // Once configured, a further call only refreshes the state and sends no settings again.
    if (m_configured) {
        poll();
        return true;
    }
    QStringList prefixes{QStringLiteral(":TRIGger1"), QStringLiteral(":TRIGger:A")};
    if (variantSetting(m_brandId) == 6)
        std::swap(prefixes[0], prefixes[1]);
    m_triggerPrefix.clear();
    for (const QString &p : prefixes) {
        // Setting the source doubles as the test for the prefix, since a reply containing EXT
        // shows that the instrument took the command.
        if (writeThenCheck(QStringLiteral("%1:SOURce EXTernanalog\n").arg(p), QStringLiteral("%1:SOURce?\n").arg(p), QStringLiteral("EXT"))) {
            m_triggerPrefix = p;
            break;
        }
    }
    if (m_triggerPrefix.isEmpty()) {
        m_state = StateError;
        return false;
    }
    const QString &p = m_triggerPrefix;
    write(QStringLiteral("%1:TYPE EDGE\n").arg(p));
    write(QStringLiteral("%1:EDGE:SLOPe POSitive\n").arg(p));
    setTriggerModeVerified({QStringLiteral("%1:MODE NORMal\n").arg(p), QStringLiteral("%1:MODE NORM\n").arg(p)}, QStringLiteral("%1:MODE?\n").arg(p));
    write(QStringLiteral("%1:LEVel 5, 1.4\n").arg(p));
    write(QStringLiteral(":TRIGger:EXTern:COUPling DC\n"));
    write(QStringLiteral("%1:ANEDge:COUPling DC\n").arg(p));
    for (int c = 1; c <= m_channelCount; ++c)
        write(fmt(":CHANnel%d:DATA:POINts MAXimum\n", c));
    double r = 0;
    // Without a usable reply the earlier rate and interval stay as they were.
    if (queryDouble(QStringLiteral(":ACQuire:SRATe?\n"), r) && r > 0) {
        m_sampleRateHz = qint64(r);
        m_sampleIntervalS = 1.0 / r;
    }
    m_configured = true;
    m_state = StateConfigured;
    return true;
}

int RohdeHamegDsoDevice::poll()
{
    if (!isOpen()) {
        m_state = StateError;
        return m_state;
    }
    int v = 0;
    const bool answered = queryInt(QStringLiteral(":STATus:OPERation:CONDition?\n"), v);
    // Complete needs an answer, a clear bit 3 and an earlier arm. A value of 8 therefore stays
    // armed, 0 after arming is complete, and a missing reply counts as still armed.
    m_state = (answered && (v & 8) == 0 && m_armed) ? StateComplete : StateArmed;
    return m_state;
}

bool RohdeHamegDsoDevice::stop()
{
    return isOpen() && write(QStringLiteral(":STOP\n"));
}

bool RohdeHamegDsoDevice::arm()
{
    return armWith(QStringLiteral(":SINGle\n"));
}

bool RohdeHamegDsoDevice::readWaveforms(DsoWaveformSet &set)
{
    // Cleared before any early return, so a failed read cannot leave pointers from the previous
    // record.
    set.reset();
    if (!isOpen())
        return false;
    QString header;
    queryText(QStringLiteral(":CHANnel1:DATA:HEADer?\n"), header);
    const QStringList f = header.split(QLatin1Char(','));
    bool okN = false;
    // The first three header fields are used as start time, stop time and point count. value()
    // yields an empty string for a missing field, and the size check below then rejects the
    // header.
    const double xstart = f.value(0).trimmed().toDouble();
    const double xstop = f.value(1).trimmed().toDouble();
    const int n = f.size() >= 3 ? int(f.at(2).trimmed().toDouble(&okN)) : 0;
    if (f.size() < 3 || !okN || n <= 0) {
        m_state = StateError;
        return false;
    }
    m_recordPoints = n;
    double interval = 0;
    // n points span n - 1 gaps: start -2, stop 2 and 9 points give 4 / 8 = 0.5 s.
    if (!queryDouble(QStringLiteral(":CHANnel1:DATA:XINCrement?\n"), interval) || interval <= 0)
        interval = n >= 2 ? (xstop - xstart) / double(n - 1) : 0;
    if (interval > 0) {
        m_sampleIntervalS = interval;
        m_sampleRateHz = qint64(1.0 / interval);
    }
    set.channelCount = qMin(m_channelCount, kDsoMaxChannels);
    set.sampleIntervalPs = qint64(m_sampleIntervalS * 1e12);
    set.bytesPerChannel = n;
    // The trigger is at time 0, so a start of -2 s at 0.5 s per point puts it at index 4. Without
    // an interval the middle of the record is used.
    set.triggerIndex = interval > 0 ? qint32(-xstart / interval) : n / 2;
    const int mask = channelsOnMask(":CHANnel%d:STATe?\n", m_channelCount);
    qint64 largest = 0;
    int read = 0;
    for (int i = 0; i < set.channelCount; ++i) {
        const int c = i + 1;
        // A mask of 0 may mean that the state queries went unanswered, so then every channel is
        // tried.
        if (mask != 0 && !(mask & (1 << i)))
            continue;
        double yinc = 0, yorg = 0;
        queryDouble(fmt(":CHANnel%d:DATA:YINCrement?\n", c), yinc);
        queryDouble(fmt(":CHANnel%d:DATA:YORigin?\n", c), yorg);
        QString coup, bw;
        queryText(fmt(":CHANnel%d:COUPling?\n", c), coup);
        queryText(fmt(":CHANnel%d:BANDwidth?\n", c), bw);
        // The origin in volts becomes the code at which the voltage is zero: an increment of 0.5
        // and an origin of -64 give 128. The test on yinc avoids a division by zero.
        brand::setScale(set.channels[i], yinc, yinc != 0 ? -yorg / yinc : 0, 0, coup.startsWith(QLatin1String("AC"), Qt::CaseInsensitive),
                        bw.startsWith(QLatin1String("B20"), Qt::CaseInsensitive));
        double ratio = 0;
        const bool pr = queryDouble(fmt(":PROBe%d:SETup:ATTenuation:MANual?\n", c), ratio);
        note(QStringLiteral("CH%1 probe ratio %2 (already included in YINCrement, not applied again)").arg(c).arg(brand::probeText(pr, ratio)));
        if (!m_formatCommand.isEmpty())
            write(m_formatCommand);
        if (!write(fmt(":CHANnel%d:DATA?\n", c)))
            continue;
        // The 64 spare bytes let a block slightly longer than the header's count be kept whole.
        const qint64 got = brand::readChannelBlock(*this, set, i, qint64(n) + 64, false,
                                                   QStringLiteral("CH%1 DATA? block not read (expected %2 bytes)"), n);
        if (got > 0) {
            ++read;
            largest = qMax(largest, got);
        }
    }
    if (read == 0) {
        m_state = StateError;
        return false;
    }
    // The bytes received, one per point, take precedence over the length the header gave.
    if (largest != n) {
        note(QStringLiteral("record length %1 points, not the %2 from DATA:HEADer?").arg(largest).arg(n));
        m_recordPoints = int(largest);
    }
    set.bytesPerChannel = largest;
    m_state = StateComplete;
    return true;
}

} // namespace DsoStackV2
