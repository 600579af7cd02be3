/*
 * Speaks the Tektronix command set for one oscilloscope: it recognises the identity reply, counts
 * channels, sets up an edge trigger, arms a single acquisition and fetches the samples as one byte
 * per point. Two generations of command trees are covered by trying alternative spellings.
 * configure stores the trigger prefix, position and sample interval, and poll reports completion
 * only once the device is armed. readWaveforms starts from the stored position and interval and
 * asks the instrument for current ones.
 */
#include "dso/DsoBrandCommon.h"
#include "dso/DsoBrandDevices.h"
#include "dso/DsoSettings.h"

namespace DsoStackV2 {

bool TekDsoDevice::matches(const QString &idn) const
{
    return idn.contains(QLatin1String("TEKTRONIX"), Qt::CaseInsensitive);
}

bool TekDsoDevice::probeInstrument()
{
    write(QStringLiteral("HEADER OFF"));
    m_channelCount = probeChannelsNumeric("CH%d:SCAle?");
    if (m_channelCount < 1)
        return false;
    queryInt(QStringLiteral("HORIZONTAL:RECORDLENGTH?"), m_recordLength);
    return true;
}

bool TekDsoDevice::configure(const DsoCaptureSetup &setup)
{
    if (!isOpen())
        return false;
    // This trigger type sends nothing to the instrument. Clearing m_configured makes the next call
    // with another type go through the full set-up.
    if (setup.triggerType == 7) {
        m_configured = false;
        m_state = StateArmed;
        return true;
    }
    if (m_configured) {
        poll();
        return true;
    }
    write(QStringLiteral("HEADER OFF"));
    write(QStringLiteral("HORizontal:ROLL OFF"));
    write(QStringLiteral("HORIZONTAL:VIEW MAIN"));
    if (setup.sampleRate > 0)
        write(QStringLiteral("HORizontal:MAIn:SAMPLERate %1").arg(setup.sampleRate));
    double r = 0;
    if (queryDoubleEither(QStringLiteral("HORIZONTAL:SAMPLERATE?"), QStringLiteral("HORIZONTAL:MAIN:SAMPLERATE?"), r) && r > 0) {
        m_sampleRateHz = qint64(r);
        m_sampleIntervalS = 1.0 / r;
    }
    queryInt(QStringLiteral("HORIZONTAL:RECORDLENGTH?"), m_recordLength);
    QStringList prefixes{QStringLiteral("TRIGGER:A"), QStringLiteral("TRIGGER:MAIN")};
    // Both prefixes stay in the list; the legacy choice (4) only puts TRIGGER:MAIN first.
    if (variantSetting(m_brandId) == 4)
        std::swap(prefixes[0], prefixes[1]);
    static const char *const kSources[] = {"AUX", "EXT", "CH4", "CH2", "CH6", "CH8"};
    m_triggerPrefix.clear();
    m_triggerSource.clear();
    // Up to twelve combinations are tried, and the first to pass writeThenCheck wins. The inner
    // break leaves only the source loop, so the prefix, no longer empty, then ends the outer one.
    // A channel input serves as the trigger when neither AUX nor EXT is accepted.
    for (const QString &p : prefixes) {
        for (const char *src : kSources) {
            const QString s = QString::fromLatin1(src);
            if (writeThenCheck(QStringLiteral("%1:EDGE:SOURCE %2;SLOPE RISE;COUPLING DC").arg(p, s),
                               QStringLiteral("%1:EDGE:SOURCE?").arg(p), s.left(3))) {
                m_triggerPrefix = p;
                m_triggerSource = s;
                break;
            }
        }
        if (!m_triggerPrefix.isEmpty())
            break;
    }
    if (m_triggerPrefix.isEmpty()) {
        m_state = StateError;
        return false;
    }
    // For CH4 on the TRIGGER:A tree this sends TRIGGER:A:LEVEL:CH4 1.4;MODE NORMAL. Normal mode
    // keeps the instrument waiting for a real trigger instead of sweeping on its own.
    if (m_triggerSource.startsWith(QLatin1String("CH")))
        write(QStringLiteral("%1:LEVEL:%2 1.4;MODE NORMAL").arg(m_triggerPrefix, m_triggerSource));
    else
        write(QStringLiteral("%1:LEVEL TTL;MODE NORMAL").arg(m_triggerPrefix));
    setTriggerModeVerified({QStringLiteral("%1:MODE NORMAL").arg(m_triggerPrefix)}, QStringLiteral("%1:MODE?").arg(m_triggerPrefix));
    m_triggerPositionPct = setup.triggerPosition;
    m_configured = true;
    m_state = StateConfigured;
    return true;
}

int TekDsoDevice::poll()
{
    if (!isOpen()) {
        m_state = StateError;
        return m_state;
    }
    QString reply;
    const bool answered = queryText(QStringLiteral("ACQUIRE:STATE?"), reply);
    const bool stopped = reply.startsWith(QLatin1Char('0')) || reply.startsWith(QLatin1String("SAVE"), Qt::CaseInsensitive);
    // No answer counts as still armed, so a lost reply only delays completion. m_armed is required
    // because an instrument that was stopped before arming gives the same reply.
    m_state = (answered && stopped && m_armed) ? StateComplete : StateArmed;
    return m_state;
}

bool TekDsoDevice::stop()
{
    return isOpen() && write(QStringLiteral("ACQUIRE:STATE STOP"));
}

// STOPAFTER SEQUENCE makes the instrument stop by itself after one acquisition, which is the
// stopped state poll looks for. STOP ahead of RUN ends an acquisition in progress so that a new
// one begins.
bool TekDsoDevice::arm()
{
    return armWith(QStringLiteral("ACQUIRE:STOPAFTER SEQUENCE;STATE STOP;STATE RUN"));
}

bool TekDsoDevice::readWaveforms(DsoWaveformSet &set)
{
    set.reset();
    if (!isOpen())
        return false;
    write(QStringLiteral("HEADER OFF"));
    int n = 0;
    if (!queryInt(QStringLiteral("HORIZONTAL:RECORDLENGTH?"), n) || n <= 0) {
        m_state = StateError;
        return false;
    }
    m_recordLength = n;
    double x = 0;
    if (queryDoubleEither(QStringLiteral("WFMOutpre:XINcr?"), QStringLiteral("WFMPRE:XINCR?"), x) && x > 0) {
        m_sampleIntervalS = x;
        m_sampleRateHz = qint64(1.0 / x);
    }
    double p = m_triggerPositionPct;
    queryDouble(QStringLiteral("HORIZONTAL:POSITION?"), p);
    set.channelCount = qMin(m_channelCount, kDsoMaxChannels);
    set.sampleIntervalPs = qint64(m_sampleIntervalS * 1e12);
    set.bytesPerChannel = n;
    // The position is a percentage of the record: 10000 points at 50 give index 5000.
    set.triggerIndex = qint32(double(n) * p / 100.0);
    const int mask = channelsOnMask("SELect:CH%d?", m_channelCount);
    qint64 largest = 0;
    int read = 0;
    for (int i = 0; i < set.channelCount; ++i) {
        const int c = i + 1;
        // Bit 0 stands for CH1, so a mask of 5 reads CH1 and CH3. A mask of 0 skips no channel.
        if (mask != 0 && !(mask & (1 << i)))
            continue;
        if (!write(fmt("DATA:SOURCE CH%d", c)))
            continue;
        write(QStringLiteral("DATA:ENCDG RIBINARY;WIDTH 1"));
        write(QStringLiteral("DATA:START 1"));
        write(QStringLiteral("DATA:STOP %1").arg(n));
        double ymult = 0, yoff = 0, scale = 0, pos = 0;
        queryDoubleEither(QStringLiteral("WFMOutpre:YMULT?"), QStringLiteral("WFMPRE:YMULT?"), ymult);
        queryDouble(QStringLiteral("WFMOUTPRE:YOFF?"), yoff);
        queryDouble(fmt("CH%d:SCAL?", c), scale);
        queryDouble(fmt("CH%d:POSition?", c), pos);
        QString coup, ban;
        queryText(fmt("CH%d:COUP?", c), coup);
        queryText(fmt("CH%d:BAN?", c), ban);
        bool num = false;
        const double bw = ban.toDouble(&num);
        // The reply may be a number or a word: 2.0E7 and TWENTY count as limited, 1.0E9 and FULL
        // do not.
        const bool limited = num ? (bw > 0 && bw <= 2e7) : ban.startsWith(QLatin1String("TWE"), Qt::CaseInsensitive);
        // The offset is the position in divisions times the scale per division, negated and
        // multiplied by 1000: position 2 at 0.5 gives -1000.
        brand::setScale(set.channels[i], ymult, yoff, -pos * scale * 1000.0, coup.startsWith(QLatin1String("AC"), Qt::CaseInsensitive), limited);
        double ratio = 0;
        const bool pr = queryDouble(fmt("CH%d:PROBEFunc:EXTAtten?", c), ratio);
        note(QStringLiteral("CH%1 probe ratio %2 (already included in YMULT, not applied again)").arg(c).arg(brand::probeText(pr, ratio)));
        if (!write(QStringLiteral("CURVE?")))
            continue;
        const qint64 got = brand::readChannelBlock(*this, set, i, qint64(n) + 64, true,
                                                   QStringLiteral("CH%1 CURVE? block not read (expected %2 bytes)"), n);
        if (got > 0) {
            ++read;
            largest = qMax(largest, got);
        }
    }
    // A channel that fails is skipped; the read as a whole fails only when no channel delivered
    // data.
    if (read == 0) {
        m_state = StateError;
        return false;
    }
    if (largest != n) {
        note(QStringLiteral("record length %1 points, not the %2 reported by RECORDLENGTH?").arg(largest).arg(n));
        m_recordLength = int(largest);
    }
    set.bytesPerChannel = largest;
    m_state = StateComplete;
    return true;
}

} // namespace DsoStackV2
