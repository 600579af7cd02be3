#include "la/trigger/protocols/i2c/ui/SetI2CTimingViolationDlg.h"

#include "la/trigger/protocols/i2c/I2CClause.h"
#include "la/trigger/protocols/i2c/ui/I2CTrigValidator.h"

#include "ui_SetI2CTimingViolationDlg.h"

namespace {
// The texts an unchecked limit shows, by the clause's index (tSU;STA, tHD;STA,
// tSU;DAT, tHD;DAT, tSU;STO, tBUF, tLOW, tHIGH); tHD;DAT opens with 25 and the
// Default button writes 50.
const char* const kDefaultNs[8] = {"800", "800", "50", "50", "800", "2500", "800", "300"};
constexpr int kLimitMinNs = 5;
constexpr int kLimitMaxNs = 286700;
} // namespace

SetI2CTimingViolationDlg::SetI2CTimingViolationDlg(I2C_ClauseStruct* clause, QWidget* parent)
    : QDialog(parent), ui(new Ui::SetI2CTimingViolationDlg), m_clause(clause)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    for (int k = 0; k < I2CFamily::kTimingLimits; ++k)
        edit(k)->setValidator(new I2CTrigIntValidator(kLimitMinNs, kLimitMaxNs, edit(k)));
    if (m_clause && m_clause->fTimingViolation) {
        showDefaultTexts(true);
        for (int k = 0; k < I2CFamily::kTimingLimits; ++k) {
            const quint16 units = m_clause->usTimingLimit[k];
            checkBox(k)->setChecked(units != 0);
            if (units)
                edit(k)->setText(QString::number(int(units) * 5));
            edit(k)->setEnabled(units != 0);
        }
    } else {
        on_bnDefault_clicked();
    }
}

SetI2CTimingViolationDlg::~SetI2CTimingViolationDlg() = default;

QCheckBox* SetI2CTimingViolationDlg::checkBox(int k) const
{
    QCheckBox* const boxes[8] = {ui->ckSTAtSU, ui->ckSTAtHD, ui->ckDATtSU, ui->ckDATtHD,
                                 ui->ckSTOtSU, ui->cktBuf,   ui->cktLow,   ui->cktHigh};
    return k >= 0 && k < 8 ? boxes[k] : nullptr;
}

QLineEdit* SetI2CTimingViolationDlg::edit(int k) const
{
    QLineEdit* const edits[8] = {ui->letSTAtSU, ui->letSTAtHD, ui->leDATtSU, ui->leDATtHD,
                                 ui->leSTOtSU,  ui->letBuf,    ui->letLow,   ui->letHigh};
    return k >= 0 && k < 8 ? edits[k] : nullptr;
}

void SetI2CTimingViolationDlg::showDefaultTexts(bool opening)
{
    for (int k = 0; k < I2CFamily::kTimingLimits; ++k)
        edit(k)->setText(QString::fromLatin1(kDefaultNs[k]));
    if (opening)
        edit(I2CTiming::HdDat)->setText(QStringLiteral("25"));
}

void SetI2CTimingViolationDlg::on_bnDefault_clicked()
{
    for (int k = 0; k < I2CFamily::kTimingLimits; ++k) {
        checkBox(k)->setChecked(false);
        edit(k)->setEnabled(false);
    }
    showDefaultTexts(false);
    if (m_clause) {
        // The record copy forgets its limits at once; the clause's own fields
        // change only on OK (and a later save writes them over these bytes).
        TRIG_RECORD& rec = m_clause->record();
        rec.bytes()[I2CFamily::Rec::ViolationFlags] &= quint8(~0x20);
        for (int k = 0; k < I2CFamily::kTimingLimits; ++k)
            trigWriteU16(rec, I2CFamily::Rec::TimingLimits + 2 * k, 0);
    }
}

void SetI2CTimingViolationDlg::on_bnOK_clicked()
{
    if (m_clause) {
        bool any = false;
        for (int k = 0; k < I2CFamily::kTimingLimits; ++k) {
            quint16 units = 0;
            if (checkBox(k)->isChecked()) {
                any = true;
                bool ok = false;
                const int ns = edit(k)->text().toInt(&ok);
                if (ok && ns >= kLimitMinNs)
                    units = quint16(qMin(ns, kLimitMaxNs) / 5);
            }
            m_clause->usTimingLimit[k] = units;
        }
        m_clause->fTimingViolation = any ? 1 : 0;
    }
    accept();
}

void SetI2CTimingViolationDlg::on_bnCancel_clicked() { reject(); }

void SetI2CTimingViolationDlg::on_ckSTAtSU_clicked(bool checked) { ui->letSTAtSU->setEnabled(checked); }
void SetI2CTimingViolationDlg::on_ckDATtSU_clicked(bool checked) { ui->leDATtSU->setEnabled(checked); }
void SetI2CTimingViolationDlg::on_ckSTOtSU_clicked(bool checked) { ui->leSTOtSU->setEnabled(checked); }
void SetI2CTimingViolationDlg::on_cktLow_clicked(bool checked) { ui->letLow->setEnabled(checked); }
void SetI2CTimingViolationDlg::on_ckSTAtHD_clicked(bool checked) { ui->letSTAtHD->setEnabled(checked); }
void SetI2CTimingViolationDlg::on_ckDATtHD_clicked(bool checked) { ui->leDATtHD->setEnabled(checked); }
void SetI2CTimingViolationDlg::on_cktBuf_clicked(bool checked) { ui->letBuf->setEnabled(checked); }
void SetI2CTimingViolationDlg::on_cktHigh_clicked(bool checked) { ui->letHigh->setEnabled(checked); }
