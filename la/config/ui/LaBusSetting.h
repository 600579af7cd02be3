#pragma once
// The bus settings dialog: bus width (2..64) and the channel of every bit
// position, "Quick Setup" (consecutive channels from the most significant)
// or "User Defined", and a swap of the order. OK writes the label row.

#include "la/config/LaBusLayout.h"

#include <QDialog>
#include <QVector>

#include <memory>

class QAction;
class QMenu;
class QPushButton;

namespace Ui {
class LaBusSetting;
}

class LaBusSetting : public QDialog {
    Q_OBJECT
public:
    // The pod count and the Pod B flag do not change what the dialog does.
    LaBusSetting(CHINFO *row, int channelCount, int podCount, bool podBMapping, QWidget *parent = nullptr);
    ~LaBusSetting() override;

    const LaBusLayout &layout() const { return m_bus; }
    QPushButton *channelButton(int position) const;
    QMenu *channelMenu(int position) const;

protected:
    void showEvent(QShowEvent *e) override;

private slots:
    void on_raQuickSetup_clicked();
    void on_raUserDefined_clicked();
    void on_bnAddSignal_clicked();
    void on_bnDelSignal_clicked();
    void on_bnBusHLSwap_clicked();
    void on_ChBtnMenuClicked(QAction *pAction);
    void on_pbOK_clicked();
    void on_pbCancel_clicked();

private:
    void refresh();
    void showChannels();

    std::unique_ptr<Ui::LaBusSetting> ui;
    CHINFO *m_row;
    LaBusLayout m_bus;
    QVector<QPushButton *> m_buttons;   // by position
    QVector<QMenu *> m_menus;
    bool m_shown = false;
};
