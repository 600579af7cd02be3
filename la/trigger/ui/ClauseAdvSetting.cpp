#include "la/trigger/ui/ClauseAdvSetting.h"

#include "ui_ClauseAdvSetting.h"

#include "core/base/Helpers.h"
#include "la/trigger/TimingClock.h"
#include "la/trigger/TrigRecord.h"

#include <QtEndian>

ClauseAdvSetting::ClauseAdvSetting(const quint8* program, int state, quint64 sampleRate, QWidget* parent)
    : QWidget(parent), ui(new Ui::ClauseAdvSetting), m_sampleRate(sampleRate)
{
    ui->setupUi(this);
    m_tickPs = qint32(1000000000000ull / TimingClockOf(sampleRate));
    for (QComboBox* cb : {ui->cbTimer1Cond, ui->cbTimer2Cond}) {
        cb->addItem(QStringLiteral(">="), 2);
        cb->setItemData(0, QColor(34, 177, 36), Qt::ForegroundRole);
        cb->addItem(QStringLiteral("<"), 3);
        cb->setItemData(1, QColor(255, 0, 0), Qt::ForegroundRole);
    }
    load(program, state);
}

ClauseAdvSetting::~ClauseAdvSetting() = default;

QString ClauseAdvSetting::timerText(quint64 ticks, quint64 sampleRate)
{
    const double tickPs = double(qint32(1000000000000ull / TimingClockOf(sampleRate)));
    return formatTimePs(tickPs * double(ticks), 3, false);
}

void ClauseAdvSetting::load(const quint8* program, int state)
{
    if (!program || state < 0 || state > 7)
        return;
    m_loading = true;
    const quint16 w = qFromLittleEndian<quint16>(program + TrigProg::wordA(state));
    auto select = [](QComboBox* cb, int data) {
        const int i = cb->findData(data);
        if (i >= 0)
            cb->setCurrentIndex(i);
    };
    ui->ckTimer1->setChecked(w & 0x2);
    if (w & 0x2)
        select(ui->cbTimer1Cond, w & 3);
    ui->ckTimer2->setChecked(w & 0x8);
    if (w & 0x8)
        select(ui->cbTimer2Cond, (w >> 2) & 3);
    ui->ckRstTimer1->setChecked(w & TrigCtl::StartTimer1);
    ui->ckRstTimer2->setChecked(w & TrigCtl::StartTimer2);
    ui->ckRstCnt1->setChecked(w & TrigCtl::ResetCounter1);
    ui->ckRstCnt2->setChecked(w & TrigCtl::ResetCounter2);
    ui->lbTimer1Time->setText(formatTimePs(double(m_tickPs) * double(qFromLittleEndian<quint64>(program + TrigProg::timer(0))), 3, false));
    ui->lbTimer2Time->setText(formatTimePs(double(m_tickPs) * double(qFromLittleEndian<quint64>(program + TrigProg::timer(1))), 3, false));
    updateEnables();
    m_loading = false;
}

void ClauseAdvSetting::emitUpdate()
{
    if (m_loading)
        return;
    const int t1 = ui->ckTimer1->isChecked() ? ui->cbTimer1Cond->currentData().toInt() : 0;
    const int t2 = ui->ckTimer2->isChecked() ? ui->cbTimer2Cond->currentData().toInt() : 0;
    const int flags = (ui->ckRstCnt1->isChecked() ? 1 : 0) | (ui->ckRstCnt2->isChecked() ? 2 : 0)
                      | (ui->ckRstTimer1->isChecked() ? 4 : 0) | (ui->ckRstTimer2->isChecked() ? 8 : 0);
    emit sigUpdateAdvSetting(t1, t2, flags);
}

void ClauseAdvSetting::updateEnables()
{
    const struct {
        QCheckBox* ck;
        QComboBox* cb;
        QLabel* lb;
    } rows[] = {{ui->ckTimer1, ui->cbTimer1Cond, ui->lbTimer1Time}, {ui->ckTimer2, ui->cbTimer2Cond, ui->lbTimer2Time}};
    for (const auto& r : rows) {
        const bool on = r.ck->isChecked();
        r.cb->setEnabled(on);
        r.lb->setEnabled(on);
        const QColor color = !on ? QColor(128, 128, 128)
                                 : r.cb->currentData().toInt() == 2 ? QColor(34, 177, 36) : QColor(255, 0, 0);
        r.cb->setStyleSheet(QStringLiteral("QComboBox { color: %1; }").arg(color.name()));
    }
}

void ClauseAdvSetting::on_ckTimer1_clicked() { emitUpdate(); updateEnables(); }
void ClauseAdvSetting::on_ckTimer2_clicked() { emitUpdate(); updateEnables(); }
void ClauseAdvSetting::on_cbTimer1Cond_currentIndexChanged(int) { emitUpdate(); updateEnables(); }
void ClauseAdvSetting::on_cbTimer2Cond_currentIndexChanged(int) { emitUpdate(); updateEnables(); }
void ClauseAdvSetting::on_ckRstCnt1_clicked() { emitUpdate(); }
void ClauseAdvSetting::on_ckRstCnt2_clicked() { emitUpdate(); }
void ClauseAdvSetting::on_ckRstTimer1_clicked() { emitUpdate(); }
void ClauseAdvSetting::on_ckRstTimer2_clicked() { emitUpdate(); }
