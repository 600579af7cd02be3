#pragma once
// The DALI trigger dialog (trigger type 31): the LA channel of the DALI line,
// the data rate, the simple conditions "Start of frame" and "End of frame"
// and the program of up to eight DALI frame events. It works on a copy of the
// record; OK writes the copy back. OK is refused, with a message, while the
// data rate is not a number.

#include "la/trigger/protocols/common/ui/ProtocolTrigDialog.h"

#include <memory>

class DALI_ClauseStruct;
class DALI_TrigObjWidget;

namespace Ui {
class DALI_Trigger;
}

class DALI_Trigger : public ProtocolTrigDialog
{
    Q_OBJECT
public:
    DALI_Trigger(TRIG_RECORD* record, int channelCount, QWidget* parent = nullptr);
    ~DALI_Trigger() override;

    quint8* buildFwBuffer() override;
    void conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int, bool, const void*, int) override;

    DALI_ClauseStruct* daliClause() const;
    DALI_TrigObjWidget* eventEditor(int i) const;
    // The data rate a text gives: its number truncated toward zero, 0 when it is none.
    static quint32 DataRateOf(const QString& text);

public slots:
    void on_bnDefault_clicked();

protected:
    void transferFamilyWidgets(bool toClause) override;
    void familyDefaults(TRIG_RECORD* record, bool protocolPort) override;

private:
    std::unique_ptr<Ui::DALI_Trigger> ui;
    int m_channels;
};
