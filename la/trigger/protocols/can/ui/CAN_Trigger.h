#pragma once
// The CAN trigger dialog (trigger type 8): where the bus comes from (the
// instrument's CAN port or one LA channel carrying CAN L or CAN H), the bit
// rate, CAN FD with its CRC variant, data-phase rate and sample point, the
// simple conditions and the program of up to four frame events. It works on
// a copy of the record; OK writes the copy back. A rate without a number or
// of 0, or one whose bit length does not fit the sample rate, is refused
// with a message and OK leaves the dialog open.

#include "la/trigger/protocols/common/ui/ProtocolTrigDialog.h"

#include <memory>

class CAN_ClauseStruct;
class CAN_TrigObjWidget;

namespace Ui {
class CAN_Trigger;
}

class CAN_Trigger : public ProtocolTrigDialog
{
    Q_OBJECT
public:
    CAN_Trigger(TRIG_RECORD* record, int channelCount, QWidget* parent = nullptr);
    ~CAN_Trigger() override;

    quint8* buildFwBuffer() override;
    bool usesProtocolPort() override;
    void rescaleToSampleRate(TRIG_RECORD* record) override;
    void conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int bitRate, bool protocolPort,
                                 const void* extra, int extraSize) override;
    void setPortAvailable(bool available);

    CAN_ClauseStruct* canClause() const;
    CAN_TrigObjWidget* eventEditor(int i) const;
    QString message() const;

    // A rate as the lists show it ("500K", "1.50M", "33.30K").
    static QString rateText(quint32 rate);

public slots:
    void on_bnDefault_clicked();
    void on_raLaPort_3_clicked();
    void on_raCAN_Port_clicked();
    void on_m_sdSamplePoint_sliderMoved(int position);
    void on_m_sdSamplePoint_valueChanged(int position);

protected:
    QString familyProblem() override;
    void transferFamilyWidgets(bool toClause) override;
    void familyDefaults(TRIG_RECORD* record, bool protocolPort) override;

private:
    void updatePortWidgets();
    std::unique_ptr<Ui::CAN_Trigger> ui;
    int m_channels;
};
