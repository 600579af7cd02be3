#include "la/trigger/protocols/i2c/ui/cSetClkStretchingDlg.h"

#include "la/trigger/protocols/i2c/I2CFamilyClause.h"
#include "la/trigger/protocols/i2c/ui/I2CTrigValidator.h"

#include "ui_cSetClkStretchingDlg.h"

cSetClkStretchingDlg::cSetClkStretchingDlg(cClauseTrig_Virtual* clause, int kind, QWidget* parent)
    : QDialog(parent), ui(new Ui::cSetClkStretchingDlg), m_clause(clause), m_kind(kind)
{
    ui->setupUi(this);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    setFont(f);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->leTimeout->setValidator(new I2CTrigIntValidator(0, int(I2CFamily::kTimeoutLimitNs), ui->leTimeout));
    transfer(false);
}

cSetClkStretchingDlg::~cSetClkStretchingDlg() = default;

bool cSetClkStretchingDlg::transfer(bool store)
{
    switch (m_kind) {
    case KindI2C: return transferI2C(store);
    case KindSMBus: return transferSMBus(store);
    case KindPMBus: return transferPMBus(store);
    default: return false;
    }
}

void cSetClkStretchingDlg::showValues(bool stretching, bool timeoutCheck, bool violation, qint32 timeoutNs)
{
    if (!stretching && !timeoutCheck && !violation) {
        clearFields();
        return;
    }
    ui->ckTrigClkStretching->setChecked(stretching);
    ui->ckTrigTimeout->setChecked(timeoutCheck);
    ui->ckViolation->setChecked(violation);
    ui->leTimeout->setText(timeoutCheck ? QString::number(timeoutNs) : QString());
    ui->leTimeout->setEnabled(timeoutCheck);
    ui->lbUnit->setEnabled(timeoutCheck);
}

void cSetClkStretchingDlg::readValues(quint8* stretching, quint8* timeoutCheck, quint8* violation,
                                      qint32* timeoutNs) const
{
    *stretching = ui->ckTrigClkStretching->isChecked() ? 1 : 0;
    *timeoutCheck = ui->ckTrigTimeout->isChecked() ? 1 : 0;
    *violation = ui->ckViolation->isChecked() ? 1 : 0;
    bool ok = false;
    const int ns = ui->leTimeout->text().toInt(&ok);
    *timeoutNs = ok ? ns : 0;
}

bool cSetClkStretchingDlg::transferKind(int kind, bool store)
{
    auto* c = dynamic_cast<I2CFamilyClause*>(m_clause);
    if (!c || c->stretchKind() != kind) {
        if (!store)
            clearFields();
        return false;
    }
    if (store)
        readValues(&c->fClkStretching, &c->fTimeoutCheck, &c->fViolationCheck, &c->iTimeoutNs);
    else
        showValues(c->fClkStretching, c->fTimeoutCheck, c->fViolationCheck, c->iTimeoutNs);
    return true;
}

bool cSetClkStretchingDlg::transferI2C(bool store) { return transferKind(KindI2C, store); }

bool cSetClkStretchingDlg::transferSMBus(bool store) { return transferKind(KindSMBus, store); }

bool cSetClkStretchingDlg::transferPMBus(bool store) { return transferKind(KindPMBus, store); }

void cSetClkStretchingDlg::clearFields()
{
    ui->ckTrigClkStretching->setChecked(false);
    ui->ckTrigTimeout->setChecked(false);
    ui->ckViolation->setChecked(false);
    ui->leTimeout->clear();
    ui->leTimeout->setEnabled(false);
    ui->lbUnit->setEnabled(false);
}

void cSetClkStretchingDlg::on_bnDefault_clicked() { clearFields(); }

void cSetClkStretchingDlg::on_bnOK_clicked()
{
    transfer(true);
    accept();
}

void cSetClkStretchingDlg::on_bnCancel_clicked() { reject(); }

void cSetClkStretchingDlg::on_ckTrigTimeout_clicked(bool checked)
{
    ui->leTimeout->setEnabled(checked);
    ui->lbUnit->setEnabled(checked);
}
