#pragma once
// The editor of one PROFIBUS telegram event: the start delimiter (SD1, SD2,
// SD3, SD4 or SC) and, laid out from the frame-kind table, the header bytes
// and data-unit bytes compared (the fields the kind only shows are
// disabled), with the data-unit offset fixed or anywhere. It changes only
// its event; the event writes the record.

#include "la/trigger/protocols/common/ui/TrigEventEditor.h"
#include "la/trigger/protocols/profibus/ProfibusClause.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace Ui {
class ProfiBus_TrigObjWidget;
}

class ProfiBus_TrigObjWidget : public TrigEventEditor
{
    Q_OBJECT
public:
    explicit ProfiBus_TrigObjWidget(ProfiBus_TrigObj* event, QWidget* parent = nullptr);
    ~ProfiBus_TrigObjWidget() override;

    void saveToObject() override;
    void loadFromObject() override;
    void resetFields() override;
    void applyFrameKind(bool reset);
    void relabelFields();

    // Pair k (1..18) of the grid.
    QLineEdit* fieldEdit(int k) const;
    QLabel* fieldLabel(int k) const;
    QComboBox* kindBox() const;
    QCheckBox* anyOffsetBox() const;
    QSpinBox* offsetBox() const;

public slots:
    void on_cbSDSel_currentIndexChanged(int index);
    void on_ckAnyOfs_clicked();
    void on_spOffset_valueChanged(int arg1);

private:
    void bindFieldWidgets();

    std::unique_ptr<Ui::ProfiBus_TrigObjWidget> ui;
    ProfiBus_TrigObj* m_event;
    int m_lastKind = -1;
    bool m_updating = false;
    QLineEdit* m_edits[ProfibusTrig::kMaxFields] = {};
    QLabel* m_labels[ProfibusTrig::kMaxFields] = {};
};
