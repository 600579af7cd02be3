/*
 * Gives one subclass per command dialect rather than per brand: the Keysight and Rohde & Schwarz
 * classes take the brand id from their creator, while the other three fix their own. The data
 * members outlive a single call, so what one override leaves in them is there for the next one and
 * for the getters until it is overwritten. Only the GW Instek class also replaces the transport
 * and the sample width; the rest keep the base's choice for both.
 */
#pragma once
// The SCPI devices of the other makers' oscilloscopes. Each adds its command
// texts and reply parsing to ScpiDsoDevice: identity match, channel probe,
// external edge trigger set-up, arming, state poll, stop and waveform read.

#include "dso/DsoScpiDevice.h"

namespace DsoStackV2 {

class TekDsoDevice : public ScpiDsoDevice
{
public:
    TekDsoDevice() : ScpiDsoDevice(BrandTektronix) {}
    bool matches(const QString &idn) const override;
    bool probeInstrument() override;
    bool configure(const DsoCaptureSetup &setup) override;
    int poll() override;
    bool stop() override;
    bool arm() override;
    bool readWaveforms(DsoWaveformSet &set) override;
    QString triggerPrefix() const { return m_triggerPrefix; }
    QString triggerSource() const { return m_triggerSource; }

private:
    int m_recordLength = 0;
    // A percentage, not a fraction; it stands at mid-record until another value is stored.
    double m_triggerPositionPct = 50.0;
    QString m_triggerSource;
    QString m_triggerPrefix;
};

class KeysightDsoDevice : public ScpiDsoDevice
{
public:
    // The creator chooses the brand, since BrandAgilent and BrandKeysight share one dialect, as
    // they share one flow in builtinFlow.
    explicit KeysightDsoDevice(int brandId) : ScpiDsoDevice(brandId) {}
    bool matches(const QString &idn) const override;
    bool probeInstrument() override;
    bool configure(const DsoCaptureSetup &setup) override;
    int poll() override;
    bool stop() override;
    bool arm() override;
    bool readWaveforms(DsoWaveformSet &set) override;
    QString triggerSource() const { return m_triggerSource; }

private:
    bool pointsQuery(int &points);
    QString m_triggerSource;
    int m_completionQuery = 0;
    int m_acquirePoints = 0;
    int m_channelsOn = 0;
    bool m_unsignedTransfer = false;
    bool m_unsignedNoted = false;
};

class RohdeHamegDsoDevice : public ScpiDsoDevice
{
public:
    // Serves BrandHameg and BrandRohdeSchwarz, which builtinFlow also treats as one case.
    explicit RohdeHamegDsoDevice(int brandId) : ScpiDsoDevice(brandId) {}
    bool matches(const QString &idn) const override;
    bool probeInstrument() override;
    bool configure(const DsoCaptureSetup &setup) override;
    int poll() override;
    bool stop() override;
    bool arm() override;
    bool readWaveforms(DsoWaveformSet &set) override;
    QString formatCommand() const { return m_formatCommand; }

private:
    QString m_triggerPrefix;
    QString m_formatCommand;
    int m_recordPoints = 0;
};

class LeCroyDsoDevice : public ScpiDsoDevice
{
public:
    LeCroyDsoDevice() : ScpiDsoDevice(BrandLeCroy) {}
    bool matches(const QString &idn) const override;
    bool probeInstrument() override;
    bool configure(const DsoCaptureSetup &setup) override;
    int poll() override;
    bool stop() override;
    bool arm() override;
    bool readWaveforms(DsoWaveformSet &set) override;

private:
    bool inspect(int channel, const char *name, double &value);
    int m_recordLength = 0;
};

class GwInstekDsoDevice : public ScpiDsoDevice
{
public:
    GwInstekDsoDevice() : ScpiDsoDevice(BrandGwInstek) {}
    bool matches(const QString &idn) const override;
    IDsoTransport *createTransport() override;
    // Samples are wider than one byte here, so a byte count must not be taken for a sample count.
    bool usesByteSamples() const override { return false; }
    bool probeInstrument() override;
    bool configure(const DsoCaptureSetup &setup) override;
    int poll() override;
    bool stop() override;
    bool arm() override;
    bool readWaveforms(DsoWaveformSet &set) override;
    double samplePeriodS() const { return m_samplePeriodS; }

private:
    void capRecordLength();
    int m_recordLength = 0;
    // In seconds, whereas DsoChannelWaveform::sampleIntervalPs counts whole picoseconds: 4e-9 here
    // corresponds to 4000 there.
    double m_samplePeriodS = 0;
};

} // namespace DsoStackV2
