#include "dso/devices/rohdehameg/RohdeHamegDsoDevice.h"

#include "dso/DsoSettings.h"

namespace DsoStackV2 {

QStringList RohdeHamegDsoDevice::hamegFirst(QStringList spellings) const
{
    if (variantSetting(m_brandId) == 6)
        std::swap(spellings[0], spellings[1]);
    return spellings;
}

bool RohdeHamegDsoDevice::probeInstrument()
{
    m_channelCount = probeChannelsNonEmpty(":CHANnel%d:STATe?\n");
    if (m_channelCount < 1)
        return false;
    const QStringList formats = hamegFirst({QStringLiteral(":FORMat UINT, 8\n"), QStringLiteral(":FORMat UINTeger, 8\n")});
    QVector<Candidate> candidates;
    for (const QString &f : formats)
        candidates.append({f, QStringLiteral(":FORMat?\n"), QStringLiteral("UINT")});
    const int taken = firstConfirmed(candidates);
    m_formatCommand = taken >= 0 ? formats.at(taken) : QStringLiteral(":FORMat UINT, 8\n");
    return true;
}

bool RohdeHamegDsoDevice::configureTrigger(const DsoCaptureSetup &setup)
{
    Q_UNUSED(setup);
    const QStringList prefixes = hamegFirst({QStringLiteral(":TRIGger1"), QStringLiteral(":TRIGger:A")});
    QVector<Candidate> candidates;
    for (const QString &p : prefixes)
        candidates.append({QStringLiteral("%1:SOURce EXTernanalog\n").arg(p), QStringLiteral("%1:SOURce?\n").arg(p), QStringLiteral("EXT")});
    const int taken = firstConfirmed(candidates);
    m_triggerPrefix = taken >= 0 ? prefixes.at(taken) : QString();
    if (taken < 0)
        return false;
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
    if (queryDouble(QStringLiteral(":ACQuire:SRATe?\n"), r) && r > 0) {
        m_sampleRateHz = dsoToIntegerOr<qint64>(r, 0);
        m_sampleIntervalS = 1.0 / r;
    }
    return true;
}

bool RohdeHamegDsoDevice::acquisitionStopped()
{
    int v = 0;
    // Bit 3 of the operation condition: the instrument is running.
    return queryInt(QStringLiteral(":STATus:OPERation:CONDition?\n"), v) && (v & 8) == 0;
}

bool RohdeHamegDsoDevice::readRecordHeader(DsoWaveformSet &set)
{
    QString header;
    queryText(QStringLiteral(":CHANnel1:DATA:HEADer?\n"), header);
    const QStringList f = header.split(QLatin1Char(','));
    bool okN = false;
    const double xstart = f.value(0).trimmed().toDouble();
    const double xstop = f.value(1).trimmed().toDouble();
    int n = 0;
    if (f.size() < 3 || !dsoToInteger(f.at(2).trimmed().toDouble(&okN), n) || !okN || n <= 0)
        return false;
    m_recordLength = n;
    double interval = 0;
    if (!queryDouble(QStringLiteral(":CHANnel1:DATA:XINCrement?\n"), interval) || interval <= 0)
        interval = n >= 2 ? (xstop - xstart) / double(n - 1) : 0;
    if (interval > 0) {
        m_sampleIntervalS = interval;
        m_sampleRateHz = dsoToIntegerOr<qint64>(1.0 / interval, 0);
    }
    set.triggerIndex = interval > 0 ? dsoToIntegerOr<qint32>(-xstart / interval, n / 2) : n / 2;
    return true;
}

qint64 RohdeHamegDsoDevice::readChannel(DsoWaveformSet &set, int i)
{
    const int c = i + 1;
    double yinc = 0, yorg = 0;
    queryDouble(fmt(":CHANnel%d:DATA:YINCrement?\n", c), yinc);
    queryDouble(fmt(":CHANnel%d:DATA:YORigin?\n", c), yorg);
    QString coup, bw;
    queryText(fmt(":CHANnel%d:COUPling?\n", c), coup);
    queryText(fmt(":CHANnel%d:BANDwidth?\n", c), bw);
    setScale(set.channels[i], yinc, yinc != 0 ? -yorg / yinc : 0, 0, coup.startsWith(QLatin1String("AC"), Qt::CaseInsensitive),
             bw.startsWith(QLatin1String("B20"), Qt::CaseInsensitive));
    noteProbeRatio(c, fmt(":PROBe%d:SETup:ATTenuation:MANual?\n", c), "YINCrement");
    if (!m_formatCommand.isEmpty())
        write(m_formatCommand);
    if (!write(fmt(":CHANnel%d:DATA?\n", c)))
        return 0;
    return readChannelBlock(set, i, qint64(m_recordLength) + 64, false, QStringLiteral("CH%1 DATA? block not read (expected %2 bytes)"),
                            m_recordLength);
}

} // namespace DsoStackV2

namespace dso::devices::rohdehameg {

void registerModule()
{
    using namespace DsoStackV2;
    const auto create = [](qint32 id) -> IDsoDevice * { return new RohdeHamegDsoDevice(id); };
    registerDsoDevice(BrandHameg, create);
    registerDsoDevice(BrandRohdeSchwarz, create);
}

} // namespace dso::devices::rohdehameg
