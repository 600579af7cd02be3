/*
 * Lets the user pick filter conditions in a small dialog and adds them as rows to the filter
 * panel. Variant 1 works with one list of message types, any other variant with a frame type and a
 * command. The panel opens the dialog with an empty condition, reads the result after OK and
 * passes the two indexes to AppendCondition of its base class. That class calls back into IsEmpty
 * and RowItems, which hold what differs between the variants. Conditions are kept as list indexes,
 * so the order of the name lists matters.
 */
#include "pa/modules/mctp/ui/MCTPFilterWidget.h"

#include "ui_MCTPFilterSettingDlg.h"
#include "ui_MCTPFilterWidget.h"

#include <QPointer>
#include <QStandardItemModel>


namespace pa::modules::mctp {

namespace F = MctpFilterField;

// ---- the condition dialog ------------------------------------------------------------------

MCTPFilterSettingDlg::MCTPFilterSettingDlg(const MctpFilterCondition &initial, int variant, QWidget *parent)
    : QDialog(parent), ui(new Ui::MCTPFilterSettingDlg), m_condition(initial), m_variant(variant)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Adding the first item changes the current index; the block keeps the slot from running while
    // the lists are still being filled.
    const QSignalBlocker blockFrame(ui->cbFrameFilter);
    if (variant == 1) {
        for (int i = 0; i < MctpMsgTypeFilterCount(); ++i)
            ui->cbFrameFilter->addItem(MctpMsgTypeFilterName(i));
        ui->cbCmdFilter->hide();
        ui->cbCmdFilter->addItem(QStringLiteral("---"));
        m_condition.commandIndex = 0;
    } else {
        for (int i = 0; i < MctpFrameFilterCount(); ++i)
            ui->cbFrameFilter->addItem(MctpFrameFilterName(i));
        for (int i = 0; i < MctpCmdFilterCount(); ++i)
            ui->cbCmdFilter->addItem(MctpCmdFilterName(i));
    }
    // An index outside the list is moved to the nearest entry, so -1 selects the first one.
    ui->cbFrameFilter->setCurrentIndex(qBound(0, m_condition.typeIndex, ui->cbFrameFilter->count() - 1));
    if (variant != 1)
        ui->cbCmdFilter->setCurrentIndex(qBound(0, m_condition.commandIndex, MctpCmdFilterCount() - 1));
    // The signal is blocked in here, so the slot is called by hand to give the command combo its
    // right state for the initial frame type.
    on_cbFrameFilter_currentIndexChanged(ui->cbFrameFilter->currentIndex());
}

MCTPFilterSettingDlg::~MCTPFilterSettingDlg() { delete ui; }

void MCTPFilterSettingDlg::on_bnOK_clicked()
{
    m_condition.typeIndex = ui->cbFrameFilter->currentIndex();
    // A frame without a common command code takes none, whatever the disabled combo holds.
    m_condition.commandIndex = (m_variant == 1 || !ui->cbCmdFilter->isEnabled()) ? 0 : ui->cbCmdFilter->currentIndex();
    accept();
}

void MCTPFilterSettingDlg::on_bnCancel_clicked() { reject(); }

void MCTPFilterSettingDlg::on_cbFrameFilter_currentIndexChanged(int index)
{
    if (m_variant == 1)
        return;
    // Only the frames that carry a common command code take a command.
    const QString frame = MctpFrameFilterName(index);
    // The test goes by the displayed name, so these two texts must stay equal to the entries
    // MctpFrameFilterName returns.
    const bool withCommand = frame == QLatin1String("Broadcast") || frame == QLatin1String("Direct");
    ui->cbCmdFilter->setEnabled(withCommand);
    if (!withCommand)
        ui->cbCmdFilter->setCurrentIndex(0);
}

// ---- the filter panel ------------------------------------------------------------------------

MCTPFilterWidget::MCTPFilterWidget(cMCTPFilter *filter, int variant, QWidget *parent)
    : cConditionFilterDlg(filter,
                          {MctpFilterBlobSize, F::Enabled, true, F::Show, F::Count, F::First, F::Second,
                           MctpMaxConditions},
                          parent),
      m_variant(variant)
{
    SetUpForm(this);
    if (variant == 1)
        model()->setHorizontalHeaderLabels({QStringLiteral("MsgType"), QString()});
    else
        model()->setHorizontalHeaderLabels({QStringLiteral("Type"), QStringLiteral("Command")});
    BindControls(ui->tbCondition, ui->raHide, ui->raShow, ui->bnAddCondition, ui->bnDelete);
    // The 30 pixels are held back from the columns: a width of 430 leaves 400, split into 240 and
    // 160.
    const int room = width() - 30;
    if (variant == 1) {
        ui->tbCondition->setColumnHidden(1, true);
        ui->tbCondition->setColumnWidth(0, room);
    } else {
        ui->tbCondition->setColumnWidth(0, int(room * 0.6));
        ui->tbCondition->setColumnWidth(1, int(room * 0.4));
    }
}

// Index 0 in each list in use counts as no choice.
bool MCTPFilterWidget::IsEmpty(int type, int command) const
{
    return m_variant == 1 ? type == 0 : (type == 0 && command == 0);
}

// Variant 1 gets an empty second item too, so that a row still fills both columns of the model,
// the second being hidden.
QList<QStandardItem *> MCTPFilterWidget::RowItems(int type, int command) const
{
    if (m_variant == 1)
        return {new QStandardItem(MctpMsgTypeFilterName(type)), new QStandardItem()};
    return {new QStandardItem(MctpFrameFilterName(type)), new QStandardItem(MctpCmdFilterName(command))};
}

void MCTPFilterWidget::on_bnAddCondition_clicked()
{
    // exec() runs its own event loop, in which the dialog can be destroyed along with its parent.
    // The QPointer then turns null and the method returns without touching members.
    QPointer<MCTPFilterSettingDlg> dlg = new MCTPFilterSettingDlg(MctpFilterCondition(), m_variant, this);
    dlg->setWindowTitle(ui->raShow->isChecked() ? QStringLiteral("Show Items Settings")
                                                : QStringLiteral("Hide Items Settings"));
    const int result = dlg->exec();
    if (!dlg)
        return;
    // Copied out before the dialog that holds it is deleted.
    const MctpFilterCondition c = dlg->condition();
    delete dlg;
    if (result != QDialog::Accepted || IsEmpty(c.typeIndex, c.commandIndex))
        return;
    AppendCondition(c.typeIndex, c.commandIndex);
}

} // namespace pa::modules::mctp
