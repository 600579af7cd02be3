#pragma once
// Agilent and Keysight oscilloscopes (Infiniium and InfiniiVision lines): EXT
// or AUX as the external input, the sweep verified by reading it back, :SINGle,
// BYTE blocks unsigned when the instrument takes :WAVeform:UNSigned.

#include "dso/DsoScpiDevice.h"

namespace DsoStackV2 {

class KeysightDsoDevice : public ScpiDsoDevice
{
public:
    explicit KeysightDsoDevice(int brandId) : ScpiDsoDevice(brandId) {}
    bool probeInstrument() override;
    QString triggerSource() const { return m_triggerSource; }

protected:
    QStringList identityWords() const override { return {QStringLiteral("AGILENT"), QStringLiteral("KEYSIGHT")}; }
    QString armCommand() const override { return QStringLiteral(":SINGle"); }
    QString stopCommand() const override { return QStringLiteral(":STOP"); }
    bool configureTrigger(const DsoCaptureSetup &setup) override;
    bool acquisitionStopped() override;
    bool readRecordHeader(DsoWaveformSet &set) override;
    const char *channelOnQuery() const override { return ":CHANnel%d:DISPlay?"; }
    qint64 readChannel(DsoWaveformSet &set, int index) override;
    void afterChannels(int channelsRead) override;
    void recordRead(DsoWaveformSet &set, qint64 largest) override;

private:
    bool pointsQuery(int &points);
    void restoreInterpolation();
    QString m_triggerSource;
    int m_completionQuery = 0;   // 1 :OPER:COND?, 2 *OPC?
    bool m_unsignedTransfer = false;
    bool m_unsignedNoted = false;
    bool m_keptInterpolate = false;
    QString m_interpolate;
};

} // namespace DsoStackV2
