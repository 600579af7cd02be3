#pragma once
// The in-place editors of the measurement report: a combo box that opens with
// its popup shown and commits on the first choice, and the dialog for a row's
// user-info text.

#include <QDialog>
#include <QStyledItemDelegate>

#include <functional>

class LaMeasReport;
namespace Ui { class LaMeasReport_Description; }

class LaMeasRptItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    LaMeasRptItemDelegate(LaMeasReport *report, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // Whether setEditorData opens the popup (tests switch it off).
    void setOpenPopup(bool on) { m_openPopup = on; }

private slots:
    void on_ComboBoxIndexChanged(int iIndex);

private:
    LaMeasReport *m_report;
    bool m_openPopup = true;
};

class LaMeasReport_Description : public QDialog
{
    Q_OBJECT
public:
    explicit LaMeasReport_Description(const QString &text, QWidget *parent = nullptr);
    ~LaMeasReport_Description() override;
    QString text() const { return m_text; }
    Ui::LaMeasReport_Description *form() const { return ui; }

private slots:
    void on_bnOKCancel_accepted();

private:
    Ui::LaMeasReport_Description *ui;
    QString m_text;
};

// Edits a row's user-info text in the dialog (modal); on acceptance the
// report's row takes the text. `runner` stands in for exec() in tests.
bool editMeasUserInfo(LaMeasReport *report, int row, const QString &text,
                      const std::function<int(QDialog *)> &runner = nullptr);
