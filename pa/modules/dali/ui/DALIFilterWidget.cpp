#include "pa/modules/dali/ui/DALIFilterWidget.h"

#include "pa/framework/ui/PAFieldCheck.h"
#include "pa/modules/dali/DALIModule.h"
#include "pa/modules/dali/DaliTables.h"
#include "widgets/kVMessageBox.h"

#include "ui_DALIFilterWidget.h"

#include <QLineEdit>
#include <QListWidgetItem>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <vector>

namespace pa::modules::dali {

namespace FF = DALIFilterField;

namespace {
constexpr quint8 kBits[4] = {AddressLowAbsent, AddressHighAbsent, DataLowAbsent, DataHighAbsent};
QString hex2(int v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }
} // namespace

QString DALIFilterWidget::EditText(const QString &typed)
{
    static const QRegularExpression notHex(QStringLiteral("[^abcdefABCDEF0123456789]"));
    QString t = typed;
    t.remove(notHex);
    return t.left(2).toUpper();
}

QString DALIFilterWidget::ConditionText(quint8 kind, const quint16 b[4])
{
    const auto part = [&](int lo, const char *name) {
        const bool low = !(kind & kBits[lo]), high = !(kind & kBits[lo + 1]);
        if (!low && !high)
            return QString();
        return QStringLiteral("%1 %2 %3")
            .arg(low ? QStringLiteral("%1<=").arg(hex2(b[lo])) : QString(), QLatin1String(name),
                 high ? QStringLiteral("<=%1").arg(hex2(b[lo + 1])) : QString());
    };
    return QStringLiteral("%1, %2").arg(part(0, "Address"), part(2, "Data"));
}

DALIFilterWidget::DALIFilterWidget(cDALIFilter *filter, QWidget *parent)
    : cCommonFilterDlg(filter, parent), m_daliFilter(filter)
{
    SetUpForm(this);
    // The boxes the filter or the settings read refuse what they cannot mean.
    for (QLineEdit *edit : {ui->lineEdit, ui->lineEdit_2, ui->lineEdit_3, ui->lineEdit_4})
        fieldCheck()->addHex(edit, 0xFFFF, QStringLiteral("Value"));
    loadFromBlob();

    connect(ui->listWidget, &QListWidget::itemChanged, this, &cCommonWidgetChange::On_WidgetChange);
    connect(ui->listWidget_2, &QListWidget::itemChanged, this, &cCommonWidgetChange::On_WidgetChange);
    for (QCheckBox *box : {ui->cbSA, ui->cbGA, ui->cbB, ui->cbSC, ui->cbR})
        connect(box, &QCheckBox::toggled, this, &cCommonWidgetChange::On_WidgetChange);
}

void DALIFilterWidget::loadFromBlob()
{
    const quint8 *blob = m_daliFilter->Blob();
    const QSignalBlocker b1(ui->listWidget), b2(ui->listWidget_2), b3(ui->cbSA), b4(ui->cbGA), b5(ui->cbB),
        b6(ui->cbSC), b7(ui->cbR);
    ui->listWidget->clear();

    // Every stored condition (the blob's count bounded by its arrays) in the
    // working copy and the list.
    m_conditionCount = qMin<int>(blob[FF::ConditionCount], DALIMaxConditions);
    for (int i = 0; i < m_conditionCount; ++i) {
        m_kind[i] = blob[FF::Kind + i] & 15;
        m_bounds[i][0] = blob[FF::AddressLow + i];
        m_bounds[i][1] = blob[FF::AddressHigh + i];
        m_bounds[i][2] = blob[FF::DataLow + i];
        m_bounds[i][3] = blob[FF::DataHigh + i];
        if (m_kind[i] != 15)
            ui->listWidget->addItem(ConditionText(m_kind[i], m_bounds[i]));
    }
    // Slots of nothing (kind 15) are dropped: the list and the stored
    // conditions stay in step.
    int kept = 0;
    for (int i = 0; i < m_conditionCount; ++i) {
        if (m_kind[i] == 15)
            continue;
        m_kind[kept] = m_kind[i];
        std::copy(m_bounds[i], m_bounds[i] + 4, m_bounds[kept]);
        ++kept;
    }
    m_conditionCount = kept;

    std::vector<bool> excluded(DALICommandItems, false);
    const int count = qMin<int>(PAGetLE<quint16>(blob, FF::ExcludedCount), DALIMaxExcluded);
    for (int i = 0; i < count; ++i) {
        const qint32 v = PAGetLE<qint32>(blob, FF::Excluded + 4 * i);
        if (v >= 0 && v < DALICommandItems)
            excluded[size_t(v)] = true;
    }
    ui->listWidget_2->clear();
    ui->listWidget_2->setUpdatesEnabled(false);
    for (int n = 0; n < DALICommandItems; ++n) {
        const bool special = n >= DaliCommandCount;
        const DaliCodeName &sc = DaliSpecialCommand(DaliFirstSpecialRow + n - DaliCommandCount);
        const QString name = special ? sc.name : DaliCommandName(n).trimmed();
        auto *item = new QListWidgetItem(QStringLiteral("CMD %1 %2").arg(special ? sc.code : n).arg(name));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(excluded[size_t(n)] ? Qt::Checked : Qt::Unchecked);
        ui->listWidget_2->addItem(item);
    }
    ui->listWidget_2->setUpdatesEnabled(true);

    ui->cbSA->setChecked(blob[FF::HideShort] != 0);
    ui->cbGA->setChecked(blob[FF::HideShort + 1] != 0);
    ui->cbB->setChecked(blob[FF::HideShort + 2] != 0);
    ui->cbSC->setChecked(blob[FF::HideShort + 3] != 0);
    ui->cbR->setChecked(blob[FF::HideShort + 4] != 0);

}

void DALIFilterWidget::filterEdit(int which, const QString &text)
{
    QLineEdit *edits[4] = {ui->lineEdit, ui->lineEdit_2, ui->lineEdit_3, ui->lineEdit_4};
    const QString t = EditText(text);
    if (t != text)
        edits[which]->setText(t);
}

void DALIFilterWidget::on_lineEdit_textChanged(const QString &text) { filterEdit(0, text); }
void DALIFilterWidget::on_lineEdit_2_textChanged(const QString &text) { filterEdit(1, text); }
void DALIFilterWidget::on_lineEdit_3_textChanged(const QString &text) { filterEdit(2, text); }
void DALIFilterWidget::on_lineEdit_4_textChanged(const QString &text) { filterEdit(3, text); }

void DALIFilterWidget::on_pbAdd_clicked()
{
    QLineEdit *edits[4] = {ui->lineEdit, ui->lineEdit_2, ui->lineEdit_3, ui->lineEdit_4};
    quint8 kind = 0;
    quint16 v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        if (edits[i]->text().isEmpty())
            kind |= kBits[i];
        else
            v[i] = quint16(edits[i]->text().toUInt(nullptr, 16));
    }
    for (int lo : {0, 2}) {
        if (!(kind & kBits[lo]) && !(kind & kBits[lo + 1]) && v[lo + 1] < v[lo]) {
            std::swap(v[lo], v[lo + 1]);
            edits[lo]->setText(hex2(v[lo]));
            edits[lo + 1]->setText(hex2(v[lo + 1]));
        }
    }
    const int listed = ui->listWidget->count();
    bool duplicate = false;
    for (int c = 0; c < m_conditionCount && !duplicate; ++c) {
        bool same = true;
        for (int i = 0; i < 4; ++i) {
            if (!(kind & kBits[i]) && m_bounds[c][i] != v[i])
                same = false;
        }
        duplicate = same;
    }
    if (!duplicate && kind != 15) {
        if (listed >= DALIMaxConditions) {
            KvBoxResponder::ask(this, QMessageBox::Warning, QStringLiteral("DALI Filter"),
                                QStringLiteral("At most %1 address/data conditions can be set.").arg(DALIMaxConditions));
        } else {
            m_kind[listed] = kind;
            std::copy(v, v + 4, m_bounds[listed]);
            m_conditionCount = listed + 1;
            ui->listWidget->addItem(ConditionText(kind, v));
        }
    }
    On_WidgetChange();
}

