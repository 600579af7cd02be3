#include "la/trigger/protocols/i3c/ui/cSetI3CTimingViolationDlg.h"

#include "la/trigger/protocols/i2c/I2CFamilyTrig.h"
#include "la/trigger/protocols/i2c/ui/I2CTrigValidator.h"
#include "la/trigger/protocols/i3c/I3CClause.h"

#include "ui_cSetI3CTimingViolationDlg.h"

#include <QPainter>
#include <QPixmap>

namespace {
// By the clause's index (tSU;STA, tHD;STA, tSU;DAT, tHD;DAT, tSU;STO, tBUF,
// tLOW, tHIGH): the Default button's texts; an unchecked tHD;DAT opens with 25.
const char* const kDefaultNs[8] = {"800", "800", "50", "50", "800", "2500", "800", "300"};
constexpr int kOpeningHdDatNs = 25;
// Where each parameter stands in the timing picture (picture coordinates).
const QRect kHighlights[8] = {{35, 90, 45, 35},   {87, 110, 45, 35}, {200, 115, 45, 35}, {170, 15, 45, 35},
                              {431, 115, 45, 35}, {503, 50, 22, 168}, {185, 210, 40, 35}, {145, 210, 40, 35}};
constexpr int kLimitMinNs = 5;
constexpr int kLimitMaxNs = 286700;
} // namespace

cSetI3CTimingViolationDlg::cSetI3CTimingViolationDlg(I3C_ClauseStruct* clause, QWidget* parent)
    : QDialog(parent), ui(new Ui::cSetI3CTimingViolationDlg), m_clause(clause)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_pen = QPen(QBrush(QColor(198, 220, 1), Qt::SolidPattern), 3);
    for (int k = 0; k < kI3CTimingLimits; ++k)
        edit(k)->setValidator(new I2CTrigIntValidator(kLimitMinNs, kLimitMaxNs, edit(k)));
    if (m_clause && m_clause->fTimingViolation) {
        for (int k = 0; k < kI3CTimingLimits; ++k) {
            const quint16 units = m_clause->usTimingLimit[k];
            checkBox(k)->setChecked(units != 0);
            if (units)
                edit(k)->setText(QString::number(int(units) * 5));
            else if (k == 3)
                edit(k)->setText(QString::number(kOpeningHdDatNs));
            else
                edit(k)->setText(QString::fromLatin1(kDefaultNs[k]));
            edit(k)->setEnabled(units != 0);
        }
    } else {
        on_bnDefault_clicked();
    }
}

cSetI3CTimingViolationDlg::~cSetI3CTimingViolationDlg() = default;

QCheckBox* cSetI3CTimingViolationDlg::checkBox(int k) const
{
    QCheckBox* const boxes[8] = {ui->ckSTAtSU, ui->ckSTAtHD, ui->ckDATtSU, ui->ckDATtHD,
                                 ui->ckSTOtSU, ui->cktBuf,   ui->cktLow,   ui->cktHigh};
    return k >= 0 && k < 8 ? boxes[k] : nullptr;
}

QLineEdit* cSetI3CTimingViolationDlg::edit(int k) const
{
    QLineEdit* const edits[8] = {ui->letSTAtSU, ui->letSTAtHD, ui->leDATtSU, ui->leDATtHD,
                                 ui->leSTOtSU,  ui->letBuf,    ui->letLow,   ui->letHigh};
    return k >= 0 && k < 8 ? edits[k] : nullptr;
}

QRect cSetI3CTimingViolationDlg::highlightRect(int k) const
{
    if (k < 0 || k >= 8)
        return QRect();
    const QPoint origin = ui->label->mapTo(this, QPoint(0, 0));
    return kHighlights[k].translated(origin);
}

void cSetI3CTimingViolationDlg::on_bnDefault_clicked()
{
    for (int k = 0; k < kI3CTimingLimits; ++k) {
        checkBox(k)->setChecked(false);
        edit(k)->setEnabled(false);
        edit(k)->setText(QString::fromLatin1(kDefaultNs[k]));
    }
    if (m_clause) {
        // The record copy forgets its limits at once; the clause's own fields
        // change only on OK (and the trigger dialog's save writes over these bytes).
        TRIG_RECORD& rec = m_clause->record();
        rec.bytes()[I2CFamily::Rec::ViolationFlags] &= quint8(~0x20);
        for (int k = 0; k < kI3CTimingLimits; ++k)
            trigWriteU16(rec, I2CFamily::Rec::TimingLimits + 2 * k, 0);
    }
    update();
}

void cSetI3CTimingViolationDlg::on_bnOK_clicked()
{
    if (m_clause) {
        bool any = false;
        for (int k = 0; k < kI3CTimingLimits; ++k) {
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

void cSetI3CTimingViolationDlg::on_bnCancel_clicked() { reject(); }

void cSetI3CTimingViolationDlg::toggled(int k, bool checked)
{
    edit(k)->setEnabled(checked);
    update();
}

void cSetI3CTimingViolationDlg::on_ckSTAtSU_clicked(bool checked) { toggled(0, checked); }
void cSetI3CTimingViolationDlg::on_ckSTAtHD_clicked(bool checked) { toggled(1, checked); }
void cSetI3CTimingViolationDlg::on_ckDATtSU_clicked(bool checked) { toggled(2, checked); }
void cSetI3CTimingViolationDlg::on_ckDATtHD_clicked(bool checked) { toggled(3, checked); }
void cSetI3CTimingViolationDlg::on_ckSTOtSU_clicked(bool checked) { toggled(4, checked); }
void cSetI3CTimingViolationDlg::on_cktBuf_clicked(bool checked) { toggled(5, checked); }
void cSetI3CTimingViolationDlg::on_cktLow_clicked(bool checked) { toggled(6, checked); }
void cSetI3CTimingViolationDlg::on_cktHigh_clicked(bool checked) { toggled(7, checked); }

void cSetI3CTimingViolationDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    const QRect area(ui->label->mapTo(this, QPoint(0, 0)), ui->label->size());
    const QPixmap picture(QStringLiteral(":/image/res/I3C_Timming.PNG"));
    if (!picture.isNull())
        p.drawPixmap(area, picture);
    p.setPen(m_pen);
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < kI3CTimingLimits; ++k)
        if (checkBox(k)->isChecked())
            p.drawRect(highlightRect(k));
}
