#pragma once
// The editor of one USB PD trigger event: the SOP kind, the message header
// and either one data object (by its index) or, for an extended message,
// the extended header and four data bytes at a fixed or any offset. Every
// field is a value text with don't-care digits. It changes only its event;
// the event writes the record.

#include "la/trigger/protocols/common/ui/TrigEventEditor.h"
#include "la/trigger/protocols/usbpd/UsbPdClause.h"

#include <QWidget>

#include <memory>

class QLineEdit;

namespace Ui {
class USBPD_TrigObjWidget;
}

class USBPD_TrigObjWidget : public TrigEventEditor
{
    Q_OBJECT
public:
    explicit USBPD_TrigObjWidget(USBPD_TrigObj *event, QWidget *parent = nullptr);
    ~USBPD_TrigObjWidget() override;

    // The size the program editor gives its tab: as wide as the clause
    // group leaves room for beside the state column.
    QSize sizeHint() const override;

    void saveToObject() override;
    void loadFromObject() override;
    void resetFields() override;
    void updateControls();

    Ui::USBPD_TrigObjWidget *form() const { return ui.get(); }

public slots:
    void on_leMsgHeader_textChanged(const QString &);
    void on_ckFixOfs_clicked();
    void on_spOffset_valueChanged(int);

private:
    std::unique_ptr<Ui::USBPD_TrigObjWidget> ui;
    USBPD_TrigObj *m_event;
    QLineEdit *m_bytes[4];
};
