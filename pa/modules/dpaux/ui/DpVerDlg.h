#pragma once
// The DP and eDP version selector of the DP AUX settings: DisplayPort or
// embedded DisplayPort, the version, and from DP 2.0 / eDP 1.5 on the main
// link's channel coding ("DPCD 00108h"). Works on a copy of the settings
// blob's 248-byte version block; SaveChoice gives the block back.

#include <QByteArray>
#include <QWidget>

namespace Ui { class DpVerDlg; }

namespace pa::modules::dpaux {

class DpVerDlg : public QWidget
{
    Q_OBJECT
public:
    // The DP version index an eDP version index shows (eDP 1.2 -> DP 1.2 ...).
    static int DpIndexForEdp(int edpIndex);

    DpVerDlg(const quint8 *block, bool hideCoding, QWidget *parent = nullptr);
    ~DpVerDlg() override;

    void LoadChoice();
    void UpdateControls();
    // The block with the choice written in (set flag 1), the other bytes as they came.
    QByteArray SaveChoice();

signals:
    void sig_SelectDpEdp(bool dp);

private slots:
    void on_rbDpVer_toggled(bool on);
    void on_rbEdpVer_toggled(bool on);
    void on_cbDpVer_currentIndexChanged(int index);
    void on_cbEdpVer_currentIndexChanged(int index);

private:
    Ui::DpVerDlg *ui;
    QByteArray m_block;
    bool m_loading = false;
};

} // namespace pa::modules::dpaux
