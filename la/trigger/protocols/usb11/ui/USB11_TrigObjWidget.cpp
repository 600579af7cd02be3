/*
 * Edits one USB 1.1 packet event: PID, frame number, address condition and up to four data bytes.
 * loadFromObject turns the event's values and masks into text, and saveToObject parses the text
 * back and packs it. updateControls is the one place that matches labels and enabled state to the
 * chosen operator and position mode. Code that sets several widgets therefore blocks the combo and
 * spin box signals and calls it once at the end.
 */
#include "la/trigger/protocols/usb11/ui/USB11_TrigObjWidget.h"

#include "la/trigger/ui/ClauseWidgets.h"
#include "la/trigger/ui/TrigValueText.h"

#include "ui_USB11_TrigObjWidget.h"

using namespace Usb11Trig;

namespace {
// The operators the editor offers, in combo order.
const int kOffered[4] = {OpEqual, OpNotEqual, OpInRange, OpNotInRange};
const QString kAnyByte = QStringLiteral("XXh");
} // namespace

// resetFields comes last because it needs m_data, the filled combos and the value boxes to be in
// place.
USB11_TrigObjWidget::USB11_TrigObjWidget(USB11_TrigObj* event, QWidget* parent)
    : TrigEventEditor(event, false, parent), ui(new Ui::USB11_TrigObjWidget), m_event(event)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_data = {ui->edData_Value1, ui->edData_Value2, ui->edData_Value3, ui->edData_Value4};
    for (int i = 0; i < kPidChoices; ++i)
        ui->cbPIDSel->addItem(QLatin1String(PidText(i)));
    {
        // The operator is kept as item data since rows and operators differ: row 2 is "In Range",
        // which is operator 4. Signals are blocked so that filling the list does not run
        // updateControls.
        const QSignalBlocker block(ui->cbAddrRange);
        for (int op : kOffered)
            ui->cbAddrRange->addItem(QLatin1String(AddrOperatorText(op)), op);
    }
    ui->spOffset->setRange(0, 255);
    for (int k = 0; k < m_data.size(); ++k)
        addValueBox(m_data[k], 8, tr("Data %1").arg(k + 1));
    addValueBox(ui->edAddress_1, 7, tr("Address"));
    addValueBox(ui->edAddress_2, 7, tr("Address (to)"));
    addValueBox(ui->edFrameNum, 11, tr("Frame Number"));
    resetFields();
    hide();
}

USB11_TrigObjWidget::~USB11_TrigObjWidget() = default;

int USB11_TrigObjWidget::addressOperator() const
{
    const QVariant op = ui->cbAddrRange->currentData();
    return op.isValid() ? op.toInt() : OpEqual;
}

// CarriedOperator maps a stored ">=" to "=" and "<=" to "!=", the two operators the combo lacks; a
// save afterwards writes the mapped operator.
void USB11_TrigObjWidget::setAddressOperator(int op)
{
    const int i = ui->cbAddrRange->findData(CarriedOperator(op));
    ui->cbAddrRange->setCurrentIndex(i < 0 ? 0 : i);
}

// The label texts put the operator around the address boxes; an empty text hides its label. The
// second address box is shown for the two range operators and hidden for the others.
void USB11_TrigObjWidget::updateControls()
{
    QString first, second;
    bool secondShown = false;
    switch (addressOperator()) {
    case OpNotEqual: first = QStringLiteral("A !="); break;
    case OpInRange:
        second = QStringLiteral("< A <");
        secondShown = true;
        break;
    case OpNotInRange:
        first = QStringLiteral("A >");
        second = QStringLiteral("OR  A <");
        secondShown = true;
        break;
    default: first = QStringLiteral("A ="); break;
    }
    ui->lbAddrRange1->setText(first);
    ui->lbAddrRange2->setText(second);
    ui->lbAddrRange1->setVisible(!first.isEmpty());
    ui->lbAddrRange2->setVisible(!second.isEmpty());
    ui->edAddress_1->show();
    ui->edAddress_2->setVisible(secondShown);

    const bool any = ui->raAnyPos->isChecked();
    QLabel* labels[4] = {ui->lbD0, ui->lbD1, ui->lbD2, ui->lbD3};
    for (int k = 0; k < 4; ++k) {
        // Each label shows the position its byte is compared at: an offset of 5 labels the boxes
        // 5, 6, 7 and 8.
        labels[k]->setText(QString::number(ui->spOffset->value() + k));
        labels[k]->setVisible(!any);
    }
    ui->lbOffset->setEnabled(!any);
    ui->spOffset->setEnabled(!any);
    ui->lbOffsetUnit->setEnabled(!any);
}

