#pragma once
// The Options dialog: all 27 options of the option table as a two-column
// property table with one editor widget per row. Values reach "EnvSettings.kvr"
// and the option cache only on OK. runOptionsDialog runs it and announces the
// ids of the options that changed through OptionsChangeNotifier, which the main
// window connects to the pages' onEnvSettingChanged.

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

class QLabel;
class QSlider;
class QTableView;
class QToolButton;
class QWheelEvent;

namespace Ui { class EnvSettingDlg; }

// "EnvSettings.kvr" in the settings folder; empty without a document folder.
QString optionsFilePath();

// The program-wide hand-over of changed option ids to the open pages. The
// main window connects sig_EnvSettingChanged to a slot that calls
// VirtualSubWindow::onEnvSettingChanged of every page in creation order.
class OptionsChangeNotifier : public QObject
{
    Q_OBJECT
public:
    static OptionsChangeNotifier *instance();
    void announce(const QList<qint32> &ids) { emit sig_EnvSettingChanged(ids); }

signals:
    void sig_EnvSettingChanged(QList<qint32> ids);

private:
    OptionsChangeNotifier() = default;
};

// Editor of number options: a slider with its value label.
class wynEnvSlider : public QWidget
{
    Q_OBJECT
public:
    explicit wynEnvSlider(QWidget *parent = nullptr);
    QSlider *slider() const { return m_slider; }
    QLabel *valueLabel() const { return m_label; }

public slots:
    void UpdateSliderValue(int value);

private:
    QSlider *m_slider;
    QLabel *m_label;
};

// Editor of the folder option: a path label with a browse button.
class wynEnvDirSelector : public QWidget
{
    Q_OBJECT
public:
    explicit wynEnvDirSelector(QWidget *parent = nullptr);
    QLabel *pathLabel() const { return m_label; }
    QString path() const;
    void setPath(const QString &path);

public slots:
    void onBrowseDir();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The label shows the path shortened in the middle ("...") to its width.
    void updateShownPath();

    QLabel *m_label;
    QToolButton *m_button;
    QString m_path;
};

class wynEnvSettingModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit wynEnvSettingModel(QObject *parent = nullptr);
    ~wynEnvSettingModel() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void createEditors(QTableView *view);
    void loadEditors();
    void resetEditors();
    void saveEditors();
    bool isChanged(int row) const;

    QWidget *editor(int row) const { return m_editors.value(row); }
    // The integer an editor shows (check box 1/0, spin value, combo index,
    // slider value); 0 for the folder row.
    int editorValue(int row) const;
    QString folderText() const;

signals:
    void sig_MouseWheel(QWheelEvent *event);

private:
    void showValue(int row, int value);

    QObject *m_lastPressed = nullptr;
    QVector<QWidget *> m_editors;
    QString m_path;
    QVector<int> m_loaded;
    QString m_loadedFolder;
};

class EnvSettingDlg : public QDialog
{
    Q_OBJECT
public:
    explicit EnvSettingDlg(QWidget *parent = nullptr);
    ~EnvSettingDlg() override;

    // Ids 0..26, increasing, whose editor shows another value than loaded.
    QList<qint32> changedOptions() const;
    wynEnvSettingModel *model() const { return m_model; }
    QTableView *tableView() const;

public slots:
    void on_bnOK_clicked();
    void on_bnCancel_clicked();
    void on_bnDefault_clicked();
    void on_WheelEvent(QWheelEvent *pEvent);

private:
    Ui::EnvSettingDlg *ui;
    wynEnvSettingModel *m_model = nullptr;
    QString m_workingDirectory;
};

// Runs the Options dialog modally; when it is accepted and options changed,
// announces their ids through OptionsChangeNotifier. Returns the changed ids
// (empty when cancelled or nothing changed).
QList<qint32> runOptionsDialog(QWidget *parent);
