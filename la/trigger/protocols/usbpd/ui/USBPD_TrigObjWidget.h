#pragma once
// The editor of one USB PD trigger event: the SOP kind, the message header
// and either one data object (by its index) or, for an extended message,
// the extended header and four data bytes at a fixed or any offset. Every
// field is a value text with don't-care digits. It changes only its event;
// the event writes the record.

#include "la/trigger/TrigObj.h"
#include "la/trigger/protocols/usbpd/UsbPdClause.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class cEditValueChecker;

namespace Ui {
class USBPD_TrigObjWidget;
}

class USBPD_TrigObjWidget : public QWidget, public cTrigObjEditor
{
    Q_OBJECT
public:
    explicit USBPD_TrigObjWidget(USBPD_TrigObj *event, QWidget *parent = nullptr);
    ~USBPD_TrigObjWidget() override;

    QWidget *widget() override { return this; }
    // The size the program editor gives its tab: as wide as the clause
    // group leaves room for beside the state column.
    QSize sizeHint() const override;
    void setEditorVisible(bool visible) override { setVisible(visible); }
    void applyToObject() override { saveToObject(); }
    void resetEditor() override { resetFields(); }
    void refreshFromObject() override { loadFromObject(); }

    void saveToObject();
    void loadFromObject();
    void resetFields();
    void updateControls();

    Ui::USBPD_TrigObjWidget *form() const { return ui.get(); }

public slots:
    void on_leMsgHeader_textChanged(const QString &);
    void on_ckFixOfs_clicked();
    void on_spOffset_valueChanged(int);

private:
    std::unique_ptr<Ui::USBPD_TrigObjWidget> ui;
    cEditValueChecker *m_checker;
    USBPD_TrigObj *m_event;
    QLineEdit *m_bytes[4];
};
