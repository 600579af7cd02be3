/*
 * Builds and runs the modal dialogs for the single level, pulse width and timeout triggers. Each
 * one edits a private copy of the trigger form in m_form, and its OK slot builds the new form,
 * stores the user's entries in the settings block and puts the pass count in the record. The
 * runner at the end creates the dialog for the session's type, feeds it labels first and settings
 * last, and copies the results back only after OK. The value dialogs move data two ways,
 * refreshControls from members to widgets and readControls from widgets to members, and m_guard
 * keeps the first from setting off the second.
 */
#include "la/trigger/ui/BasicTrigDialogs.h"

#include "ui_LaTrigSingle.h"
#include "ui_LaTrigTimeout.h"
#include "ui_LaTrigWidth.h"

#include "core/base/Helpers.h"
#include "la/trigger/TimingClock.h"
#include "la/trigger/ui/LaChannelTrigger.h"
#include "la/waveform/LaWaveformRecords.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <cstring>

namespace {

const char* const kValueMark = "QLineEdit { background: rgb(255, 128, 128); }";

// The value cell of the label table: a condition menu for one channel, a text for a bus.
class LaLabelModelItemDelegate : public QStyledItemDelegate
{
public:
    LaLabelModelItemDelegate(LaLabelModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Only the value column of a one-channel row gets the menu. The other two editor functions
        // test the editor's type instead of the row, so this choice decides how the cell is read
        // and written too.
        if (index.column() == 2 && m_model->isSingleChannel(index.row())) {
            auto* cb = new QComboBox(parent);
            cb->addItems(laChannelConditionNames());
            return cb;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* cb = qobject_cast<QComboBox*>(editor)) {
            // On a menu that is not editable, a text missing from the list leaves the selection as
            // it was.
            cb->setCurrentText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* cb = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, cb->currentText());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    // Light blue cells (a shade darker for bus and protocol rows), texts 5 pixels
    // in; the value of a channel row is its condition icon, of a bus its pattern.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int kind = index.data(LaLabelModel::KindRole).toInt();
        // A factor below 100 makes QColor::darker return a lighter color, so 90 brightens the base
        // blue and the 110 below darkens it for rows of a nonzero kind.
        QColor back = QColor(200, 229, 255).darker(90);
        if (kind != 0)
            back = back.darker(110);
        // Saved and restored because the view paints its cells with one painter, and the font and
        // pen set here would carry over to the next cell.
        painter->save();
        painter->fillRect(option.rect, (option.state & QStyle::State_Selected) ? option.palette.highlight() : QBrush(back));
        const QRect text = option.rect.adjusted(5, 0, 0, 0);
        if (index.column() == 2 && kind == 0) {
            const QPixmap strip = index.data(LaLabelModel::IconStripRole).value<QPixmap>();
            painter->drawPixmap(text.left(), text.top() + (text.height() - strip.height()) / 2, strip);
        } else {
            // Italics mark the rows of a nonzero kind, except in their value column.
            QFont f = option.font;
            f.setItalic(kind != 0 && index.column() != 2);
            painter->setFont(f);
            painter->setPen(option.palette.color((option.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                          : QPalette::Text));
            const QString s = index.column() == 2 ? index.data(LaLabelModel::PatternRole).toString()
                                                  : index.data(Qt::DisplayRole).toString();
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, s);
        }
        painter->restore();
    }

private:
    // Not owned. LaTrigSingle::setLabels replaces the model and this delegate together, so the
    // pointer has to match the model shown in the table.
    LaLabelModel* m_model;
};

// Call it after setupUi: findChildren reaches only the edits that exist by then, and edits added
// later would miss the font.
void fixedDialog(QDialog* d)
{
    d->setWindowFlags((d->windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    // The edits are marked with style sheets, which would otherwise drop the dialog's font.
    for (QLineEdit* e : d->findChildren<QLineEdit*>())
        e->setFont(d->font());
}

} // namespace

VirtualMultiTrig_UI::VirtualMultiTrig_UI(TRIG_RECORD* record, QWidget* parent) : QDialog(parent), m_record(record)
{
    // Gives m_form defined contents from the start, since the dialog may be run without
    // setTriggerBuffer being called. The record may be null, and the dialogs below test it before
    // each use.
    basicFormDefault(m_form);
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
}

// ---------------------------------------------------------------------------
LaTrigSingle::LaTrigSingle(TRIG_RECORD* record, int channelCount, quint8 unused, QWidget* parent)
    : VirtualMultiTrig_UI(record, parent), ui(new Ui::LaTrigSingle)
{
    ui->setupUi(this);
    fixedDialog(this);
    // The row is a child of the channel page, which deletes it. No layout places it, so its
    // geometry is set by hand when the dialog is shown or resized and when the user returns to
    // this tab.
    m_rows[0] = new LaChannelTrigger(channelCount, unused, ui->tbChannel);
    if (m_record)
        m_rows[0]->fromTriggerWords(0, m_record->basicForm());
    ui->spPassCount->setRange(0, 0xFFFFF);
    ui->spPassCount->setValue(m_record ? qBound(0, m_record->i32PassCount, 0xFFFFF) : 0);
    ui->spPassCount->setEnabled(true);
    ui->lbPassCount->setEnabled(true);
    ui->cbTrigDelayUnit->addItems({QStringLiteral("ns"), QStringLiteral("us"), QStringLiteral("ms"), QStringLiteral("s")});
    ui->lbTrigDelay->hide();
    ui->edTrigDelay->hide();
    ui->cbTrigDelayUnit->hide();
    // The tab slot does nothing while there is no label model, so choosing the first tab here
    // converts no conditions.
    ui->tbSelectType->setCurrentIndex(0);
}

LaTrigSingle::~LaTrigSingle() = default;

void LaTrigSingle::setLabels(const LaTrigLabels& labels)
{
    VirtualMultiTrig_UI::setLabels(labels);
    // May be called again with other labels: the old model and delegate go before new ones are
    // made. The new model starts from m_form, so conditions already loaded show up under the new
    // labels.
    delete m_model;
    delete m_delegate;
    m_model = new LaLabelModel(labels, m_form, 0, this);
    m_delegate = new LaLabelModelItemDelegate(m_model, this);
    ui->tbLabelSetting->setModel(m_model);
    ui->tbLabelSetting->setItemDelegate(m_delegate);
    const QFontMetrics fm(font());
    // Widths come after setModel, because a header ignores a resize of columns it does not have
    // yet.
    ui->tbLabelSetting->setColumnWidth(0, 15 * fm.horizontalAdvance(QLatin1Char('M')));
    ui->tbLabelSetting->setColumnWidth(1, fm.horizontalAdvance(QStringLiteral("Channel")) + 15);
    ui->tbLabelSetting->setColumnWidth(2, 15 * fm.horizontalAdvance(QLatin1Char('M')));
}

// Feeds one form to both editors, so the channel page and the label table start from the same
// conditions. The argument must point to at least kTrigBasicFormSize bytes.
void LaTrigSingle::setTriggerBuffer(const quint8* form)
{
    std::memcpy(m_form, form, kTrigBasicFormSize);
    m_rows[0]->fromTriggerWords(0, m_form);
    if (m_model)
        m_model->setTriggerConditions(m_form);
}

quint8* LaTrigSingle::triggerBuffer(quint8* out)
{
    // On the label tab the table's conditions are written into m_form before the copy. On the
    // channel tab m_form goes out as it stands; edits in the channel row get there through OK or a
    // change of tab.
    if (ui->tbSelectType->currentIndex() == 1 && m_model)
        m_model->getTriggerConditions(m_form);
    std::memcpy(out, m_form, kTrigBasicFormSize);
    return out;
}

void LaTrigSingle::setSettingsBlock(quint8* block)
{
    VirtualMultiTrig_UI::setSettingsBlock(block);
    if (!block)
        return;
    // Byte 0 of the block holds the tab that was open at the last OK. The guard stops the tab slot
    // from converting conditions while the tab is being restored, and a byte at or above the tab
    // count leaves the current tab open.
    m_guard = true;
    if (block[0] < ui->tbSelectType->count())
        ui->tbSelectType->setCurrentIndex(block[0]);
    m_guard = false;
}

// Carries the conditions from the page being left to the page being opened. They are read into a
// fresh default form, from the channel row when the label tab opens and from the table otherwise,
// and then loaded into both editors.
void LaTrigSingle::on_tbSelectType_currentChanged(int index)
{
    if (!m_model || m_guard)
        return;
    quint8 form[kTrigBasicFormSize];
    basicFormDefault(form);
    if (index == 1) {
        m_rows[0]->toTriggerWords(0, form);
    } else {
        m_model->getTriggerConditions(form);
        m_rows[0]->setGeometry(ui->tbChannel->rect());
    }
    setTriggerBuffer(form);
}

void LaTrigSingle::on_tbLabelSetting_clicked(const QModelIndex& index)
{
    // A click on any column opens the editor of the value column in that row.
    ui->tbLabelSetting->edit(index.sibling(index.row(), 2));
}

void LaTrigSingle::on_bnCancel_clicked()
{
    reject();
}

void LaTrigSingle::on_bnOK_clicked()
{
    // Only the visible tab is read. Its words go into a separate default form, from which
    // buildSingleLevelForm makes the final m_form.
    quint8 words[kTrigBasicFormSize];
    basicFormDefault(words);
    if (ui->tbSelectType->currentIndex() == 1 && m_model)
        m_model->getTriggerConditions(words);
    else
        m_rows[0]->toTriggerWords(0, words);
    buildSingleLevelForm(m_form, words);
    if (m_settings)
        m_settings[0] = quint8(ui->tbSelectType->currentIndex());
    if (m_record)
        m_record->i32PassCount = ui->spPassCount->value();
    // Kept in the dialog as well as in the record, because the runner reads passCount() and there
    // may be no record.
    m_passCount = ui->spPassCount->value();
    m_usedChannels.clear();
    accept();
}

// Resets both editors, since OK reads whichever is showing. The pass count goes to 0 here, whereas
// the Default buttons of the timeout and width dialogs keep it.
void LaTrigSingle::on_bnDefault_clicked()
{
    m_rows[0]->clearAll();
    if (m_model)
        m_model->resetTriggerConditions();
    ui->spPassCount->setValue(0);
    ui->edTrigDelay->setText(QStringLiteral("0"));
    ui->cbTrigDelayUnit->setCurrentIndex(0);
}

// Keeps edge conditions in one row at a time: the row that sent the signal keeps its edges and the
// other rows lose theirs. Called directly, without a sender, it clears them all.
void LaTrigSingle::on_SelEdgeTrig()
{
    for (LaChannelTrigger* row : m_rows) {
        if (row && row != sender())
            row->clearEdges();
    }
}

void LaTrigSingle::keyPressEvent(QKeyEvent* event)
{
    // QDialog would answer Enter by pressing its default button, which could close the dialog
    // while a value is being typed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    VirtualMultiTrig_UI::keyPressEvent(event);
}

void LaTrigSingle::showEvent(QShowEvent* event)
{
    VirtualMultiTrig_UI::showEvent(event);
    m_rows[0]->setGeometry(ui->tbChannel->rect());
}

void LaTrigSingle::resizeEvent(QResizeEvent* event)
{
    VirtualMultiTrig_UI::resizeEvent(event);
    m_rows[0]->setGeometry(ui->tbChannel->rect());
}

// ---------------------------------------------------------------------------
BasicPattern LaLabelValueDialog::patternOfLabel(int index, quint64 value) const
{
    // The index is the position in the label box, which fillLabelBox fills in list order. An empty
    // box reports -1 and gets a default pattern.
    if (index < 0 || index >= m_labels.size())
        return BasicPattern();
    return basicPatternOf(laTrigLabelChannels(m_labels[index]), value, m_channelShift != 0);
}

void LaLabelValueDialog::setTriggerBuffer(const quint8* form)
{
    std::memcpy(m_form, form, kTrigBasicFormSize);
}

quint8* LaLabelValueDialog::triggerBuffer(quint8* out)
{
    std::memcpy(out, m_form, kTrigBasicFormSize);
    return out;
}

void LaLabelValueDialog::fillLabelBox(QComboBox* box, const LaTrigLabels& labels)
{
    VirtualMultiTrig_UI::setLabels(labels);
    // Clearing and filling the box changes its current index, and the slots would then copy
    // half-filled controls into the members. The old guard value is put back instead of false, so
    // a caller that holds the guard keeps it.
    const bool guard = m_guard;
    m_guard = true;
    box->clear();
    for (const LaTrigLabel& l : labels)
        box->addItem(l.name);
    m_guard = guard;
}

quint64 LaLabelValueDialog::valueOfControls(const QComboBox* valueBox, const QLineEdit* valueEdit) const
{
    // For a width of 1 the menu index is itself the value, as its entries are 0 and 1; qMax turns
    // the -1 of an empty selection into 0. Other widths are read from the text field.
    return m_width == 1 ? quint64(qMax(0, valueBox->currentIndex())) : parseLabelValueText(valueEdit->text());
}

// Sets both widgets but shows one: the menu for widths below 2, the text field from 2 up. Both
// setters can fire change slots, so callers hold m_guard.
void LaLabelValueDialog::showValue(QComboBox* valueBox, QLineEdit* valueEdit) const
{
    valueBox->setCurrentIndex(m_value ? 1 : 0);
    valueBox->setVisible(m_width < 2);
    valueEdit->setVisible(m_width >= 2);
    valueEdit->setText(m_width < 2 ? (m_value ? QStringLiteral("1h") : QStringLiteral("0h"))
                                   : labelValueText(m_value, m_width));
}

// Colors the field when the number exceeds the limit for the label's width. It only marks: the
// value is neither cut nor refused here.
void LaLabelValueDialog::markValue(QLineEdit* valueEdit, const QComboBox* labelBox) const
{
    const quint64 v = parseLabelValueText(valueEdit->text());
    valueEdit->setStyleSheet(v > labelValueLimit(labelWidthOf(labelBox->currentText())) ? QString::fromLatin1(kValueMark)
                                                                                        : QString());
}

QPixmap LaLabelValueDialog::previewBase(const QSize& size) const
{
    // The minimum size keeps the pixmap from being null, on which a QPainter could not start.
    QPixmap pix(size.expandedTo(QSize(40, 40)));
    pix.fill(Qt::black);
    return pix;
}

namespace {
// Scales the drawing to the pixmap: signal between high and low, time arrow in the band below. For
// 200 x 75, xL is 20, xR 180, high 7.5, low 37.5, the band 42.5 to 65 and arrowY 53.75. Members
// are initialized in the order of their declaration, so low must stay ahead of bandTop, and both
// band edges ahead of arrowY.
struct PreviewGeometry {
    int W, H;
    qreal xL, xR, high, low, bandTop, bandBottom, arrowY;
    explicit PreviewGeometry(const QSize& s)
        : W(s.width()), H(s.height()), xL(0.1 * s.width()), xR(0.9 * s.width()), high(0.1 * s.height()),
          low(0.5 * s.height()), bandTop(low + 5), bandBottom(low + 5 + 0.3 * s.height()),
          arrowY((bandTop + bandBottom) / 2)
    {
    }
};

// Draws a double arrow with a gap for the text, which gets 4 pixels of air on each side. From 20
// to 180 with a text 60 wide, tw is 68 and the lines run 20 to 66 and 134 to 180. If the text is
// wider than the arrow, qMax and qMin shrink the lines to nothing instead of letting them pass the
// tips.
void drawArrowWithText(QPainter& p, const PreviewGeometry& g, qreal from, qreal to, const QString& text)
{
    const QFontMetrics fm(p.font());
    const qreal tw = fm.horizontalAdvance(text) + 8;
    const qreal mid = (from + to) / 2;
    p.drawLine(QPointF(from, g.arrowY), QPointF(qMax(from, mid - tw / 2), g.arrowY));
    p.drawLine(QPointF(qMin(to, mid + tw / 2), g.arrowY), QPointF(to, g.arrowY));
    p.drawText(QRectF(mid - tw / 2, g.bandTop, tw, g.bandBottom - g.bandTop), Qt::AlignCenter, text);
    p.drawLine(QPointF(from, g.arrowY), QPointF(from + 5, g.arrowY - 3));
    p.drawLine(QPointF(from, g.arrowY), QPointF(from + 5, g.arrowY + 3));
    p.drawLine(QPointF(to, g.arrowY), QPointF(to - 5, g.arrowY - 3));
    p.drawLine(QPointF(to, g.arrowY), QPointF(to - 5, g.arrowY + 3));
}

QString previewValueText(quint64 value, int width, bool any)
{
    if (any)
        return QStringLiteral("Any");
    // One hex digit for every four bits, rounded up: a width of 10 gives (10 + 3) / 4 = 3 digits,
    // so 2A becomes "02Ah". A single channel shows a bare 0 or 1.
    const QString hex = QString::number(value, 16).toUpper().rightJustified(qMax(1, (width + 3) / 4), QLatin1Char('0'));
    return width > 1 ? hex + QLatin1Char('h') : hex;
}
} // namespace

// ---------------------------------------------------------------------------
LaTrigTimeout::LaTrigTimeout(TRIG_RECORD* record, QWidget* parent)
    : LaLabelValueDialog(record, parent), ui(new Ui::LaTrigTimeout)
{
    ui->setupUi(this);
    fixedDialog(this);
    ui->lbTimeRange->setText(tr("Range") + QStringLiteral(": 1us ") + tr("to") + QStringLiteral(" 10s"));
    ui->cbChValue->addItems({QStringLiteral("0"), QStringLiteral("1")});
    ui->spPassCount->setRange(0, 0xFFFFFF);
    loadDefaults();
    // Read after loadDefaults, which sets the count to 0. The spin box picks it up at the next
    // refreshControls.
    m_passCount = m_record ? m_record->i32PassCount : 0;
    // From here on, changes in the controls reach readControls.
    m_guard = false;
}

LaTrigTimeout::~LaTrigTimeout() = default;

void LaTrigTimeout::loadDefaults()
{
    m_name.clear();
    m_value = 0;
    m_timeNs = 10000;
    m_unit = 2;
    m_width = 1;
    m_passCount = 0;
    m_anyValue = false;
    refreshControls();
    // refreshControls removes the red mark only when there are labels, so it is removed here for
    // the case without any.
    ui->edTimeValue->setStyleSheet(QString());
}

void LaTrigTimeout::setLabels(const LaTrigLabels& labels)
{
    fillLabelBox(ui->cbChLabelSel, labels);
}

// Restores the entries of the last OK. The labels must be set before, because the stored name is
// looked up in the label box; if it is no longer there, everything returns to the defaults,
// including a pass count of 0. A null block leaves the members alone and just refreshes the
// controls.
void LaTrigTimeout::setSettingsBlock(quint8* block)
{
    m_guard = true;
    VirtualMultiTrig_UI::setSettingsBlock(block);
    if (block) {
        TimeoutTrigSettings s;
        // Copied into a struct, because the block is a plain byte pointer that need not be aligned
        // for 64-bit fields.
        std::memcpy(&s, block, sizeof s);
        m_value = s.u64Value;
        // Compared as unsigned, so a stored time with the top bit set ends at the limit instead of
        // turning negative.
        m_timeNs = qint64(qMin<quint64>(s.u64TimeNs, quint64(kTimeoutMaxNs)));
        m_unit = normalTimeUnit(s.i32Unit);
        m_anyValue = s.u8Flags & 1;
        m_name = loadLabelName(s.szLabel);
        m_passCount = m_record ? m_record->i32PassCount : m_passCount;
        if (ui->cbChLabelSel->findText(m_name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            loadDefaults();
    }
    refreshControls();
    m_guard = false;
}

void LaTrigTimeout::refreshControls()
{
    const bool guard = m_guard;
    // Without the guard, the first setter would run readControls, which would overwrite the
    // members still to be shown with the old contents of the other controls.
    m_guard = true;
    const int idx = ui->cbChLabelSel->findText(m_name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (idx >= 0)
        ui->cbChLabelSel->setCurrentIndex(idx);
    // The width is derived from the label name each time, so a value assigned to m_width before
    // this call does not last.
    m_width = labelWidthOf(m_name);
    if (!m_labels.isEmpty()) {
        showValue(ui->cbChValue, ui->edChValue);
        ui->edTimeValue->setText(timeFieldText(m_timeNs, m_unit));
        ui->edTimeValue->setStyleSheet(QString());
    }
    ui->spPassCount->setValue(qBound(0, m_passCount, 0xFFFFFF));
    ui->ckMatch->setChecked(!m_anyValue);
    ui->cbChValue->setEnabled(!m_anyValue);
    ui->edChValue->setEnabled(!m_anyValue);
    ui->pbTimeUnit->setText(timeUnitName(m_unit));
    m_guard = guard;
    drawPreview();
}

// Takes the user's edits into the members and redraws the preview. It returns at once while the
// controls are being filled by code.
void LaTrigTimeout::readControls()
{
    if (m_guard)
        return;
    m_name = ui->cbChLabelSel->currentText();
    m_width = labelWidthOf(m_name);
    m_value = valueOfControls(ui->cbChValue, ui->edChValue);
    ui->cbChValue->setVisible(m_width == 1);
    ui->edChValue->setVisible(m_width != 1);
    double ns = 0;
    if (!parseTimeField(ui->edTimeValue->text(), m_unit, &ns)) {
        // A text that cannot be parsed keeps the last good time, so the preview goes on showing
        // that one.
        ui->edTimeValue->setStyleSheet(QStringLiteral("color:red"));
    } else if (ns > double(kTimeoutMaxNs) || ns < 0) {
        // Beyond the range the instrument counts (negative included): the limit, marked.
        m_timeNs = kTimeoutMaxNs;
        ui->edTimeValue->setStyleSheet(QStringLiteral("color:red"));
    } else {
        m_timeNs = qint64(ns);
        ui->edTimeValue->setStyleSheet(QString());
    }
    m_anyValue = !ui->ckMatch->isChecked();
    drawPreview();
}

void LaTrigTimeout::on_edChValue_textChanged(const QString&)
{
    // Runs even under the guard, so a value put in by refreshControls is marked as well. That
    // function selects the label first, which gives this check the right width.
    markValue(ui->edChValue, ui->cbChLabelSel);
    readControls();
}

void LaTrigTimeout::on_cbChLabelSel_currentIndexChanged(int) { readControls(); }
void LaTrigTimeout::on_cbChValue_currentIndexChanged(int) { readControls(); }
void LaTrigTimeout::on_edTimeValue_textChanged(const QString&) { readControls(); }

void LaTrigTimeout::on_pbTimeUnit_clicked()
{
    // Cycles through units 1 to 4. The text is kept and read again, so the same number now counts
    // in the next unit.
    m_unit = m_unit % 4 + 1;
    ui->pbTimeUnit->setText(timeUnitName(m_unit));
    readControls();
}

// Needs no guard: clicked comes from the user, not from setChecked.
void LaTrigTimeout::on_ckMatch_clicked()
{
    m_anyValue = !ui->ckMatch->isChecked();
    ui->cbChValue->setEnabled(!m_anyValue);
    ui->edChValue->setEnabled(!m_anyValue);
    drawPreview();
}

void LaTrigTimeout::on_bnCancel_clicked() { reject(); }

void LaTrigTimeout::on_bnDefault_clicked()
{
    m_value = 0;
    m_timeNs = 10000;
    m_unit = 2;
    m_width = 1;
    // Taken from the spin box so that refreshControls writes the same count back. The label and
    // the match setting also stay as they are.
    m_passCount = ui->spPassCount->value();
    refreshControls();
}

void LaTrigTimeout::on_bnOK_clicked()
{
    m_name = ui->cbChLabelSel->currentText();
    m_width = labelWidthOf(m_name);
    m_value = valueOfControls(ui->cbChValue, ui->edChValue);
    // Starts at 0 so that the conversion below has a defined input if the text cannot be parsed.
    double ns = 0;
    parseTimeField(ui->edTimeValue->text(), m_unit, &ns);
    const quint64 t = quint64(nsToInt64(ns));
    // A negative time becomes a huge number as quint64 and so ends at the upper limit, the same
    // result as in readControls.
    m_timeNs = qint64(qMin<quint64>(t, quint64(kTimeoutMaxNs)));
    m_anyValue = !ui->ckMatch->isChecked();
    if (m_settings) {
        // Zeroed first, so the bytes of the block that no field sets have a fixed content.
        TimeoutTrigSettings s = {};
        s.u64Value = m_value;
        s.u64TimeNs = quint64(m_timeNs);
        s.i32Unit = m_unit;
        storeLabelName(s.szLabel, m_name);
        s.u8Flags = m_anyValue ? 1 : 0;
        std::memcpy(m_settings, &s, sizeof s);
    }
    const BasicPattern pattern = patternOfLabel(ui->cbChLabelSel->currentIndex(), m_value);
    // The last argument is the length of one clock tick in whole nanoseconds: a clock of 200000000
    // gives 5. The division drops any fraction and needs a clock above zero.
    buildTimeoutForm(m_form, pattern, quint64(m_timeNs), 1000000000ull / TimingClockOf(m_sampleRate));
    if (m_record)
        m_record->i32PassCount = ui->spPassCount->value();
    m_passCount = ui->spPassCount->value();
    accept();
}

void LaTrigTimeout::showEvent(QShowEvent* event)
{
    VirtualMultiTrig_UI::showEvent(event);
    // Refreshed again on show, so the preview is drawn for the size its label has by then.
    refreshControls();
}

void LaTrigTimeout::drawPreview()
{
    const QSize size = ui->lbTrigPreview->size().expandedTo(QSize(200, 75));
    QPixmap pix = previewBase(size);
    QPainter p(&pix);
    const PreviewGeometry g(pix.size());
    QPen solid(Qt::yellow, 1);
    QPen dashed(Qt::yellow, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    p.setPen(solid);
    // One channel with a set value is drawn as a single edge into that level at xL: for 1 the line
    // is low before and high after. A bus, or any value at all, is drawn as two rails that cross
    // within 3 pixels of xL.
    if (m_width <= 1 && !m_anyValue) {
        const qreal before = m_value ? g.low : g.high;
        const qreal after = m_value ? g.high : g.low;
        p.drawLine(QPointF(5, before), QPointF(g.xL, before));
        p.drawLine(QPointF(g.xL, before), QPointF(g.xL, after));
        p.drawLine(QPointF(g.xL, after), QPointF(g.W - 4, after));
    } else {
        p.drawLine(QPointF(5, g.high), QPointF(g.xL - 3, g.high));
        p.drawLine(QPointF(5, g.low), QPointF(g.xL - 3, g.low));
        p.drawLine(QPointF(g.xL - 3, g.high), QPointF(g.xL + 3, g.low));
        p.drawLine(QPointF(g.xL - 3, g.low), QPointF(g.xL + 3, g.high));
        p.drawLine(QPointF(g.xL + 3, g.high), QPointF(g.W - 4, g.high));
        p.drawLine(QPointF(g.xL + 3, g.low), QPointF(g.W - 4, g.low));
    }
    p.drawText(QRectF(g.xL, g.high, g.xR - g.xL, g.low - g.high), Qt::AlignCenter,
               previewValueText(m_value, m_width, m_anyValue));
    p.drawLine(QPointF(g.xL, g.bandTop), QPointF(g.xL, g.bandBottom));
    // The right marker is dashed, as the condition has a lower time limit and no upper one.
    p.setPen(dashed);
    p.drawLine(QPointF(g.xR, g.bandTop), QPointF(g.xR, g.bandBottom));
    p.setPen(solid);
    // A time of 0 is shown as 1 ns. The factor 1000 turns nanoseconds into the picoseconds that
    // formatTimePs takes.
    const qint64 shown = qBound<qint64>(1, m_timeNs, kTimeoutMaxNs);
    drawArrowWithText(p, g, g.xL, g.xR, QStringLiteral("Time > ") + formatTimePs(double(shown) * 1000.0, 3, false));
    // Painting has to end before the pixmap is handed to the label.
    p.end();
    ui->lbTrigPreview->setPixmap(pix);
}

// ---------------------------------------------------------------------------
LaTrigWidth::LaTrigWidth(TRIG_RECORD* record, QWidget* parent)
    : LaLabelValueDialog(record, parent), ui(new Ui::LaTrigWidth)
{
    ui->setupUi(this);
    fixedDialog(this);
    ui->cbChValue->addItems({QStringLiteral("0"), QStringLiteral("1")});
    ui->cbCondition->addItems(widthConditionNames());
    // Set before showSecondRow, which reads it. loadDefaults does not touch the condition, so this
    // is its starting value.
    m_condition = 0;
    showSecondRow();
    ui->spPassCount->setRange(0, 0xFFFFFF);
    loadDefaults();
    m_passCount = m_record ? m_record->i32PassCount : 0;
    m_guard = false;
}

LaTrigWidth::~LaTrigWidth() = default;

void LaTrigWidth::loadDefaults()
{
    m_name.clear();
    m_t1 = 10000;
    m_unit1 = 2;
    m_t2 = 20000;
    m_unit2 = 2;
    m_value = 0;
    m_passCount = 0;
    m_width = 1;
    refreshControls();
}

void LaTrigWidth::setLabels(const LaTrigLabels& labels)
{
    fillLabelBox(ui->cbChLabelSel, labels);
}

// Restores the entries of the last OK, with the labels needed first for the name lookup. If the
// label is gone, times, value and pass count return to their defaults, but the stored condition
// remains.
void LaTrigWidth::setSettingsBlock(quint8* block)
{
    m_guard = true;
    VirtualMultiTrig_UI::setSettingsBlock(block);
    if (block) {
        WidthTrigSettings s;
        std::memcpy(&s, block, sizeof s);
        m_value = s.u64Value;
        m_t1 = s.i64T1Ns;
        m_t2 = s.i64T2Ns;
        m_unit1 = normalTimeUnit(s.i32Unit1);
        m_unit2 = normalTimeUnit(s.i32Unit2);
        m_condition = s.i32Condition;
        m_name = loadLabelName(s.szLabel);
        m_passCount = m_record ? m_record->i32PassCount : m_passCount;
        if (ui->cbChLabelSel->findText(m_name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            loadDefaults();
    }
    refreshControls();
    // The guard keeps the condition slot from acting on the restored choice, so the second time
    // row is shown or hidden here.
    showSecondRow();
    m_guard = false;
}

void LaTrigWidth::showSecondRow()
{
    const bool on = widthConditionHasSecondLimit(m_condition);
    ui->lbTime1->setVisible(true);
    ui->lbTime2->setVisible(on);
    ui->edTimeValue_2->setVisible(on);
    ui->pbTimeUnit_2->setVisible(on);
}

void LaTrigWidth::refreshControls()
{
    const bool guard = m_guard;
    m_guard = true;
    const int idx = ui->cbChLabelSel->findText(m_name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (idx >= 0)
        ui->cbChLabelSel->setCurrentIndex(idx);
    m_width = labelWidthOf(m_name);
    if (!m_labels.isEmpty()) {
        showValue(ui->cbChValue, ui->edChValue);
    }
    ui->edTimeValue->setText(timeFieldText(m_t1, m_unit1));
    ui->edTimeValue_2->setText(timeFieldText(m_t2, m_unit2));
    // A stored condition outside the list leaves the menu where it is.
    if (m_condition >= 0 && m_condition < ui->cbCondition->count())
        ui->cbCondition->setCurrentIndex(m_condition);
    ui->spPassCount->setValue(qBound(0, m_passCount, 0xFFFFFF));
    ui->pbTimeUnit->setText(timeUnitName(m_unit1));
    ui->pbTimeUnit_2->setText(timeUnitName(m_unit2));
    m_guard = guard;
    drawPreview();
}

void LaTrigWidth::readControls()
{
    if (m_guard)
        return;
    m_name = ui->cbChLabelSel->currentText();
    m_width = labelWidthOf(m_name);
    m_value = valueOfControls(ui->cbChValue, ui->edChValue);
    ui->cbChValue->setVisible(m_width == 1);
    ui->edChValue->setVisible(m_width != 1);
    double ns = 0;
    // A time that cannot be parsed or lies above the limit keeps the previous one, so the preview
    // stays on the last accepted time.
    if (parseTimeField(ui->edTimeValue->text(), m_unit1, &ns) && ns <= double(kWidthEditMaxNs))
        m_t1 = qint64(ns);
    if (parseTimeField(ui->edTimeValue_2->text(), m_unit2, &ns) && ns <= double(kWidthEditMaxNs))
        m_t2 = qint64(ns);
    drawPreview();
    // Fields may have been shown or hidden by a new label or condition, so the dialog is fitted to
    // its contents again.
    adjustSize();
}

void LaTrigWidth::on_edChValue_textChanged(const QString&)
{
    markValue(ui->edChValue, ui->cbChLabelSel);
    readControls();
}

void LaTrigWidth::on_cbChLabelSel_currentIndexChanged(int) { readControls(); }
void LaTrigWidth::on_cbChValue_currentIndexChanged(int) { readControls(); }
void LaTrigWidth::on_edTimeValue_textChanged(const QString&) { readControls(); }
void LaTrigWidth::on_edTimeValue_2_textChanged(const QString&) { readControls(); }

void LaTrigWidth::on_cbCondition_currentIndexChanged(int index)
{
    if (m_guard)
        return;
    // Must be stored before the next two calls: one shows the second time row by it, the other
    // picks the preview text by it.
    m_condition = index;
    showSecondRow();
    readControls();
}

void LaTrigWidth::on_pbTimeUnit_clicked()
{
    m_unit1 = m_unit1 % 4 + 1;
    ui->pbTimeUnit->setText(timeUnitName(m_unit1));
    ui->pbTimeUnit_2->setText(timeUnitName(m_unit2));
    readControls();
}

void LaTrigWidth::on_pbTimeUnit_2_clicked()
{
    m_unit2 = m_unit2 % 4 + 1;
    ui->pbTimeUnit->setText(timeUnitName(m_unit1));
    ui->pbTimeUnit_2->setText(timeUnitName(m_unit2));
    readControls();
}

void LaTrigWidth::on_bnCancel_clicked() { reject(); }

// The condition, the label and the pass count survive; value, times and units are reset. The width
// of 1 is replaced in refreshControls by that of the current label.
void LaTrigWidth::on_bnDefault_clicked()
{
    m_value = 0;
    m_t1 = 10000;
    m_unit1 = 2;
    m_t2 = 20000;
    m_unit2 = 2;
    m_width = 1;
    m_passCount = ui->spPassCount->value();
    refreshControls();
    showSecondRow();
}

void LaTrigWidth::on_bnOK_clicked()
{
    m_name = ui->cbChLabelSel->currentText();
    m_width = labelWidthOf(m_name);
    m_value = valueOfControls(ui->cbChValue, ui->edChValue);
    double ns = 0;
    parseTimeField(ui->edTimeValue->text(), m_unit1, &ns);
    m_t1 = nsToInt64(ns);
    // Reset so that a second text that cannot be parsed does not take over the first time.
    ns = 0;
    parseTimeField(ui->edTimeValue_2->text(), m_unit2, &ns);
    m_t2 = nsToInt64(ns);
    m_condition = ui->cbCondition->currentIndex();
    if (m_settings) {
        WidthTrigSettings s = {};
        s.u64Value = m_value;
        s.i64T1Ns = m_t1;
        s.i64T2Ns = m_t2;
        s.i32Unit1 = m_unit1;
        s.i32Unit2 = m_unit2;
        s.i32Condition = m_condition;
        storeLabelName(s.szLabel, m_name);
        std::memcpy(m_settings, &s, sizeof s);
    }
    const BasicPattern pattern = patternOfLabel(ui->cbChLabelSel->currentIndex(), m_value);
    // Turns the chosen condition and the one or two times into the pair of limits and the mode
    // that the form takes.
    const WidthLimits lim = widthLimitsOf(m_condition, m_t1, m_t2);
    // Limits that do not fit the form (negative, or above 36 bits of ticks)
    // leave the form loaded before in force.
    buildWidthForm(m_form, pattern, quint64(lim.first), quint64(lim.second), m_sampleRate, lim.mode, false);
    if (m_record)
        m_record->i32PassCount = ui->spPassCount->value();
    m_passCount = ui->spPassCount->value();
    accept();
}

// Builds the form again from the stored entries without opening the dialog, for instance after the
// sample rate has changed. The record's rate takes precedence over the dialog's own, and without a
// settings block the form stays as it is.
void LaTrigWidth::rebuildTriggerBuffer()
{
    if (!m_settings)
        return;
    WidthTrigSettings s;
    std::memcpy(&s, m_settings, sizeof s);
    rebuildWidthForm(m_form, s, m_record ? m_record->u64SampleRate : m_sampleRate);
}

void LaTrigWidth::showEvent(QShowEvent* event)
{
    VirtualMultiTrig_UI::showEvent(event);
    refreshControls();
}

void LaTrigWidth::drawPreview()
{
    const QSize size = ui->lbTrigPreview->size().expandedTo(QSize(200, 75));
    QPixmap pix = previewBase(size);
    QPainter p(&pix);
    const PreviewGeometry g(pix.size());
    p.setPen(QPen(Qt::yellow, 1));
    if (m_width <= 1) {
        // The pulse has the chosen value between xL and xR and the opposite level outside: for 1
        // it is high in the middle, for 0 low.
        const qreal on = m_value ? g.high : g.low;
        const qreal off = m_value ? g.low : g.high;
        p.drawLine(QPointF(5, off), QPointF(g.xL, off));
        p.drawLine(QPointF(g.xL, off), QPointF(g.xL, on));
        p.drawLine(QPointF(g.xL, on), QPointF(g.xR, on));
        p.drawLine(QPointF(g.xR, on), QPointF(g.xR, off));
        p.drawLine(QPointF(g.xR, off), QPointF(g.W - 4, off));
    } else {
        // x0 is where the next stretch of the rails begins. At a width of 200 they run 5 to 17,
        // cross up to 23, run to 177, cross up to 183 and end at 196.
        qreal x0 = 5;
        for (qreal x : {g.xL, g.xR}) {
            p.drawLine(QPointF(x0, g.high), QPointF(x - 3, g.high));
            p.drawLine(QPointF(x0, g.low), QPointF(x - 3, g.low));
            p.drawLine(QPointF(x - 3, g.high), QPointF(x + 3, g.low));
            p.drawLine(QPointF(x - 3, g.low), QPointF(x + 3, g.high));
            x0 = x + 3;
        }
        p.drawLine(QPointF(x0, g.high), QPointF(g.W - 4, g.high));
        p.drawLine(QPointF(x0, g.low), QPointF(g.W - 4, g.low));
    }
    p.drawText(QRectF(g.xL, g.high, g.xR - g.xL, g.low - g.high), Qt::AlignCenter,
               previewValueText(m_value, m_width, false));
    p.drawLine(QPointF(g.xL, g.bandTop), QPointF(g.xL, g.bandBottom));
    p.drawLine(QPointF(g.xR, g.bandTop), QPointF(g.xR, g.bandBottom));
    // Limits the times for display only, to at least 1 ns and at most kWidthEditMaxNs; the members
    // keep their values.
    auto t = [](qint64 ns) { return formatTimePs(double(qBound<qint64>(1, ns, kWidthEditMaxNs)) * 1000.0, 3, false); };
    QString text;
    // The cases follow the order of the condition menu. Only 4 and 5 show the second time, and the
    // default covers 0 as well as an index outside the list.
    switch (m_condition) {
    case 1: text = QStringLiteral("Time != ") + t(m_t1); break;
    case 2: text = QStringLiteral("Time > ") + t(m_t1); break;
    case 3: text = QStringLiteral("Time <= ") + t(m_t1); break;
    case 4: text = t(m_t1) + QStringLiteral(" < Time < ") + t(m_t2); break;
    case 5: text = QStringLiteral("(Time < ") + t(m_t1) + QStringLiteral(") OR (Time > ") + t(m_t2) + QStringLiteral(")"); break;
    default: text = QStringLiteral("Time = ") + t(m_t1); break;
    }
    drawArrowWithText(p, g, g.xL, g.xR, text);
    p.end();
    ui->lbTrigPreview->setPixmap(pix);
}

// ---------------------------------------------------------------------------
VirtualMultiTrig_UI* laMakeBasicTriggerDialog(LaBasicTrigSession& s, const LaTrigLabels& labels, QWidget* parent)
{
    VirtualMultiTrig_UI* dlg = nullptr;
    switch (s.type) {
    case LaTrigSingleLevel:
        dlg = new LaTrigSingle(s.record, s.channelCount, 0, parent);
        dlg->setWindowTitle(QObject::tr("Single Level Trigger Settings"));
        break;
    case LaTrigPulseWidth:
        dlg = new LaTrigWidth(s.record, parent);
        dlg->setWindowTitle(QObject::tr("Width Trigger Settings"));
        break;
    case LaTrigTimeoutType:
        dlg = new LaTrigTimeout(s.record, parent);
        dlg->setWindowTitle(QObject::tr("Timeout Trigger Settings"));
        break;
    default:
        return nullptr;
    }
    // Labels come first: the single level dialog creates its table model from them, and the others
    // look up the stored label name among them. The settings block comes last, since in the
    // timeout and width dialogs it also replaces the pass count by the record's.
    dlg->setLabels(labels);
    dlg->setSampleRate(s.sampleRate);
    dlg->setPassCount(s.passCount);
    if (s.haveForm)
        dlg->setTriggerBuffer(s.form);
    // The block lies inside the record, from byte 112 on, so OK writes the entries straight into
    // the record. Without a record nothing is restored or stored.
    dlg->setSettingsBlock(s.record ? s.record->bytes() + 112 : nullptr);
    return dlg;
}

bool laRunBasicTriggerDialog(QObject* sender, LaBasicTrigSession& s, const LaTrigLabels& labels)
{
    // A sender that is not a widget cannot be a parent, so the dialog then opens without one.
    QWidget* parent = sender && sender->isWidgetType() ? static_cast<QWidget*>(sender) : nullptr;
    // Deleting the dialog here also takes it off its parent's list of children, so the parent does
    // not delete it a second time.
    std::unique_ptr<VirtualMultiTrig_UI> dlg(laMakeBasicTriggerDialog(s, labels, parent));
    if (!dlg)
        return false;
    if (dlg->exec() != QDialog::Accepted)
        return false;
    // Reached only after OK; a cancelled dialog leaves the form, pass count and channels of the
    // session as they were.
    dlg->triggerBuffer(s.form);
    s.passCount = dlg->passCount();
    s.usedChannels = dlg->usedChannels();
    return true;
}

LaTrigLabels laTrigLabelsFromRows(const CHINFO* rows, int count, const std::function<QList<int>(int)>& decoderChannels)
{
    LaTrigLabels labels;
    // Each row gives one label, even one without channels, so a label's index equals its row
    // number. A null array gives an empty list.
    for (int i = 0; rows && i < count; ++i) {
        const CHINFO& r = rows[i];
        LaTrigLabel l;
        l.name = r.name();
        l.kind = int(r.iLabelType);
        // Rows of kind 2 get their channels from the callback, which is passed the row number;
        // without a callback their list stays empty. Other kinds copy the row's own list if it has
        // one.
        if (l.kind == 2) {
            if (decoderChannels)
                l.channels = decoderChannels(i);
        } else if (r.piChList) {
            for (int k = 0; k < r.iChCount; ++k)
                l.channels << r.piChList[k];
        }
        labels.push_back(l);
    }
    return labels;
}
