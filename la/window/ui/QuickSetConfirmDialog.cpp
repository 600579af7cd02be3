#include "la/window/ui/QuickSetConfirmDialog.h"

#include "core/base/Helpers.h"
#include "core/base/PageTables.h"
#include "ui_QuickSetConfirmDialog.h"

#include <QPushButton>

namespace {

const char *const kOptionSheet =
    "QPushButton{selection-color: black;selection-background-color: rgb(154, 182, 205);background-color: rgb(227, 242, "
    "255);padding: 2px;border-radius: 3px;}QPushButton:hover{background-color: rgb(195, 215, 234);}";

QString millivoltText(qint64 mv)
{
    if (mv <= 1000)
        return QString::number(mv) + QStringLiteral("mV");
    return QString::number(mv / 1000.0, 'g', 6) + QStringLiteral("V");
}

} // namespace

QuickSetConfirmDialog::QuickSetConfirmDialog(const QString &title, const QuickSetSettings &recommended,
                                             const QuickSetSettings &current, int thresholdCount, QWidget *parent)
    : QDialog(parent), ui(new Ui::QuickSetConfirmDialog), m_thresholdCount(qBound(1, thresholdCount, 16))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(size());
    ui->lbQuickSetType->setText(title);
    m_rec[0] = ui->bnRecTrig, m_rec[1] = ui->bnRecSR, m_rec[2] = ui->bnRecThres, m_rec[3] = ui->bnRecSlot, m_rec[4] = ui->bnRecLabel;
    m_cur[0] = ui->bnCurTrig, m_cur[1] = ui->bnCurSR, m_cur[2] = ui->bnCurThres, m_cur[3] = ui->bnCurSlot, m_cur[4] = ui->bnCurLabel;
    for (int r = 0; r < 5; ++r) {
        for (QPushButton *b : {m_rec[r], m_cur[r]}) {
            b->setCheckable(true);
            b->setStyleSheet(QLatin1String(kOptionSheet));
            connect(b, &QPushButton::clicked, this, &QuickSetConfirmDialog::on_OptionBtnClicked);
        }
        m_rec[r]->setChecked(true);
        m_cur[r]->setChecked(false);
        QPalette p = m_rec[r]->palette();
        p.setColor(QPalette::Active, QPalette::ButtonText, QColor(0, 128, 0));
        p.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0, 128, 0));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
        m_rec[r]->setPalette(p);
    }
    fillColumn(recommended, ui->bnRecTrig, ui->bnRecSR, ui->bnRecThres, ui->bnRecSlot);
    fillColumn(current, ui->bnCurTrig, ui->bnCurSR, ui->bnCurThres, ui->bnCurSlot);
    ui->bnRecLabel->setText(tr("Overwrite"));
    ui->bnCurLabel->setText(tr("Append"));
    for (int r = 0; r < 5; ++r) {
        if (m_rec[r]->text() == m_cur[r]->text()) {
            m_rec[r]->setChecked(false);
            m_rec[r]->setEnabled(false);
            m_cur[r]->setChecked(true);
        }
    }
    ui->ckTransMode->hide();
    ui->ckAnalogCh->hide();
    ui->gbCaptureSetting->hide();
    if (recommended.protocolPort == 1)
        ui->bnCurTrig->setEnabled(false);
    m_flags = 0;
    refreshIcons();
}

QuickSetConfirmDialog::~QuickSetConfirmDialog()
{
    delete ui;
}

QPushButton *QuickSetConfirmDialog::optionButton(bool recommended, int row) const
{
    if (row < 0 || row > 4)
        return nullptr;
    return recommended ? m_rec[row] : m_cur[row];
}

QString QuickSetConfirmDialog::rateText(qint64 rate)
{
    return rate == 0 ? tr("Maximum") : formatFrequency(double(rate), 1);
}

QString QuickSetConfirmDialog::thresholdText(const QuickSetSettings &s, int count)
{
    count = qBound(1, count, 16);
    bool equal = true;
    for (int i = 1; i < count; ++i)
        equal = equal && s.thresholdsMv[i] == s.thresholdsMv[0];
    if (equal)
        return millivoltText(s.thresholdsMv[0]);
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << millivoltText(s.thresholdsMv[i]);
    return parts.join(QLatin1Char('/'));
}

void QuickSetConfirmDialog::fillColumn(const QuickSetSettings &s, QPushButton *trig, QPushButton *rate,
                                       QPushButton *threshold, QPushButton *slot)
{
    ui->lbPortSelCaption->hide();
    slot->hide();
    rate->setText(rateText(s.sampleRate));
    threshold->setText(thresholdText(s, m_thresholdCount));
    const QStringList names = triggerModeNames();
    if (s.protocolCode >= 0 && s.protocolCode < names.size())
        trig->setText(names[s.protocolCode]);
}

void QuickSetConfirmDialog::refreshIcons()
{
    for (int r = 0; r < 5; ++r)
        for (QPushButton *b : {m_rec[r], m_cur[r]})
            b->setIcon(b->isChecked() ? QIcon(QStringLiteral(":/icon/res/RYX_BTN_OK.png")) : QIcon());
}

void QuickSetConfirmDialog::on_OptionBtnClicked()
{
    auto *clicked = qobject_cast<QPushButton *>(sender());
    for (int r = 0; r < 5; ++r) {
        if (clicked == m_rec[r] || clicked == m_cur[r]) {
            const bool recommended = clicked == m_rec[r];
            m_rec[r]->setChecked(recommended);
            m_cur[r]->setChecked(!recommended);
        }
    }
    refreshIcons();
}

void QuickSetConfirmDialog::on_bnOK_clicked()
{
    m_flags = QuickSetFlags::Port;
    if (ui->bnRecLabel->isChecked())
        m_flags |= QuickSetFlags::OverwriteLabels;
    if (ui->bnRecSR->isChecked())
        m_flags |= QuickSetFlags::SampleRate;
    if (ui->bnRecThres->isChecked())
        m_flags |= QuickSetFlags::Threshold;
    if (ui->bnRecTrig->isChecked())
        m_flags |= QuickSetFlags::Trigger;
    if (ui->ckTransMode->isChecked())
        m_flags |= QuickSetFlags::TransitionalStorage;
    if (ui->ckAnalogCh->isChecked())
        m_flags |= QuickSetFlags::AnalogRecording;
    accept();
}

void QuickSetConfirmDialog::on_bnCancel_clicked()
{
    reject();
}

void QuickSetConfirmDialog::on_ckAnalogCh_clicked()
{
}
