#pragma once
// What the SMBus and PMBus event editors share: the address (7 bits with
// don't-care digits, R/W, ACK), the command list with its ACK, up to four
// data bytes with their ACK/NACK at any or a fixed offset, moved between
// the form and the event's choice (SMBusFamilyChoice). An editor names its
// form's shared widgets (the same object names in both forms) with
// formOf, sets them up with setUpForm, and keeps its own controls.

#include "la/trigger/protocols/common/ui/TrigEventEditor.h"

#include <QStringList>

#include <initializer_list>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
struct SMBusFamilyChoice;

class SMBusFamilyEditor : public TrigEventEditor
{
    Q_OBJECT
public:
    void updateOffsetControls();

public slots:
    void on_raAnyPos_clicked();
    void on_raFixOfs_clicked();

protected:
    struct Form {
        QLineEdit* addr;
        QComboBox* addrStatus;
        QComboBox* addrAck;
        QComboBox* cmd;
        QComboBox* cmdAck;
        QLineEdit* data[4];
        QComboBox* dataAck[4];
        QRadioButton* anyPos;
        QRadioButton* fixOfs;
        QSpinBox* offset;
        QLabel* offsetLabel;
    };
    template <class Ui> static Form formOf(Ui* ui)
    {
        return {ui->leAddr,
                ui->cbAddrStatus,
                ui->cbAddrAck,
                ui->cbCmd,
                ui->cbCmdAck,
                {ui->edData_Value1, ui->edData_Value2, ui->edData_Value3, ui->edData_Value4},
                {ui->cbData_ACK1, ui->cbData_ACK2, ui->cbData_ACK3, ui->cbData_ACK4},
                ui->raAnyPos,
                ui->raFixOfs,
                ui->spOffset,
                ui->lbOffset};
    }

    SMBusFamilyEditor(cTrigObj* event, QWidget* parent);

    // The choices, the offset range, the command list (its long names keep
    // the box narrow, its list opens wide), the value boxes; moreAcks: the
    // form's other ACK boxes, command: its command's value box (8 bits).
    void setUpForm(const Form& form, const QStringList& commands, std::initializer_list<QComboBox*> moreAcks,
                   QLineEdit* command, const QString& commandName);
    // The shared fields of the form into (out of) a choice.
    void readForm(SMBusFamilyChoice& c) const;
    void showForm(const SMBusFamilyChoice& c);
    // The shared fields at their defaults: every choice 0, the values "XXh"
    // (moreBoxes: the form's other value boxes, moreChoices its other boxes).
    void resetForm(std::initializer_list<QLineEdit*> moreBoxes, std::initializer_list<QComboBox*> moreChoices);

    // The bit string of a value box of `width` bits.
    static QByteArray bitsOf(const QLineEdit* box, int width);
    static QString textOf(const QByteArray& bits, int width);

    Form m_form = {};
};
