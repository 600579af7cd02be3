#pragma once
// The editor of one SPI trigger event: the data line (MOSI, MISO with the
// output delay, dual data), any or a fixed word offset and up to eight
// pattern words of the bus word size (as many as fit 128 bits). It changes
// only its event; the event writes the record.

#include "la/trigger/protocols/common/ui/TrigEventEditor.h"

#include <QList>
#include <QWidget>

#include <memory>

class SPI_TrigObj;
class QLabel;
class QLineEdit;

namespace Ui {
class SPI_TrigObjWidget;
}

class SPI_TrigObjWidget : public TrigEventEditor
{
    Q_OBJECT
public:
    explicit SPI_TrigObjWidget(SPI_TrigObj* event, QWidget* parent = nullptr);
    ~SPI_TrigObjWidget() override;

    void saveToObject() override;
    void loadFromObject() override;
    void resetFields() override;
    void updateRows();
    int width() const { return m_width; }
    QLineEdit* valueEdit(int row) const { return row >= 0 && row < m_edits.size() ? m_edits.at(row) : nullptr; }

public slots:
    void onSetDataWidth(quint32 i32DataWidth);
    void on_raFixOfs_clicked();
    void on_raAnyOfs_clicked();

private:
    std::unique_ptr<Ui::SPI_TrigObjWidget> ui;
    SPI_TrigObj* m_event;
    int m_width = -1;
    QList<QLineEdit*> m_edits;
    QList<QLabel*> m_labels;
};
