#pragma once
// The LIN trigger dialog (trigger type 11): the LA channel of the LIN line,
// the bit rate, the LIN version, the simple frame triggers, the error
// triggers with the checksum model and the program of up to eight frame
// events. It works on a copy of the record; OK writes the copy back. A bit
// rate that cannot be read, or whose bit time at the record's sample rate
// does not fit the trigger's 19 bits, is refused with a message and OK
// leaves the dialog open.

#include "la/trigger/protocols/common/ui/ProtocolTrigDialog.h"

#include <memory>

class LIN_ClauseStruct;
class LIN_TrigObjWidget;
class QSpinBox;
class QComboBox;

namespace Ui {
class LIN_Trigger;
}

class LIN_Trigger : public ProtocolTrigDialog
{
    Q_OBJECT
public:
    LIN_Trigger(TRIG_RECORD* record, int channelCount, QWidget* parent = nullptr);
    ~LIN_Trigger() override;

    quint8* buildFwBuffer() override;
    void rescaleToSampleRate(TRIG_RECORD* record) override;
    void conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int rate, bool protocolPort,
                                 const void* settings, int length) override;

    LIN_ClauseStruct* linClause() const;
    LIN_TrigObjWidget* eventEditor(int i) const;
    QSpinBox* channelBox() const;
    QComboBox* rateBox() const;
    QComboBox* versionBox() const;
    // The refusal OK showed last (empty: none).
    QString message() const;

public slots:
    void on_bnDefault_clicked();
    void on_cbLinVersion_currentIndexChanged(int index);

protected:
    QString familyProblem() override;
    void transferFamilyWidgets(bool toClause) override;
    void familyDefaults(TRIG_RECORD* record, bool protocolPort) override;

private:
    std::unique_ptr<Ui::LIN_Trigger> ui;
};
