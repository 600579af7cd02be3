#pragma once
// The editor of one MDIO trigger event: start code, operation (named for
// clause-45 frames), the PHY and register addresses with their operators
// ("=", "!=", ">=", "<=", "In Range", "Not In Range"; a combo position is
// the record's operator index) and the 16-bit data pattern. It changes only its event; the event writes the record.
// A box that cannot be read keeps OK from taking the program.

#include "la/trigger/protocols/common/ui/TrigEventEditor.h"
#include "la/trigger/protocols/mdio/MdioClause.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLineEdit;

namespace Ui {
class MDIO_TrigObjWidget;
}

class MDIO_TrigObjWidget : public TrigEventEditor
{
    Q_OBJECT
public:
    explicit MDIO_TrigObjWidget(MDIO_TrigObj* event, QWidget* parent = nullptr);
    ~MDIO_TrigObjWidget() override;

    void saveToObject() override;
    void loadFromObject() override;
    void resetFields() override;
    void updateRangeFields();

    QComboBox* stBox() const;
    QComboBox* opBox() const;
    QComboBox* phyOperatorBox() const;
    QComboBox* regOperatorBox() const;
    QLineEdit* phyEdit(int k) const;
    QLineEdit* regEdit(int k) const;
    QLineEdit* dataEdit() const;

public slots:
    void on_cbST_currentIndexChanged(int index);
    void on_cbPhyAdrRange_currentIndexChanged(int index);
    void on_cbRegAdrRange_currentIndexChanged(int index);

private:
    std::unique_ptr<Ui::MDIO_TrigObjWidget> ui;
    MDIO_TrigObj* m_event;
};
