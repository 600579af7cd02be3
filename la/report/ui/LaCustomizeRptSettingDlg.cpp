#include "la/report/ui/LaCustomizeRptSettingDlg.h"

#include "la/waveform/LaWaveformRecords.h"
#include "ui_LaCustomizeRptSettingDlg.h"

#include <QHeaderView>
#include <QStandardItemModel>

#include <cstring>

namespace {
constexpr int kLabelRole = Qt::UserRole + 1;
constexpr int kPluginRole = Qt::UserRole + 2;
constexpr int kSignalRole = Qt::UserRole + 3;
}

LaCustomizeRptSettingDlg::LaCustomizeRptSettingDlg(const LaCustRptPage &page, QWidget *parent)
    : QDialog(parent), ui(new Ui::LaCustomizeRptSettingDlg), m_preview(new QStandardItemModel(this))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->tbPreview->setModel(m_preview);
    ui->tbPreview->horizontalHeader()->setFont(font());
    populateTree(page);
    ui->twSetup->setHeaderLabel(tr("Select the columns for your customized report"));
    connect(ui->twSetup, &QTreeWidget::itemChanged, this, &LaCustomizeRptSettingDlg::on_TreeItemChanged);
}

LaCustomizeRptSettingDlg::~LaCustomizeRptSettingDlg() { delete ui; }

void LaCustomizeRptSettingDlg::populateTree(const LaCustRptPage &page)
{
    const LaCustRptSource &src = page.source;
    for (int i = 0; src.labels && i < src.labelCount; ++i) {
        const CHINFO &l = src.labels[i];
        const QString name = l.name();
        if (l.iLabelType == kLaRowChannel || l.iLabelType == kLaRowBus) {
            auto *it = new QTreeWidgetItem(ui->twSetup, QStringList{name});
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(0, Qt::Unchecked);
            it->setData(0, kSignalRole, 1);
        } else if (l.iLabelType == kLaRowProtocol && page.fieldNames) {
            const QStringList fields = page.fieldNames(i);
            if (fields.isEmpty())
                continue;
            const QString plug = QString::fromLatin1(l.szDecodeName, int(strnlen(l.szDecodeName, 16)));
            auto *it = new QTreeWidgetItem(ui->twSetup, QStringList{name + QStringLiteral("(") + plug + QStringLiteral(")")});
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setCheckState(0, Qt::PartiallyChecked);
            it->setData(0, kLabelRole, name);
            it->setData(0, kPluginRole, plug);
            it->setData(0, kSignalRole, 0);
            for (const QString &f : fields) {
                auto *c = new QTreeWidgetItem(it, QStringList{f});
                c->setFlags(c->flags() | Qt::ItemIsUserCheckable);
                c->setCheckState(0, Qt::Unchecked);
            }
        }
    }
}

void LaCustomizeRptSettingDlg::setParentStates()
{
    for (int t = 0; t < ui->twSetup->topLevelItemCount(); ++t) {
        QTreeWidgetItem *top = ui->twSetup->topLevelItem(t);
        if (top->childCount() == 0)
            continue;
        int on = 0, off = 0;
        for (int i = 0; i < top->childCount(); ++i)
            (top->child(i)->checkState(0) == Qt::Checked ? on : off)++;
        top->setCheckState(0, on == 0 ? Qt::Unchecked : off ? Qt::PartiallyChecked : Qt::Checked);
    }
}

void LaCustomizeRptSettingDlg::checkColumns(const QList<LaCustRptColumn> &columns)
{
    ui->twSetup->blockSignals(true);
    for (const LaCustRptColumn &c : columns) {
        const QString label = QString::fromUtf8(c.labelName, int(strnlen(c.labelName, 32)));
        QString text = label;
        if (!c.isSignal())
            text += QStringLiteral("(") + QString::fromLatin1(c.decoderName, int(strnlen(c.decoderName, 16)))
                + QStringLiteral(")");
        const QList<QTreeWidgetItem *> found = ui->twSetup->findItems(text, Qt::MatchExactly, 0);
        if (found.size() != 1)
            continue;
        if (c.isSignal()) {
            found[0]->setCheckState(0, Qt::Checked);
            continue;
        }
        const QString field = QString::fromLatin1(c.fieldName, int(strnlen(c.fieldName, 32)));
        for (int i = 0; i < found[0]->childCount(); ++i)
            if (found[0]->child(i)->text(0) == field)
                found[0]->child(i)->setCheckState(0, Qt::Checked);
    }
    ui->twSetup->blockSignals(false);
    on_UpdateRootCheckStatus();
}

