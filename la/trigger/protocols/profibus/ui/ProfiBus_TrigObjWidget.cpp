/*
 * Edits one telegram event through a grid of label and edit pairs laid out from
 * ProfiBusFrameKinds. Choosing a frame kind runs applyFrameKind, which shows and fills the pairs
 * and has relabelFields name them. loadFromObject takes the same path before it puts in the
 * event's bytes, and saveToObject reads the pairs back. m_updating is up while code sets the
 * widgets, so the slots ignore those changes.
 */
#include "la/trigger/protocols/profibus/ui/ProfiBus_TrigObjWidget.h"

#include "la/trigger/ui/ClauseWidgets.h"
#include "la/trigger/ui/TrigValueText.h"

#include "ui_ProfiBus_TrigObjWidget.h"

using namespace ProfibusTrig;

namespace {
const QString kDontCare = QStringLiteral("XXh");
} // namespace

ProfiBus_TrigObjWidget::ProfiBus_TrigObjWidget(ProfiBus_TrigObj* event, QWidget* parent)
    : TrigEventEditor(event, false, parent), ui(new Ui::ProfiBus_TrigObjWidget), m_event(event)
{
    // Raised before setupUi and the filling of the combo box: adding the first item moves the
    // index from -1 to 0, which would start a layout before the edits are bound.
    m_updating = true;
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    for (const FrameKind& k : ProfiBusFrameKinds)
        ui->cbSDSel->addItem(QLatin1String(k.name));
    bindFieldWidgets();
    // A box is named by the label the frame kind gives it.
    for (int k = 0; k < kMaxFields; ++k)
        addValueBox(m_edits[k], 8, m_labels[k]);
    m_updating = false;
    hide();
}

ProfiBus_TrigObjWidget::~ProfiBus_TrigObjWidget() = default;

void ProfiBus_TrigObjWidget::bindFieldWidgets()
{
    for (int k = 0; k < kMaxFields; ++k) {
        m_edits[k] = findChild<QLineEdit*>(QStringLiteral("ed_%1").arg(k + 1));
        m_labels[k] = findChild<QLabel*>(QStringLiteral("lb_%1").arg(k + 1));
    }
}

QLineEdit* ProfiBus_TrigObjWidget::fieldEdit(int k) const { return k >= 1 && k <= kMaxFields ? m_edits[k - 1] : nullptr; }
QLabel* ProfiBus_TrigObjWidget::fieldLabel(int k) const { return k >= 1 && k <= kMaxFields ? m_labels[k - 1] : nullptr; }
QComboBox* ProfiBus_TrigObjWidget::kindBox() const { return ui->cbSDSel; }
QCheckBox* ProfiBus_TrigObjWidget::anyOffsetBox() const { return ui->ckAnyOfs; }
QSpinBox* ProfiBus_TrigObjWidget::offsetBox() const { return ui->spOffset; }

// Gives each field of the kind as many consecutive pairs as it has edits. A default text is
// written each time; with reset false, a field without one keeps what its pairs held under the
// previous kind.
void ProfiBus_TrigObjWidget::applyFrameKind(bool reset)
{
    const int kind = ui->cbSDSel->currentIndex();
    // A kind already laid out is skipped, which keeps the texts; m_lastKind is set to -1 to force
    // a fresh layout.
    if (kind == m_lastKind || kind < 0 || kind >= kFrameKinds)
        return;
    // Restored at the end, not cleared: loadFromObject calls this with the flag already up and
    // still has widgets to set.
    const bool wasUpdating = m_updating;
    m_updating = true;
    m_lastKind = kind;
    const FrameKind& fk = ProfiBusFrameKinds[kind];
    // The running pair must agree with the table's one-based firstEdit, by which saving and
    // loading find the edits: after a first field with one edit, the second starts at pair 1, so
    // its firstEdit is 2.
    int pair = 0;
    for (int f = 0; f < fk.fieldCount; ++f) {
        const FrameField& field = fk.fields[f];
        for (int e = 0; e < field.edits && pair < kMaxFields; ++e, ++pair) {
            if (field.defaultText)
                m_edits[pair]->setText(QLatin1String(field.defaultText));
            else if (reset)
                m_edits[pair]->setText(kDontCare);
            m_edits[pair]->setVisible(true);
            m_labels[pair]->setVisible(true);
            m_edits[pair]->setEnabled(field.kind != FieldKind::Shown);
        }
    }
    for (; pair < kMaxFields; ++pair) {
        m_edits[pair]->setVisible(false);
        m_labels[pair]->setVisible(false);
    }
    const bool data = HasDataField(kind);
    ui->ckAnyOfs->setVisible(data);
    ui->spOffset->setVisible(data);
    relabelFields();
    m_checker->checkAll();
    m_updating = wasUpdating;
}

// Numbers the data labels upwards from the offset: offset 3 gives 3+, 4+, 5+ when any offset is
// allowed, and 3, 4, 5 when it is fixed. It follows m_lastKind, so before the first layout it does
// nothing.
void ProfiBus_TrigObjWidget::relabelFields()
{
    const int kind = m_lastKind;
    if (kind < 0 || kind >= kFrameKinds)
        return;
    const FrameKind& fk = ProfiBusFrameKinds[kind];
    int pair = 0;
    int number = ui->spOffset->value();
    const QString plus = ui->ckAnyOfs->isChecked() ? QStringLiteral("+") : QString();
    for (int f = 0; f < fk.fieldCount; ++f) {
        const FrameField& field = fk.fields[f];
        for (int e = 0; e < field.edits && pair < kMaxFields; ++e, ++pair) {
            QString text = QLatin1String(field.label);
            if (field.kind == FieldKind::Data)
                text += QStringLiteral(" %1").arg(number++) + plus;
            m_labels[pair]->setText(text);
        }
    }
}

