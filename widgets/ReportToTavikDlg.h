#pragma once
// ReportToTavikDlg: shown at start-up before a page file is loaded again whose
// loading did not finish in the previous run. Three choices: report the problem
// by e-mail (the user's mail program opens with a prepared message; nothing is
// sent or attached by the program), retry loading the file, or skip it. Only
// Retry loads the file again; closing the dialog otherwise counts as Skip.

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>

namespace Ui {
class ReportToTavikDlg;
}

class ReportToTavikDlg : public QDialog
{
    Q_OBJECT
public:
    enum Choice { ReportByMail = 0, Retry = 1, Skip = 2 };

    explicit ReportToTavikDlg(const QString &fileName, QWidget *parent = nullptr);
    ~ReportToTavikDlg() override;

    int choice() const { return m_choice; }
    QString fileName() const { return m_fileName; }

    // The prepared report mail. Subject and body are encoded as query values,
    // so nothing in the file name can add mail headers or cut the message.
    static QUrl reportMailUrl(const QString &fileName);
    // The support address: key "SupportMailAddress" of "EnvConfig.kvr" in the
    // current directory; empty (the user fills in the address) when not set or
    // not a plain address.
    static QString supportMailAddress();

    // How the mail URL reaches the desktop (tests replace it); the default is
    // platform::openUrl. Its result is ignored.
    using UrlOpener = std::function<bool(const QUrl &)>;
    static void setUrlOpener(UrlOpener opener);

private slots:
    void on_bnOK_clicked();
    void on_bnNoAndRetry_clicked();
    void on_bnNoAndSkip_clicked();

private:
    Ui::ReportToTavikDlg *ui;
    int m_choice = Skip;
    QString m_fileName;
};
