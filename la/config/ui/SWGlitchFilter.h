#pragma once
// The software glitch filter dialog: the channels to filter and the width
// limit with its unit. exec() is Accepted only when OK found a change; the
// caller then reads fChEnable (channels 0..127), iType and dValue.

#include <QCheckBox>
#include <QDialog>

#include <memory>

class QTabWidget;

namespace Ui {
class SWGlitchFilter;
}

class SWGlitchFilter : public QDialog {
    Q_OBJECT
public:
    explicit SWGlitchFilter(QWidget *parent = nullptr);
    ~SWGlitchFilter() override;

    // Places the boxes for `channelCount` channels from fChEnable, selects the
    // unit and shows the width (the rate is not used).
    void setSettings(int channelCount, qint64 sampleRate);

    int iChCount = 0;
    quint8 fChEnable[256] = {};
    int iType = 0;
    double dValue = 0;

    QCheckBox *channelBox(int i) const { return i >= 0 && i < 256 ? pChBox[i] : nullptr; }
    QTabWidget *deviceTabs() const { return pTabDevice; }

private slots:
    void on_cbType_currentIndexChanged(int index);
    void on_pbClaer_clicked();
    void on_pbSetAll_clicked();
    void on_pbOk_clicked();
    void on_pbCancel_clicked();

private:
    void applyUnitRange(int index);

    std::unique_ptr<Ui::SWGlitchFilter> ui;
    QCheckBox *pChBox[256] = {};
    QTabWidget *pTabDevice = nullptr;
};
