#include "la/report/ui/LaMeasReportEditors.h"

#include "la/report/LaMeasReport.h"
#include "ui_LaMeasReport_Description.h"

#include <QComboBox>
#include <QPushButton>

LaMeasRptItemDelegate::LaMeasRptItemDelegate(LaMeasReport *report, QObject *parent)
    : QStyledItemDelegate(parent), m_report(report)
{
}

QWidget *LaMeasRptItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const LaMeasChoiceList c = m_report->choices(index.row(), index.column());
    m_report->setEditingCell(index.row(), index.column());
    auto *box = new QComboBox(parent);
    for (int i = 0; i < c.texts.size(); ++i)
        box->addItem(c.icons.isEmpty() ? QIcon() : c.icons.value(i), c.texts[i], c.values.value(i));
    return box;
}

void LaMeasRptItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = qobject_cast<QComboBox *>(editor);
    if (!box)
        return;
    const QVariant want = index.data(LaMeasReport::EditorValueRole);
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toUInt() == want.toUInt()) {
            box->setCurrentIndex(i);
            break;
        }
    connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LaMeasRptItemDelegate::on_ComboBoxIndexChanged, Qt::UniqueConnection);
    if (m_openPopup)
        box->showPopup();
}

void LaMeasRptItemDelegate::on_ComboBoxIndexChanged(int)
{
    auto *box = qobject_cast<QComboBox *>(sender());
    if (!box)
        return;
    emit commitData(box);
    emit closeEditor(box);
}

void LaMeasRptItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    m_report->setEditingCell(-1, -1);
    auto *box = qobject_cast<QComboBox *>(editor);
    if (box)
        model->setData(index, box->currentData(Qt::UserRole), Qt::EditRole);
}

LaMeasReport_Description::LaMeasReport_Description(const QString &text, QWidget *parent)
    : QDialog(parent), ui(new Ui::LaMeasReport_Description)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (QPushButton *ok = ui->bnOKCancel->button(QDialogButtonBox::Ok)) {
        ok->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_BTN_OK.png")));
        ok->setMinimumSize(93, 31);
    }
    if (QPushButton *cancel = ui->bnOKCancel->button(QDialogButtonBox::Cancel)) {
        cancel->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_BTN_CANCEL.png")));
        cancel->setMinimumSize(93, 31);
    }
    ui->edUserInfo->setText(text);
}

LaMeasReport_Description::~LaMeasReport_Description() { delete ui; }

void LaMeasReport_Description::on_bnOKCancel_accepted() { m_text = ui->edUserInfo->text(); }

bool editMeasUserInfo(LaMeasReport *report, int row, const QString &text, const std::function<int(QDialog *)> &runner)
{
    const QString start = text.isEmpty() ? report->userInfo(row) : text;
    auto *dlg = new LaMeasReport_Description(start, nullptr);
    dlg->setModal(true);
    const int r = runner ? runner(dlg) : dlg->exec();
    const bool accepted = r == QDialog::Accepted;
    if (accepted)
        report->setUserInfo(row, dlg->text());
    delete dlg;
    return accepted;
}
