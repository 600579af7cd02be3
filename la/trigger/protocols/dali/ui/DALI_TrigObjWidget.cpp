/*
 * Edits one DALI frame event through lists that end in hexadecimal value and mask boxes. The
 * choices form a chain: the DALI type fills the command types, the command type fills the
 * addresses, and address, data and opcode choices write the bytes. The chain runs on the lists'
 * change signals, so anything that sets several lists must go from type down to opcode, or a later
 * refill discards the choice. Custom mode disables the lists and lets the bytes be typed. What is
 * stored is both the bytes and the list positions, and on loading the bytes are written last.
 */
#include "la/trigger/protocols/dali/ui/DALI_TrigObjWidget.h"

#include "la/trigger/protocols/common/ui/TrigFieldCheck.h"
#include "la/trigger/ui/ClauseWidgets.h"
#include "pa/modules/dali/DaliTables.h"

#include "ui_DALI_TrigObjWidget.h"

#include <QRegularExpression>
#include <QSignalBlocker>

using namespace DaliTrig;
namespace tables = pa::modules::dali;

namespace {

// Two upper-case digits of the low byte: 10 gives "0A", and 0x101 would give "01".
QString valueText(int v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

// A name as a list item shows it (the analyzer's text of command 157 ends a line).
QString itemName(const QString& name) { return name.endsWith(QLatin1Char('\n')) ? name.left(name.size() - 1) : name; }

// One item per value 0..255, "%1_%2" (an empty name gives the number and "_").
QStringList valueList(const QString& (*name)(int))
{
    // The item's position is the byte value itself, which the data and opcode handlers rely on
    // when they turn an index into text.
    QStringList out;
    for (int k = 0; k < 256; ++k)
        out << QStringLiteral("%1_%2").arg(k).arg(itemName(name(k)));
    return out;
}

QStringList numbered(const QString& pattern, int count)
{
    // As in valueList, the position is the number shown; an "Any" item appended to 256 entries
    // therefore lands at index 256, kAnyItem.
    QStringList out;
    for (int k = 0; k < count; ++k)
        out << pattern.arg(k);
    return out;
}

const QStringList kCmdTypes = {QStringLiteral("Short Address"), QStringLiteral("Group Address"),
                               QStringLiteral("Broadcast"), QStringLiteral("Response"),
                               QStringLiteral("Special Command")};

} // namespace

// Drops everything that is no hexadecimal digit and only then cuts to two characters, so "0x1f"
// becomes "01" and "g7b" becomes "7B". Filtering a filtered text changes nothing, which filterEdit
// needs.
QString DALI_TrigObjWidget::EditText(const QString& typed)
{
    static const QRegularExpression notHex(QStringLiteral("[^abcdefABCDEF0123456789]"));
    QString t = typed;
    t.remove(notHex);
    return t.left(2).toUpper();
}

DALI_TrigObjWidget::DALI_TrigObjWidget(DALI_TrigObj* event, QWidget* parent)
    : TrigEventEditor(event, false, parent), ui(new Ui::DALI_TrigObjWidget), m_event(event)
{
    // setupUi also connects the on_<box>_<signal> slots by name, so renaming a box in the form or
    // a slot here breaks the link without a compile error.
    ui->setupUi(this);
    const struct {
        QLineEdit* box;
        const char* name;
    } bytes[] = {{ui->editAddr, "Address"},          {ui->editAddrMask, "Address Mask"}, {ui->editData, "Data"},
                 {ui->editDataMask, "Data Mask"},    {ui->editOpcode, "Opcode"},         {ui->editOpcodeMask, "Opcode Mask"}};
    for (const auto& b : bytes)
        m_fieldCheck->addHex(b.box, tr(b.name));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    for (QComboBox* box : {ui->cbAddr, ui->cbData, ui->cbOpcode, ui->cbDALICMDType})
        widenComboList(box);
    // Adding the first item to an empty list selects it, which starts the chain and fills the
    // other lists for 102.
    ui->cbDALIType->addItems({QStringLiteral("102"), QStringLiteral("103")});
    hide();
}

// setUpProgramEditor of the dialog base sizes the program editor from this hint when the widget is
// event 0's editor.
QSize DALI_TrigObjWidget::sizeHint() const { return QSize(280, qMax(400, QWidget::sizeHint().height())); }

DALI_TrigObjWidget::~DALI_TrigObjWidget() = default;

bool DALI_TrigObjWidget::is103() const { return ui->cbDALIType->currentIndex() == 1; }
// The position has to be read together with is103(): index 3 is Response in the 102 list but
// Special Command in the 103 list, which has no Response.
int DALI_TrigObjWidget::cmdType() const { return ui->cbDALICMDType->currentIndex(); }
// The lowest bit of the address byte: 0 when the data byte is an arc power level, 1 when it is a
// command.
int DALI_TrigObjWidget::selectorBit() const { return ui->cbArc->isChecked() ? 0 : 1; }

// Hiding leaves the text alone: saveToObject still reads a hidden box, though the field check
// passes over it.
void DALI_TrigObjWidget::setDataControlsHidden(bool h)
{
    for (QWidget* w : {static_cast<QWidget*>(ui->cbData), static_cast<QWidget*>(ui->labelData),
                       static_cast<QWidget*>(ui->labelCData), static_cast<QWidget*>(ui->editData)})
        w->setHidden(h);
}

void DALI_TrigObjWidget::setOpcodeControlsHidden(bool h)
{
    for (QWidget* w : {static_cast<QWidget*>(ui->cbOpcode), static_cast<QWidget*>(ui->labelOpcode),
                       static_cast<QWidget*>(ui->labelCOpcode), static_cast<QWidget*>(ui->editOpcode)})
        w->setHidden(h);
}

void DALI_TrigObjWidget::fillCommands102(QComboBox* box)
{
    QStringList items;
    for (int n = 0; n < tables::DaliCommandCount; ++n)
        items << QStringLiteral("%1_%2").arg(n).arg(itemName(tables::DaliCommandName(n)));
    // Stands after the last command; on_cbData_currentIndexChanged treats it as "Any" only at
    // index 256 of a 257-item list.
    items << QStringLiteral("Any command");
    box->addItems(items);
}

void DALI_TrigObjWidget::fillArcPower(QComboBox* box)
{
    box->addItems(numbered(QStringLiteral("Arc power level = %1"), 256) << QStringLiteral("Any arc power"));
}

void DALI_TrigObjWidget::on_cbDALIType_currentIndexChanged(int index)
{
    if (index == 0 || index == 1) {
        // clear() reports index -1, which the command type handler ignores; adding the new items
        // then selects item 0 and refills the address, data and opcode lists.
        ui->cbDALICMDType->clear();
        if (index == 0) {
            setOpcodeControlsHidden(true);
            ui->cbArc->show();
            ui->cbDALICMDType->addItems(kCmdTypes);
        } else {
            setOpcodeControlsHidden(false);
            ui->cbArc->hide();
            ui->cbDALICMDType->addItems({kCmdTypes[0], kCmdTypes[1], kCmdTypes[2], kCmdTypes[4]});
        }
    }
    // The refill above enables the lists again, so custom mode has to disable them once more.
    if (ui->cbCustome->isChecked()) {
        for (QWidget* w : {static_cast<QWidget*>(ui->cbDALICMDType), static_cast<QWidget*>(ui->cbAddr),
                           static_cast<QWidget*>(ui->cbData), static_cast<QWidget*>(ui->cbOpcode)})
            w->setEnabled(false);
    }
}

void DALI_TrigObjWidget::on_cbDALICMDType_currentIndexChanged(int index)
{
    // An emptied list reports -1, and there is nothing to fill until an item is chosen.
    if (index < 0)
        return;
    if (!is103()) {
        ui->cbAddr->setEnabled(true);
        ui->cbData->setEnabled(true);
        // 102 mode has no opcode choice; its opcode controls are hidden by the type handler.
        ui->cbOpcode->setEnabled(false);
        ui->cbArc->show();
        switch (index) {
        case ShortAddress:
        case GroupAddress:
        case Broadcast:
            setDataControlsHidden(false);
            ui->cbArc->show();
            ui->cbAddr->clear();
            if (index == ShortAddress)
                ui->cbAddr->addItems(numbered(QStringLiteral("Short Address = %1"), 64)
                                     << QStringLiteral("Any Short Address"));
            else if (index == GroupAddress)
                ui->cbAddr->addItems(numbered(QStringLiteral("Group Address = %1"), 16)
                                     << QStringLiteral("Any Group Address"));
            else
                ui->cbAddr->addItem(QStringLiteral("%1").arg(254));
            ui->cbData->clear();
            fillCommands102(ui->cbData);
            break;
        case Response:
            setDataControlsHidden(true);
            ui->cbArc->hide();
            ui->cbAddr->clear();
            // Items 0..255 are the answer byte itself, and the last one accepts whatever answer
            // comes.
            ui->cbAddr->addItems(numbered(QStringLiteral("%1"), 256) << QStringLiteral("Any Resp."));
            ui->cbData->setEnabled(false);
            break;
        case Special102:
            setDataControlsHidden(false);
            ui->cbArc->hide();
            ui->cbAddr->clear();
            // The item carries its table row as data, because the list starts at
            // DaliFirstSpecialRow and position and row can differ. The address byte and the saved
            // choice are taken from the row.
            for (int r = tables::DaliFirstSpecialRow; r < tables::DaliSpecialRowCount; ++r) {
                const tables::DaliCodeName& e = tables::DaliSpecialCommand(r);
                ui->cbAddr->addItem(QStringLiteral("%1_%2").arg(e.code).arg(e.name), r);
            }
            ui->cbData->clear();
            // There is no "Any" item here: each of the 256 items stands for one data value.
            ui->cbData->addItems(numbered(QStringLiteral("value = %1"), 256));
            break;
        default:
            break;
        }
        ui->cbAddr->setCurrentIndex(0);
        ui->cbData->setCurrentIndex(0);
        return;
    }
    ui->cbAddr->setEnabled(true);
    ui->cbData->setEnabled(true);
    ui->cbOpcode->setEnabled(true);
    setDataControlsHidden(false);
    setOpcodeControlsHidden(false);
    {
        // The address list first, without its choice running: the choice of
        // its first item below fills the data and opcode lists once.
        const QSignalBlocker block(ui->cbAddr);
        ui->cbAddr->clear();
        ui->cbData->clear();
        ui->cbOpcode->clear();
        switch (index) {
        case ShortAddress:
            ui->cbAddr->addItems(numbered(QStringLiteral("Short Address = %1"), 64) << QStringLiteral("Any Short Address"));
            break;
        case GroupAddress:
            ui->cbAddr->addItems(numbered(QStringLiteral("Group Address = %1"), 16) << QStringLiteral("Any Group Address"));
            break;
        case Broadcast:
            ui->cbAddr->addItem(QStringLiteral("%1").arg(254));
            break;
        case Special103:
            ui->cbAddr->addItems({QStringLiteral("C1"), QStringLiteral("C5"), QStringLiteral("C7"), QStringLiteral("C9")});
            break;
        default:
            break;
        }
        ui->cbAddr->setCurrentIndex(0);
    }
    // The blocker kept the address list silent, so its handler is called by hand to write the
    // address and fill the data and opcode lists.
    on_cbAddr_currentIndexChanged(0);
    if (index == Special103)
        on_cbData_currentIndexChanged(0);
}

void DALI_TrigObjWidget::on_cbAddr_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    const int s = selectorBit();
    const int type = cmdType();
    // Being last is not enough: the broadcast list has the single item "254", which is last too,
    // so the text is tested as well.
    const bool anyItem = index == ui->cbAddr->count() - 1 && ui->cbAddr->itemText(index).startsWith(QLatin1String("Any"));
    // An empty mask text leaves the mask box as it stands.
    const auto setAddr = [&](int value, const QString& mask) {
        ui->editAddr->setText(valueText(value));
        if (!mask.isEmpty())
            ui->editAddrMask->setText(mask);
    };
    if (!is103()) {
        switch (type) {
        case ShortAddress:
            // The address number sits above the selector bit: address 5 with a command is 2 * 5 +
            // 1 = 0x0B, with arc power 0x0A. For any address, mask 81 compares only the top bit
            // and the selector bit.
            anyItem ? setAddr(s, QStringLiteral("81")) : setAddr(2 * index + s, QStringLiteral("FF"));
            break;
        case GroupAddress:
            // Group 3 with a command gives 0x80 + 6 + 1 = 0x87. Mask E1 compares the top three
            // bits and the selector bit and leaves out bits 1..4, the group number.
            anyItem ? setAddr(0x80 + s, QStringLiteral("E1")) : setAddr(0x80 + 2 * index + s, QStringLiteral("FF"));
            break;
        case Broadcast:
            // The item reads 254, but with a command the byte becomes FF; FE is the arc power
            // form.
            setAddr(0xFE + s, QStringLiteral("FF"));
            break;
        case Response:
            // "Any Resp.": every answer byte (nothing of it compared).
            anyItem ? setAddr(0, QStringLiteral("00")) : setAddr(index, QStringLiteral("FF"));
            // A response uses the address byte alone, so the other boxes get a fixed FF in value
            // and mask.
            for (QLineEdit* e : {ui->editData, ui->editDataMask, ui->editOpcode, ui->editOpcodeMask})
                e->setText(QStringLiteral("FF"));
            break;
        case Special102: {
            const int r = ui->cbAddr->itemData(index).toInt();
            // The byte follows from the table row, not the position: row 16 gives 0x81 + 32 =
            // 0xA1.
            setAddr(0x81 + 2 * r, QString());
            break;
        }
        default:
            break;
        }
        return;
    }
    // In 103 mode the meaning of data and opcode depends on the address, so a new address discards
    // both choices. Code that restores them has to set the address first.
    ui->cbData->clear();
    ui->cbOpcode->clear();
    if (type == Special103) {
        const QString text = ui->cbAddr->itemText(index);
        ui->editAddr->setText(text);
        ui->editAddrMask->setText(QStringLiteral("81"));
        if (text == QLatin1String("C1")) {
            ui->cbData->addItems(valueList(tables::DaliC1CommandName));
            ui->cbOpcode->addItems(numbered(QStringLiteral("%1"), 256));
        } else if (text == QLatin1String("C5")) {
            ui->cbData->addItems(numbered(QStringLiteral("DIRECT WRITE MEMORY (offset = %1)"), 256)
                                 << QStringLiteral("Any DIRECT WRITE MEMORY offset"));
            ui->cbOpcode->addItems(numbered(QStringLiteral("data = %1"), 256) << QStringLiteral("Any data value"));
        } else if (text == QLatin1String("C7")) {
            ui->cbData->addItems(numbered(QStringLiteral("DTR1 = %1"), 256) << QStringLiteral("Any DTR1 value"));
            ui->cbOpcode->addItems(numbered(QStringLiteral("DTR0 = %1"), 256) << QStringLiteral("Any DTR0 value"));
        } else if (text == QLatin1String("C9")) {
            ui->cbData->addItems(numbered(QStringLiteral("DTR2 = %1"), 256) << QStringLiteral("Any DTR2 value"));
            ui->cbOpcode->addItems(numbered(QStringLiteral("DTR1 = %1"), 256) << QStringLiteral("Any DTR1 value"));
        }
        // A new special address starts at the first value of both lists, compared in full.
        ui->editData->setText(QStringLiteral("00"));
        ui->editDataMask->setText(QStringLiteral("FF"));
        ui->editOpcode->setText(QStringLiteral("00"));
        ui->editOpcodeMask->setText(QStringLiteral("FF"));
        return;
    }
    switch (type) {
    case ShortAddress:
        anyItem ? setAddr(s, QStringLiteral("81")) : setAddr(2 * index + s, QStringLiteral("FF"));
        break;
    case GroupAddress:
        anyItem ? setAddr(0x80 + s, QStringLiteral("E1")) : setAddr(0x80 + 2 * index + s, QStringLiteral("FF"));
        break;
    case Broadcast:
        setAddr(0xFE + s, QStringLiteral("FF"));
        break;
    default:
        break;
    }
    // Filled last, after the address byte is set; item 0 of each list becomes the choice, and its
    // handler writes 00 with mask FF.
    ui->cbData->addItems(numbered(QStringLiteral("value = %1"), 256) << QStringLiteral("Any value"));
    ui->cbOpcode->addItems(valueList(tables::DaliInstanceCommandName) << QStringLiteral("Any DALI_103 command"));
}

