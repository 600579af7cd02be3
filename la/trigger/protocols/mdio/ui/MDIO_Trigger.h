#pragma once
// The MDIO trigger dialog (trigger type 12): the MDC and MDIO channels, the
// clock edge that latches data, the preamble length, the frame-level
// triggers (start of frame, stop of frame, TA error) and the program of up
// to eight frame events. It works on a copy of the record; OK writes the
// copy back, and is refused with a message while an event's box cannot be
// read.

#include "la/trigger/protocols/common/ui/ProtocolTrigDialog.h"

#include <memory>

class MDIO_ClauseStruct;
class MDIO_TrigObjWidget;
class QSpinBox;

namespace Ui {
class MDIO_Trigger;
}

class MDIO_Trigger : public ProtocolTrigDialog
{
    Q_OBJECT
public:
    MDIO_Trigger(TRIG_RECORD* record, int channelCount, QWidget* parent = nullptr);
    ~MDIO_Trigger() override;

    quint8* buildFwBuffer() override;

    MDIO_ClauseStruct* mdioClause() const;
    MDIO_TrigObjWidget* eventEditor(int i) const;
    QSpinBox* mdcBox() const;
    QSpinBox* mdioBox() const;
    QSpinBox* preambleBox() const;

public slots:
    void on_bnDefault_clicked();

protected:
    void transferFamilyWidgets(bool toClause) override;
    void familyDefaults(TRIG_RECORD* record, bool protocolPort) override;

private:
    std::unique_ptr<Ui::MDIO_Trigger> ui;
};
