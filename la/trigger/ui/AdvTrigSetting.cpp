/*
 * Loads the advanced trigger record from a settings file into the dialog's controls and writes it
 * back when the user presses OK. The constructor splits each stored time into a number and a unit;
 * OK joins them again, normalizes the new record, keeps it and saves it. Cancel changes neither
 * the record nor the file. The units live in m_units in the order minimum, maximum, step, which
 * the edit fields and unit buttons follow.
 */
#include "la/trigger/ui/AdvTrigSetting.h"

#include "ui_AdvTrigSetting.h"

#include "la/trigger/BasicTrigForm.h"

AdvTrigSetting::AdvTrigSetting(QWidget* parent, const QString& path)
    : QDialog(parent), ui(new Ui::AdvTrigSetting), m_path(path)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_record = loadAdvTrigSettings(m_path);
    const qint32 f = m_record.i32Flags;
    ui->gbAdjTimer->setChecked(f & AdvTrigFlag::AdjustTimer);
    ui->gbAdjCounter->setChecked(f & AdvTrigFlag::AdjustCounter);
    ui->ckRandomTime->setChecked(f & AdvTrigFlag::RandomTime);
    ui->ckRandCounter->setChecked(f & AdvTrigFlag::RandomCounter);
    ui->ckManualStop->setChecked(f & AdvTrigFlag::ManualStop);
    // Ranges go in before values, because a spin box clamps setValue to the range in force at that
    // moment.
    ui->spMinCounter->setRange(1, 30000);
    ui->spMaxCounter->setRange(1, 30000);
    ui->spMinCounter->setValue(m_record.i32CountMin);
    ui->spMaxCounter->setValue(m_record.i32CountMax);
    ui->spTimeRandCount->setRange(0, 1000000);
    ui->spCounterRandCount->setRange(0, 1000000);
    ui->spTimeRandCount->setValue(m_record.i32TimeRandCount);
    ui->spCounterRandCount->setValue(m_record.i32CountRandCount);
    QLineEdit* edits[3] = {ui->edMinTime, ui->edMaxTime, ui->edTimeStep};
    const qint64 values[3] = {m_record.i64TimeMin, m_record.i64TimeMax, m_record.i64TimeStep};
    for (int i = 0; i < 3; ++i) {
        qint64 shown = 0;
        advTrigTimeField(values[i], &shown, &m_units[i]);
        edits[i]->setText(QString::number(shown));
    }
    // setChecked does not emit clicked, so the unit captions and enabled states need this explicit
    // first update.
    refresh();
}

// Defined here, where the Ui class is complete, since the unique_ptr must be able to delete it.
AdvTrigSetting::~AdvTrigSetting() = default;

void AdvTrigSetting::refresh()
{
    ui->bnMinTimeUnit->setText(timeUnitName(m_units[0]));
    ui->bnMaxTimeUnit->setText(timeUnitName(m_units[1]));
    ui->bnTimeStepUnit->setText(timeUnitName(m_units[2]));
    ui->lbTimeRand->setEnabled(ui->ckRandomTime->isChecked());
    ui->spTimeRandCount->setEnabled(ui->ckRandomTime->isChecked());
    ui->lbCounterRand->setEnabled(ui->ckRandCounter->isChecked());
    ui->spCounterRandCount->setEnabled(ui->ckRandCounter->isChecked());
}

// Units cycle 1, 2, 3, 4 and back to 1, as 4 % 4 + 1 is 1. The typed digits stay, so they stand
// for a different time after a click.
void AdvTrigSetting::on_bnMinTimeUnit_clicked() { m_units[0] = m_units[0] % 4 + 1; refresh(); }
void AdvTrigSetting::on_bnMaxTimeUnit_clicked() { m_units[1] = m_units[1] % 4 + 1; refresh(); }
void AdvTrigSetting::on_bnTimeStepUnit_clicked() { m_units[2] = m_units[2] % 4 + 1; refresh(); }
void AdvTrigSetting::on_ckRandomTime_clicked() { refresh(); }
void AdvTrigSetting::on_ckRandCounter_clicked() { refresh(); }
void AdvTrigSetting::on_bnCancel_clicked() { reject(); }

void AdvTrigSetting::on_bnOK_clicked()
{
    AdvTrigRecord r;
    r.i32Flags = (ui->gbAdjTimer->isChecked() ? AdvTrigFlag::AdjustTimer : 0)
                 | (ui->gbAdjCounter->isChecked() ? AdvTrigFlag::AdjustCounter : 0)
                 | (ui->ckRandomTime->isChecked() ? AdvTrigFlag::RandomTime : 0)
                 | (ui->ckRandCounter->isChecked() ? AdvTrigFlag::RandomCounter : 0)
                 | (ui->ckManualStop->isChecked() ? AdvTrigFlag::ManualStop : 0);
    r.i32CountMin = ui->spMinCounter->value();
    r.i32CountMax = ui->spMaxCounter->value();
    r.i32TimeRandCount = ui->spTimeRandCount->value();
    r.i32CountRandCount = ui->spCounterRandCount->value();
    r.i64TimeMin = advTrigTimeOf(ui->edMinTime->text(), m_units[0]);
    r.i64TimeMax = advTrigTimeOf(ui->edMaxTime->text(), m_units[1]);
    r.i64TimeStep = advTrigTimeOf(ui->edTimeStep->text(), m_units[2]);
    // Normalized before it is kept, so that record() and the saved file come from the same values.
    advTrigNormalize(r);
    m_record = r;
    saveAdvTrigSettings(m_record, m_path);
    accept();
}
