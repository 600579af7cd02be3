#pragma once
// The hardware glitch filter dialog: one check box per channel (8 per row) and
// a slider for the width in timing-clock periods (1..7), shown in nanoseconds.
// It edits a copy of the block; after an accepted exec() the caller reads it back.

#include "la/config/GlitchFilter.h"

#include <QCheckBox>
#include <QDialog>
#include <QVector>

#include <memory>

namespace Ui {
class GlitchFilterDlg;
}

class GlitchFilterDlg : public QDialog {
    Q_OBJECT
public:
    GlitchFilterDlg(const GlitchFilterData &block, quint64 timingClockHz, int channelCount, QWidget *parent = nullptr);
    ~GlitchFilterDlg() override;

    GlitchFilterData block() const { return m_block; }
    QCheckBox *channelBox(int i) const { return i >= 0 && i < m_boxes.size() ? m_boxes[i] : nullptr; }

private slots:
    void on_hlFilterValue_valueChanged(int value);
    void on_bnOK_clicked();
    void on_bnCancel_clicked();
    void on_bnClear_clicked();
    void on_bnSetAll_clicked();

private:
    std::unique_ptr<Ui::GlitchFilterDlg> ui;
    GlitchFilterData m_block;
    quint64 m_clock;
    QVector<QCheckBox *> m_boxes;
};
