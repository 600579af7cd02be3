#pragma once
// The Font Settings dialog of the seven label fonts (core/settings/LabelFonts.h).
//
// FontSettingDlg edits all seven; runFontSettingDialog runs it and, when it is
// accepted, tells the pages through OptionsChangeNotifier (app/OptionsDlg.h)
// with the single id LabelFontsChanged.

#include "core/settings/LabelFonts.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QFont>
#include <QList>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QTableView;

namespace Ui { class FontSettingDlg; }

class FontSettingModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit FontSettingModel(QObject *parent = nullptr);
    ~FontSettingModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void createEditors(QTableView *view);
    void loadEditors();
    void resetEditors();
    void saveEditors();
    QFont fontOfRow(int row) const;

private:
    void showFont(int row, const QFont &font);

    QList<QFontComboBox *> m_family;
    QList<QComboBox *> m_size;
    QList<QCheckBox *> m_bold;
    QList<QCheckBox *> m_italic;
    QString m_path;
};

class FontSettingDlg : public QDialog
{
    Q_OBJECT
public:
    explicit FontSettingDlg(QWidget *parent = nullptr);
    ~FontSettingDlg() override;

    FontSettingModel *model() const { return m_model; }

public slots:
    void on_bnOK_clicked();
    void on_bnCancel_clicked();
    void on_bnDefault_clicked();

private:
    Ui::FontSettingDlg *ui;
    FontSettingModel *m_model = nullptr;
};

// Runs the Font Settings dialog modally. When it is accepted, the list holding
// only LabelFontsChanged is announced through OptionsChangeNotifier (every
// time, whether or not a font changed) and true is returned.
bool runFontSettingDialog(QWidget *parent);
