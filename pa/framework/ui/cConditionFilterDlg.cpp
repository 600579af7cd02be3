#include "pa/framework/ui/cConditionFilterDlg.h"

#include "pa/framework/ProtocolBases.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <cstring>

cConditionFilterDlg::cConditionFilterDlg(cProtocolFilter *filter, const BlobLayout &layout, QWidget *parent)
    : cCommonFilterDlg(filter, parent), m_layout(layout), m_work(size_t(layout.size), 0),
      m_model(new QStandardItemModel(0, 2, this))
{
}

void cConditionFilterDlg::BindControls(QTableView *table, QRadioButton *hide, QRadioButton *show,
                                       QAbstractButton *add, QAbstractButton *del)
{
    m_table = table;
    m_hide = hide;
    m_show = show;
    m_add = add;
    m_delete = del;
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(m_hide, &QRadioButton::clicked, this, &cConditionFilterDlg::On_WidgetChange);
    connect(m_show, &QRadioButton::clicked, this, &cConditionFilterDlg::On_WidgetChange);
    if (m_filter && m_filter->Blob())
        std::memcpy(m_work.data(), m_filter->Blob(), m_work.size());
    (m_work[size_t(m_layout.mode)] == 1 ? m_show : m_hide)->setChecked(true);
    RefreshTable();
}

int cConditionFilterDlg::Count() const
{
    return qBound(0, PAGetLE<qint32>(m_work.data(), m_layout.count), m_layout.max);
}

int cConditionFilterDlg::First(int i) const { return PAGetLE<qint32>(m_work.data(), m_layout.first + 4 * i); }

int cConditionFilterDlg::Second(int i) const { return PAGetLE<qint32>(m_work.data(), m_layout.second + 4 * i); }

void cConditionFilterDlg::SetCondition(int i, int first, int second)
{
    PASetLE<qint32>(m_work.data(), m_layout.first + 4 * i, first);
    PASetLE<qint32>(m_work.data(), m_layout.second + 4 * i, second);
}

void cConditionFilterDlg::SetEnabled(quint8 *blob, int on) const
{
    if (m_layout.wideEnabled)
        PASetLE<qint32>(blob, m_layout.enabled, on);
    else
        blob[m_layout.enabled] = quint8(on);
}

void cConditionFilterDlg::UpdateButtons()
{
    m_add->setEnabled(Count() < m_layout.max);
    m_delete->setEnabled(Count() > 0);
}

void cConditionFilterDlg::RefreshTable()
{
    m_model->removeRows(0, m_model->rowCount());
    for (int i = 0; i < Count(); ++i)
        if (!IsEmpty(First(i), Second(i)))
            m_model->appendRow(RowItems(First(i), Second(i)));
    UpdateButtons();
}

void cConditionFilterDlg::AppendCondition(int first, int second)
{
    const int n = Count();
    if (n >= m_layout.max)
        return;
    SetCondition(n, first, second);
    PASetLE<qint32>(m_work.data(), m_layout.count, n + 1);
    RefreshTable();
    On_WidgetChange();
}

void cConditionFilterDlg::on_bnDelete_clicked()
{
    const int tableRow = m_table->currentIndex().row();
    if (tableRow < 0)
        return;
    // The table shows the conditions that are not empty: its row k is the
    // k-th of those.
    int index = -1;
    for (int i = 0, shown = -1; i < Count(); ++i) {
        if (IsEmpty(First(i), Second(i)))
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
    for (int i = index; i + 1 < n; ++i)
        SetCondition(i, First(i + 1), Second(i + 1));
    SetCondition(n - 1, 0, 0);
    PASetLE<qint32>(m_work.data(), m_layout.count, n - 1);
    UpdateButtons();
    On_WidgetChange();
}

void cConditionFilterDlg::FilterApply()
{
    quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (!b)
        return;
    const size_t from = size_t(m_layout.mode);
    std::memcpy(b + from, m_work.data() + from, m_work.size() - from);
    b[m_layout.mode] = m_show->isChecked() ? 1 : 0;
    SetEnabled(b, 1);
    m_edited[0] = 0;
}

void cConditionFilterDlg::FilterClear()
{
    m_work[size_t(m_layout.mode)] = 0;
    PASetLE<qint32>(m_work.data(), m_layout.count, 0);
    if (quint8 *b = m_filter ? m_filter->Blob() : nullptr) {
        PASetLE<qint32>(b, m_layout.count, 0);
        SetEnabled(b, 0);
    }
    m_edited[0] = 0;
    m_hide->setChecked(true);
    RefreshTable();
}

void cConditionFilterDlg::FilterUpdate2UI()
{
    if (m_filter && m_filter->Blob())
        std::memcpy(m_work.data(), m_filter->Blob(), m_work.size());
    (m_work[size_t(m_layout.mode)] == 1 ? m_show : m_hide)->setChecked(true);
    RefreshTable();
    m_edited[0] = 0;
}
