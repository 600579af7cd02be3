#pragma once
// The USB 1.1 trigger dialog (trigger type 16): the D+ and D- channels, the
// bus speed, five simple and five error conditions and the program of up to
// eight packet events. It works on a copy of the record; OK writes the copy
// back, Cancel leaves the record as it was.

#include "la/trigger/protocols/common/ui/ProtocolTrigDialog.h"

#include <memory>

class QCheckBox;
class USB11_ClauseStruct;
class USB11_TrigObjWidget;

namespace Ui {
class USB11_Trigger;
}

class USB11_Trigger : public ProtocolTrigDialog
{
    Q_OBJECT
public:
    USB11_Trigger(TRIG_RECORD* record, int channelCount, QWidget* parent = nullptr);
    ~USB11_Trigger() override;

    quint8* buildFwBuffer() override;
    void rescaleToSampleRate(TRIG_RECORD* record) override;
    void conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int dataRate, bool protocolPort,
                                 const void* extra, int extraSize) override;

    USB11_ClauseStruct* usbClause() const;
    USB11_TrigObjWidget* eventEditor(int i) const;

public slots:
    void on_bnDefault_clicked();

protected:
    void transferFamilyWidgets(bool toClause) override;
    void familyDefaults(TRIG_RECORD* record, bool protocolPort) override;

private:
    struct Box {
        QCheckBox* box;
        quint16 option;
    };
    QList<Box> boxes() const;
    std::unique_ptr<Ui::USB11_Trigger> ui;
    int m_channels;
};
