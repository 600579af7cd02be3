/*
 * Converts between the boxes of one event editor and the packed value and mask words of its
 * BissC_TrigObj. saveToObject and loadFromObject mirror each other, so a change to the bit layout
 * in one has to be made in the other. Two choices decide what can be entered: the type of data,
 * which arrives through applyDataType, and the CTS box, whose slot relabels and refills the
 * command group. Both paths end in updateEnables, which settles the data boxes and the bypass
 * count. The on_ slots are connected by name in setupUi, so setting a box from code can run them.
 */
#include "la/trigger/protocols/bissc/ui/BissC_TrigObjWidget.h"

#include "la/trigger/ui/ClauseWidgets.h"
#include "la/trigger/ui/TrigValueText.h"

#include "ui_BissC_TrigObjWidget.h"

#include <QComboBox>

using namespace BissCTrig;

namespace {
const QString kX = QStringLiteral("XXh");
const QString kDontCare = QStringLiteral("Don't care(Xh)");
} // namespace

BissC_TrigObjWidget::BissC_TrigObjWidget(BissC_TrigObj* event, QWidget* parent)
    : TrigEventEditor(event, false, parent), ui(new Ui::BissC_TrigObjWidget), m_event(event)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_data = {ui->edData, ui->edData_2, ui->edData_3, ui->edData_4,
              ui->edData_5, ui->edData_6, ui->edData_7, ui->edData_8};
    for (QWidget* w : {static_cast<QWidget*>(ui->leIDS), static_cast<QWidget*>(ui->leIDL), static_cast<QWidget*>(ui->cbCMD),
                       static_cast<QWidget*>(ui->cbCTS), static_cast<QWidget*>(ui->cbDataSize),
                       static_cast<QWidget*>(ui->spBypass)})
        w->setFont(QFont(QStringLiteral("Arial"), 9));
    {
        // The first item added to an empty combo box moves its index to 0 and emits
        // currentIndexChanged. Blocking the signal keeps the slot from running on a half-built
        // editor, so the command list is filled by a direct call below.
        const QSignalBlocker block(ui->cbCTS);
        ui->cbCTS->addItem(kDontCare, -1);
        ui->cbCTS->addItem(tr("Commands(0h)"), 0);
        ui->cbCTS->addItem(tr("Register Communication(1h)"), 1);
    }
    fillCommands(3);
    {
        const QSignalBlocker block(ui->cbDataSize);
        for (int n = 0; n <= kDataBytes; ++n)
            ui->cbDataSize->addItem(QString::number(n));
    }
    ui->spBypass->setRange(0, kMaxBypass);
    // The editor fits the object tabs of the program editor.
    for (QLineEdit* e : m_data)
        e->setFixedWidth(46);
    ui->leIDS->setMaximumWidth(70);
    ui->leIDL->setMaximumWidth(70);
    for (QComboBox* c : {ui->cbCTS, ui->cbCMD, ui->cbDataSize}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(c == ui->cbCTS ? 20 : 6);
    }
    setMaximumWidth(285);
    addValueBox(ui->leIDS, 8, tr("IDS"));
    addValueBox(ui->leIDL, 8, tr("IDL"));
    for (int k = 0; k < m_data.size(); ++k)
        addValueBox(m_data[k], 8, tr("Data %1").arg(k + 1));
    resetFields();
    hide();
}

// Defined here, where the generated Ui class is complete, because unique_ptr needs the full type
// to delete it.
BissC_TrigObjWidget::~BissC_TrigObjWidget() = default;

QComboBox* BissC_TrigObjWidget::ctsBox() const { return ui->cbCTS; }
QComboBox* BissC_TrigObjWidget::cmdBox() const { return ui->cbCMD; }
QComboBox* BissC_TrigObjWidget::dataSizeBox() const { return ui->cbDataSize; }
QLineEdit* BissC_TrigObjWidget::idsEdit() const { return ui->leIDS; }
QLineEdit* BissC_TrigObjWidget::idlEdit() const { return ui->leIDL; }

bool BissC_TrigObjWidget::registerCommunication() const { return ui->cbCTS->currentIndex() == 2; }

// Index 0 is "Don't care" and index n stands for the value n - 1: with last = 3, 02h sits at index
// 3. Saving and loading both rely on this shift. The old selection is lost.
void BissC_TrigObjWidget::fillCommands(int last)
{
    const QSignalBlocker block(ui->cbCMD);
    ui->cbCMD->clear();
    ui->cbCMD->addItem(kDontCare, -1);
    for (int v = 0; v <= last; ++v)
        ui->cbCMD->addItem(QString::asprintf("%02Xh", v), v);
    ui->cbCMD->setCurrentIndex(0);
}

