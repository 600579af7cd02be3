#pragma once
// The editor of one BiSS-C trigger event: the CTS selection, the command's
// CMD and IDS (or the register communication's ID and ADR), the slave's IDL,
// bypass and up to eight data bytes. The dialog's type of data (CDM or CDS)
// decides which groups are in use. It changes only its event; the event
// writes the record.

#include "la/trigger/protocols/common/ui/TrigEventEditor.h"
#include "la/trigger/protocols/bissc/BissCClause.h"

#include <QList>
#include <QWidget>

#include <memory>

class QComboBox;
class QLineEdit;

namespace Ui {
class BissC_TrigObjWidget;
}

class BissC_TrigObjWidget : public TrigEventEditor, public BissCEventEditor
{
    Q_OBJECT
public:
    explicit BissC_TrigObjWidget(BissC_TrigObj* event, QWidget* parent = nullptr);
    ~BissC_TrigObjWidget() override;

    void applyDataType(int type) override;

    void saveToObject() override;
    void loadFromObject() override;
    void resetFields() override;

    QComboBox* ctsBox() const;
    QComboBox* cmdBox() const;
    QComboBox* dataSizeBox() const;
    QLineEdit* idsEdit() const;
    QLineEdit* idlEdit() const;
    QLineEdit* dataEdit(int k) const { return k >= 0 && k < m_data.size() ? m_data.at(k) : nullptr; }

public slots:
    void on_cbByPass_clicked();
    void on_cbCTS_currentIndexChanged(int index);
    void on_cbDataSize_currentIndexChanged(int index);

private:
    void fillCommands(int last);
    void updateEnables();
    bool registerCommunication() const;

    std::unique_ptr<Ui::BissC_TrigObjWidget> ui;
    BissC_TrigObj* m_event;
    QList<QLineEdit*> m_data;
};
