#include "la/trigger/protocols/spi/ui/SPI_TrigObjWidget.h"

#include "la/trigger/protocols/spi/SpiClause.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "la/trigger/ui/TrigValueText.h"

#include "ui_SPI_TrigObjWidget.h"

using namespace SpiTrig;

SPI_TrigObjWidget::SPI_TrigObjWidget(SPI_TrigObj* event, QWidget* parent)
    : TrigEventEditor(event, false, parent), ui(new Ui::SPI_TrigObjWidget), m_event(event)
{
    ui->setupUi(this);
    ui->cbDataDir->addItems({tr("Data In - MOSI"), tr("Data Out - MISO (Ref. Output Delay)"), tr("Dual Data"),
                             tr("Dual Data (Ref. Output Delay)")});
    ui->spOffset->setRange(0, 2047);
    m_edits = {ui->edData_Value1, ui->edData_Value2, ui->edData_Value3, ui->edData_Value4,
               ui->edData_Value5, ui->edData_Value6, ui->edData_Value7, ui->edData_Value8};
    m_labels = {ui->label1, ui->label2, ui->label3, ui->label4, ui->label5, ui->label6, ui->label7, ui->label8};
    for (int j = 0; j < m_edits.size(); ++j)
        addValueBox(m_edits[j], 8, tr("Data %1").arg(j + 1));
    hide();
}

SPI_TrigObjWidget::~SPI_TrigObjWidget() = default;

void SPI_TrigObjWidget::onSetDataWidth(quint32 w)
{
    m_width = int(qBound(1u, w, 32u));
    for (QLineEdit* e : m_edits)
        setValueBits(e, m_width);
    updateRows();
}

void SPI_TrigObjWidget::on_raFixOfs_clicked() { updateRows(); }
void SPI_TrigObjWidget::on_raAnyOfs_clicked() { updateRows(); }

void SPI_TrigObjWidget::updateRows()
{
    const bool fixed = ui->raFixOfs->isChecked();
    ui->spOffset->setEnabled(fixed);
    ui->lbOffset->setEnabled(fixed);
    const int rows = WordsThatFit(m_width < 1 ? 8 : m_width);
    for (int j = 0; j < m_edits.size(); ++j) {
        m_edits[j]->setEnabled(j < rows);
        m_labels[j]->setEnabled(j < rows);
    }
    m_checker->checkAll();
}

void SPI_TrigObjWidget::saveToObject()
{
    if (!m_event)
        return;
    SPI_TrigObj& e = *m_event;
    const int d = ui->cbDataDir->currentIndex();
    e.eventFlags = quint8((d & Flag::DirectionMask) | ((d == 1 || d == 3) ? Flag::MisoDelay : 0)
                          | ((d == 2 || d == 3) ? Flag::Dual : 0) | (ui->raAnyOfs->isChecked() ? 0 : Flag::FixedOffset));
    e.fixedOffset = ui->raAnyOfs->isChecked() ? 0 : (ui->spOffset->value() & 0x0FFF);
    const int w = m_width < 1 ? 8 : m_width;
    e.wordSize = w;
    for (int j = 0; j < kWords; ++j) {
        quint32 v = 0, m = 0;
        TrigValueText::toWord(m_edits[j]->text(), w, &v, &m);
        e.valueWords[j] = v;
        e.maskWords[j] = m;
    }
    e.setConfigured(true);
}

void SPI_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const SPI_TrigObj& e = *m_event;
    ui->cbDataDir->setCurrentIndex(qBound(0, int(e.eventFlags & Flag::DirectionMask), 3));
    (e.eventFlags & Flag::FixedOffset ? ui->raFixOfs : ui->raAnyOfs)->setChecked(true);
    ui->spOffset->setValue(e.fixedOffset);
    if (m_width < 0)
        onSetDataWidth(quint32(e.wordSize == 0 ? 8 : e.wordSize));
    for (int j = 0; j < kWords; ++j)
        m_edits[j]->setText(TrigValueText::fromWord(e.valueWords[j], e.maskWords[j], m_width));
    updateRows();
}

void SPI_TrigObjWidget::resetFields()
{
    ui->cbDataDir->setCurrentIndex(0);
    ui->raAnyOfs->setChecked(true);
    ui->spOffset->setValue(0);
    for (QLineEdit* e : m_edits)
        e->setText(QStringLiteral("XXh"));
    updateRows();
}
