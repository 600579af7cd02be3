/*
 * Declares the panel's form class, whose slots edit the two lists and move their ticks to and from
 * the filter it is given.
 */
#pragma once
// The USB PD filter panel: the SOP kinds and message types whose rows are hidden.

#include "pa/framework/ui/cCommonSetDlg.h"

class QListWidget;
class QListWidgetItem;

namespace Ui {
class cUSB_PDFilterWidget;
}

namespace pa::modules::usbpd {

class cUSB_PDFilter;

class cUSB_PDFilterWidget : public cCommonFilterDlg, public PAModuleForm<Ui::cUSB_PDFilterWidget>
{
    Q_OBJECT
public:
    explicit cUSB_PDFilterWidget(cUSB_PDFilter *filter, QWidget *parent = nullptr);
    QListWidget *sopList() const;
    QListWidget *messageList() const;

public slots:
    void FilterApply() override;
    void FilterClear() override;
    void FilterUpdate2UI() override;
    void Press_SOP(QListWidgetItem *item);
    void Press_MsgType(QListWidgetItem *item);
    // Follows Qt's on_object_signal naming. The constructor makes no explicit connection for it,
    // so the slot and button names have to stay in step.
    void on_m_bnSOPClearAll_clicked();
    void on_m_bnMsgTypeClearAll_clicked();
    void ClearSOPSelect();
    void ClearMsgTypeSelect();
    void ActiveChkSOP();
    void ActiveChkMsgType();

private:
    quint8 *blob() const;
};

} // namespace pa::modules::usbpd
