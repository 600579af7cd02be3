#pragma once
// The 10BASE-T1S trigger dialog (trigger type 48): where the signal comes
// from (the instrument's 10BASE-T1S port or one LA channel), the preamble
// count window and the decoder's two reference positions, the simple
// conditions and the program of up to eight frame events. OK writes the
// record; a sample rate of 0 (no conversion of the positions possible), an
// event of the program with a box that is not an 8-bit value or a record the
// instrument could not be sent is refused with a message and OK leaves the
// dialog open.

#include "la/trigger/protocols/common/ui/ProtocolTrigDialog.h"

#include <memory>

class XBaseT1S_ClauseStruct;
class XBaseT1S_TrigObjWidget;
class QCheckBox;

namespace Ui {
class XBaseT1S_Trigger;
}

class XBaseT1S_Trigger : public ProtocolTrigDialog
{
    Q_OBJECT
public:
    XBaseT1S_Trigger(TRIG_RECORD* record, int channelCount, QWidget* parent = nullptr);
    ~XBaseT1S_Trigger() override;

    quint8* buildFwBuffer() override;
    void defaultRecord(TRIG_RECORD* record, bool protocolPort) override;
    bool usesProtocolPort() override;
    void setPortAvailable(bool available);

    XBaseT1S_ClauseStruct* t1sClause() const;
    XBaseT1S_TrigObjWidget* eventEditor(int i) const;
    QString message() const;

public slots:
    void on_bnDefault_clicked();
    void on_raAuxPort_clicked(bool checked);
    void on_raLAPort_clicked(bool checked);
    void on_spPreambleUpper_valueChanged(int arg1);

protected:
    void transferFamilyWidgets(bool toClause) override;
    QString familyProblem() override;

private:
    QList<QCheckBox*> simpleBoxes() const;
    std::unique_ptr<Ui::XBaseT1S_Trigger> ui;
    int m_channels;
};