void DALI_TrigObjWidget::on_cbData_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    // Index 256 exists only in a list of 257, and the text must say "Any" too. Value 00 with mask
    // 00 then compares nothing of the data byte.
    if (index == kAnyItem && ui->cbData->count() == kAnyItem + 1 &&
        ui->cbData->itemText(index).startsWith(QLatin1String("Any"))) {
        ui->editData->setText(QStringLiteral("00"));
        ui->editDataMask->setText(QStringLiteral("00"));
        return;
    }
    // Data byte FE goes with the device commands instead of the instance commands, so the opcode
    // list is replaced and starts again at item 0. This is why a stored opcode choice is set after
    // the data choice.
    if (is103() && cmdType() != Special103 && index == 0xFE) {
        ui->editData->setText(QStringLiteral("FE"));
        ui->editDataMask->setText(QStringLiteral("FF"));
        ui->cbOpcode->clear();
        ui->cbOpcode->addItems(valueList(tables::DaliDeviceCommandName) << QStringLiteral("Any DALI_103 command"));
        return;
    }
    // Position equals value in these lists: item 31 gives "1F", compared in full.
    ui->editData->setText(valueText(index));
    ui->editDataMask->setText(QStringLiteral("FF"));
}

void DALI_TrigObjWidget::on_cbOpcode_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    // Without an opcode in 102 mode, whatever happens in this list leaves FF in both boxes.
    if (!is103()) {
        ui->editOpcode->setText(QStringLiteral("FF"));
        ui->editOpcodeMask->setText(QStringLiteral("FF"));
        return;
    }
    // The "Any" item matches every opcode: with mask 00 no bit is compared.
    if (index == kAnyItem) {
        ui->editOpcode->setText(QStringLiteral("00"));
        ui->editOpcodeMask->setText(QStringLiteral("00"));
        return;
    }
    ui->editOpcode->setText(valueText(index));
    ui->editOpcodeMask->setText(QStringLiteral("FF"));
}