void ProfiBus_TrigObjWidget::on_cbSDSel_currentIndexChanged(int)
{
    if (!m_updating)
        applyFrameKind(true);
}

void ProfiBus_TrigObjWidget::on_ckAnyOfs_clicked()
{
    if (!m_updating)
        relabelFields();
}

void ProfiBus_TrigObjWidget::on_spOffset_valueChanged(int)
{
    if (!m_updating)
        relabelFields();
}

void ProfiBus_TrigObjWidget::resetFields()
{
    const bool wasUpdating = m_updating;
    m_updating = true;
    // The kind and offset controls are set before the layout, because relabelFields, called near
    // its end, reads the offset for the data labels.
    ui->cbSDSel->setCurrentIndex(0);
    ui->ckAnyOfs->setChecked(true);
    ui->spOffset->setValue(0);
    m_updating = wasUpdating;
    m_lastKind = -1;   // laid out again with the reset texts, also when SD1 shows already
    applyFrameKind(true);
}

void ProfiBus_TrigObjWidget::saveToObject()
{
    if (!m_event)
        return;
    ProfiBus_TrigObj& e = *m_event;
    const int kind = qBound(0, ui->cbSDSel->currentIndex(), kFrameKinds - 1);
    const FrameKind& fk = ProfiBusFrameKinds[kind];
    e.frameKind = quint8(kind);
    e.sdCode = fk.code;
    e.sdMask = 0xFF;
    int headers = 0, dataCount = 0;
    for (int f = 0; f < fk.fieldCount; ++f) {
        const FrameField& field = fk.fields[f];
        if (field.kind == FieldKind::Data) {
            for (int i = 0; i < field.edits && i < 8; ++i) {
                quint32 v = 0, m = 0;
                const QString text = QString::fromLatin1(m_edits[field.firstEdit - 1 + i]->text().toLatin1());
                // A text that fails the check is stored with mask 0 and does not stop the save.
                if (!cEditValueChecker::validate(text, 8) || !TrigValueText::toWord(text, 8, &v, &m))
                    v = m = 0;
                e.dataValues[field.position + i] = quint8(v & m);
                e.dataMasks[field.position + i] = quint8(m);
                // The count runs to the last byte with a mask, so unmasked bytes before it are
                // included and those after it are dropped: masks on bytes 1 and 3 only give 3, no
                // masks give 0.
                if (m)
                    dataCount = i + 1;
            }
            e.dataCount = quint8(dataCount);
        } else if (field.kind == FieldKind::Header) {
            quint32 v = 0, m = 0;
            const QString text = m_edits[field.firstEdit - 1]->text();
            if (!cEditValueChecker::validate(text, 8) || !TrigValueText::toWord(text, 8, &v, &m))
                v = m = 0;
            // Header bytes share one 64-bit word by position: position 2 gives shift 16, and only
            // bits 16 to 23 are cleared and replaced.
            const int shift = 8 * field.position;
            e.headerValues = (e.headerValues & ~(0xFFull << shift)) | (quint64(v & m & 0xFF) << shift);
            e.headerMasks = (e.headerMasks & ~(0xFFull << shift)) | (quint64(m & 0xFF) << shift);
            ++headers;
        }
    }
    e.headerCount = quint8(headers & 0x07);
    // Without this, a kind with no data field would keep the count saved for an earlier kind.
    if (!HasDataField(kind))
        e.dataCount = 0;
    e.offsetFixed = !ui->ckAnyOfs->isChecked();
    e.dataOffset = quint8(ui->spOffset->value());
    e.setConfigured(true);
}

void ProfiBus_TrigObjWidget::loadFromObject()
{
    if (!m_event)
        return;
    const ProfiBus_TrigObj& e = *m_event;
    const bool wasUpdating = m_updating;
    m_updating = true;
    const int kind = e.frameKind < kFrameKinds ? e.frameKind : 0;
    ui->cbSDSel->setCurrentIndex(kind);
    // Has to come before the stored bytes are written, since its default and reset texts would
    // replace them.
    applyFrameKind(true);
    const FrameKind& fk = ProfiBusFrameKinds[kind];
    for (int f = 0; f < fk.fieldCount; ++f) {
        const FrameField& field = fk.fields[f];
        if (field.kind == FieldKind::Data) {
            for (int i = 0; i < field.edits && i < 8; ++i)
                m_edits[field.firstEdit - 1 + i]->setText(
                    TrigValueText::fromWord(e.dataValues[field.position + i], e.dataMasks[field.position + i], 8));
        } else if (field.kind == FieldKind::Header) {
            const int shift = 8 * field.position;
            m_edits[field.firstEdit - 1]->setText(TrigValueText::fromWord(
                quint32((e.headerValues >> shift) & 0xFF), quint32((e.headerMasks >> shift) & 0xFF), 8));
        }
    }
    ui->ckAnyOfs->setChecked(!e.offsetFixed);
    ui->spOffset->setValue(e.dataOffset);
    // The slots ignored the offset changes above, so the labels are renewed here.
    relabelFields();
    m_checker->checkAll();
    m_updating = wasUpdating;
}