void LaCustomizeRptSettingDlg::on_UpdateRootCheckStatus()
{
    ui->twSetup->blockSignals(true);
    setParentStates();
    on_UpdateSelection();
    ui->twSetup->blockSignals(false);
}

void LaCustomizeRptSettingDlg::on_TreeItemChanged(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    if (item->childCount() > 0 && item->checkState(0) != Qt::PartiallyChecked)
        for (int i = 0; i < item->childCount(); ++i)
            item->child(i)->setCheckState(0, item->checkState(0));
    on_UpdateRootCheckStatus();
}

QStringList LaCustomizeRptSettingDlg::previewHeadings() const
{
    QStringList h{QStringLiteral("Sample")};
    for (int t = 0; t < ui->twSetup->topLevelItemCount(); ++t) {
        QTreeWidgetItem *top = ui->twSetup->topLevelItem(t);
        if ((top->data(0, kSignalRole).toInt() & 1) == 0) {
            for (int i = 0; i < top->childCount(); ++i)
                if (top->child(i)->checkState(0) == Qt::Checked)
                    h << top->data(0, kLabelRole).toString() + QStringLiteral("\n") + top->child(i)->text(0);
        } else if (top->checkState(0) == Qt::Checked) {
            h << top->text(0);
        }
    }
    return h;
}

void LaCustomizeRptSettingDlg::on_UpdateSelection()
{
    const QStringList h = previewHeadings();
    m_preview->clear();
    m_preview->setColumnCount(h.size());
    m_preview->setHorizontalHeaderLabels(h);
    ui->tbPreview->resizeColumnsToContents();
    ui->lbColumnUsed->setText(tr("Column Selected") + QStringLiteral(":") + QString::number(h.size() - 1));
}

QList<LaCustRptColumn> LaCustomizeRptSettingDlg::selectedColumns() const
{
    QList<LaCustRptColumn> out;
    int n = 0;
    for (int t = 0; t < ui->twSetup->topLevelItemCount(); ++t) {
        QTreeWidgetItem *top = ui->twSetup->topLevelItem(t);
        const int sig = top->data(0, kSignalRole).toInt();
        if (sig == 0) {
            for (int i = 0; i < top->childCount(); ++i)
                if (top->child(i)->checkState(0) == Qt::Checked)
                    out << LaCustomizeRptHandler::makeColumn(top->data(0, kLabelRole).toString(),
                                                             top->data(0, kPluginRole).toString(),
                                                             top->child(i)->text(0), false, n++);
        } else if (sig == 1 && top->checkState(0) == Qt::Checked) {
            out << LaCustomizeRptHandler::makeColumn(top->text(0), QString(), top->text(0), true, n++);
        }
    }
    return out;
}

bool openCustomReportSettings(LaCustomizeRptHandler *handler, const LaCustRptPage &page, QWidget *parent,
                              const std::function<int(LaCustomizeRptSettingDlg *)> &runner)
{
    auto *dlg = new LaCustomizeRptSettingDlg(page, parent);
    dlg->checkColumns(handler->columns());
    const int r = runner ? runner(dlg) : dlg->exec();
    if (r != QDialog::Accepted) {
        delete dlg;
        return false;
    }
    emit handler->sig_UpdateDecodeReport(LaCustomizeRptHandler::tr("Customized Report"), nullptr, nullptr);
    handler->takeChosenColumns(dlg->selectedColumns());
    delete dlg;
    handler->startReport(page);
    return true;
}
