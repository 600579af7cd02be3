/*
 * Translates between the boxes of one event editor and the packed fields of its MDIO_TrigObj.
 * saveToObject reads the boxes, encodes both addresses with EncodeAddress and marks the event
 * configured; loadFromObject goes the other way and relies on the stored operator index, since the
 * encoded bytes alone do not tell every operator apart. The start code decides how the operation
 * list is worded, so that list is rebuilt before an operation is selected. The address operators
 * decide which labels and second boxes show.
 */
#include "la/trigger/protocols/mdio/ui/MDIO_TrigObjWidget.h"

#include "la/trigger/ui/TrigValueText.h"

#include "ui_MDIO_TrigObjWidget.h"

using namespace MdioTrig;

namespace {

// A text's position is the operator index that goes into the record, so the order must follow the
// Operator enum.
const char* const kOperatorTexts[kOperatorCount] = {"=", "!=", ">=", "<=", "In Range", "Not In Range"};

struct Labels {
    const char* first;
    const char* second;
};
// An empty text makes updateRangeFields hide that label.
Labels labelsOf(int op, bool phy)
{
    switch (op) {
    case OpNotEqual: return {phy ? "P !=" : "R !=", ""};
    case OpAtLeast: return {phy ? "P >=" : "R >=", ""};
    case OpAtMost: return {phy ? "P <=" : "R <=", ""};
    case OpInRange: return {"", phy ? "< P <" : "< R <"};
    case OpNotInRange: return {phy ? "P >" : "R >", phy ? "OR  P <" : "OR  R <"};
    default: return {phy ? "P =" : "R =", ""};
    }
}

} // namespace

MDIO_TrigObjWidget::MDIO_TrigObjWidget(MDIO_TrigObj* event, QWidget* parent)
    : TrigEventEditor(event, false, parent), ui(new Ui::MDIO_TrigObjWidget), m_event(event)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->cbST->addItems({QStringLiteral("Any"), QStringLiteral("00 (Clause45)"), QStringLiteral("01 (Clause22)")});
    // The first item moves a combo's index from -1 to 0, so updateRangeFields can run while the
    // register combo is still empty; OperatorOf reads that -1 as "=".
    for (const char* t : kOperatorTexts) {
        ui->cbPhyAdrRange->addItem(QLatin1String(t));
        ui->cbRegAdrRange->addItem(QLatin1String(t));
    }
    addValueBox(ui->edPhyAdr1, 5, tr("PHY address"));
    addValueBox(ui->edPhyAdr2, 5, tr("PHY address (second)"));
    addValueBox(ui->edRegAdr1, 5, tr("Register address"));
    addValueBox(ui->edRegAdr2, 5, tr("Register address (second)"));
    addValueBox(ui->edData_Value1, 16, tr("Data"));
    ui->lbTA->hide();
    ui->edTAValue->hide();
    ui->edTAValue->setEnabled(false);
    on_cbST_currentIndexChanged(0);
    resetFields();
    hide();
}

MDIO_TrigObjWidget::~MDIO_TrigObjWidget() = default;

QComboBox* MDIO_TrigObjWidget::stBox() const { return ui->cbST; }
QComboBox* MDIO_TrigObjWidget::opBox() const { return ui->cbOP; }
QComboBox* MDIO_TrigObjWidget::phyOperatorBox() const { return ui->cbPhyAdrRange; }
QComboBox* MDIO_TrigObjWidget::regOperatorBox() const { return ui->cbRegAdrRange; }
QLineEdit* MDIO_TrigObjWidget::phyEdit(int k) const { return k == 0 ? ui->edPhyAdr1 : ui->edPhyAdr2; }
QLineEdit* MDIO_TrigObjWidget::regEdit(int k) const { return k == 0 ? ui->edRegAdr1 : ui->edRegAdr2; }
QLineEdit* MDIO_TrigObjWidget::dataEdit() const { return ui->edData_Value1; }

// Refills the operation list, which drops the selection back to "Any". An item's position is the
// OP code plus one, so code 2 is item 3 with the bits "10"; only start code 00 adds the names.
void MDIO_TrigObjWidget::on_cbST_currentIndexChanged(int index)
{
    ui->cbOP->clear();
    ui->cbOP->addItem(QStringLiteral("Any"));
    static const char* const names[4] = {"Address", "Write", "Post Read Inc Addr", "Read"};
    for (int code = 0; code < 4; ++code) {
        const QString bits = QStringLiteral("%1%2").arg(code >> 1).arg(code & 1);
        ui->cbOP->addItem(index == 1 ? QStringLiteral("%1 (%2)").arg(bits, QLatin1String(names[code])) : bits);
    }
    ui->cbOP->setCurrentIndex(0);
}

void MDIO_TrigObjWidget::on_cbPhyAdrRange_currentIndexChanged(int) { updateRangeFields(); }
void MDIO_TrigObjWidget::on_cbRegAdrRange_currentIndexChanged(int) { updateRangeFields(); }

void MDIO_TrigObjWidget::updateRangeFields()
{
    struct Row {
        QComboBox* box;
        QLabel *l1, *l2;
        QLineEdit* second;
        bool phy;
    } rows[2] = {{ui->cbPhyAdrRange, ui->lbPhyAdrRange1, ui->lbPhyAdrRange2, ui->edPhyAdr2, true},
                 {ui->cbRegAdrRange, ui->lbRegAdrRange1, ui->lbRegAdrRange2, ui->edRegAdr2, false}};
    for (const Row& r : rows) {
        const int op = OperatorOf(r.box->currentIndex());
        const Labels l = labelsOf(op, r.phy);
        r.l1->setText(QLatin1String(l.first));
        r.l2->setText(QLatin1String(l.second));
        r.l1->setVisible(*l.first != 0);
        r.l2->setVisible(*l.second != 0);
        r.second->setVisible(IsRangeOperator(op));
    }
}