// Switches the command group between its two meanings. An 8-bit IDS and a 7-bit ADR share one box,
// and CMD and ID share one list, so both are reset here; code that sets CTS must do so before
// filling either.
void BissC_TrigObjWidget::on_cbCTS_currentIndexChanged(int index)
{
    const bool reg = index == 2;
    ui->gbCommands->setTitle(reg ? tr("Register Communication") : tr("Commands"));
    ui->lbIDS->setText(reg ? tr("ADR") : tr("IDS"));
    ui->lbCMD->setText(reg ? tr("ID") : tr("CMD"));
    ui->leIDS->setText(kX);
    // Register communication carries bypass and data; a command only on the slave's side.
    const bool data = reg || (m_event && m_event->dataType == Cds);
    for (QWidget* w : {static_cast<QWidget*>(ui->cbByPass), static_cast<QWidget*>(ui->spBypass),
                       static_cast<QWidget*>(ui->lbBypass), static_cast<QWidget*>(ui->gbDataHex)})
        w->setEnabled(data);
    fillCommands(reg ? 6 : 3);
    updateEnables();
}

// Resets the boxes that the new type does not use, so that stale entries do not reach the event on
// the next save. For CDM the data boxes are reset even under register communication, so stored
// values have to be loaded after this call, not before it.
void BissC_TrigObjWidget::applyDataType(int type)
{
    if (type == Cds) {
        ui->gbIDL->setEnabled(true);
        for (QWidget* w : {static_cast<QWidget*>(ui->cbByPass), static_cast<QWidget*>(ui->spBypass),
                           static_cast<QWidget*>(ui->lbBypass), static_cast<QWidget*>(ui->gbDataHex)})
            w->setEnabled(true);
        ui->gbCommands->setEnabled(false);
        ui->leIDS->setText(kX);
        ui->cbCMD->setCurrentIndex(0);
        ui->gbCTS->setEnabled(false);
        // If this changes the index, the CTS slot runs and reads m_event->dataType. That field
        // must already hold CDS, or the slot would disable the bypass and data groups enabled
        // above.
        ui->cbCTS->setCurrentIndex(0);
    } else {
        ui->gbIDL->setEnabled(false);
        ui->leIDL->setText(kX);
        const bool data = registerCommunication();
        for (QWidget* w : {static_cast<QWidget*>(ui->cbByPass), static_cast<QWidget*>(ui->spBypass),
                           static_cast<QWidget*>(ui->lbBypass), static_cast<QWidget*>(ui->gbDataHex)})
            w->setEnabled(data);
        for (QLineEdit* e : m_data)
            e->setText(kX);
        ui->gbCommands->setEnabled(true);
        ui->leIDS->setEnabled(true);
        ui->cbCMD->setEnabled(true);
        ui->gbCTS->setEnabled(true);
    }
    updateEnables();
}

void BissC_TrigObjWidget::updateEnables()
{
    const int n = ui->cbDataSize->currentIndex();
    // A size of 3 opens boxes 0 to 2; a size of 0 closes them all.
    for (int k = 0; k < m_data.size(); ++k)
        m_data[k]->setEnabled(k + 1 <= n);
    // isEnabled is also false when a parent is disabled, so the count opens only if bypass is
    // ticked and the current type or CTS choice allows it.
    ui->spBypass->setEnabled(ui->cbByPass->isChecked() && ui->cbByPass->isEnabled());
    ui->lbBypass->setEnabled(ui->cbByPass->isChecked() && ui->cbByPass->isEnabled());
    updateGeometry();
    m_checker->checkAll();
}

void BissC_TrigObjWidget::on_cbByPass_clicked() { updateEnables(); }

void BissC_TrigObjWidget::on_cbDataSize_currentIndexChanged(int) { updateEnables(); }

