#pragma once
// The I3C trigger dialog: SCL and SDA on two LA channels or on the instrument's
// protocol port, start / repeated start / stop conditions, the SDR (TE0..TE5)
// and HDR-DDR error triggers, the timing-violation checks and a program of up
// to eight I3C events. One dialog serves the I3C, MCTP over I3C and MCTP over
// SMBus/I2C triggers (types 32, 49, 50): the record and buffer are the same,
// only the opener's title and the trademark notice differ. OK is refused,
// with a message naming the box, while a box of an event of the program
// cannot be read.

#include "la/trigger/protocols/common/ui/ProtocolTrigDialog.h"

#include <memory>

class I3C_ClauseStruct;
class QLabel;

namespace Ui {
class I3C_Trigger;
}

namespace I3CTrigger {
// The MIPI trademark notice the dialog shows for the I3C and MCTP over I3C triggers.
QString trademarkNotice();
} // namespace I3CTrigger

class I3C_Trigger : public ProtocolTrigDialog
{
    Q_OBJECT
public:
    I3C_Trigger(TRIG_RECORD* record, int unused, int channels, QWidget* parent = nullptr);
    ~I3C_Trigger() override;

    quint8* buildFwBuffer() override;
    bool usesProtocolPort() override;
    void conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int unused, bool protocolPort,
                                 const void* extra, int extraSize) override;

    void setNoticeVisible(bool visible);
    QLabel* noticeLabel() const { return m_notice; }
    void setPortAvailable(bool available);
    I3C_ClauseStruct* i3cClause() const;

public slots:
    void on_bnDefault_clicked();
    void on_raI2CPort_clicked();
    void on_raLaPort_clicked();
    void on_bnTimingViolation_clicked();

protected:
    void transferFamilyWidgets(bool toClause) override;
    void familyDefaults(TRIG_RECORD* record, bool protocolPort) override;

private:
    void updatePortControls();

    std::unique_ptr<Ui::I3C_Trigger> ui;
    QLabel* m_notice = nullptr;
    int m_channels;
};
