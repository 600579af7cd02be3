#pragma once
// The editor of one DALI trigger event: the frame to trigger on as three
// bytes (address, data, opcode), each a value and a compare mask, chosen
// from lists built on the command sets of IEC 62386-102 (control gear:
// 16-bit forward frames and their answers) and IEC 62386-103 (control
// devices: 24-bit forward frames), or typed ("Custome"), plus five option
// bits. The command names are the protocol analyzer's (pa/modules/dali/
// DaliTables.h). It changes only its event; the event writes the record.

#include "la/trigger/protocols/common/ui/TrigEventEditor.h"
#include "la/trigger/protocols/dali/DaliClause.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLineEdit;

namespace Ui {
class DALI_TrigObjWidget;
}

class DALI_TrigObjWidget : public TrigEventEditor
{
    Q_OBJECT
public:
    enum CmdType { ShortAddress = 0, GroupAddress = 1, Broadcast = 2, Response = 3, Special102 = 4, Special103 = 3 };

    explicit DALI_TrigObjWidget(DALI_TrigObj* event, QWidget* parent = nullptr);
    ~DALI_TrigObjWidget() override;

    // The size the program editor gives its tab: as wide as the clause
    // group leaves room for beside the state column.
    QSize sizeHint() const override;

    void saveToObject() override;
    void loadFromObject() override;
    void resetFields() override;

    // What a value edit keeps of typed text: hexadecimal digits, the first two, upper case.
    static QString EditText(const QString& typed);

public slots:
    void on_cbDALIType_currentIndexChanged(int index);
    void on_cbDALICMDType_currentIndexChanged(int index);
    void on_cbAddr_currentIndexChanged(int index);
    void on_cbData_currentIndexChanged(int index);
    void on_cbOpcode_currentIndexChanged(int index);
    void on_cbArc_toggled(bool checked);
    void on_cbCustome_toggled(bool checked);
    void on_editAddr_textChanged(const QString& qsTmp);
    void on_editData_textChanged(const QString& qsTmp);
    void on_editOpcode_textChanged(const QString& qsTmp);

private:
    bool is103() const;
    int cmdType() const;
    // 1 when "Arc power" is unchecked (the selector bit of a command).
    int selectorBit() const;
    void setDataControlsHidden(bool hidden);
    void setOpcodeControlsHidden(bool hidden);
    void fillCommands102(QComboBox* box);
    void fillArcPower(QComboBox* box);
    void filterEdit(QLineEdit* edit, const QString& text);

    std::unique_ptr<Ui::DALI_TrigObjWidget> ui;
    DALI_TrigObj* m_event;
};
