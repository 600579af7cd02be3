#pragma once
// The advanced trigger settings dialog (reached from the About box): the timer
// and counter adjustments of repeated test captures and "Manual Stop Only",
// stored in "UserEnv_PA.kvr".

#include "la/trigger/AdvTrigSettings.h"

#include <QDialog>

#include <memory>

namespace Ui {
class AdvTrigSetting;
}

class AdvTrigSetting : public QDialog
{
    Q_OBJECT
public:
    // path: the settings file (the user's by default).
    explicit AdvTrigSetting(QWidget* parent = nullptr, const QString& path = advTrigSettingsPath());
    ~AdvTrigSetting() override;

    const AdvTrigRecord& record() const { return m_record; }
    Ui::AdvTrigSetting* form() const { return ui.get(); }

private slots:
    void on_bnMinTimeUnit_clicked();
    void on_bnMaxTimeUnit_clicked();
    void on_bnTimeStepUnit_clicked();
    void on_bnOK_clicked();
    void on_bnCancel_clicked();
    void on_ckRandomTime_clicked();
    void on_ckRandCounter_clicked();

private:
    void refresh();

    std::unique_ptr<Ui::AdvTrigSetting> ui;
    QString m_path;
    int m_units[3] = {1, 1, 1};
    AdvTrigRecord m_record;
};
