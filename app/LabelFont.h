#pragma once
// The seven user-chosen label fonts of the logic-analyzer displays, one per
// text position, kept as QFont::toString texts in "EnvSettings.kvr" beside the
// options and held in a process-wide cache (GUI thread only).
//
// FontSettingDlg edits all seven; runFontSettingDialog runs it and, when it is
// accepted, tells the pages through OptionsChangeNotifier (app/OptionsDlg.h)
// with the single id LabelFontsChanged.

#include <QAbstractTableModel>
#include <QDialog>
#include <QFont>
#include <QList>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QTableView;

namespace Ui { class FontSettingDlg; }

// The id handed to the pages after the Font Settings dialog was accepted.
constexpr qint32 LabelFontsChanged = 2315920;

constexpr int LabelFontCount = 7;

// Position name of index 0..6 (the key in the options file, untranslated);
// empty outside that range.
QString labelFontPositionName(int index);
// Default font of a position; Arial 9 outside 0..6.
QFont defaultLabelFont(int index);
// Empties the cache and refills it with seven fonts from the options file.
void loadLabelFonts();
// A copy of the cached font of a position (cache reloaded first when it does
// not hold seven fonts); Arial 9 outside 0..6 without touching the cache.
QFont getLabelFont(int index);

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
