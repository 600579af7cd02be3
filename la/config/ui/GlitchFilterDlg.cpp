/*
 * Builds a row-wise grid of channel boxes from a settings block and writes the boxes and slider
 * back to the dialog's copy when OK is clicked. Until then the changes live only in the widgets,
 * so Cancel leaves the copy as it was passed in.
 */
#include "la/config/ui/GlitchFilterDlg.h"

#include "ui_GlitchFilterDlg.h"

GlitchFilterDlg::GlitchFilterDlg(const GlitchFilterData &block, quint64 timingClockHz, int channelCount,
                                 QWidget *parent)
    : QDialog(parent), ui(new Ui::GlitchFilterDlg), m_block(block), m_clock(timingClockHz)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QFont font(QStringLiteral("Arial"), 9);
    const int n = qBound(0, channelCount, 128);
    for (int i = 0; i < n; ++i) {
        auto *box = new QCheckBox(QStringLiteral("Ch %1").arg(i), this);
        box->setFont(font);
        box->setChecked(glitchFilterChannel(m_block, i));
        ui->glChSet->addWidget(box, i / 8, i % 8);
        m_boxes << box;
    }
    ui->hlFilterValue->setValue(int(m_block.value & 0xFF));
    // setValue() signals only a change; the direct call fills the label even when the slider
    // already stood at this value.
    on_hlFilterValue_valueChanged(ui->hlFilterValue->value());
}

GlitchFilterDlg::~GlitchFilterDlg() = default;

void GlitchFilterDlg::on_hlFilterValue_valueChanged(int value)
{
    ui->lbFilterValue->setText(glitchFilterWidthText(m_clock, value));
}

void GlitchFilterDlg::on_bnOK_clicked()
{
    // Channels without a box end up cleared.
    std::fill(std::begin(m_block.channels), std::end(m_block.channels), quint8(0));
    for (int i = 0; i < m_boxes.size(); ++i)
        setGlitchFilterChannel(m_block, i, m_boxes[i]->isChecked());
    // Only the low byte is replaced: 0x1203 with the slider at 5 becomes 0x1205.
    m_block.value = (m_block.value & ~quint64(0xFF)) | quint64(ui->hlFilterValue->value() & 0xFF);
    accept();
}

void GlitchFilterDlg::on_bnCancel_clicked()
{
    reject();
}

void GlitchFilterDlg::on_bnClear_clicked()
{
    for (QCheckBox *b : m_boxes)
        b->setChecked(false);
}

void GlitchFilterDlg::on_bnSetAll_clicked()
{
    for (QCheckBox *b : m_boxes)
        b->setChecked(true);
}
