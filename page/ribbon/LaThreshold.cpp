#include "page/ribbon/LaThreshold.h"

#include "ui_LaPopupScrollBar.h"
#include "ui_LaThresholdManual.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QPolygon>

#include <algorithm>

namespace {

QRegion roundedMask(const QRect &r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(r), 5, 5);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace

LaPopupScrollBar::LaPopupScrollBar(QWidget *parent) : QWidget(parent), ui(new Ui::LaPopupScrollBar)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMask(roundedMask(rect()));
}

LaPopupScrollBar::~LaPopupScrollBar()
{
    delete ui;
}

double LaPopupScrollBar::valueAt(int position) const
{
    return std::min(m_maximum, position * m_step + m_minimum);
}

QString LaPopupScrollBar::format(double value) const
{
    if (m_precision != 0)
        return m_format.arg(value, 0, 'g', m_precision < 0 ? 6 : m_precision, QLatin1Char('0'));
    return m_format.arg(qint64(value));
}

void LaPopupScrollBar::setupSliders(double maximum, double minimum, double step, double value1, double value2,
                                    int precision, const QString &format, const QString &unit)
{
    m_maximum = maximum;
    m_minimum = minimum;
    m_step = step > 0 ? step : 1;
    m_precision = precision;
    m_format = format;
    m_unit = unit;
    const int n = int((maximum - minimum) / m_step);
    for (QSlider *s : {ui->slSlider, ui->slSlider2}) {
        s->setRange(0, qMax(0, n));
        s->setSingleStep(1);
    }
    // Rounded to the nearest step: 1.6 V at 0.01 V per step is position 760 (the
    // quotient is 759.99... in binary floating point).
    const auto position = [&](double v) { return int(std::clamp((v - minimum) / m_step + 1e-9, -1e9, 1e9)); };
    ui->slSlider->setValue(position(value1));
    ui->slSlider2->setValue(position(value2));
    ui->lbUnit->setText(unit);
    ui->lbUnit2->setText(unit);
    ui->edValue->setText(this->format(value1));
    ui->edValue2->setText(this->format(value2));
}

double LaPopupScrollBar::pod0Value() const
{
    return valueAt(ui->slSlider->value());
}

double LaPopupScrollBar::pod1Value() const
{
    return valueAt(ui->slSlider2->value());
}

QString LaPopupScrollBar::valueText(int pod) const
{
    return pod == 1 ? ui->edValue2->text() : ui->edValue->text();
}

int LaPopupScrollBar::sliderPosition(int pod) const
{
    return pod == 1 ? ui->slSlider2->value() : ui->slSlider->value();
}

void LaPopupScrollBar::setSliderPosition(int pod, int position)
{
    (pod == 1 ? ui->slSlider2 : ui->slSlider)->setValue(position);
}

void LaPopupScrollBar::setSecondPodVisible(bool visible)
{
    for (QWidget *w : {static_cast<QWidget *>(ui->labelPod1), static_cast<QWidget *>(ui->labelPod2),
                       static_cast<QWidget *>(ui->slSlider2), static_cast<QWidget *>(ui->edValue2),
                       static_cast<QWidget *>(ui->lbUnit2)})
        w->setVisible(visible);
    adjustSize();
}

void LaPopupScrollBar::showValue(int pod, int position)
{
    (pod == 1 ? ui->edValue2 : ui->edValue)->setText(format(valueAt(position)));
    emit sig_sliderMoved();
}

void LaPopupScrollBar::on_slSlider_sliderMoved(int position) { showValue(0, position); }
void LaPopupScrollBar::on_slSlider2_sliderMoved(int position) { showValue(1, position); }
void LaPopupScrollBar::on_slSlider_valueChanged(int value) { showValue(0, value); }
void LaPopupScrollBar::on_slSlider2_valueChanged(int value) { showValue(1, value); }

void LaPopupScrollBar::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    hide();
}

void LaPopupScrollBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(200, 229, 255));
}

void LaPopupScrollBar::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    setMask(roundedMask(rect()));
}

// ---------------------------------------------------------------- manual dialog

LaThresholdManual::LaThresholdManual(const LaThresholdRequest &request, QWidget *parent)
    : QDialog(parent), ui(new Ui::LaThresholdManual)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    QLabel *labels[4] = {ui->lbThresA, ui->lbThresB, ui->lbThresC, ui->lbThresD};
    QDoubleSpinBox *boxes[4] = {ui->spThresA, ui->spThresB, ui->spThresC, ui->spThresD};
    for (int i = 0; i < 4; ++i) {
        labels[i]->setText(request.names[i]);
        boxes[i]->setRange(request.minimum, request.maximum);
        boxes[i]->setSingleStep(request.step);
        boxes[i]->setValue(request.values[i]);
        const bool shown = request.rowMask & (1u << i);
        labels[i]->setVisible(shown);
        boxes[i]->setVisible(shown);
    }
    adjustSize();
}

LaThresholdManual::~LaThresholdManual()
{
    delete ui;
}

double LaThresholdManual::thresholdValue(int i) const
{
    switch (i) {
    case 1: return ui->spThresB->value();
    case 2: return ui->spThresC->value();
    case 3: return ui->spThresD->value();
    default: return ui->spThresA->value();
    }
}
