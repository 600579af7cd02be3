#pragma once
// The HID over I2C trigger dialog (trigger type 29): the I2C trigger dialog
// without its clock-stretching and timing checks; its events look for HID
// over I2C items.

#include "la/trigger/ui/VirtualClauseTrig_UI.h"

#include <memory>

class HIDoverI2C_ClauseStruct;

namespace Ui {
class HIDoverI2C_Trigger;
}

class HIDoverI2C_Trigger : public VirtualClauseTrig_UI
{
    Q_OBJECT
public:
    HIDoverI2C_Trigger(TRIG_RECORD* record, int unused, int channels, QWidget* parent = nullptr);
    ~HIDoverI2C_Trigger() override;

    int fwBufferLength() override;
    quint8* buildFwBuffer() override;
    bool usesProtocolPort() override;
    QStringList* portSignalNames(QStringList* out) override;
    int firstMappedChannel() override { return 14; }
    void conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int unused, bool protocolPort,
                                 const void* extra, int extraSize) override;

    void setPortAvailable(bool available);
    HIDoverI2C_ClauseStruct* hidClause() const;

public slots:
    void on_bnOK_clicked();
    void on_bnCancel_clicked();
    void on_bnDefault_clicked();
    void on_raI2CPort_clicked();
    void on_raLaPort_clicked();

protected:
    void transferFamilyWidgets(bool toClause) override;
    void familyDefaults(TRIG_RECORD* record, bool protocolPort) override;

private:
    void updatePortControls();

    std::unique_ptr<Ui::HIDoverI2C_Trigger> ui;
    int m_channels;
};