void DALI_TrigObjWidget::on_cbArc_toggled(bool checked)
{
    // The selector bit has changed, so the address byte is computed again: short address 5 goes
    // from 0B to 0A when arc power is switched on.
    on_cbAddr_currentIndexChanged(ui->cbAddr->currentIndex());
    // Emptying the list loses the choice, so its number is kept and selected in the new list:
    // command 5 becomes arc power level 5 and the other way round.
    const int keep = ui->cbData->currentIndex();
    ui->cbData->clear();
    if (checked)
        fillArcPower(ui->cbData);
    else
        fillCommands102(ui->cbData);
    ui->cbData->setCurrentIndex(keep);
}

void DALI_TrigObjWidget::on_cbCustome_toggled(bool checked)
{
    for (QWidget* w : {static_cast<QWidget*>(ui->cbDALICMDType), static_cast<QWidget*>(ui->cbAddr),
                       static_cast<QWidget*>(ui->cbData), static_cast<QWidget*>(ui->cbOpcode),
                       static_cast<QWidget*>(ui->cbArc)})
        w->setEnabled(!checked);
    // The arc power box is shown only in 102 mode for the types before Response: short address,
    // group address and broadcast.
    ui->cbArc->setHidden(!(!is103() && cmdType() >= 0 && cmdType() < Response));
    ui->editAddr->setEnabled(checked);
    ui->editData->setEnabled(checked);
    ui->editOpcode->setEnabled(checked);
    if (checked) {
        // Typed bytes are compared in full, whatever mask a list choice left behind.
        for (QLineEdit* e : {ui->editAddrMask, ui->editDataMask, ui->editOpcodeMask})
            e->setText(QStringLiteral("FF"));
        // The Response type may have hidden the data controls, yet in custom mode the data byte
        // can be typed.
        setDataControlsHidden(false);
        return;
    }
    // Back to the lists, from the command type down, since each choice can refill the lists after
    // it.
    ui->cbDALICMDType->setCurrentIndex(0);
    ui->cbAddr->setCurrentIndex(0);
    ui->cbData->setCurrentIndex(0);
    ui->cbOpcode->setCurrentIndex(0);
    ui->cbArc->setChecked(false);
    if (ui->cbDALIType->currentIndex() < 0)
        ui->cbDALIType->setCurrentIndex(0);
    if (ui->cbDALICMDType->currentIndex() < 0)
        ui->cbDALICMDType->setCurrentIndex(0);
}

