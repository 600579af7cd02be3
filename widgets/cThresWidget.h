#pragma once
// cThresWidget: the "Threshold" group of the protocol-analyzer setting dialogs.
// The logic threshold is chosen with a slider in 0.1 V steps from -6.00 V to
// +6.00 V or from a few supply-voltage presets; the value is shown as text in a
// progress bar that mirrors the slider.

#include <QWidget>

namespace Ui { class cThresWidget; }

class cThresWidget : public QWidget
{
    Q_OBJECT
public:
    explicit cThresWidget(QWidget *parent = nullptr);
    ~cThresWidget() override;

    // Threshold in mV: progress value x step + offset.
    int threshold() const;
    // Moves the scale to the value for `mV` (taken as signed 16-bit); a value
    // outside the scale leaves everything as it was.
    void setThreshold(int mV);
    void setPanelEnabled(bool enabled);

    // Rebuilds the voltage text for a requested value (moves the progress bar).
    void updateThresholdText(int mV);

signals:
    void sig_m_ThresSlider_valueChanged();

public slots:
    void on_m_ThresSlider_valueChanged(int value);
    void on_m_CBSelectThres_currentIndexChanged(int index);
    void on_m_CBSelectThres_activated(int index);
    void on_m_bnSchmitt_clicked();
    void on_m_ckSchmitt_clicked(bool checked);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyPreset(int index);
    int scaleValueFor(int mV) const;

    Ui::cThresWidget *ui;
    static constexpr int kScaleMin = 0;
    static constexpr int kScaleMax = 120;
    static constexpr int kOffsetMv = -6000;
    static constexpr int kStepMv = 100;
};
