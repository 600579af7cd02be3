#pragma once
// Tektronix oscilloscopes (MDO/MSO/DPO and the TDS line): the TRIGGER:A or
// TRIGGER:MAIN tree with AUX, EXT or a channel as the external input,
// single sequence, signed RIBINARY CURVE? blocks.

#include "dso/DsoScpiDevice.h"

namespace DsoStackV2 {

class TekDsoDevice : public ScpiDsoDevice
{
public:
    TekDsoDevice() : ScpiDsoDevice(BrandTektronix) {}
    bool probeInstrument() override;
    QString triggerPrefix() const { return m_triggerPrefix; }
    QString triggerSource() const { return m_triggerSource; }

protected:
    QStringList identityWords() const override { return {QStringLiteral("TEKTRONIX")}; }
    QString armCommand() const override { return QStringLiteral("ACQUIRE:STOPAFTER SEQUENCE;STATE STOP;STATE RUN"); }
    QString stopCommand() const override { return QStringLiteral("ACQUIRE:STATE STOP"); }
    bool configureTrigger(const DsoCaptureSetup &setup) override;
    bool acquisitionStopped() override;
    bool readRecordHeader(DsoWaveformSet &set) override;
    const char *channelOnQuery() const override { return "SELect:CH%d?"; }
    qint64 readChannel(DsoWaveformSet &set, int index) override;
    QString recordLengthSource() const override { return QStringLiteral("reported by RECORDLENGTH?"); }

private:
    double m_triggerPositionPct = 50.0;
    QString m_triggerSource;
    QString m_triggerPrefix;
};

} // namespace DsoStackV2
