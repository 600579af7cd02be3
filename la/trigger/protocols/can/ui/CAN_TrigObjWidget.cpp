/*
 * Moves one CAN event between the form fields and its CAN_TrigObj. Saving and loading convert
 * value texts to value and mask pairs, and 29-bit identifiers also between the user's bit order
 * and slot order. The chosen mode decides which fields are enabled and how wide the identifier is;
 * mode changes, loading and reset all finish in updateEnables for that. m_lastMode lets the mode
 * slot tell a real change, which clears the identifier, from the combo being filled.
 */
#include "la/trigger/protocols/can/ui/CAN_TrigObjWidget.h"

#include "la/trigger/protocols/can/CanClause.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "la/trigger/ui/TrigValueText.h"

#include "ui_CAN_TrigObjWidget.h"

using namespace CanTrig;

CAN_TrigObjWidget::CAN_TrigObjWidget(CAN_TrigObj* event, QWidget* parent)
    : TrigEventEditor(event, false, parent), ui(new Ui::CAN_TrigObjWidget), m_event(event)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Filling the empty combo selects index 0 and emits currentIndexChanged while m_boxes is still
    // empty; -2 makes the slot return at once.
    m_lastMode = -2;
    ui->cbTrigMode->addItems({tr("11 Bits ID"), tr("29 Bits ID"), tr("Data"), tr("11 Bits ID + Data"),
                              tr("29 Bits ID + Data")});
    m_lastMode = -1;
    m_boxes = {ui->edData_Value1, ui->edData_Value2, ui->edData_Value3, ui->edData_Value4,
               ui->edData_Value5, ui->edData_Value6, ui->edData_Value7, ui->edData_Value8};
    for (int k = 0; k < m_boxes.size(); ++k)
        addValueBox(m_boxes[k], 8, tr("Data %1").arg(k + 1));
    addValueBox(ui->edID_Value, 11, tr("ID"));
    // The slot keeps the offset in six bits (58-63 of its second word), so 63 is the largest value
    // that fits.
    ui->spDataOfs->setRange(0, 63);
    // Hidden here and cleared on load and reset, so an ordinary save stores anyOffset as 0.
    ui->ckAnyOfs->hide();
    resetFields();
    hide();
}

CAN_TrigObjWidget::~CAN_TrigObjWidget() = default;

void CAN_TrigObjWidget::on_cbTrigMode_currentIndexChanged(int index)
{
    if (m_lastMode == -2 || index < 0)
        return;
    // A change between modes of equal width clears the identifier too: 0 to 3 gives XXXh again.
    // Data alone keeps the text, as the field is only disabled.
    if (m_lastMode != -1 && m_lastMode != index) {
        if (index == Id11 || index == Id11Data)
            ui->edID_Value->setText(QStringLiteral("XXXh"));
        else if (index == Id29 || index == Id29Data)
            ui->edID_Value->setText(QStringLiteral("XXXXXXXXh"));
    }
    m_lastMode = index;
    updateEnables();
}

void CAN_TrigObjWidget::updateEnables()
{
    const int mode = ui->cbTrigMode->currentIndex();
    ui->edID_Value->setEnabled(mode != DataOnly);
    const bool data = mode == DataOnly || mode == Id11Data || mode == Id29Data;
    for (QWidget* w : {static_cast<QWidget*>(ui->gbData), static_cast<QWidget*>(ui->ckAnyOfs),
                       static_cast<QWidget*>(ui->lbDataOfs), static_cast<QWidget*>(ui->spDataOfs),
                       static_cast<QWidget*>(ui->lbDataOfsByte)})
        w->setEnabled(data);
    for (QLineEdit* b : m_boxes)
        b->setEnabled(data);
    setValueBits(ui->edID_Value, (mode == Id29 || mode == Id29Data) ? 29 : 11);
    m_checker->checkAll();
}

void CAN_TrigObjWidget::saveToObject()
{
    if (!m_event)
        return;
    CAN_TrigObj& e = *m_event;
    const int mode = ui->cbTrigMode->currentIndex();
    quint32 v = 0, m = 0;
    TrigValueText::toWord(ui->edID_Value->text(), 29, &v, &m);
    if (mode == Id11 || mode == Id11Data) {
        e.idValue = v;
        e.idMask = m;
    } else if (mode == Id29 || mode == Id29Data) {
        // Value and mask go through the same reordering, so each mask bit still belongs to its
        // value bit.
        e.idValue = ExtendedToSlotOrder(v);
        e.idMask = ExtendedToSlotOrder(m);
    } else {
        e.idValue = e.idMask = 0;
    }
    for (int k = 0; k < 8; ++k) {
        quint32 dv = 0, dm = 0;
        TrigValueText::toWord(m_boxes[k]->text(), 8, &dv, &dm);
        e.dataValue[k] = quint8(dv);
        e.dataMask[k] = quint8(dm);
    }
    e.anyOffset = ui->ckAnyOfs->isChecked() ? 1 : 0;
    e.dataOffset = quint8(ui->spDataOfs->value());
    // With nothing selected the index is -1, which would be cut to 255; it is saved as mode 0
    // instead.
    e.mode = quint8(qMax(0, mode));
    e.setConfigured(true);
}

void CAN_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const CAN_TrigObj& e = *m_event;
    {
        // Blocked, so the slot does not compare the loaded mode with the old m_lastMode;
        // updateEnables below does the rest of its work.
        const QSignalBlocker block(ui->cbTrigMode);
        ui->cbTrigMode->setCurrentIndex(qBound(0, int(e.mode), 4));
    }
    if (e.mode == Id11 || e.mode == Id11Data)
        ui->edID_Value->setText(TrigValueText::fromWord(e.idValue & 0x7FF, e.idMask & 0x7FF, 11));
    else
        ui->edID_Value->setText(
            TrigValueText::fromWord(SlotOrderToExtended(e.idValue), SlotOrderToExtended(e.idMask), 29));
    for (int k = 0; k < 8; ++k)
        m_boxes[k]->setText(TrigValueText::fromWord(e.dataValue[k], e.dataMask[k], 8));
    ui->ckAnyOfs->setChecked(false);
    ui->spDataOfs->setValue(e.dataOffset);
    m_lastMode = e.mode;
    updateEnables();
}

void CAN_TrigObjWidget::resetFields()
{
    {
        const QSignalBlocker block(ui->cbTrigMode);
        ui->cbTrigMode->setCurrentIndex(0);
    }
    ui->edID_Value->setText(QStringLiteral("XXXh"));
    for (QLineEdit* b : m_boxes)
        b->setText(QStringLiteral("XXh"));
    ui->spDataOfs->setValue(0);
    ui->ckAnyOfs->setChecked(false);
    // Matches index 0 set above, so the next different choice counts as a change.
    m_lastMode = 0;
    updateEnables();
}