void DALIFilterWidget::on_pbDelete_clicked()
{
    const int row = ui->listWidget->currentRow();
    if (row < 0 || row >= ui->listWidget->count())
        return;
    for (int i = row; i + 1 < DALIMaxConditions; ++i) {
        m_kind[i] = m_kind[i + 1];
        std::copy(m_bounds[i + 1], m_bounds[i + 1] + 4, m_bounds[i]);
    }
    delete ui->listWidget->takeItem(row);
    m_conditionCount = ui->listWidget->count();
}

void DALIFilterWidget::on_listWidget_2_itemPressed(QListWidgetItem *item)
{
    if (!item)
        return;
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(item->checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
    m_daliFilter->Blob()[FF::Enabled] = 1;
}

void DALIFilterWidget::on_pbSelAll_clicked()
{
    for (int i = 0; i < ui->listWidget_2->count(); ++i)
        ui->listWidget_2->item(i)->setCheckState(Qt::Checked);
    On_WidgetChange();
    m_daliFilter->Blob()[FF::Enabled] = 1;
}

void DALIFilterWidget::on_pbClrAll_clicked()
{
    for (int i = 0; i < ui->listWidget_2->count(); ++i)
        ui->listWidget_2->item(i)->setCheckState(Qt::Unchecked);
}

void DALIFilterWidget::FilterApply()
{
    quint8 *blob = m_daliFilter->Blob();
    int excluded = 0;
    for (int i = 0; i < ui->listWidget_2->count() && excluded < DALIMaxExcluded; ++i) {
        if (ui->listWidget_2->item(i)->checkState() == Qt::Checked)
            PASetLE<qint32>(blob, FF::Excluded + 4 * excluded++, i);
    }
    for (int i = excluded; i < DALIMaxExcluded; ++i)
        PASetLE<qint32>(blob, FF::Excluded + 4 * i, 0);
    PASetLE<quint16>(blob, FF::ExcludedCount, quint16(excluded));
    const int n = qBound(0, m_conditionCount, DALIMaxConditions);
    blob[FF::ConditionCount] = quint8(n);
    for (int i = 0; i < DALIMaxConditions; ++i) {
        const bool used = i < n;
        blob[FF::Kind + i] = used ? m_kind[i] : 0;
        blob[FF::AddressLow + i] = used ? quint8(m_bounds[i][0]) : 0;
        blob[FF::AddressHigh + i] = used ? quint8(m_bounds[i][1]) : 0;
        blob[FF::DataLow + i] = used ? quint8(m_bounds[i][2]) : 0;
        blob[FF::DataHigh + i] = used ? quint8(m_bounds[i][3]) : 0;
    }
    const QCheckBox *boxes[5] = {ui->cbSA, ui->cbGA, ui->cbB, ui->cbSC, ui->cbR};
    bool anyHide = false;
    for (int i = 0; i < 5; ++i) {
        blob[FF::HideShort + i] = boxes[i]->isChecked() ? 1 : 0;
        anyHide = anyHide || boxes[i]->isChecked();
    }
    blob[FF::Enabled] = (anyHide || excluded > 0 || n > 0) ? 1 : 0;
    clearEdited();
}

void DALIFilterWidget::FilterClear()
{
    ResetChildWidgets(this);
    m_conditionCount = 0;
    std::fill(m_kind, m_kind + DALIMaxConditions, 0);
    for (auto &b : m_bounds)
        std::fill(b, b + 4, 0);
    for (QLineEdit *e : {ui->lineEdit, ui->lineEdit_2, ui->lineEdit_3, ui->lineEdit_4})
        e->clear();
    ui->listWidget->clear();
    on_pbClrAll_clicked();
    for (QCheckBox *box : {ui->cbSA, ui->cbGA, ui->cbB, ui->cbSC, ui->cbR})
        box->setChecked(false);
    m_daliFilter->Blob()[FF::Enabled] = 0;
    clearEdited();
}

void DALIFilterWidget::FilterUpdate2UI()
{
    // The blob as it is: its conditions, commands and classes (the edits emptied).
    for (QLineEdit *e : {ui->lineEdit, ui->lineEdit_2, ui->lineEdit_3, ui->lineEdit_4})
        e->clear();
    loadFromBlob();
    clearEdited();
}

} // namespace pa::modules::dali
