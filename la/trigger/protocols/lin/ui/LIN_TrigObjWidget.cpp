/*
 * Edits one LIN event as text fields with don't-care digits. Loading turns each value and care
 * mask into text, and saving parses the text back into the event object. The LIN version held by
 * the event decides whether the data length applies, and updateEnables redraws the fields
 * accordingly.
 */
#include "la/trigger/protocols/lin/ui/LIN_TrigObjWidget.h"

#include "la/trigger/ui/ClauseWidgets.h"
#include "la/trigger/ui/TrigValueText.h"

#include "ui_LIN_TrigObjWidget.h"

LIN_TrigObjWidget::LIN_TrigObjWidget(LIN_TrigObj* event, QWidget* parent)
    : TrigEventEditor(event, false, parent), ui(new Ui::LIN_TrigObjWidget), m_event(event)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_data = {ui->edData_Value1, ui->edData_Value2, ui->edData_Value3, ui->edData_Value4,
              ui->edData_Value5, ui->edData_Value6, ui->edData_Value7, ui->edData_Value8};
    // Each box is registered with its width in bits and the name used for it. This comes before
    // resetFields, which ends in a check of the boxes.
    for (int k = 0; k < m_data.size(); ++k)
        addValueBox(m_data[k], 8, tr("Data %1").arg(k + 1));
    addValueBox(ui->edID_Value, 6, tr("ID"));
    addValueBox(ui->edParity, 2, tr("Parity"));
    resetFields();
    hide();
}

LIN_TrigObjWidget::~LIN_TrigObjWidget() = default;

QLineEdit* LIN_TrigObjWidget::idEdit() const { return ui->edID_Value; }
QLineEdit* LIN_TrigObjWidget::parityEdit() const { return ui->edParity; }
QSpinBox* LIN_TrigObjWidget::dataSize() const { return ui->spDataSize; }
bool LIN_TrigObjWidget::dataSizeEnabled() const { return ui->spDataSize->isEnabled(); }

void LIN_TrigObjWidget::saveToObject()
{
    if (!m_event)
        return;
    LIN_TrigObj& e = *m_event;
    quint32 v = 0, m = 0;
    TrigValueText::toWord(ui->edID_Value->text(), 6, &v, &m);
    quint32 pv = 0, pm = 0;
    TrigValueText::toWord(ui->edParity->text(), 2, &pv, &pm);
    // Identifier and parity share one byte, parity in the top two bits. Identifier 3Ch with parity
    // 2 gives 0x3C | 0x80 = 0xBC; the masks are joined in the same way.
    e.idByte = quint8((v & 0x3F) | ((pv & 3) << 6));
    e.idMask = quint8((m & 0x3F) | ((pm & 3) << 6));
    e.dataLength = quint8(ui->spDataSize->value());
    for (int k = 0; k < 8; ++k) {
        TrigValueText::toWord(m_data[k]->text(), 8, &v, &m);
        e.data[k] = quint8(v);
        e.dataMask[k] = quint8(m);
    }
    e.setConfigured(true);
}

void LIN_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const LIN_TrigObj& e = *m_event;
    ui->edID_Value->setText(TrigValueText::fromWord(e.idByte & 0x3F, e.idMask & 0x3F, 6));
    ui->edParity->setText(TrigValueText::fromWord((e.idByte >> 6) & 3, (e.idMask >> 6) & 3, 2));
    {
        // With signals on, a changed size would run updateEnables while the data boxes still hold
        // the previous event's text. It is called once at the end instead, which also covers an
        // unchanged size.
        const QSignalBlocker block(ui->spDataSize);
        ui->spDataSize->setValue(qBound(1, int(e.dataLength), 8));
    }
    for (int k = 0; k < 8; ++k)
        m_data[k]->setText(TrigValueText::fromWord(e.data[k], e.dataMask[k], 8));
    updateEnables();
}

void LIN_TrigObjWidget::resetFields()
{
    ui->edID_Value->setText(QStringLiteral("XXh"));
    ui->edParity->setText(QStringLiteral("Xh"));
    {
        const QSignalBlocker block(ui->spDataSize);
        ui->spDataSize->setValue(4);
    }
    for (QLineEdit* e : m_data)
        e->setText(QStringLiteral("XXh"));
    updateEnables();
}

void LIN_TrigObjWidget::updateEnables()
{
    const bool lin2x = m_event && m_event->lin2x;
    ui->lbDataSize->setEnabled(lin2x);
    ui->spDataSize->setEnabled(lin2x);
    const int n = ui->spDataSize->value();
    for (int k = 0; k < m_data.size(); ++k) {
        // The length limits the boxes only for LIN 2.x: with a length of 4, data boxes 5 to 8 turn
        // grey. For LIN 1.3 all eight stay enabled whatever the length says.
        const bool on = !(lin2x && k >= n);
        m_data[k]->setEnabled(on);
        cEditValueChecker::setTextColor(m_data[k], on ? QColor(0, 0, 0) : QColor(128, 128, 128));
    }
    m_checker->checkAll();
}

void LIN_TrigObjWidget::on_spDataSize_valueChanged(int) { updateEnables(); }
