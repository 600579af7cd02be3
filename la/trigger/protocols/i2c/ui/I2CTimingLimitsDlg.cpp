#include "la/trigger/protocols/i2c/ui/I2CTimingLimitsDlg.h"

#include "la/trigger/protocols/i2c/I2CFamilyTrig.h"
#include "la/trigger/protocols/i2c/ui/I2CTrigValidator.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {
const char* const kBoxNames[8] = {"ckSTAtSU", "ckSTAtHD", "ckDATtSU", "ckDATtHD",
                                  "ckSTOtSU", "cktBuf",   "cktLow",   "cktHigh"};
const char* const kEditNames[8] = {"letSTAtSU", "letSTAtHD", "leDATtSU", "leDATtHD",
                                   "leSTOtSU",  "letBuf",    "letLow",   "letHigh"};
// The Default button's texts; an unchecked tHD;DAT opens with 25.
const char* const kDefaultNs[8] = {"800", "800", "50", "50", "800", "2500", "800", "300"};
constexpr int kHdDat = 3;
constexpr int kOpeningHdDatNs = 25;
constexpr int kLimitMinNs = 5;
constexpr int kLimitMaxNs = 286700;
} // namespace

QCheckBox* I2CTimingLimitsDlg::checkBox(int k) const { return k >= 0 && k < kLimits ? m_boxes[k] : nullptr; }

QLineEdit* I2CTimingLimitsDlg::edit(int k) const { return k >= 0 && k < kLimits ? m_edits[k] : nullptr; }

void I2CTimingLimitsDlg::openOn(quint8* flag, quint16* limits, TRIG_RECORD* record)
{
    m_flag = flag;
    m_limits = limits;
    m_record = record;
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    for (int k = 0; k < kLimits; ++k) {
        m_boxes[k] = findChild<QCheckBox*>(QLatin1String(kBoxNames[k]));
        m_edits[k] = findChild<QLineEdit*>(QLatin1String(kEditNames[k]));
        m_edits[k]->setValidator(new I2CTrigIntValidator(kLimitMinNs, kLimitMaxNs, m_edits[k]));
    }
    if (!m_flag || !*m_flag || !m_limits) {
        on_bnDefault_clicked();
        return;
    }
    for (int k = 0; k < kLimits; ++k) {
        const quint16 units = m_limits[k];
        m_boxes[k]->setChecked(units != 0);
        if (units)
            m_edits[k]->setText(QString::number(int(units) * 5));
        else if (k == kHdDat)
            m_edits[k]->setText(QString::number(kOpeningHdDatNs));
        else
            m_edits[k]->setText(QString::fromLatin1(kDefaultNs[k]));
        m_edits[k]->setEnabled(units != 0);
    }
}

void I2CTimingLimitsDlg::on_bnDefault_clicked()
{
    for (int k = 0; k < kLimits; ++k) {
        m_boxes[k]->setChecked(false);
        m_edits[k]->setEnabled(false);
        m_edits[k]->setText(QString::fromLatin1(kDefaultNs[k]));
    }
    if (m_record) {
        // The record copy forgets its limits at once; the clause's own fields
        // change only on OK (and the trigger dialog's save writes over these bytes).
        m_record->bytes()[I2CFamily::Rec::ViolationFlags] &= quint8(~0x20);
        for (int k = 0; k < kLimits; ++k)
            trigWriteU16(*m_record, I2CFamily::Rec::TimingLimits + 2 * k, 0);
    }
    update();
}

void I2CTimingLimitsDlg::on_bnOK_clicked()
{
    if (m_flag && m_limits) {
        bool any = false;
        for (int k = 0; k < kLimits; ++k) {
            quint16 units = 0;
            if (m_boxes[k]->isChecked()) {
                any = true;
                bool ok = false;
                const int ns = m_edits[k]->text().toInt(&ok);
                if (ok && ns >= kLimitMinNs)
                    units = quint16(qMin(ns, kLimitMaxNs) / 5);
            }
            m_limits[k] = units;
        }
        *m_flag = any ? 1 : 0;
    }
    accept();
}

void I2CTimingLimitsDlg::on_bnCancel_clicked() { reject(); }

void I2CTimingLimitsDlg::toggled(int k, bool checked)
{
    m_edits[k]->setEnabled(checked);
    update();
}

void I2CTimingLimitsDlg::on_ckSTAtSU_clicked(bool checked) { toggled(0, checked); }
void I2CTimingLimitsDlg::on_ckSTAtHD_clicked(bool checked) { toggled(1, checked); }
void I2CTimingLimitsDlg::on_ckDATtSU_clicked(bool checked) { toggled(2, checked); }
void I2CTimingLimitsDlg::on_ckDATtHD_clicked(bool checked) { toggled(3, checked); }
void I2CTimingLimitsDlg::on_ckSTOtSU_clicked(bool checked) { toggled(4, checked); }
void I2CTimingLimitsDlg::on_cktBuf_clicked(bool checked) { toggled(5, checked); }
void I2CTimingLimitsDlg::on_cktLow_clicked(bool checked) { toggled(6, checked); }
void I2CTimingLimitsDlg::on_cktHigh_clicked(bool checked) { toggled(7, checked); }
