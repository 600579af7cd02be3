#include "dso/devices/tektronix/TekDsoDevice.h"

#include "dso/DsoSettings.h"

namespace DsoStackV2 {

bool TekDsoDevice::probeInstrument()
{
    write(QStringLiteral("HEADER OFF"));
    m_channelCount = probeChannelsNumeric("CH%d:SCAle?");
    if (m_channelCount < 1)
        return false;
    queryInt(QStringLiteral("HORIZONTAL:RECORDLENGTH?"), m_recordLength);
    return true;
}

bool TekDsoDevice::configureTrigger(const DsoCaptureSetup &setup)
{
    write(QStringLiteral("HEADER OFF"));
    write(QStringLiteral("HORizontal:ROLL OFF"));
    write(QStringLiteral("HORIZONTAL:VIEW MAIN"));
    if (setup.sampleRate > 0)
        write(QStringLiteral("HORizontal:MAIn:SAMPLERate %1").arg(setup.sampleRate));
    double r = 0;
    if (queryDoubleEither(QStringLiteral("HORIZONTAL:SAMPLERATE?"), QStringLiteral("HORIZONTAL:MAIN:SAMPLERATE?"), r) && r > 0) {
        m_sampleRateHz = dsoToIntegerOr<qint64>(r, 0);
        m_sampleIntervalS = 1.0 / r;
    }
    queryInt(QStringLiteral("HORIZONTAL:RECORDLENGTH?"), m_recordLength);
    // The TDS line (model line 4) knows TRIGGER:MAIN only: that tree first.
    QStringList prefixes{QStringLiteral("TRIGGER:A"), QStringLiteral("TRIGGER:MAIN")};
    if (variantSetting(m_brandId) == 4)
        std::swap(prefixes[0], prefixes[1]);
    static const char *const kSources[] = {"AUX", "EXT", "CH4", "CH2", "CH6", "CH8"};
    QVector<Candidate> candidates;
    QStringList prefixOf, sourceOf;
    for (const QString &p : prefixes) {
        for (const char *src : kSources) {
            const QString s = QString::fromLatin1(src);
            candidates.append({QStringLiteral("%1:EDGE:SOURCE %2;SLOPE RISE;COUPLING DC").arg(p, s), QStringLiteral("%1:EDGE:SOURCE?").arg(p), s.left(3)});
            prefixOf << p;
            sourceOf << s;
        }
    }
    const int taken = firstConfirmed(candidates);
    m_triggerPrefix = taken >= 0 ? prefixOf.at(taken) : QString();
    m_triggerSource = taken >= 0 ? sourceOf.at(taken) : QString();
    if (taken < 0)
        return false;
    if (m_triggerSource.startsWith(QLatin1String("CH")))
        write(QStringLiteral("%1:LEVEL:%2 1.4;MODE NORMAL").arg(m_triggerPrefix, m_triggerSource));
    else
        write(QStringLiteral("%1:LEVEL TTL;MODE NORMAL").arg(m_triggerPrefix));
    setTriggerModeVerified({QStringLiteral("%1:MODE NORMAL").arg(m_triggerPrefix)}, QStringLiteral("%1:MODE?").arg(m_triggerPrefix));
    m_triggerPositionPct = setup.triggerPosition;
    return true;
}

bool TekDsoDevice::acquisitionStopped()
{
    QString reply;
    const bool answered = queryText(QStringLiteral("ACQUIRE:STATE?"), reply);
    return answered && (reply.startsWith(QLatin1Char('0')) || reply.startsWith(QLatin1String("SAVE"), Qt::CaseInsensitive));
}

bool TekDsoDevice::readRecordHeader(DsoWaveformSet &set)
{
    write(QStringLiteral("HEADER OFF"));
    int n = 0;
    if (!queryInt(QStringLiteral("HORIZONTAL:RECORDLENGTH?"), n) || n <= 0)
        return false;
    m_recordLength = n;
    double x = 0;
    if (queryDoubleEither(QStringLiteral("WFMOutpre:XINcr?"), QStringLiteral("WFMPRE:XINCR?"), x) && x > 0) {
        m_sampleIntervalS = x;
        m_sampleRateHz = dsoToIntegerOr<qint64>(1.0 / x, 0);
    }
    double p = m_triggerPositionPct;
    queryDouble(QStringLiteral("HORIZONTAL:POSITION?"), p);
    set.triggerIndex = dsoToIntegerOr<qint32>(double(n) * p / 100.0, n / 2);
    return true;
}

qint64 TekDsoDevice::readChannel(DsoWaveformSet &set, int i)
{
    const int c = i + 1;
    const int n = m_recordLength;
    if (!write(fmt("DATA:SOURCE CH%d", c)))
        return 0;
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
    const bool limited = num ? (bw > 0 && bw <= 2e7) : ban.startsWith(QLatin1String("TWE"), Qt::CaseInsensitive);
    setScale(set.channels[i], ymult, yoff, -pos * scale * 1000.0, coup.startsWith(QLatin1String("AC"), Qt::CaseInsensitive), limited);
    noteProbeRatio(c, fmt("CH%d:PROBEFunc:EXTAtten?", c), "YMULT");
    if (!write(QStringLiteral("CURVE?")))
        return 0;
    return readChannelBlock(set, i, qint64(n) + 64, true, QStringLiteral("CH%1 CURVE? block not read (expected %2 bytes)"), n);
}

} // namespace DsoStackV2

namespace dso::devices::tektronix {

void registerModule()
{
    using namespace DsoStackV2;
    registerDsoDevice(BrandTektronix, [](qint32) -> IDsoDevice * { return new TekDsoDevice; });
}

} // namespace dso::devices::tektronix
