/*
 * Edits one USB PD packet event as texts in which digits may be left open. loadFromObject() and
 * saveToObject() move values between the boxes and the event. The message header steers the rest:
 * bit 15 decides whether one data object or the extended header with four data bytes is shown and
 * saved. Both views share the event's single 32-bit data value and mask, so only one of them can
 * be stored at a time. updateControls() brings visibility in line and has to run after changes
 * made by code.
 */
#include "la/trigger/protocols/usbpd/ui/USBPD_TrigObjWidget.h"

#include "la/trigger/ui/ClauseWidgets.h"
#include "la/trigger/ui/TrigValueText.h"

#include "ui_USBPD_TrigObjWidget.h"

using namespace UsbPdTrig;

USBPD_TrigObjWidget::USBPD_TrigObjWidget(USBPD_TrigObj *event, QWidget *parent)
    : TrigEventEditor(event, false, parent), ui(new Ui::USBPD_TrigObjWidget), m_event(event)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Items are added in table order because the combo index is used directly as the index into
    // kSopTable and saved as sopKind.
    for (const SopKind &k : kSopTable)
        ui->cbSOPType->addItem(QLatin1String(k.text));
    ui->spDatObjOfs->setRange(0, 7);
    ui->spOffset->setRange(0, 257);
    // These pointers must be set before resetFields() runs, since it writes through them. The
    // slots that may fire during set-up call only updateControls(), which does not use them.
    m_bytes[0] = ui->edData_Value1;
    m_bytes[1] = ui->edData_Value2;
    m_bytes[2] = ui->edData_Value3;
    m_bytes[3] = ui->edData_Value4;
    for (int k = 0; k < 4; ++k)
        addValueBox(m_bytes[k], 8, tr("Data %1").arg(k + 1));
    addValueBox(ui->leMsgHeader, 16, tr("Message Header"));
    addValueBox(ui->leExtMsgHeader, 16, tr("Extended Message Header"));
    addValueBox(ui->leDatObj, 32, tr("Data Object"));
    resetFields();
    hide();
}

USBPD_TrigObjWidget::~USBPD_TrigObjWidget() = default;

// The width is fixed; the height is at least 290 and grows when the layout asks for more.
QSize USBPD_TrigObjWidget::sizeHint() const { return QSize(216, qMax(290, QWidget::sizeHint().height())); }

namespace {

void read(const QLineEdit *e, int width, quint32 &value, quint32 &mask)
{
    value = mask = 0;
    // A text that cannot be read yields value 0 and mask 0, the same as a field with every digit
    // open, so it sets no condition.
    if (!TrigValueText::toWord(e->text(), width, &value, &mask))
        value = mask = 0;
}

} // namespace

void USBPD_TrigObjWidget::updateControls()
{
    quint32 v = 0, m = 0;
    read(ui->leMsgHeader, 16, v, m);
    // Must agree with USBPD_TrigObj::extended(), which decides what is saved; otherwise the
    // visible boxes would not be the stored ones. A header of 8XXXh is extended, XXXXh is not
    // because its mask is 0.
    const bool ext = m != 0 && (v & 0x8000);
    ui->gbDatObj->setVisible(!ext);
    ui->lbExtHdr->setVisible(ext);
    ui->leExtMsgHeader->setVisible(ext);
    ui->gbData->setVisible(ext);
    const bool fixed = ui->ckFixOfs->isChecked();
    QLabel *labels[4] = {ui->lbD0, ui->lbD1, ui->lbD2, ui->lbD3};
    // Each label shows the absolute position of its byte: offset 5 labels the four boxes 5, 6, 7
    // and 8.
    const int p = ui->spOffset->value();
    for (int i = 0; i < 4; ++i) {
        labels[i]->setText(QString::number(p + i));
        labels[i]->setVisible(fixed);
    }
    ui->lbOffset->setEnabled(fixed);
    ui->spOffset->setEnabled(fixed);
    ui->lbOffsetUnit->setEnabled(fixed);
}