void DALI_TrigObjWidget::filterEdit(QLineEdit* edit, const QString& text)
{
    const QString t = EditText(text);
    // Text is set only when the filter changed it. That keeps the cursor in place during valid
    // typing, and the textChanged that setText causes ends here on its second pass.
    if (t != text)
        edit->setText(t);
}

void DALI_TrigObjWidget::on_editAddr_textChanged(const QString& qsTmp) { filterEdit(ui->editAddr, qsTmp); }
void DALI_TrigObjWidget::on_editData_textChanged(const QString& qsTmp) { filterEdit(ui->editData, qsTmp); }
void DALI_TrigObjWidget::on_editOpcode_textChanged(const QString& qsTmp) { filterEdit(ui->editOpcode, qsTmp); }

void DALI_TrigObjWidget::saveToObject()
{
    if (!m_event)
        return;
    DALI_TrigObj& o = *m_event;
    o.fAuxPtn = ui->cbAuxPtn->isChecked();
    o.fAuxMask = ui->cbAuxMask->isChecked();
    o.fBackFrame = ui->cbBackFrame->isChecked();
    o.fDataNot = ui->cbDataNot->isChecked();
    o.fDataRange = ui->cbDataRange->isChecked();
    // Text that does not parse, such as an empty box, gives 0; longer values keep their low byte.
    const auto byte = [](const QLineEdit* e) { return quint8(e->text().toUInt(nullptr, 16) & 0xFF); };
    o.ucAddr = byte(ui->editAddr);
    o.ucAddrMask = byte(ui->editAddrMask);
    o.ucData = byte(ui->editData);
    o.ucDataMask = byte(ui->editDataMask);
    o.ucOpcode = byte(ui->editOpcode);
    o.ucOpcodeMask = byte(ui->editOpcodeMask);
    o.iDaliType = ui->cbDALIType->currentIndex();
    o.iCmdType = ui->cbDALICMDType->currentIndex();
    const int a = ui->cbAddr->currentIndex();
    // For a 102 special command the table row is stored in place of the position; loadFromObject
    // looks the row up again with findData.
    o.iAddrSel = (!is103() && cmdType() == Special102 && a >= 0) ? ui->cbAddr->itemData(a).toInt() : a;
    o.iDataSel = ui->cbData->currentIndex();
    o.iOpcodeSel = ui->cbOpcode->currentIndex();
    o.fArcPower = ui->cbArc->isChecked();
    o.fCustom = ui->cbCustome->isChecked();
    // The base was constructed with configureOnApply false, so the mark is set here, and each save
    // sets it, not just applyToObject.
    o.setConfigured(true);
}