void USB11_TrigObjWidget::saveToObject()
{
    if (!m_event)
        return;
    USB11_TrigObj& e = *m_event;
    const int op = addressOperator();
    quint32 a = 0, m = 0, b = 0, unused = 0;
    // Both addresses are read at 8 bits; EncodeAddressCondition cuts them to 7, which leaves bit 7
    // free for the negation.
    TrigValueText::toWord(ui->edAddress_1->text(), 8, &a, &m);
    TrigValueText::toWord(ui->edAddress_2->text(), 8, &b, &unused);
    const AddressBytes bytes = EncodeAddressCondition(op, a, m, b);
    e.addrFirst = bytes.first;
    e.addrSecond = bytes.second;
    quint32 v = 0;
    TrigValueText::toWord(ui->edFrameNum->text(), 11, &v, &m);
    e.frameValue = quint16(v & 0x7FF);
    e.frameMask = quint16(m & 0x7FF);
    // The count runs to the last box with a non-zero mask, not over the number of such boxes. Data
    // in boxes 1 and 3 gives 3, and box 2 travels along with mask 0. With all masks 0 the count is
    // 0.
    int count = 0;
    for (int k = 0; k < 4; ++k) {
        TrigValueText::toWord(m_data[k]->text(), 8, &v, &m);
        e.dataValue[k] = quint8(v);
        e.dataMask[k] = quint8(m);
        if (e.dataMask[k])
            count = k + 1;
    }
    const bool any = ui->raAnyPos->isChecked();
    // Bit 3 marks the fixed position; for any position the offset is stored as 0, whatever the
    // disabled spin box still shows.
    e.dataCtrl = quint8(count | (any ? 0 : 0x08));
    e.dataOffset = quint8(any ? 0 : ui->spOffset->value());
    e.addrOp = quint8(op);
    // A combo without a selection reports -1, which is stored as index 0, "Any".
    e.pidKind = quint8(qMax(0, ui->cbPIDSel->currentIndex()));
    e.setConfigured(true);
}

void USB11_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const USB11_TrigObj& e = *m_event;
    ui->cbPIDSel->setCurrentIndex(e.pidKind < kPidChoices ? e.pidKind : 0);
    ui->edFrameNum->setText(TrigValueText::fromWord(e.frameValue & 0x7FF, e.frameMask & 0x7FF, 11));
    const int op = CarriedOperator(e.addrOp);
    // The second box starts as "any" because for "=" and "!=" the event's second byte is the mask
    // of the first address, not an address to show.
    QString first, second = kAnyByte;
    if (op == OpInRange || op == OpNotInRange) {
        // A range has no byte left for a mask, so both limits are shown with all 7 bits
        // significant; the & 0x7F strips the negation, which the operator already expresses.
        first = TrigValueText::fromWord(e.addrFirst & 0x7F, 0x7F, 7);
        second = TrigValueText::fromWord(e.addrSecond & 0x7F, 0x7F, 7);
    } else {
        first = TrigValueText::fromWord(e.addrFirst & 0x7F, e.addrSecond & 0x7F, 7);
    }
    {
        // Blocked because updateControls would otherwise run while the position and offset still
        // belong to the previous contents.
        const QSignalBlocker block(ui->cbAddrRange);
        setAddressOperator(op);
    }
    ui->edAddress_1->setText(first);
    ui->edAddress_2->setText(second);
    for (int k = 0; k < 4; ++k)
        m_data[k]->setText(TrigValueText::fromWord(e.dataValue[k], e.dataMask[k], 8));
    const bool fixed = (e.dataCtrl & 0x08) != 0;
    ui->raFixPos->setChecked(fixed);
    ui->raAnyPos->setChecked(!fixed);
    {
        const QSignalBlocker block(ui->spOffset);
        ui->spOffset->setValue(e.dataOffset);
    }
    // setChecked on the radio buttons emits no clicked signal, so labels and offset controls are
    // brought up to date here, before the boxes are checked.
    updateControls();
    m_checker->checkAll();
}

// Puts the widgets in a state that matches any packet: PID "Any", operator "=" and don't-care
// digits in all value boxes. The event takes this over when saveToObject runs.
void USB11_TrigObjWidget::resetFields()
{
    ui->cbPIDSel->setCurrentIndex(0);
    {
        const QSignalBlocker block(ui->cbAddrRange);
        ui->cbAddrRange->setCurrentIndex(0);
    }
    ui->edFrameNum->setText(QStringLiteral("XXXh"));
    ui->edAddress_1->setText(kAnyByte);
    ui->edAddress_2->setText(kAnyByte);
    ui->raAnyPos->setChecked(true);
    {
        const QSignalBlocker block(ui->spOffset);
        ui->spOffset->setValue(0);
    }
    for (QLineEdit* e : m_data)
        e->setText(kAnyByte);
    updateControls();
    m_checker->checkAll();
}

// These slots follow the user's changes and adjust the display alone; the event's values are left
// as they are.
void USB11_TrigObjWidget::on_raAnyPos_clicked() { updateControls(); }
void USB11_TrigObjWidget::on_raFixPos_clicked() { updateControls(); }
void USB11_TrigObjWidget::on_cbAddrRange_currentIndexChanged(int) { updateControls(); }
void USB11_TrigObjWidget::on_spOffset_valueChanged(int) { updateControls(); }
