#pragma once
// What the UART and Modbus trigger dialogs share: where Tx and Rx come from
// (the instrument's UART port or two LA channels), the bit-rate box and its
// check, the idle level, the simple frame conditions both have, the
// 388-byte buffer of their kind and the port's answers to the capture
// controller. A family dialog builds its form, hands its line widgets over
// with setUpLine and ends its constructor with finishSetUp.

#include "la/trigger/protocols/common/ui/ProtocolTrigDialog.h"
#include "la/trigger/protocols/uart/UartClause.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;

class SerialTrigDialog : public ProtocolTrigDialog
{
    Q_OBJECT
public:
    quint8* buildFwBuffer() override;
    bool usesProtocolPort() override;
    void conversionDefaultRecord(TRIG_RECORD* record, const QList<int>& channels, int baud, bool protocolPort,
                                 const void* extra, int extraSize) override;

    // The refusal OK showed last (empty: none).
    QString message() const;

signals:
    void setDataWidth(int iDataWidth);

protected:
    struct LineWidgets {
        QSpinBox* tx = nullptr;
        QSpinBox* rx = nullptr;
        QWidget* lbTx = nullptr;
        QWidget* lbRx = nullptr;
        QComboBox* rate = nullptr;
        QComboBox* idle = nullptr;
        QRadioButton* port = nullptr;
        QRadioButton* la = nullptr;
        QCheckBox* startFrame = nullptr;
        QCheckBox* endFrame = nullptr;
        QCheckBox* breakFrame = nullptr;
        QCheckBox* parityError = nullptr;
        QLabel* message = nullptr;
    };

    SerialTrigDialog(TRIG_RECORD* record, UartTrig::Kind kind, QWidget* parent);

    // The clause is set already: channel ranges (the 16-bit masks carry
    // channels 0 to 15 only), the bit rates and the idle levels.
    void setUpLine(const LineWidgets& line, int channels);
    // After the program editor and the editors' data width: the record into
    // the widgets, the defaults when it holds no program, the port offered
    // or not.
    void finishSetUp(bool portAvailable, QPushButton* ok, const std::function<void()>& defaults);
    void familyDefaults(TRIG_RECORD* record, bool protocolPort) override;
    // The line widgets into (true) or out of (false) the clause.
    void transferLine(bool toClause);
    // The common defaults of the line widgets.
    void lineDefaults();
    void updatePortWidgets();
    // The bit rate's problem (empty: none); the check of OK.
    QString rateProblem() const;
    QString familyProblem() override { return rateProblem(); }
    UART_ClauseStruct* serialClause() const;

private:
    UartTrig::Kind m_kind;
    LineWidgets m_line;
};
