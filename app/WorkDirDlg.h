#pragma once
// WorkDirSelDlg: picks the working directory (the folder of the last
// environment, the temporary folder and the files the program makes without
// asking): a path field with a browse button, the free space of the local
// disks, and Default, OK and Cancel. selectWorkingDirectory runs it; in the
// initial mode an accepted folder is stored in the options file at once.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class WorkDirSelDlg : public QDialog
{
    Q_OBJECT
public:
    WorkDirSelDlg(const QString &startFolder, QWidget *parent);
    ~WorkDirSelDlg() override;

    QString selectedDirectory() const { return m_accepted; }
    void updateTempDirLabel();
    static QString defaultWorkingDirectory();

    QLineEdit *pathEdit() const { return m_edit; }
    QLabel *tempDirLabel() const { return m_tempDir; }

public slots:
    void on_bnBrowse_clicked();
    void on_bnOK_clicked();
    void on_bnCancel_clicked();
    void on_bnDefault_clicked();

private:
    QLineEdit *m_edit = nullptr;
    QToolButton *m_browse = nullptr;
    QLabel *m_tempDir = nullptr;
    QString m_accepted;
};

// Runs the dialog; the chosen folder, or "" when cancelled.
QString selectWorkingDirectory(const QString &startFolder, QWidget *parent, bool initial);
