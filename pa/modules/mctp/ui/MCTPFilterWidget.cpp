#include "pa/modules/mctp/ui/MCTPFilterWidget.h"

#include "ui_MCTPFilterSettingDlg.h"
#include "ui_MCTPFilterWidget.h"

#include <QHeaderView>
#include <QPointer>
#include <QStandardItemModel>

#include <cstring>

namespace pa::modules::mctp {

namespace F = MctpFilterField;

// ---- the condition dialog ------------------------------------------------------------------

MCTPFilterSettingDlg::MCTPFilterSettingDlg(const MctpFilterCondition &initial, int variant, QWidget *parent)
    : QDialog(parent), ui(new Ui::MCTPFilterSettingDlg), m_condition(initial), m_variant(variant)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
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
    ui->cbFrameFilter->setCurrentIndex(qBound(0, m_condition.typeIndex, ui->cbFrameFilter->count() - 1));
    if (variant != 1)
        ui->cbCmdFilter->setCurrentIndex(qBound(0, m_condition.commandIndex, MctpCmdFilterCount() - 1));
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
    const bool withCommand = frame == QLatin1String("Broadcast") || frame == QLatin1String("Direct");
    ui->cbCmdFilter->setEnabled(withCommand);
    if (!withCommand)
        ui->cbCmdFilter->setCurrentIndex(0);
}

// ---- the filter panel ------------------------------------------------------------------------

MCTPFilterWidget::MCTPFilterWidget(cMCTPFilter *filter, int variant, QWidget *parent)
    : cCommonFilterDlg(filter, parent), m_model(new QStandardItemModel(0, 2, this)), m_variant(variant)
{
    SetUpForm(this);
    ui->tbCondition->setModel(m_model);
    ui->tbCondition->verticalHeader()->hide();
    ui->tbCondition->setSelectionBehavior(QAbstractItemView::SelectRows);
    const int room = width() - 30;
    if (variant == 1) {
        m_model->setHorizontalHeaderLabels({QStringLiteral("MsgType"), QString()});
        ui->tbCondition->setColumnHidden(1, true);
        ui->tbCondition->setColumnWidth(0, room);
    } else {
        m_model->setHorizontalHeaderLabels({QStringLiteral("Type"), QStringLiteral("Command")});
        ui->tbCondition->setColumnWidth(0, int(room * 0.6));
        ui->tbCondition->setColumnWidth(1, int(room * 0.4));
    }
    connect(ui->raHide, &QRadioButton::clicked, this, &MCTPFilterWidget::On_WidgetChange);
    connect(ui->raShow, &QRadioButton::clicked, this, &MCTPFilterWidget::On_WidgetChange);
    std::memset(m_work, 0, sizeof(m_work));
    if (m_filter && m_filter->Blob())
        std::memcpy(m_work, m_filter->Blob(), sizeof(m_work));
    (m_work[F::Show] == 1 ? ui->raShow : ui->raHide)->setChecked(true);
    RefreshConditionTable();
}

int MCTPFilterWidget::Count() const { return qBound(0, PAGetLE<qint32>(m_work, F::Count), MctpMaxConditions); }

bool MCTPFilterWidget::Empty(int i) const
{
    const int type = PAGetLE<qint32>(m_work, F::First + 4 * i);
    const int command = PAGetLE<qint32>(m_work, F::Second + 4 * i);
    return m_variant == 1 ? type == 0 : (type == 0 && command == 0);
}

void MCTPFilterWidget::UpdateButtons()
{
    ui->bnAddCondition->setEnabled(Count() < MctpMaxConditions);
    ui->bnDelete->setEnabled(Count() > 0);
}

void MCTPFilterWidget::RefreshConditionTable()
{
    m_model->removeRows(0, m_model->rowCount());
    for (int i = 0; i < Count(); ++i) {
        if (Empty(i))
            continue;
        const int type = PAGetLE<qint32>(m_work, F::First + 4 * i);
        const int command = PAGetLE<qint32>(m_work, F::Second + 4 * i);
        if (m_variant == 1)
            m_model->appendRow({new QStandardItem(MctpMsgTypeFilterName(type)), new QStandardItem()});
        else
            m_model->appendRow({new QStandardItem(MctpFrameFilterName(type)), new QStandardItem(MctpCmdFilterName(command))});
    }
    UpdateButtons();
}

void MCTPFilterWidget::on_bnAddCondition_clicked()
{
    QPointer<MCTPFilterSettingDlg> dlg = new MCTPFilterSettingDlg(MctpFilterCondition(), m_variant, this);
    dlg->setWindowTitle(ui->raShow->isChecked() ? QStringLiteral("Show Items Settings")
                                                : QStringLiteral("Hide Items Settings"));
    const int result = dlg->exec();
    if (!dlg)
        return;
    const MctpFilterCondition c = dlg->condition();
    delete dlg;
    if (result != QDialog::Accepted)
        return;
    const bool empty = m_variant == 1 ? c.typeIndex == 0 : (c.typeIndex == 0 && c.commandIndex == 0);
    const int n = Count();
    if (n >= MctpMaxConditions || empty)
        return;
    PASetLE<qint32>(m_work, F::First + 4 * n, c.typeIndex);
    PASetLE<qint32>(m_work, F::Second + 4 * n, c.commandIndex);
    PASetLE<qint32>(m_work, F::Count, n + 1);
    RefreshConditionTable();
    On_WidgetChange();
}

void MCTPFilterWidget::on_bnDelete_clicked()
{
    const int tableRow = ui->tbCondition->currentIndex().row();
    if (tableRow < 0)
        return;
    // Table row k is the k-th condition that is not empty.
    int index = -1;
    for (int i = 0, shown = -1; i < Count(); ++i) {
        if (Empty(i))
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
        PASetLE<qint32>(m_work, F::First + 4 * i, PAGetLE<qint32>(m_work, F::First + 4 * (i + 1)));
        PASetLE<qint32>(m_work, F::Second + 4 * i, PAGetLE<qint32>(m_work, F::Second + 4 * (i + 1)));
    }
    PASetLE<qint32>(m_work, F::First + 4 * (n - 1), 0);
    PASetLE<qint32>(m_work, F::Second + 4 * (n - 1), 0);
    PASetLE<qint32>(m_work, F::Count, n - 1);
    UpdateButtons();
    On_WidgetChange();
}

void MCTPFilterWidget::FilterApply()
{
    quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (!b)
        return;
    std::memcpy(b + 40, m_work + 40, sizeof(m_work) - 40);
    b[F::Show] = ui->raShow->isChecked() ? 1 : 0;
    PASetLE<qint32>(b, F::Enabled, 1);
    m_edited[0] = 0;
}

void MCTPFilterWidget::FilterClear()
{
    m_work[F::Show] = 0;
    PASetLE<qint32>(m_work, F::Count, 0);
    if (quint8 *b = m_filter ? m_filter->Blob() : nullptr) {
        PASetLE<qint32>(b, F::Count, 0);
        PASetLE<qint32>(b, F::Enabled, 0);
    }
    m_edited[0] = 0;
    ui->raHide->setChecked(true);
    RefreshConditionTable();
}

void MCTPFilterWidget::FilterUpdate2UI()
{
    if (m_filter && m_filter->Blob())
        std::memcpy(m_work, m_filter->Blob(), sizeof(m_work));
    (m_work[F::Show] == 1 ? ui->raShow : ui->raHide)->setChecked(true);
    RefreshConditionTable();
    m_edited[0] = 0;
}

} // namespace pa::modules::mctp