void MDIO_TrigObjWidget::saveToObject()
{
    if (!m_event)
        return;
    MDIO_TrigObj& e = *m_event;
    const int st = ui->cbST->currentIndex();
    // Item 1 (00) gives 0x02 and item 2 (01) gives 0x03; "Any" leaves the compared bit clear.
    e.stOp = st > 0 ? quint8(0x02 | ((st - 1) & 1)) : 0;
    const int op = ui->cbOP->currentIndex();
    // One bit is set per code: item 3 ("10") sets OP bit 2, which is 0x10 in stOp. "Any" sets
    // none.
    if (op >= 1)
        e.stOp |= quint8((1u << (op - 1)) << 2);
    auto address = [](QComboBox* box, QLineEdit* a, QLineEdit* b, quint8* value, quint8* second, bool* negate,
                      bool* range) {
        quint32 v1 = 0, c1 = 0, v2 = 0, c2 = 0;
        TrigValueText::toWord(a->text(), 5, &v1, &c1);
        TrigValueText::toWord(b->text(), 5, &v2, &c2);
        // Don't-care bits of the second value count as 0; EncodeAddress does the same to the
        // first.
        const AddressField f = EncodeAddress(OperatorOf(box->currentIndex()), v1, c1, v2 & c2);
        *value = f.value;
        *second = f.second;
        *negate = f.negate;
        *range = f.range;
    };
    bool phyNot = false, phyRange = false, regNot = false, regRange = false;
    address(ui->cbPhyAdrRange, ui->edPhyAdr1, ui->edPhyAdr2, &e.phyValue, &e.phySecond, &phyNot, &phyRange);
    address(ui->cbRegAdrRange, ui->edRegAdr1, ui->edRegAdr2, &e.regValue, &e.regSecond, &regNot, &regRange);
    e.flags = quint8((phyNot ? 1 : 0) | (phyRange ? 2 : 0) | (regNot ? 4 : 0) | (regRange ? 8 : 0));
    quint32 dv = 0, dm = 0;
    TrigValueText::toWord(ui->edData_Value1->text(), 16, &dv, &dm);
    e.dataHigh = quint8(dv >> 8);
    e.dataLow = quint8(dv);
    e.maskHigh = quint8(dm >> 8);
    e.maskLow = quint8(dm);
    // The index has to be kept beside the flags: "=" and ">=" both encode as value and care mask
    // with neither flag set, so only the index lets loadFromObject show the right operator.
    e.operators = quint8((OperatorOf(ui->cbRegAdrRange->currentIndex()) << 4) |
                         (OperatorOf(ui->cbPhyAdrRange->currentIndex()) & 0x0F));
    e.setConfigured(true);
}

void MDIO_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const MDIO_TrigObj& e = *m_event;
    ui->cbST->setCurrentIndex((e.stOp & 0x02) ? (e.stOp & 1) + 1 : 0);
    // Called directly because the combo sends no change signal when its index stays the same. It
    // must precede the selection of the operation below, which a later refill would reset.
    on_cbST_currentIndexChanged(ui->cbST->currentIndex());
    int op = 0;
    // The combo shows one operation, so the highest set bit wins: OP bits 0101 select item 3. With
    // no bit set it stays at "Any".
    for (int k = 3; k >= 0; --k)
        if ((e.stOp >> 2) & (1u << k)) {
            op = k + 1;
            break;
        }
    ui->cbOP->setCurrentIndex(op);
    auto show = [](int opIndex, quint8 value, quint8 second, QComboBox* box, QLineEdit* a, QLineEdit* b) {
        const int op = OperatorOf(opIndex);
        box->setCurrentIndex(op);
        // The second byte is an upper bound only for the range operators. Otherwise it is the care
        // mask, so value 0x04 with mask 0x1C shows its two low bits as don't care, and the second
        // box becomes all don't care.
        if (IsRangeOperator(op)) {
            a->setText(TrigValueText::fromWord(value, 0x1F, 5));
            b->setText(TrigValueText::fromWord(second, 0x1F, 5));
        } else {
            a->setText(TrigValueText::fromWord(value & second, second, 5));
            b->setText(TrigValueText::dontCare(5));
        }
    };
    show(e.operators & 0x0F, e.phyValue, e.phySecond, ui->cbPhyAdrRange, ui->edPhyAdr1, ui->edPhyAdr2);
    show(e.operators >> 4, e.regValue, e.regSecond, ui->cbRegAdrRange, ui->edRegAdr1, ui->edRegAdr2);
    ui->edData_Value1->setText(
        TrigValueText::fromWord(quint32(e.dataHigh) << 8 | e.dataLow, quint32(e.maskHigh) << 8 | e.maskLow, 16));
    updateRangeFields();
}

// Puts the boxes back to "Any", "=" and all don't care; nothing here writes the event, which takes
// the boxes in saveToObject.
void MDIO_TrigObjWidget::resetFields()
{
    ui->cbST->setCurrentIndex(0);
    on_cbST_currentIndexChanged(0);
    ui->cbOP->setCurrentIndex(0);
    ui->cbPhyAdrRange->setCurrentIndex(0);
    ui->cbRegAdrRange->setCurrentIndex(0);
    for (QLineEdit* e : {ui->edPhyAdr1, ui->edPhyAdr2, ui->edRegAdr1, ui->edRegAdr2})
        e->setText(QStringLiteral("XXh"));
    ui->edData_Value1->setText(QStringLiteral("XXXXh"));
    updateRangeFields();
}
