/*
 * Carries ten on/off conditions between check boxes and the filter's byte blob. The constructor
 * builds the form, fills the boxes from the blob and then starts watching them for edits.
 * FilterApply writes them back, and both directions index through conditionBox, so its order must
 * match the blob's byte order.
 */
#include "pa/modules/profibus/ui/ProfiBusFilterWidget.h"

#include "pa/modules/profibus/ProfibusModule.h"

#include "ui_ProfiBusFilterWidget.h"

namespace pa::modules::profibus {

ProfiBusFilterWidget::ProfiBusFilterWidget(cProfiBusFilter *filter, QWidget *parent)
    : cCommonFilterDlg(filter, parent)
{
    SetUpForm(this);
    FilterUpdate2UI();
    WatchChildWidgets(this);
}

QCheckBox *ProfiBusFilterWidget::conditionBox(int k) const
{
    QCheckBox *const boxes[ProfiBusConditionCount] = {ui->m_CK_SD1, ui->m_CK_Not_SD1, ui->m_CK_SD2, ui->m_CK_Not_SD2,
                                                      ui->m_CK_SD3, ui->m_CK_Not_SD3, ui->m_CK_SD4, ui->m_CK_Not_SD4,
                                                      ui->m_CK_SC,  ui->m_CK_Not_SC};
    return k >= 0 && k < ProfiBusConditionCount ? boxes[k] : nullptr;
}

void ProfiBusFilterWidget::FilterApply()
{
    quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (!b)
        return;
    for (int k = 0; k < ProfiBusConditionCount; ++k) {
        const bool on = conditionBox(k)->isChecked();
        b[ProfiBusFilterField::Conditions + k] = on ? 1 : 0;
        // One ticked box enables the filter; unticking them all leaves this byte as it was.
        if (on)
            b[ProfiBusFilterField::Enabled] = 1;
    }
    m_edited[0] = 0;
}

void ProfiBusFilterWidget::FilterUpdate2UI()
{
    // With a disabled or null filter the boxes stay untouched.
    if (m_filter && m_filter->IsEnabled()) {
        ResetChildWidgets(this);
        const quint8 *b = m_filter->Blob();
        for (int k = 0; k < ProfiBusConditionCount; ++k)
            conditionBox(k)->setChecked(b[ProfiBusFilterField::Conditions + k] != 0);
    }
    m_edited[0] = 0;
}

} // namespace pa::modules::profibus