void DALI_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const DALI_TrigObj& o = *m_event;
    ui->cbAuxPtn->setChecked(o.fAuxPtn);
    ui->cbAuxMask->setChecked(o.fAuxMask);
    ui->cbBackFrame->setChecked(o.fBackFrame);
    ui->cbDataNot->setChecked(o.fDataNot);
    ui->cbDataRange->setChecked(o.fDataRange);
    // Emptying and refilling the type list runs the whole chain even when the stored type is the
    // one already shown.
    ui->cbDALIType->clear();
    ui->cbDALIType->addItems({QStringLiteral("102"), QStringLiteral("103")});
    ui->cbDALIType->setCurrentIndex(o.iDaliType);
    // From here each list is set only after the choice that fills it; an index set too early would
    // be lost in the refill.
    ui->cbDALICMDType->setCurrentIndex(o.iCmdType);
    // The toggle swaps the data list between commands and arc power levels, so it comes before the
    // data choice.
    ui->cbArc->setChecked(o.fArcPower);
    if (!is103() && cmdType() == Special102) {
        const int at = ui->cbAddr->findData(o.iAddrSel);
        // A row the list does not hold falls back to the first special command.
        ui->cbAddr->setCurrentIndex(at >= 0 ? at : 0);
    } else {
        ui->cbAddr->setCurrentIndex(o.iAddrSel);
    }
    ui->cbData->setCurrentIndex(o.iDataSel);
    ui->cbOpcode->setCurrentIndex(o.iOpcodeSel);
    // Switching custom mode on sets the masks to FF, so it has to happen before the stored masks
    // are written below.
    ui->cbCustome->setChecked(o.fCustom);
    // The stored bytes win over what the lists produced.
    ui->editAddr->setText(valueText(o.ucAddr));
    ui->editData->setText(valueText(o.ucData));
    ui->editOpcode->setText(valueText(o.ucOpcode));
    ui->editAddrMask->setText(valueText(o.ucAddrMask));
    ui->editDataMask->setText(valueText(o.ucDataMask));
    ui->editOpcodeMask->setText(valueText(o.ucOpcodeMask));
}

void DALI_TrigObjWidget::resetFields()
{
    for (QComboBox* b : {ui->cbDALIType, ui->cbDALICMDType, ui->cbAddr, ui->cbData, ui->cbOpcode})
        b->setCurrentIndex(0);
    ui->cbArc->setChecked(false);
    ui->cbCustome->setChecked(false);
    // Selecting an item that is already current sends no signal, so the type handler is called
    // directly. It rebuilds the command types and through them the lists below; the event keeps
    // its old values until the next save.
    on_cbDALIType_currentIndexChanged(0);
}
