/*
 * Shows two lists with check boxes and carries their ticks to and from the filter's byte block. A
 * list row and its slot in the block share one position: FilterApply writes a number into the
 * slots of ticked rows and -1 into the others, and FilterUpdate2UI ticks the rows whose slot is
 * not -1. Pressing a row or a clear button changes only the lists; the block follows when
 * FilterApply or FilterClear runs.
 */
#include "pa/modules/usbpd/ui/UsbPdFilterWidget.h"

#include "pa/modules/usbpd/UsbPdModule.h"
#include "pa/modules/usbpd/UsbPdTables.h"

#include "ui_UsbPdFilterWidget.h"

#include <QListWidget>

namespace pa::modules::usbpd {

namespace FF = UsbPdFilterField;

namespace {

void fill(QListWidget *list, const QStringList &names)
{
    for (const QString &n : names) {
        // Constructing the item with the list as parent also inserts it, and the list then owns
        // it.
        auto *item = new QListWidgetItem(n, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    list->setStyleSheet(QStringLiteral("background-color: rgb(201, 229, 229);"));
}

void untickAll(QListWidget *list)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
}

void toggleSelected(QListWidget *list)
{
    for (QListWidgetItem *item : list->selectedItems())
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

} // namespace

cUSB_PDFilterWidget::cUSB_PDFilterWidget(cUSB_PDFilter *filter, QWidget *parent) : cCommonFilterDlg(filter, parent)
{
    SetUpForm(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QStringList sops, messages;
    for (int i = 0; UsbPdFilterSopNames[i]; ++i)
        sops << QLatin1String(UsbPdFilterSopNames[i]);
    for (const UsbPdMessageItem &m : UsbPdWidgetMessages)
        messages << QLatin1String(m.name);
    // The lists are filled before itemChanged is connected; otherwise setting up each item would
    // already report a change.
    fill(ui->m_ListWgtSOP, sops);
    fill(ui->m_ListWgtMsgType, messages);
    connect(ui->m_ListWgtSOP, &QListWidget::itemPressed, this, &cUSB_PDFilterWidget::Press_SOP);
    connect(ui->m_ListWgtMsgType, &QListWidget::itemPressed, this, &cUSB_PDFilterWidget::Press_MsgType);
    connect(ui->m_ListWgtSOP, &QListWidget::itemChanged, this, &cCommonWidgetChange::On_WidgetChange);
    connect(ui->m_ListWgtMsgType, &QListWidget::itemChanged, this, &cCommonWidgetChange::On_WidgetChange);
    WatchChildWidgets(this);
}

QListWidget *cUSB_PDFilterWidget::sopList() const { return ui->m_ListWgtSOP; }
QListWidget *cUSB_PDFilterWidget::messageList() const { return ui->m_ListWgtMsgType; }

// Gives null when there is no filter or its block has another length, as the field offsets hold
// only for UsbPdFilterBlobSize. Callers have to test for null before writing.
quint8 *cUSB_PDFilterWidget::blob() const
{
    return m_filter && m_filter->BlobLength() == UsbPdFilterBlobSize ? m_filter->Blob() : nullptr;
}

void cUSB_PDFilterWidget::Press_SOP(QListWidgetItem *) { toggleSelected(ui->m_ListWgtSOP); }
void cUSB_PDFilterWidget::Press_MsgType(QListWidgetItem *) { toggleSelected(ui->m_ListWgtMsgType); }
void cUSB_PDFilterWidget::on_m_bnSOPClearAll_clicked() { ClearSOPSelect(); }
void cUSB_PDFilterWidget::on_m_bnMsgTypeClearAll_clicked() { ClearMsgTypeSelect(); }
void cUSB_PDFilterWidget::ClearSOPSelect() { untickAll(ui->m_ListWgtSOP); }
void cUSB_PDFilterWidget::ClearMsgTypeSelect() { untickAll(ui->m_ListWgtMsgType); }

// Only adds ticked rows and never clears a slot or flag, so FilterApply resets them first. The
// slot value is the SOP kind, equal to the row number.
void cUSB_PDFilterWidget::ActiveChkSOP()
{
    quint8 *b = blob();
    if (!b)
        return;
    for (int i = 0; i < ui->m_ListWgtSOP->count() && i < FF::SopSlots; ++i)
        if (ui->m_ListWgtSOP->item(i)->checkState() == Qt::Checked) {
            PASetLE<qint32>(b, FF::Sops + 4 * i, i);
            b[FF::SopOn] = 1;
        }
}

void cUSB_PDFilterWidget::ActiveChkMsgType()
{
    quint8 *b = blob();
    if (!b)
        return;
    for (int i = 0; i < ui->m_ListWgtMsgType->count() && i < UsbPdWidgetMessageCount; ++i)
        if (ui->m_ListWgtMsgType->item(i)->checkState() == Qt::Checked) {
            // The slot follows the list position but holds the message index: "Accept" in row 3
            // writes 0x13 at Messages + 12.
            PASetLE<qint32>(b, FF::Messages + 4 * i, UsbPdWidgetMessages[i].index);
            b[FF::MessageOn] = 1;
        }
}

void cUSB_PDFilterWidget::FilterApply()
{
    quint8 *b = blob();
    if (!b)
        return;
    b[FF::SopOn] = 0;
    b[FF::MessageOn] = 0;
    for (int i = 0; i < FF::SopSlots; ++i)
        PASetLE<qint32>(b, FF::Sops + 4 * i, -1);
    for (int i = 0; i < FF::MessageSlots; ++i)
        PASetLE<qint32>(b, FF::Messages + 4 * i, -1);
    ActiveChkSOP();
    // Enabled is raised when either list has a tick; FilterClear is what lowers it.
    if (b[FF::SopOn])
        b[FF::Enabled] = 1;
    ActiveChkMsgType();
    if (b[FF::MessageOn])
        b[FF::Enabled] = 1;
    clearEdited(0);
}

void cUSB_PDFilterWidget::FilterClear()
{
    ResetChildWidgets(this);
    ClearSOPSelect();
    ClearMsgTypeSelect();
    // The slots keep their old numbers. FilterUpdate2UI does not read them while Enabled is 0.
    if (quint8 *b = blob())
        b[FF::Enabled] = 0;
    // Comes last, since the unticking above reaches On_WidgetChange through itemChanged.
    clearEdited(0);
}

// With the filter disabled or no usable block, the ticks stay as they are.
void cUSB_PDFilterWidget::FilterUpdate2UI()
{
    const quint8 *b = blob();
    if (b && b[FF::Enabled]) {
        ResetChildWidgets(this);
        if (b[FF::SopOn])
            for (int i = 0; i < FF::SopSlots && i < ui->m_ListWgtSOP->count(); ++i)
                if (PAGetLE<qint32>(b, FF::Sops + 4 * i) != -1)
                    ui->m_ListWgtSOP->item(i)->setCheckState(Qt::Checked);
        // MessageOn is not consulted here; FilterApply leaves -1 in unticked slots, so the slots
        // alone tell what to tick.
        for (int i = 0; i < FF::MessageSlots && i < ui->m_ListWgtMsgType->count(); ++i)
            if (PAGetLE<qint32>(b, FF::Messages + 4 * i) != -1)
                ui->m_ListWgtMsgType->item(i)->setCheckState(Qt::Checked);
    }
    clearEdited(0);
}

} // namespace pa::modules::usbpd