void USBPD_TrigObjWidget::saveToObject()
{
    if (!m_event)
        return;
    USBPD_TrigObj &e = *m_event;
    const int k = qBound(0, ui->cbSOPType->currentIndex(), kSopKinds - 1);
    e.sopValue = kSopTable[k].value;
    e.sopMask = kSopTable[k].mask;
    quint32 v = 0, m = 0;
    read(ui->leMsgHeader, 16, v, m);
    e.headerValue = quint16(v);
    e.headerMask = quint16(m);
    read(ui->leExtMsgHeader, 16, v, m);
    e.extHeaderValue = quint16(v);
    e.extHeaderMask = quint16(m);
    // A data object is four bytes long, so index 2 becomes byte offset 8 and the highest index, 7,
    // becomes 28.
    e.matchWord = quint16((e.matchWord & ~0x1FF) | ((4 * ui->spDatObjOfs->value()) & 0x1FF));
    read(ui->leDatObj, 32, v, m);
    e.dataValue = v;
    e.dataMask = m;
    // Kind 4, a data object, is set first as the normal case; the extended branch below replaces
    // the data, the kind and the offset.
    e.matchWord = quint16((e.matchWord & ~0xE00) | (4 << 9));
    // This looks at headerValue and headerMask of the event, so they must already have been stored
    // above.
    if (e.extended()) {
        e.dataValue = e.dataMask = 0;
        for (QLineEdit *b : m_bytes) {
            read(b, 8, v, m);
            // Shifting puts the first box in the top byte: 12h, 34h, 56h, 78h become 0x12345678.
            // loadFromObject() takes the bytes apart in the same order.
            e.dataValue = (e.dataValue << 8) | (v & 0xFF);
            e.dataMask = (e.dataMask << 8) | (m & 0xFF);
        }
        e.matchWord = quint16((e.matchWord & ~0xE00) | (1 << 9));
        const bool f = ui->ckFixOfs->isChecked();
        const int o = f ? ui->spOffset->value() : 0;
        e.matchWord = quint16((e.matchWord & ~0x1FF) | (o & 0x1FF));
        e.fixedPos = f ? 1 : 0;
        e.fixedOffset = quint16(o);
    }
    e.sopKind = quint8(k);
    e.dataObjIndex = quint8(ui->spDatObjOfs->value());
    e.setConfigured(true);
}

void USBPD_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const USBPD_TrigObj &e = *m_event;
    ui->cbSOPType->setCurrentIndex(e.sopKind < kSopKinds ? e.sopKind : 0);
    ui->leMsgHeader->setText(TrigValueText::fromWord(e.headerValue, e.headerMask, 16));
    ui->leExtMsgHeader->setText(TrigValueText::fromWord(e.extHeaderValue, e.extHeaderMask, 16));
    ui->leDatObj->setText(TrigValueText::fromWord(e.dataValue, e.dataMask, 32));
    // The index is recovered from the byte offset in bits 0-8 by dividing by 4, so offset 8 shows
    // index 2. For an extended event those bits hold a data-byte offset, and this box is hidden.
    ui->spDatObjOfs->setValue((e.matchWord >> 2) & 0x7F);
    if (e.fixedPos)
        ui->ckFixOfs->setChecked(true);
    ui->spOffset->setValue(e.fixedOffset);
    for (int i = 0; i < 4; ++i) {
        const int shift = 24 - 8 * i;
        m_bytes[i]->setText(TrigValueText::fromWord((e.dataValue >> shift) & 0xFF, (e.dataMask >> shift) & 0xFF, 8));
    }
    // Needed even though the slots call it too: setChecked() does not emit clicked(), and setting
    // an unchanged text or value emits nothing.
    updateControls();
    m_checker->checkAll();
}

void USBPD_TrigObjWidget::resetFields()
{
    ui->cbSOPType->setCurrentIndex(0);
    ui->leMsgHeader->setText(QStringLiteral("XXXXh"));
    ui->leExtMsgHeader->setText(QStringLiteral("XXXXh"));
    ui->spDatObjOfs->setValue(0);
    ui->leDatObj->setText(QStringLiteral("XXXXXXXXh"));
    ui->spOffset->setValue(0);
    // "Fix Pos." goes back too: a reset editor has no fixed offset.
    ui->ckFixOfs->setChecked(false);
    for (QLineEdit *b : m_bytes)
        b->setText(QStringLiteral("XXh"));
    updateControls();
    m_checker->checkAll();
}

// These slots are connected by name in setupUi(), so renaming a slot or its widget in the form
// breaks the link without a compile error.
void USBPD_TrigObjWidget::on_leMsgHeader_textChanged(const QString &) { updateControls(); }
void USBPD_TrigObjWidget::on_ckFixOfs_clicked() { updateControls(); }
void USBPD_TrigObjWidget::on_spOffset_valueChanged(int) { updateControls(); }
