#include "pa/modules/i3c/ui/I3CFilterWidget.h"

#include "pa/modules/i3c/I3CModule.h"

#include "ui_I3CFilterSettingDlg.h"
#include "ui_I3CFilterWidget.h"

#include <QHeaderView>
#include <QStandardItemModel>

#include <cstring>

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
    const int code = index - 1;
    QString name;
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
    for (int i = 0; i < 6; ++i)
        ui->cbFrameFilter->addItem(I3cFrameConditionText(i));
    for (int i = 0; i <= 256; ++i)
        ui->cbCmdFilter->addItem(I3cCommandConditionText(i));
    if (initial)
        m_condition = *initial;
    ui->cbFrameFilter->setCurrentIndex(0);
    ui->cbCmdFilter->setCurrentIndex(0);
}

I3CFilterSettingDlg::~I3CFilterSettingDlg() { delete ui; }

void I3CFilterSettingDlg::on_bnOK_clicked()
{
    m_condition.frame = ui->cbFrameFilter->currentIndex();
    m_condition.command = ui->cbCmdFilter->currentIndex();
    accept();
}

void I3CFilterSettingDlg::on_bnCancel_clicked() { reject(); }

// ---- the filter panel ------------------------------------------------------------------------

I3CFilterWidget::I3CFilterWidget(cI3CFilter *filter, QWidget *parent)
    : cCommonFilterDlg(filter, parent), m_model(new QStandardItemModel(0, 2, this))
{
    SetUpForm(this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("Frame"), QStringLiteral("Command")});
    ui->tbCondition->setModel(m_model);
    ui->tbCondition->verticalHeader()->hide();
    ui->tbCondition->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->tbCondition->setColumnWidth(0, (width() - 30) / 2);
    ui->tbCondition->setColumnWidth(1, (width() - 30) / 2);
    connect(ui->raHide, &QRadioButton::clicked, this, &I3CFilterWidget::On_WidgetChange);
    connect(ui->raShow, &QRadioButton::clicked, this, &I3CFilterWidget::On_WidgetChange);
    std::memset(m_work, 0, sizeof(m_work));
    if (m_filter && m_filter->Blob())
        std::memcpy(m_work, m_filter->Blob(), sizeof(m_work));
    (m_work[F::Mode] == 1 ? ui->raShow : ui->raHide)->setChecked(true);
    RefreshTable();
}

int I3CFilterWidget::Count() const { return qBound(0, PAGetLE<qint32>(m_work, F::Count), I3CMaxConditions); }

void I3CFilterWidget::UpdateButtons()
{
    ui->bnAddCondition->setEnabled(Count() < I3CMaxConditions);
    ui->bnDelete->setEnabled(Count() > 0);
}

void I3CFilterWidget::RefreshTable()
{
    m_model->removeRows(0, m_model->rowCount());
    for (int i = 0; i < Count(); ++i) {
        const int frame = PAGetLE<qint32>(m_work, F::Frame + 4 * i);
        const int command = PAGetLE<qint32>(m_work, F::Command + 4 * i);
        if (frame == 0 && command == 0)
            continue;
        m_model->appendRow({new QStandardItem(I3cFrameConditionText(frame)),
                            new QStandardItem(I3cCommandConditionText(command))});
    }
    UpdateButtons();
}

void I3CFilterWidget::on_bnAddCondition_clicked()
{
    I3CFilterSettingDlg dlg(nullptr, this);
    dlg.setWindowTitle(QStringLiteral("Hide Items Settings"));
    if (dlg.exec() != QDialog::Accepted || Count() >= I3CMaxConditions)
        return;
    const int n = Count();
    const I3cFilterCondition c = dlg.condition();
    PASetLE<qint32>(m_work, F::Frame + 4 * n, c.frame);
    PASetLE<qint32>(m_work, F::Command + 4 * n, c.command);
    PASetLE<qint32>(m_work, F::Count, n + 1);
    RefreshTable();
    On_WidgetChange();
}

void I3CFilterWidget::on_bnDelete_clicked()
{
    const int tableRow = ui->tbCondition->currentIndex().row();
    if (tableRow < 0)
        return;
    // The table shows the conditions that have a frame or a command: its row
    // k is the k-th of those.
    int index = -1;
    for (int i = 0, shown = -1; i < Count(); ++i) {
        if (PAGetLE<qint32>(m_work, F::Frame + 4 * i) == 0 && PAGetLE<qint32>(m_work, F::Command + 4 * i) == 0)
            continue;
        if (++shown == tableRow) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    m_model->removeRow(tableRow);
    const int n = Count();
    for (int i = index; i + 1 < n; ++i) {
        PASetLE<qint32>(m_work, F::Frame + 4 * i, PAGetLE<qint32>(m_work, F::Frame + 4 * (i + 1)));
        PASetLE<qint32>(m_work, F::Command + 4 * i, PAGetLE<qint32>(m_work, F::Command + 4 * (i + 1)));
    }
    PASetLE<qint32>(m_work, F::Frame + 4 * (n - 1), 0);
    PASetLE<qint32>(m_work, F::Command + 4 * (n - 1), 0);
    PASetLE<qint32>(m_work, F::Count, n - 1);
    UpdateButtons();
    On_WidgetChange();
}

void I3CFilterWidget::FilterApply()
{
    quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (!b)
        return;
    std::memcpy(m_work, b, 40);
    std::memcpy(b, m_work, sizeof(m_work));
    b[F::Mode] = ui->raShow->isChecked() ? 1 : 0;
    b[F::Enabled] = 1;
    m_edited[0] = 0;
}

void I3CFilterWidget::FilterClear()
{
    m_work[F::Mode] = 0;
    PASetLE<qint32>(m_work, F::Count, 0);
    if (quint8 *b = m_filter ? m_filter->Blob() : nullptr) {
        PASetLE<qint32>(b, F::Count, 0);
        b[F::Enabled] = 0;
    }
    m_edited[0] = 0;
    ui->raHide->setChecked(true);
    RefreshTable();
}

void I3CFilterWidget::FilterUpdate2UI()
{
    if (m_filter && m_filter->Blob())
        std::memcpy(m_work, m_filter->Blob(), sizeof(m_work));
    (m_work[F::Mode] == 1 ? ui->raShow : ui->raHide)->setChecked(true);
    RefreshTable();
    m_edited[0] = 0;
}

} // namespace pa::modules::i3c
