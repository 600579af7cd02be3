#pragma once
// The LTPI settings dialog: the sampling (latch mode, glitch filter) and
// phase controls, the OEM/vendor field overlay and its file, the trigger
// conditions and frame pattern, the Frame Report's merging and the Tunnel
// Report's presentation and UART decoding, written into the module's
// settings record.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class LTPISetDlg; }

namespace pa::modules::ltpi {

class cLTPIParam;

class LTPISetDlg : public cCommonSetDlg, public PAModuleForm<Ui::LTPISetDlg>
{
    Q_OBJECT
public:
    explicit LTPISetDlg(cLTPIParam *param, QWidget *parent = nullptr);

    // Besides the base's boxes: a pattern byte that is not hexadecimal (or
    // more than 15 of them).
    QString invalidField() override;

public slots:
    void SettingOK() override;
    void SettingDefault() override;
    void OnVendorOpen();
    void OnVendorReload();
    void OnPolarityToggle(bool on);
    void OnChannelSwap(int index);
    void OnLatchModeChanged(int iMode);

private:
    void loadValues();
    QString patternProblem() const;
    cLTPIParam *m_param;   // the module's, borrowed
    bool m_filling = false;
};

// The pattern text parsed into at most 16 bytes (answered: their count):
// hexadecimal bytes ("3C", "0x3c") apart by blanks or commas. A part that is
// not one is passed over; `bad` (when given and empty) takes the first.
int ltpiParsePatternText(const QString &text, quint8 *bytes, QString *bad = nullptr);

} // namespace pa::modules::ltpi
