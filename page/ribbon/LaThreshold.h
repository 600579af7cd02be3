#pragma once
// Two small threshold widgets: the ribbon's popup with one slider per probe pod,
// and the modal dialog with up to four threshold fields in volts. Neither talks
// to the instrument: their owners read the values and apply them.

#include <QDialog>
#include <QString>
#include <QWidget>

namespace Ui {
class LaPopupScrollBar;
class LaThresholdManual;
}

class LaPopupScrollBar : public QWidget
{
    Q_OBJECT
public:
    explicit LaPopupScrollBar(QWidget *parent = nullptr);
    ~LaPopupScrollBar() override;

    // Slider position p stands for min(maximum, minimum + p * step). precision 0:
    // values shown as integers, else the 'g' form with that precision (-1: six digits).
    void setupSliders(double maximum, double minimum, double step, double value1, double value2, int precision,
                      const QString &format, const QString &unit);
    double pod0Value() const;
    double pod1Value() const;
    void setSecondPodVisible(bool visible);
    QString valueText(int pod) const;
    int sliderPosition(int pod) const;
    void setSliderPosition(int pod, int position);

signals:
    void sig_sliderMoved();

public slots:
    void on_slSlider_sliderMoved(int position);
    void on_slSlider2_sliderMoved(int position);
    void on_slSlider_valueChanged(int value);
    void on_slSlider2_valueChanged(int value);

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    double valueAt(int position) const;
    QString format(double value) const;
    void showValue(int pod, int position);

    Ui::LaPopupScrollBar *ui;
    double m_maximum = 6;
    double m_minimum = -6;
    double m_step = 0.01;
    int m_precision = -1;
    QString m_unit;
    QString m_format = QStringLiteral("%1");
};

struct LaThresholdRequest {
    quint32 rowMask = 1;
    QString names[4];
    double values[4] = {0, 0, 0, 0};
    double minimum = -6;
    double maximum = 6;
    double step = 0.01;
};

class LaThresholdManual : public QDialog
{
    Q_OBJECT
public:
    explicit LaThresholdManual(const LaThresholdRequest &request, QWidget *parent = nullptr);
    ~LaThresholdManual() override;
    double thresholdValue(int i) const;

public slots:
    void on_bnOK_clicked() { accept(); }
    void on_bnCancel_clicked() { reject(); }

private:
    Ui::LaThresholdManual *ui;
};
