#pragma once
// The USB PD trigger dialog (trigger type 25): the CC channel, the data
// rate in kbit/s, start and end of frame, the SOP, EOP, chunked-bit and
// CRC32 error conditions and the program of up to eight packet events. It
// works on a copy of the record; OK writes the copy back.

#include "la/trigger/protocols/common/ui/ProtocolTrigDialog.h"

#include <memory>

class KvSpinBox;
class USBPD_ClauseStruct;
class USBPD_TrigObjWidget;

namespace Ui {
class USBPD_Trigger;
}

class USBPD_Trigger : public ProtocolTrigDialog
{
    Q_OBJECT
public:
    USBPD_Trigger(TRIG_RECORD *record, int channelCount, QWidget *parent = nullptr);
    ~USBPD_Trigger() override;

    quint8 *buildFwBuffer() override;
    void rescaleToSampleRate(TRIG_RECORD *record) override;
    void conversionDefaultRecord(TRIG_RECORD *record, const QList<int> &channels, int unused, bool protocolPort,
                                 const void *extra, int extraLength) override;

    USBPD_ClauseStruct *pdClause() const;
    USBPD_TrigObjWidget *eventEditor(int i) const;
    KvSpinBox *channelBox() const { return m_channel; }
    Ui::USBPD_Trigger *form() const { return ui.get(); }

public slots:
    void on_bnDefault_clicked();

protected:
    void transferFamilyWidgets(bool toClause) override;
    void familyDefaults(TRIG_RECORD *record, bool protocolPort) override;

private:
    std::unique_ptr<Ui::USBPD_Trigger> ui;
    KvSpinBox *m_channel = nullptr;
    int m_channels;
};
