#include "dso/devices/gwinstek/GwInstekDsoDevice.h"

#include "dso/DsoSerialTransport.h"

#include <QtEndian>

#include <cstring>

namespace DsoStackV2 {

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

void GwInstekDsoDevice::capRecordLength()
{
    int reco = 0;
    if (queryInt(QStringLiteral(":ACQ:RECO?\r\n"), reco) && reco > 1000000) {
        note(QStringLiteral("record length %1 is too deep for a %2 baud link, capped to %3").arg(reco).arg(SerialTransport::kBaudRate).arg(1000000));
        write(QStringLiteral(":ACQ:RECO %1\r\n").arg(1000000));
    }
}

void GwInstekDsoDevice::setOrNumeric(const char *command, const char *query, const char *expected, const char *fallback)
{
    if (!writeThenCheck(QString::fromLatin1(command), QString::fromLatin1(query), QString::fromLatin1(expected)))
        write(QString::fromLatin1(fallback));
}

bool GwInstekDsoDevice::configureTrigger(const DsoCaptureSetup &setup)
{
    Q_UNUSED(setup);
    setOrNumeric(":TRIG:SOUR EXT\r\n", ":TRIG:SOUR?\r\n", "EXT", ":TRIG:SOUR 2\r\n");
    setOrNumeric(":TRIG:TYP EDGE\r\n", ":TRIG:TYP?\r\n", "EDG", ":TRIG:TYP 0\r\n");
    write(QStringLiteral(":TRIG:EDG:SLOP RIS\r\n"));
    write(QStringLiteral(":TRIG:COUP DC\r\n"));
    write(QStringLiteral(":TRIG:LEV 1.4\r\n"));
    setOrNumeric(":TRIG:MOD NORM\r\n", ":TRIG:MOD?\r\n", "NORM", ":TRIG:MOD 1\r\n");
    capRecordLength();
    queryInt(QStringLiteral(":ACQ:RECO?\r\n"), m_recordLength);
    return true;
}

bool GwInstekDsoDevice::acquisitionStopped()
{
    int v = -1;
    return queryInt(QStringLiteral(":ACQ1:STAT?\r\n"), v) && v == 0;
}

bool GwInstekDsoDevice::readRecordHeader(DsoWaveformSet &set)
{
    int n = 0;
    if (!queryInt(QStringLiteral(":ACQ:RECO?\r\n"), n) || n <= 0)
        return false;
    m_recordLength = n;
    double t = 0;
    if (queryDouble(QStringLiteral(":TIM:SCAL?\r\n"), t) && t > 0) {
        // Ten divisions across the record.
        m_sampleIntervalS = 10.0 * t / n;
        m_sampleRateHz = dsoToIntegerOr<qint64>(1.0 / m_sampleIntervalS, 0);
    }
    double d = 0;
    if (m_sampleIntervalS > 0) {
        queryDouble(QStringLiteral(":TIM:DEL?\r\n"), d);
        set.triggerIndex = dsoToIntegerOr<qint32>(n / 2 - d / m_sampleIntervalS, n / 2);
    } else {
        set.triggerIndex = n / 2;
    }
    m_samplePeriodS = 0;
    return true;
}

qint64 GwInstekDsoDevice::readChannel(DsoWaveformSet &set, int i)
{
    const int c = i + 1;
    const int n = m_recordLength;
    double scale = 0, off = 0;
    queryDouble(fmt(":CHAN%d:SCAL?\r\n", c), scale);
    queryDouble(fmt(":CHAN%d:OFFSet?\r\n", c), off);
    // 25 codes per division.
    const double v = scale / 25.0;
    int coup = -1, bwl = 0;
    const bool ac = queryInt(fmt(":CHAN%d:COUP?\r\n", c), coup) && coup == 0;
    const bool limited = queryInt(fmt(":CHAN%d:BWL?\r\n", c), bwl) && bwl != 0;
    setScale(set.channels[i], v, v != 0 ? -off / v : 0, 0, ac, limited);
    noteProbeRatio(c, fmt(":CHAN%d:PROB?\r\n", c), ":CHAN:SCAL");
    if (!write(fmt(":ACQ%d:MEM?\r\n", c)))
        return 0;
    const qint64 capacity = 2 * qint64(n) + 64;
    qint64 declared = 0;
    QByteArray leading;
    const int got = readChannelBlockInto(i, capacity, &declared, 8192, &leading);
    if (got <= 0) {
        note(QStringLiteral("CH%1 :ACQ%1:MEM? block not read (expected %2 bytes)").arg(c).arg(2 * qint64(n)));
        return 0;
    }
    char *buf = m_sampleBuffers[i].data();
    // The sampling period: a big-endian float in front of the words, or a
    // text line before the block.
    int h = 0;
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
        return 0;
    if (points != n)
        note(QStringLiteral("CH%1 got %2 points, not the %3 from :ACQ:RECO? (block %4 bytes)").arg(c).arg(points).arg(n).arg(declared));
    // Big-endian words to host order; 0xFFFF (no sample) becomes 0.
    auto *words = reinterpret_cast<quint16 *>(buf);
    for (qint64 k = 0; k < points; ++k) {
        const quint16 w = qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(buf + h + 2 * k));
        words[k] = w == 0xFFFF ? 0 : w;
    }
    set.data[i] = buf;
    set.dataLength[i] = 2 * points;
    return 2 * points;
}

void GwInstekDsoDevice::recordRead(DsoWaveformSet &set, qint64 largest)
{
    // The period the instrument sent replaces the one from the time base.
    if (m_samplePeriodS > 0) {
        m_sampleIntervalS = m_samplePeriodS;
        m_sampleRateHz = dsoToIntegerOr<qint64>(1.0 / m_samplePeriodS, 0);
        set.sampleIntervalPs = dsoPicoseconds(m_samplePeriodS);
        double d = 0;
        queryDouble(QStringLiteral(":TIM:DEL?\r\n"), d);
        const qint64 centre = (largest / 2) / 2;
        set.triggerIndex = dsoToIntegerOr<qint32>(centre - d / m_samplePeriodS, qint32(qMin<qint64>(centre, 0x7fffffff)));
    }
}

} // namespace DsoStackV2

namespace dso::devices::gwinstek {

void registerModule()
{
    using namespace DsoStackV2;
    registerDsoDevice(BrandGwInstek, [](qint32) -> IDsoDevice * { return new GwInstekDsoDevice; });
}

} // namespace dso::devices::gwinstek
