/*
 * Converts between a scale position from 0 to 120 and a threshold in millivolts, and keeps slider,
 * progress bar and preset list in step. The progress bar's value is the state that counts: the
 * threshold is read from it, and the slider is then set from it. Each change of the slider's value
 * also emits the widget's own signal.
 */
#include "widgets/cThresWidget.h"
#include "ui_cThresWidget.h"

#include <QEvent>
#include <cmath>
#include <cstdlib>

namespace {
// Presets after the leading "Quick Setup" entry, with their thresholds in mV.
struct ThresholdPreset { const char *text; int mV; };
const ThresholdPreset kPresets[] = {
    {"Vcc 5 V   (Threshold 2.5 V)", 2500},
    {"Vcc 3.3 V (Threshold 1.6 V)", 1600},
    {"Vcc 1.8 V (Threshold 0.9 V)", 900},
};
} // namespace

cThresWidget::cThresWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::cThresWidget)
{
    ui->setupUi(this);
    // The form places its children at fixed positions: keep its whole area.
    setMinimumSize(size());
    ui->m_ThresProgress->setRange(kScaleMin, kScaleMax);
    ui->m_ThresSlider->setRange(kScaleMin, kScaleMax);

    const QSignalBlocker block(ui->m_CBSelectThres);
    ui->m_CBSelectThres->addItem(tr("Quick Setup"));
    for (const ThresholdPreset &p : kPresets)
        ui->m_CBSelectThres->addItem(QString::fromLatin1(p.text));
    ui->m_CBSelectThres->setCurrentIndex(0);

    ui->m_ckSchmitt->hide();
    ui->m_bnSchmitt->hide();
    setThreshold(1600);
}

cThresWidget::~cThresWidget()
{
    delete ui;
}

int cThresWidget::threshold() const
{
    return ui->m_ThresProgress->value() * kStepMv + kOffsetMv;
}

// Inverse of threshold(): 2500 gives (2500 + 6000) / 100 = 85, while 1650 gives 76, which reads
// back as 1600.
int cThresWidget::scaleValueFor(int mV) const
{
    // The value travels as a signed 16-bit quantity; division toward zero.
    return (int(qint16(mV)) - kOffsetMv) / kStepMv;
}

void cThresWidget::updateThresholdText(int mV)
{
    ui->m_ThresProgress->setValue(scaleValueFor(mV));  // ignored when out of range
    const int e = threshold();
    const int h = e / 1000;
    const int hundredths = int(std::lround(std::fabs(e / 1000.0 - h) * 100.0));
    QString text = QStringLiteral("%1.%2V").arg(std::abs(h)).arg(hundredths, 2, 10, QLatin1Char('0'));
    // The sign is added separately because h is 0 between -1 V and 0: -500 gives h = 0, hundredths
    // = 50 and "-0.50V".
    if (e < 0)
        text.prepend(QLatin1Char('-'));
    ui->m_ThresProgress->setFormat(text);
}

void cThresWidget::setThreshold(int mV)
{
    updateThresholdText(mV);
    // The slider copies the bar, not mV: it would clamp an outside value to an end, while the bar
    // keeps its old one.
    ui->m_ThresSlider->setValue(ui->m_ThresProgress->value());
}

void cThresWidget::setPanelEnabled(bool enabled)
{
    ui->m_GPThres->setEnabled(enabled);
    setEnabled(enabled);
}

void cThresWidget::on_m_ThresSlider_valueChanged(int)
{
    // The progress bar already took the value through its direct connection.
    updateThresholdText(threshold());
    emit sig_m_ThresSlider_valueChanged();
}

void cThresWidget::applyPreset(int index)
{
    if (index <= 0 || index > int(sizeof(kPresets) / sizeof(kPresets[0])))
        return;
    updateThresholdText(kPresets[index - 1].mV);
    ui->m_ThresSlider->setValue(ui->m_ThresProgress->value());
    // Returning to the heading entry lets the same preset be chosen again; the nested call with
    // index 0 stops at the check above.
    ui->m_CBSelectThres->setCurrentIndex(0);
}

void cThresWidget::on_m_CBSelectThres_currentIndexChanged(int index)
{
    applyPreset(index);
}

void cThresWidget::on_m_CBSelectThres_activated(int index)
{
    applyPreset(index);
}

void cThresWidget::on_m_bnSchmitt_clicked()
{
}

void cThresWidget::on_m_ckSchmitt_clicked(bool checked)
{
    ui->m_bnSchmitt->setEnabled(checked);
    if (!checked)
        ui->m_bnSchmitt->setText(QStringLiteral("..."));
    // The button's text holds the state; unchecking resets it, so a later check starts unlocked.
    const bool locked = checked && ui->m_bnSchmitt->text() == QLatin1String("ON");
    ui->m_ThresSlider->setEnabled(!locked);
    ui->m_CBSelectThres->setEnabled(!locked);
    ui->m_ThresProgress->setEnabled(!locked);
}

void cThresWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}
