#pragma once
// The PROFIBUS trigger dialog (trigger type 13): where the telegrams come
// from (the instrument's RS-485 port, "UART TX Port", or an LA channel), the
// data rate, start-bit level and parity, the simple frame and error
// conditions and the program of up to eight telegram events. It works on a
// copy of the record; OK writes the copy back. A data rate whose bit time
// does not fit the trigger's 15-bit field at the record's sample rate is
// refused with a message, and OK leaves the dialog open.

#include "la/trigger/protocols/common/ui/ProtocolTrigDialog.h"

#include <memory>

class ProfiBus_ClauseStruct;
class ProfiBus_TrigObjWidget;

namespace Ui {
class ProfiBus_Trigger;
}

class ProfiBus_Trigger : public ProtocolTrigDialog
{
    Q_OBJECT
public:
    ProfiBus_Trigger(TRIG_RECORD* record, int unused, int channelCount, bool portAvailable, QWidget* parent = nullptr);
    ~ProfiBus_Trigger() override;

    quint8* buildFwBuffer() override;
    bool usesProtocolPort() override;
    void rescaleToSampleRate(TRIG_RECORD* record) override;
    void conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int baud, bool protocolPort,
                                 const void* extra, int extraSize) override;

    ProfiBus_ClauseStruct* profibusClause() const;
    ProfiBus_TrigObjWidget* eventEditor(int i) const;
    // The refusal OK showed last (empty: none).
    QString message() const;
    // The data rate a rate text gives (the leading number, K, M or G as a
    // multiplier, the fraction cut off; 0 for a text that is not a number).
    static quint32 parseDataRate(const QString& text);

public slots:
    void on_bnDefault_clicked();
    void on_ckParityErr_clicked();
    void on_raUART_Port_clicked();
    void on_raLaPort_clicked();

protected:
    QString familyProblem() override;
    void transferFamilyWidgets(bool toClause) override;
    void familyDefaults(TRIG_RECORD* record, bool protocolPort) override;

private:
    void refreshControls();

    std::unique_ptr<Ui::ProfiBus_Trigger> ui;
    int m_channels;
    bool m_portAvailable;
};
