#pragma once
// GW Instek oscilloscopes over their serial link (38400 baud, "\r\n" lines):
// the EXT input, the record capped to what the link carries, 16-bit
// big-endian words with the sampling period in front.

#include "dso/DsoScpiDevice.h"

namespace DsoStackV2 {

class GwInstekDsoDevice : public ScpiDsoDevice
{
public:
    GwInstekDsoDevice() : ScpiDsoDevice(BrandGwInstek) {}
    IDsoTransport *createTransport() override;
    bool usesByteSamples() const override { return false; }
    bool probeInstrument() override;
    double samplePeriodS() const { return m_samplePeriodS; }

protected:
    QStringList identityWords() const override { return {QStringLiteral("GW INSTEK"), QStringLiteral("GWINSTEK"), QStringLiteral("GW-INSTEK")}; }
    QString armCommand() const override { return QStringLiteral(":SING\r\n"); }
    QString stopCommand() const override { return QStringLiteral(":STOP\r\n"); }
    bool configureTrigger(const DsoCaptureSetup &setup) override;
    bool acquisitionStopped() override;
    bool readRecordHeader(DsoWaveformSet &set) override;
    qint64 readChannel(DsoWaveformSet &set, int index) override;
    void recordRead(DsoWaveformSet &set, qint64 largest) override;

private:
    void capRecordLength();
    // Writes `command`; when the read-back does not hold `expected`, the
    // numeric form `fallback` instead.
    void setOrNumeric(const char *command, const char *query, const char *expected, const char *fallback);
    double m_samplePeriodS = 0;
};

} // namespace DsoStackV2
