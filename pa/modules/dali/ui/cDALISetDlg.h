#pragma once
// The DALI settings panel: the DALI line's LA channel or the protocol port,
// the bit rate, the polarity (D+, D-) and the threshold, written into the
// module's settings blob.

#include "pa/framework/ui/cCommonSetDlg.h"

namespace Ui { class cDALISetDlg; }

namespace pa::modules::dali {

class cDALIParam;

class cDALISetDlg : public cCommonSetDlg, public PAModuleForm<Ui::cDALISetDlg>
{
    Q_OBJECT
public:
    explicit cDALISetDlg(cDALIParam *param, QWidget *parent = nullptr);

    // The bit rate a panel rate becomes: 1,000 .. 100,000,000 bit/s.
    static quint32 ClampBitRate(qint64 rate);

public slots:
    void SettingOK() override;
    void SettingDefault() override;

public:
    // The channel panel's port choice (connected in the constructor): on the
    // protocol port the polarity is the port's own.
    void on_ch_widget_ext();
    void on_ch_widget_la();

private:
    cDALIParam *m_param;   // the module's, borrowed
};

} // namespace pa::modules::dali