void BissC_TrigObjWidget::saveToObject()
{
    if (!m_event)
        return;
    BissC_TrigObj& e = *m_event;
    const int cts = ui->cbCTS->currentIndex();
    // "Don't care" stores a CTS value of 0, so such an event is packed in the command layout
    // below.
    e.ctsCompared = cts > 0 ? 1 : 0;
    e.ctsValue = cts > 0 ? quint8(cts - 1) : 0;
    const int cmd = ui->cbCMD->currentIndex();
    quint32 v = 0, m = 0;
    // The box is checked at 8 bits: an address keeps its low seven.
    TrigValueText::toWord(ui->leIDS->text(), 8, &v, &m);
    if (e.ctsValue == 1) {
        // The address takes bits 0-6 and the ID bits 7-9. ID 02h (index 3) with ADR 15h gives 2 *
        // 128 + 21 = 277. A selected ID adds 0x380 to the mask.
        v &= 0x7F;
        m &= 0x7F;
        e.valueWord = quint16(cmd > 0 ? (cmd - 1) * 128 + int(v) : int(v));
        e.maskWord = quint16(m | (cmd > 0 ? 0x380u : 0u));
    } else {
        // CMD takes bits 0-1 and IDS bits 2-9. CMD 02h (index 3) with IDS 10h gives 16 * 4 + 2 =
        // 66.
        e.valueWord = quint16(v * 4 + (cmd > 0 ? quint32(cmd - 1) : 0u));
        e.maskWord = quint16(m * 4 + (cmd > 0 ? 3u : 0u));
    }
    TrigValueText::toWord(ui->leIDL->text(), 8, &v, &m);
    e.idlValue = quint8(v);
    e.idlMask = quint8(m);
    const int n = qBound(0, ui->cbDataSize->currentIndex(), kDataBytes);
    for (int k = 0; k < kDataBytes; ++k) {
        // Bytes past the chosen size get a zero value and mask, so text left in a closed box is
        // not stored.
        e.dataValue[k] = e.dataMask[k] = 0;
        if (k < n) {
            TrigValueText::toWord(m_data[k]->text(), 8, &v, &m);
            e.dataValue[k] = quint8(v);
            e.dataMask[k] = quint8(m);
        }
    }
    e.dataCount = quint8(n);
    e.bypassCount = quint8(ui->spBypass->value());
    e.bypassOn = ui->cbByPass->isChecked() ? 1 : 0;
    e.setConfigured(true);
}

void BissC_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const BissC_TrigObj& e = *m_event;
    // CTS goes first: a changed index runs the slot that refills CMD and clears IDS, and
    // registerCommunication() reads the new index.
    ui->cbCTS->setCurrentIndex(e.ctsCompared ? e.ctsValue + 1 : 0);
    if (registerCommunication()) {
        // Undoes the packing: 277 / 128 = 2 selects index 3, and 277 & 0x7F = 21 is address 15h.
        // One mask bit set in the ID field is enough to count as a selected ID.
        ui->cbCMD->setCurrentIndex((e.maskWord & 0x380) ? ((e.valueWord / 128) % 8) + 1 : 0);
        ui->leIDS->setText(TrigValueText::fromWord(e.valueWord & 0x7F, e.maskWord & 0x7F, 7));
    } else {
        ui->cbCMD->setCurrentIndex((e.maskWord & 3) ? (e.valueWord % 4) + 1 : 0);
        ui->leIDS->setText(TrigValueText::fromWord((e.valueWord >> 2) & 0xFF, (e.maskWord >> 2) & 0xFF, 8));
    }
    ui->leIDL->setText(TrigValueText::fromWord(e.idlValue, e.idlMask, 8));
    for (int k = 0; k < kDataBytes; ++k)
        m_data[k]->setText(TrigValueText::fromWord(e.dataValue[k], e.dataMask[k], 8));
    {
        // The signal is blocked because the closing updateEnables does the slot's work once the
        // bypass boxes are set too.
        const QSignalBlocker block(ui->cbDataSize);
        ui->cbDataSize->setCurrentIndex(qBound(0, int(e.dataCount), kDataBytes));
    }
    ui->spBypass->setValue(e.bypassCount);
    ui->cbByPass->setChecked(e.bypassOn != 0);
    updateEnables();
}

void BissC_TrigObjWidget::resetFields()
{
    ui->cbCTS->setCurrentIndex(0);
    ui->leIDS->setText(kX);
    ui->cbCMD->setCurrentIndex(0);
    ui->leIDL->setText(kX);
    for (QLineEdit* e : m_data)
        e->setText(kX);
    {
        const QSignalBlocker block(ui->cbDataSize);
        ui->cbDataSize->setCurrentIndex(0);
    }
    ui->spBypass->setValue(0);
    ui->cbByPass->setChecked(false);
    updateEnables();
}
