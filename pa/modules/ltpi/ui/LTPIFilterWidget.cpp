/*
 * Shows one check box per tunnel channel or frame type and packs the ticks into the filter blob,
 * with box i standing for bit i of the mask. The constructor fills m_boxes once, and applying,
 * clearing and reading back all walk that list by index, so its order decides the stored bits.
 * FilterUpdate2UI reads what FilterApply wrote, and FilterClear switches the filter off.
 */
#include "pa/modules/ltpi/ui/LTPIFilterWidget.h"

#include "pa/modules/ltpi/LTPIModule.h"

#include "ui_LTPIFilterWidget.h"

#include <QCheckBox>

namespace pa::modules::ltpi {

namespace FF = LTPIFilterField;

LTPIFilterWidget::LTPIFilterWidget(cLTPIFilter *filter, QWidget *parent)
    : cCommonFilterDlg(filter, parent), m_ltpi(filter), m_tunnel(filter && filter->Table() == 1)
{
    SetUpForm(this);
    ui->gbKinds->setTitle(m_tunnel ? tr("Tunneled Channels") : tr("Frame Types"));
    const int n = m_tunnel ? ChannelCount : 8;
    for (int i = 0; i < n; ++i) {
        auto *box = new QCheckBox(m_tunnel ? ltpiChannelName(i) : ltpiFrameTypeName(i), ui->gbKinds);
        box->setChecked(true);
        ui->glKinds->addWidget(box, i / 2, i % 2);
        m_boxes << box;
    }
    ui->gbDirection->setVisible(!m_tunnel);
    FilterUpdate2UI();
    WatchChildWidgets(this);
}

void LTPIFilterWidget::FilterApply()
{
    if (!m_ltpi)
        return;
    quint8 *b = m_ltpi->Data();
    quint32 mask = 0;
    int ticked = 0;
    for (int i = 0; i < m_boxes.size(); ++i)
        if (m_boxes[i]->isChecked()) {
            // Boxes 0 and 2 ticked give mask 5.
            mask |= 1u << i;
            ++ticked;
        }
    const int mode = ui->rbShowOnly->isChecked() ? 1 : 0;
    b[FF::Mode] = quint8(mode);
    int direction = 0;
    if (m_tunnel) {
        PASetLE<quint32>(b, FF::ChannelMask, mask);
    } else {
        PASetLE<quint32>(b, FF::TypeMask, mask);
        direction = ui->cbDirection->currentIndex();
        PASetLE<qint32>(b, FF::Direction, direction);
    }
    // Showing only the ticked kinds with all of them ticked and direction 0 would hide nothing, so
    // that state is stored as inactive. Hide mode counts as active whatever is ticked.
    const bool active = ticked != m_boxes.size() || (!m_tunnel && direction != 0) || mode == 0;
    b[FF::Active] = active ? 1 : 0;
    b[FF::Enabled] = active ? 1 : 0;
    clearEdited();
}

void LTPIFilterWidget::FilterClear()
{
    for (QCheckBox *box : m_boxes)
        box->setChecked(true);
    ui->cbDirection->setCurrentIndex(0);
    ui->rbShowOnly->setChecked(true);
    // The mask and mode stay in the blob; with Enabled at 0, FilterUpdate2UI does not read them.
    if (m_ltpi) {
        quint8 *b = m_ltpi->Data();
        b[FF::Active] = 0;
        PASetLE<qint32>(b, FF::Enabled, 0);
    }
    clearEdited();
}

void LTPIFilterWidget::FilterUpdate2UI()
{
    // A filter that is not enabled leaves the controls as they are, which on the constructor's
    // call means all boxes ticked.
    if (m_ltpi && PAGetLE<qint32>(m_ltpi->Data(), FF::Enabled) != 0) {
        const quint8 *b = m_ltpi->Data();
        const quint32 mask = PAGetLE<quint32>(b, m_tunnel ? FF::ChannelMask : FF::TypeMask);
        for (int i = 0; i < m_boxes.size(); ++i)
            m_boxes[i]->setChecked((mask >> i) & 1);
        if (!m_tunnel)
            ui->cbDirection->setCurrentIndex(qBound(0, PAGetLE<qint32>(b, FF::Direction), 2));
        (b[FF::Mode] ? ui->rbShowOnly : ui->rbHide)->setChecked(true);
    }
    clearEdited();
}

} // namespace pa::modules::ltpi
