#pragma once
// cPASaveCSV: the modal report export dialog. It asks how a table (a record
// table, a result list, a logic-analyzer report) is to be written as a text
// or CSV report and hands the answer back in its copy of the options record;
// the caller runs its own writer with it. Accepted only after a successful
// Save: valid ranges, the many-files and overwrite questions answered, an
// existing folder. Remembers the names saved to in the recent group "SaveCSV".

#include "core/base/cPASaveCSVDat.h"

#include <QDialog>

#include <functional>

namespace Ui {
class cPASaveCSV;
}

class cPASaveCSV : public QDialog
{
    Q_OBJECT
public:
    explicit cPASaveCSV(const cPASaveCSVDat &options, QWidget *parent = nullptr);
    ~cPASaveCSV() override;

    // The dialog's record: the caller's copy on opening, the user's choices
    // after an accepted Save.
    cPASaveCSVDat m_SaveDat;

    bool confirmOverwrite() const { return fConfirmOverwrite; }

    // How Browse asks for a file (tests replace it): caption, start name,
    // filters; the chosen name (empty: none) and, in *filter, the chosen filter.
    using FileChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &start,
                                              const QString &filters, QString *filter)>;
    static void setFileChooser(FileChooser chooser);

public slots:
    void UpdateControls();

protected:
    void changeEvent(QEvent *e) override;

private slots:
    void on_bnOK_clicked();
    void on_bnCancel_clicked();
    void on_m_btnBrowse_clicked();
    void on_m_rbSaveAll_clicked();
    void on_m_rbSaveSplit_clicked();
    void on_m_rbSaveRange_clicked();
    void on_m_gbRangeSel_clicked();
    void on_m_gbColSelect_clicked();
    void on_cbFileType_currentIndexChanged(int index);
    void on_ckIncTimestamp_clicked();
    void on_m_ckLimitSize_clicked(bool checked);
    void onSaveNameChanged();

private:
    void fillCursorLists();
    void retranslateTexts();
    void UpdateOptions(bool toRecord);
    bool checkRange(const QString &from, const QString &to, int upper, const char *message);
    void warn(const QString &title, const QString &text);

    Ui::cPASaveCSV *ui;
    bool fConfirmOverwrite = true;
};
