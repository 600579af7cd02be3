#pragma once
// The editor of one 10BASE-T1S trigger event: destination and source address
// bytes, the two EtherType/length bytes and eight data bytes, each a value
// text that may leave bits open, the data as raw bytes at an offset or as an
// IPv4 source and destination address. It changes only its event; the event
// writes the record. A box in use whose text is not an 8-bit value is named
// ("Destination Address byte 2", "IPv4 byte 5") as the editor's invalidField.

#include "la/trigger/protocols/common/ui/TrigEventEditor.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class XBaseT1S_TrigObj;
class QLineEdit;

namespace Ui {
class XBaseT1S_TrigObjWidget;
}

class XBaseT1S_TrigObjWidget : public TrigEventEditor
{
    Q_OBJECT
public:
    explicit XBaseT1S_TrigObjWidget(XBaseT1S_TrigObj* owner, QWidget* parent = nullptr);
    ~XBaseT1S_TrigObjWidget() override;

    void saveToObject() override;
    void loadFromObject() override;
    void resetFields() override;

private slots:
    void on_cbDataType_currentIndexChanged(int index);
    void on_cbOffset_clicked(bool checked);
    void on_spOfs_valueChanged(int arg1);

private:
    void showDataType(int index);
    void relabelRaw(int offset);
    std::unique_ptr<Ui::XBaseT1S_TrigObjWidget> ui;
    XBaseT1S_TrigObj* m_owner;
    QList<QLineEdit*> m_da, m_sa, m_raw, m_ip;
};
