#pragma once
// The editor of one SPI trigger event: the data line (MOSI, MISO with the
// output delay, dual data), any or a fixed word offset and up to eight
// pattern words of the bus word size (as many as fit 128 bits). It changes
// only its event; the event writes the record.

#include "la/trigger/TrigObj.h"

#include <QList>
#include <QWidget>

#include <memory>

class SPI_TrigObj;
class QLabel;
class QLineEdit;
class cEditValueChecker;

namespace Ui {
class SPI_TrigObjWidget;
}

class SPI_TrigObjWidget : public QWidget, public cTrigObjEditor
{
    Q_OBJECT
public:
    explicit SPI_TrigObjWidget(SPI_TrigObj* event, QWidget* parent = nullptr);
    ~SPI_TrigObjWidget() override;

    QWidget* widget() override { return this; }
    void setEditorVisible(bool visible) override { setVisible(visible); }
    void applyToObject() override { saveToObject(); }
    void resetEditor() override { resetFields(); }
    void refreshFromObject() override { loadFromObject(); }

    void saveToObject();
    void loadFromObject();
    void resetFields();
    void updateRows();
    int width() const { return m_width; }
    QLineEdit* valueEdit(int row) const { return row >= 0 && row < m_edits.size() ? m_edits.at(row) : nullptr; }
    // The first enabled row whose text is not a value of the word size (-1: none).
    int invalidRow() const;

public slots:
    void onSetDataWidth(quint32 i32DataWidth);
    void on_raFixOfs_clicked();
    void on_raAnyOfs_clicked();

private:
    std::unique_ptr<Ui::SPI_TrigObjWidget> ui;
    SPI_TrigObj* m_event;
    cEditValueChecker* m_checker;
    int m_width = -1;
    QList<QLineEdit*> m_edits;
    QList<QLabel*> m_labels;
};
