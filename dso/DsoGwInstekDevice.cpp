/*
 * Drives an oscilloscope over a serial link, with commands that carry their own CR LF. Probing
 * finds the channel count that reading relies on; configuring sets up an external edge trigger,
 * arming sends a single-shot command and polling reports the end through m_state. Reading then
 * collects scaling and 16-bit samples channel by channel, and corrects the time axis when the data
 * brought its own sampling period.
 */
#include "dso/DsoBrandCommon.h"
#include "dso/DsoBrandDevices.h"
#include "dso/DsoSerialTransport.h"

#include <QtEndian>

#include <cstring>

namespace DsoStackV2 {

bool GwInstekDsoDevice::matches(const QString &idn) const
{
    return idn.contains(QLatin1String("GW INSTEK"), Qt::CaseInsensitive) || idn.contains(QLatin1String("GWINSTEK"), Qt::CaseInsensitive)
           || idn.contains(QLatin1String("GW-INSTEK"), Qt::CaseInsensitive);
}

IDsoTransport *GwInstekDsoDevice::createTransport()
{
    return new SerialTransport();
}

bool GwInstekDsoDevice::probeInstrument()
{
    m_channelCount = probeChannelsNumeric(":CHAN%d:SCAL?\r\n");
    if (m_channelCount < 1)
        return false;
    queryInt(QStringLiteral(":ACQ:RECO?\r\n"), m_recordLength);
    return true;
}

// A point takes two bytes on the link, so even at the cap one channel is 2000000 bytes of samples.
// configure() asks for the length again afterwards, to hold what the instrument reports and not
// what was requested.
void GwInstekDsoDevice::capRecordLength()
{
    int reco = 0;
    if (queryInt(QStringLiteral(":ACQ:RECO?\r\n"), reco) && reco > 1000000) {
        note(QStringLiteral("record length %1 is too deep for a %2 baud link, capped to %3").arg(reco).arg(SerialTransport::kBaudRate).arg(1000000));
        write(QStringLiteral(":ACQ:RECO %1\r\n").arg(1000000));
    }
}

bool GwInstekDsoDevice::configure(const DsoCaptureSetup &setup)
{
    if (!isOpen())
        return false;
    // Type 7 sends nothing. Clearing m_configured makes the next call with another type run the
    // whole set-up instead of taking the short path below.
    if (setup.triggerType == 7) {
        m_configured = false;
        m_state = StateArmed;
        return true;
    }
    if (m_configured) {
        poll();
        return true;
    }
    // Source, type and mode are read back; where the check fails, a numeric form is sent instead,
    // and that one is not checked.
    if (!writeThenCheck(QStringLiteral(":TRIG:SOUR EXT\r\n"), QStringLiteral(":TRIG:SOUR?\r\n"), QStringLiteral("EXT")))
        write(QStringLiteral(":TRIG:SOUR 2\r\n"));
    if (!writeThenCheck(QStringLiteral(":TRIG:TYP EDGE\r\n"), QStringLiteral(":TRIG:TYP?\r\n"), QStringLiteral("EDG")))
        write(QStringLiteral(":TRIG:TYP 0\r\n"));
    write(QStringLiteral(":TRIG:EDG:SLOP RIS\r\n"));
    write(QStringLiteral(":TRIG:COUP DC\r\n"));
    write(QStringLiteral(":TRIG:LEV 1.4\r\n"));
    if (!writeThenCheck(QStringLiteral(":TRIG:MOD NORM\r\n"), QStringLiteral(":TRIG:MOD?\r\n"), QStringLiteral("NORM")))
        write(QStringLiteral(":TRIG:MOD 1\r\n"));
    capRecordLength();
    queryInt(QStringLiteral(":ACQ:RECO?\r\n"), m_recordLength);
    m_configured = true;
    m_state = StateConfigured;
    return true;
}

int GwInstekDsoDevice::poll()
{
    if (!isOpen()) {
        m_state = StateError;
        return m_state;
    }
    int v = -1;
    // A status of 0 counts as finished only once armed, so a 0 read before a capture is not taken
    // for its end. No answer gives StateArmed, and the caller can poll again.
    const bool answered = queryInt(QStringLiteral(":ACQ1:STAT?\r\n"), v);
    m_state = (answered && v == 0 && m_armed) ? StateComplete : StateArmed;
    return m_state;
}

bool GwInstekDsoDevice::stop()
{
    return isOpen() && write(QStringLiteral(":STOP\r\n"));
}

bool GwInstekDsoDevice::arm()
{
    return armWith(QStringLiteral(":SING\r\n"));
}

bool GwInstekDsoDevice::readWaveforms(DsoWaveformSet &set)
{
    set.reset();
    if (!isOpen())
        return false;
    int n = 0;
    if (!queryInt(QStringLiteral(":ACQ:RECO?\r\n"), n) || n <= 0) {
        m_state = StateError;
        return false;
    }
    m_recordLength = n;
    double t = 0;
    if (queryDouble(QStringLiteral(":TIM:SCAL?\r\n"), t) && t > 0) {
        // Ten divisions span the record: 1 ms per division and 10000 points give 1 us per sample.
        m_sampleIntervalS = 10.0 * t / n;
        m_sampleRateHz = qint64(1.0 / m_sampleIntervalS);
    }
    set.channelCount = qMin(m_channelCount, kDsoMaxChannels);
    set.sampleIntervalPs = qint64(m_sampleIntervalS * 1e12);
    set.bytesPerChannel = 2 * qint64(n);
    double d = 0;
    if (m_sampleIntervalS > 0) {
        queryDouble(QStringLiteral(":TIM:DEL?\r\n"), d);
        // With 10000 points at 1 us, a delay of 2 ms moves the trigger from the middle, 5000, to
        // about 3000. An unanswered delay counts as 0.
        set.triggerIndex = qint32(n / 2 - d / m_sampleIntervalS);
    } else {
        set.triggerIndex = n / 2;
    }
    // Cleared so that a period found by an earlier read cannot override this read's time axis at
    // the end.
    m_samplePeriodS = 0;
    qint64 largest = 0;
    int read = 0;
    for (int i = 0; i < set.channelCount; ++i) {
        const int c = i + 1;
        double scale = 0, off = 0;
        queryDouble(fmt(":CHAN%d:SCAL?\r\n", c), scale);
        queryDouble(fmt(":CHAN%d:OFFSet?\r\n", c), off);
        // A division is 25 counts: at 0.5 V per division a count is 0.02 V, and an offset of 1 V
        // becomes -50 counts below.
        const double v = scale / 25.0;
        int coup = -1, bwl = 0;
        const bool ac = queryInt(fmt(":CHAN%d:COUP?\r\n", c), coup) && coup == 0;
        const bool limited = queryInt(fmt(":CHAN%d:BWL?\r\n", c), bwl) && bwl != 0;
        brand::setScale(set.channels[i], v, v != 0 ? -off / v : 0, 0, ac, limited);
        double ratio = 0;
        const bool pr = queryDouble(fmt(":CHAN%d:PROB?\r\n", c), ratio);
        note(QStringLiteral("CH%1 probe ratio %2 (already included in :CHAN:SCAL, not applied again)").arg(c).arg(brand::probeText(pr, ratio)));
        if (!write(fmt(":ACQ%d:MEM?\r\n", c)))
            continue;
        const qint64 capacity = 2 * qint64(n) + 64;
        char *buf = channelBuffer(i, capacity);
        if (!buf)
            continue;
        qint64 declared = 0;
        QByteArray leading;
        const int got = readBlock(buf, capacity, &declared, 8192, &leading);
        if (got <= 0) {
            note(QStringLiteral("CH%1 :ACQ%1:MEM? block not read (expected %2 bytes)").arg(c).arg(2 * qint64(n)));
            continue;
        }
        int h = 0;
        // Eight bytes more than the samples need mean a header in front of them, whose first four
        // bytes are the period as a big-endian float: 20008 bytes for 10000 points. Otherwise the
        // block is taken as bare samples and the period is looked for in the text that came ahead
        // of it.
        if (got >= 2 * qint64(n) + 8) {
            const quint32 bits = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(buf));
            float period = 0;
            std::memcpy(&period, &bits, sizeof period);
            if (period > 0)
                m_samplePeriodS = period;
            h = 8;
        } else {
            const int at = leading.indexOf("Sampling Period,");
            if (at >= 0) {
                bool ok = false;
                const double period = QString::fromLatin1(leading.mid(at + 16, 32)).trimmed().toDouble(&ok);
                if (ok && period > 0)
                    m_samplePeriodS = period;
            }
        }
        const qint64 points = (got - h) / 2;
        if (points <= 0)
            continue;
        if (points != n)
            note(QStringLiteral("CH%1 got %2 points, not the %3 from :ACQ:RECO? (block %4 bytes)").arg(c).arg(points).arg(n).arg(declared));
        auto *words = reinterpret_cast<quint16 *>(buf);
        // Converts to host byte order in place and closes the gap left by the header. The loop
        // must run upwards: the write at 2k never passes the read at h + 2k, while a downward loop
        // would overwrite words not yet read when h is 8.
        for (qint64 k = 0; k < points; ++k) {
            const quint16 w = qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(buf + h + 2 * k));
            words[k] = w == 0xFFFF ? 0 : w;
        }
        set.data[i] = buf;
        set.dataLength[i] = 2 * points;
        ++read;
        largest = qMax(largest, 2 * points);
    }
    if (read == 0) {
        m_state = StateError;
        return false;
    }
    set.bytesPerChannel = largest;
    // A period that came with the data outranks the one worked out from the time base, so the
    // trigger index is redone with it and the real length: 20000 bytes are 10000 points, with the
    // middle at 5000.
    if (m_samplePeriodS > 0) {
        m_sampleIntervalS = m_samplePeriodS;
        m_sampleRateHz = qint64(1.0 / m_samplePeriodS);
        set.sampleIntervalPs = qint64(m_samplePeriodS * 1e12);
        double d2 = 0;
        queryDouble(QStringLiteral(":TIM:DEL?\r\n"), d2);
        set.triggerIndex = qint32((largest / 2) / 2 - d2 / m_samplePeriodS);
    }
    m_state = StateComplete;
    return true;
}

} // namespace DsoStackV2
