/*
 * Lets the user pick filter conditions, each a pair of list positions for a frame kind and a CCC
 * code. The two text functions turn a position into its label and serve both the lists of the
 * picking dialog and the rows of the panel's table. The panel opens the dialog, takes the chosen
 * pair and passes it to its base class, which it also supplies with the test for an empty pair and
 * the items of a row.
 */
#include "pa/modules/i3c/ui/I3CFilterWidget.h"

#include "pa/modules/i3c/I3CModule.h"

#include "ui_I3CFilterSettingDlg.h"
#include "ui_I3CFilterWidget.h"

#include <QStandardItemModel>


namespace pa::modules::i3c {

namespace F = I3CFilterField;

QString I3cFrameConditionText(int index)
{
    static const char *const names[6] = {"---", "Legacy_I2C_Message", "Typical_I3C_SDR_Message",
                                         "I3C_SDR_Broadcast_Message", "I3C_SDR_Direct_Message", "I3C_HDR_Mode"};
    return (index >= 0 && index < 6) ? QString::fromLatin1(names[index]) : QString();
}

QString I3cCommandConditionText(int index)
{
    if (index == 0)
        return QStringLiteral("---");
    if (index < 1 || index > 256)
        return QString();
    // Position 0 is taken by "---", so the codes are shifted by one: position 9 is code 0x08 and
    // reads "08h DEFSLVS".
    const int code = index - 1;
    QString name;
    // These codes carry other texts in the filter list than in the shared table, where 0x08 is
    // "DEFTGTS". Changing the shared name therefore does not change the entry here.
    switch (code) {
    case 0x08: name = QStringLiteral("DEFSLVS"); break;
    case 0x58: case 0xD7: case 0xD8: name = QStringLiteral("MIPI Debug WG Reserved"); break;
    case 0x61: case 0x62: case 0xE0: name = QStringLiteral("Vendor Extension"); break;
    default: name = I3cName(code); break;
    }
    return QString::asprintf("%02Xh ", code) + name;
}

// ---- the condition dialog ------------------------------------------------------------------

I3CFilterSettingDlg::I3CFilterSettingDlg(const I3cFilterCondition *initial, QWidget *parent)
    : QDialog(parent), ui(new Ui::I3CFilterSettingDlg)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Entries are added in index order because the position in the list is itself the value stored
    // in the condition.
    for (int i = 0; i < 6; ++i)
        ui->cbFrameFilter->addItem(I3cFrameConditionText(i));
    for (int i = 0; i <= 256; ++i)
        ui->cbCmdFilter->addItem(I3cCommandConditionText(i));
    if (initial)
        m_condition = *initial;
    ui->cbFrameFilter->setCurrentIndex(0);
    ui->cbCmdFilter->setCurrentIndex(0);
}

// The form class is only declared in the header, so the delete has to be here, where its full
// definition is included.
I3CFilterSettingDlg::~I3CFilterSettingDlg() { delete ui; }

void I3CFilterSettingDlg::on_bnOK_clicked()
{
    // Both choices are stored before accept() ends exec(), so the caller finds them in
    // condition(). Cancel leaves the stored condition alone.
    m_condition.frame = ui->cbFrameFilter->currentIndex();
    m_condition.command = ui->cbCmdFilter->currentIndex();
    accept();
}

void I3CFilterSettingDlg::on_bnCancel_clicked() { reject(); }

// ---- the filter panel ------------------------------------------------------------------------

I3CFilterWidget::I3CFilterWidget(cI3CFilter *filter, QWidget *parent)
    : cConditionFilterDlg(filter,
                          {I3CFilterBlobSize, F::Enabled, false, F::Mode, F::Count, F::Frame, F::Command,
                           I3CMaxConditions},
                          parent)
{
    SetUpForm(this);
    model()->setHorizontalHeaderLabels({QStringLiteral("Frame"), QStringLiteral("Command")});
    BindControls(ui->tbCondition, ui->raHide, ui->raShow, ui->bnAddCondition, ui->bnDelete);
    // The columns share the width less 30 pixels equally: a 430 pixel panel gives 200 each. This
    // is done once and does not follow a later resize.
    ui->tbCondition->setColumnWidth(0, (width() - 30) / 2);
    ui->tbCondition->setColumnWidth(1, (width() - 30) / 2);
}

// 0 is the "---" entry in both lists, so a pair of zeros names no condition at all.
bool I3CFilterWidget::IsEmpty(int frame, int command) const { return frame == 0 && command == 0; }

QList<QStandardItem *> I3CFilterWidget::RowItems(int frame, int command) const
{
    return {new QStandardItem(I3cFrameConditionText(frame)), new QStandardItem(I3cCommandConditionText(command))};
}

void I3CFilterWidget::on_bnAddCondition_clicked()
{
    I3CFilterSettingDlg dlg(nullptr, this);
    dlg.setWindowTitle(QStringLiteral("Hide Items Settings"));
    // The list is left unchanged both when the dialog is cancelled and when no further condition
    // fits.
    if (dlg.exec() != QDialog::Accepted || IsFull())
        return;
    const I3cFilterCondition c = dlg.condition();
    AppendCondition(c.frame, c.command);
}

} // namespace pa::modules::i3c
