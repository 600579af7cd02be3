#pragma once
// Rohde & Schwarz and HAMEG oscilloscopes: the :TRIGger1 or :TRIGger:A tree
// on the external analog input, unsigned 8-bit data with the data header
// giving the record's span and length. Every command ends in a line feed.

#include "dso/DsoScpiDevice.h"

namespace DsoStackV2 {

class RohdeHamegDsoDevice : public ScpiDsoDevice
{
public:
    explicit RohdeHamegDsoDevice(int brandId) : ScpiDsoDevice(brandId) {}
    bool probeInstrument() override;
    QString formatCommand() const { return m_formatCommand; }

protected:
    QStringList identityWords() const override { return {QStringLiteral("ROHDE"), QStringLiteral("HAMEG"), QStringLiteral("R&S")}; }
    QString armCommand() const override { return QStringLiteral(":SINGle\n"); }
    QString stopCommand() const override { return QStringLiteral(":STOP\n"); }
    bool configureTrigger(const DsoCaptureSetup &setup) override;
    bool acquisitionStopped() override;
    bool readRecordHeader(DsoWaveformSet &set) override;
    const char *channelOnQuery() const override { return ":CHANnel%d:STATe?\n"; }
    qint64 readChannel(DsoWaveformSet &set, int index) override;
    QString recordLengthSource() const override { return QStringLiteral("from DATA:HEADer?"); }

private:
    // The HAMEG line (model line 6) spells its keywords the other way first.
    QStringList hamegFirst(QStringList spellings) const;
    QString m_triggerPrefix;
    QString m_formatCommand;
};

} // namespace DsoStackV2
