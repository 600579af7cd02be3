#include "pa/modules/dpaux/ui/DP_AUXFilterWidget.h"

#include "pa/modules/dpaux/DPAUXModule.h"

#include "ui_DP_AUXFilterWidget.h"

#include <QListWidget>
#include <QSignalBlocker>

#include <cstring>

namespace pa::modules::dpaux {

namespace FF = DPAUXFilterField;

namespace {

void addItem(QListWidget *list, const QString &text)
{
    auto *item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

} // namespace

DP_AUXFilterWidget::DP_AUXFilterWidget(cDP_AUXFilter *filter, QWidget *parent) : cCommonFilterDlg(filter, parent)
{
    SetUpForm(this);
    for (const char *name : kAuxRequestNames)
        addItem(ui->listWidgetReq, QLatin1String(name));
    for (int i = 0; i < 6; ++i)
        addItem(ui->listWidgetRep, QLatin1String(i < 3 ? kAuxNativeReplyNames[i] : kAuxI2cReplyNames[i - 3]));
    const DpcdDatabase &db = DpcdDatabase::instance();
    ui->listWidget->setUniformItemSizes(true);
    for (int j = 0; j < db.filterCount(); ++j) {
        const int a = db.filterAddress(j);
        const int k = db.find(a);
        const QByteArray name = (k >= 0 && !db.at(k).variants.isEmpty()) ? db.at(k).variants.first().name : QByteArray();
        addItem(ui->listWidget, QStringLiteral("%1h %2")
                                    .arg(QStringLiteral("%1").arg(a, 5, 16, QLatin1Char('0')).toUpper(), QString::fromLatin1(name)));
    }
    for (QListWidget *list : {ui->listWidgetReq, ui->listWidgetRep, ui->listWidget})
        connect(list, &QListWidget::itemChanged, this, &cCommonWidgetChange::On_WidgetChange);
    WatchChildWidgets(this);
}

QListWidget *DP_AUXFilterWidget::requestList() const { return ui->listWidgetReq; }
QListWidget *DP_AUXFilterWidget::replyList() const { return ui->listWidgetRep; }
QListWidget *DP_AUXFilterWidget::addressList() const { return ui->listWidget; }

void DP_AUXFilterWidget::tickAll(QListWidget *list, bool on)
{
    {
        const QSignalBlocker block(list);
        list->setUpdatesEnabled(false);
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        list->setUpdatesEnabled(true);
    }
    On_WidgetChange();
}

void DP_AUXFilterWidget::on_pbSelAllSource_clicked() { tickAll(ui->listWidgetReq, true); }
void DP_AUXFilterWidget::on_pbSelAllSink_clicked() { tickAll(ui->listWidgetRep, true); }
void DP_AUXFilterWidget::on_pbSelAllAddr_clicked() { tickAll(ui->listWidget, true); }
void DP_AUXFilterWidget::on_pbDelAllSource_clicked() { tickAll(ui->listWidgetReq, false); }
void DP_AUXFilterWidget::on_pbDelAllSink_clicked() { tickAll(ui->listWidgetRep, false); }
void DP_AUXFilterWidget::on_pbDelAllAddr_clicked() { tickAll(ui->listWidget, false); }

void DP_AUXFilterWidget::FilterApply()
{
    quint8 *b = m_filter ? m_filter->Blob() : nullptr;
    if (!b)
        return;
    int requests = 0, replies = 0, addresses = 0;
    for (int i = 0; i < 8 && i < ui->listWidgetReq->count(); ++i) {
        const bool on = ui->listWidgetReq->item(i)->checkState() == Qt::Checked;
        b[FF::Requests + i] = on ? 1 : 0;
        requests += on;
    }
    for (int i = 0; i < 6 && i < ui->listWidgetRep->count(); ++i) {
        const bool on = ui->listWidgetRep->item(i)->checkState() == Qt::Checked;
        b[FF::Replies + i] = on ? 1 : 0;
        replies += on;
    }
    std::memset(b + FF::Bitmap, 0, 1024);
    b[FF::Bitmap] |= 0x80;
    for (int j = 0; j < ui->listWidget->count(); ++j) {
        if (ui->listWidget->item(j)->checkState() != Qt::Checked)
            continue;
        if (j < 8192)
            b[FF::Bitmap + j % 1024] |= quint8(1u << (j / 1024));
        ++addresses;
    }
    PASetLE<quint32>(b, FF::ListMark, DpcdDatabase::instance().listMark());
    PASetLE<qint32>(b, FF::RequestCount, requests);
    PASetLE<qint32>(b, FF::ReplyCount, replies);
    PASetLE<qint32>(b, FF::AddressCount, addresses);
    b[FF::HideWake] = ui->cbHideWake->isChecked() ? 1 : 0;
    b[FF::HideWakeAck] = ui->cbHideWakeAck->isChecked() ? 1 : 0;
    b[FF::HideDetail] = ui->cbDetail->isChecked() ? 1 : 0;
    b[FF::HideUnknown] = ui->cbUnknown->isChecked() ? 1 : 0;
    const bool any = requests || replies || addresses || b[FF::HideWake] || b[FF::HideWakeAck] || b[FF::HideDetail] ||
                     b[FF::HideUnknown];
    PASetLE<qint32>(b, FF::Enabled, any ? 1 : 0);
    m_edited[0] = 0;
}

void DP_AUXFilterWidget::FilterClear()
{
    ResetChildWidgets(this);
    for (QListWidget *list : {ui->listWidgetReq, ui->listWidgetRep, ui->listWidget})
        tickAll(list, false);
    if (quint8 *b = m_filter ? m_filter->Blob() : nullptr) {
        std::memset(b + FF::Requests, 0, 8 + 6 + 1024);
        PASetLE<qint32>(b, FF::RequestCount, 0);
        PASetLE<qint32>(b, FF::ReplyCount, 0);
        PASetLE<qint32>(b, FF::AddressCount, 0);
        std::memset(b + FF::HideDetail, 0, 4);
        PASetLE<qint32>(b, FF::Enabled, 0);
    }
    m_edited[0] = 0;
}

void DP_AUXFilterWidget::FilterUpdate2UI()
{
    if (m_filter && m_filter->IsEnabled()) {
        const quint8 *b = m_filter->Blob();
        ResetChildWidgets(this);
        auto show = [](QListWidget *list, auto ticked) {
            const QSignalBlocker block(list);
            list->setUpdatesEnabled(false);
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setCheckState(ticked(i) ? Qt::Checked : Qt::Unchecked);
            list->setUpdatesEnabled(true);
        };
        show(ui->listWidgetReq, [b](int i) { return i < 8 && b[FF::Requests + i]; });
        show(ui->listWidgetRep, [b](int i) { return i < 6 && b[FF::Replies + i]; });
        show(ui->listWidget, [b](int j) { return j < 8192 && ((b[FF::Bitmap + j % 1024] >> (j / 1024)) & 1); });
        ui->cbHideWake->setChecked(b[FF::HideWake] != 0);
        ui->cbHideWakeAck->setChecked(b[FF::HideWakeAck] != 0);
        ui->cbDetail->setChecked(b[FF::HideDetail] != 0);
        ui->cbUnknown->setChecked(b[FF::HideUnknown] != 0);
    }
    m_edited[0] = 0;
}

} // namespace pa::modules::dpaux
