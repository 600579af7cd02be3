/*
 * Asks the user what to do with a file whose loading failed and keeps the answer for the caller.
 * Each button slot stores its choice before accept() closes the dialog, so choice() can be read
 * once the dialog returns. Only the mail choice does more: it builds a mailto URL from the file
 * name and the configured address and passes it to one replaceable opener shared by all dialogs.
 */
#include "widgets/ReportToTavikDlg.h"

#include "core/settings/SettingsPaths.h"

#include "ui_ReportToTavikDlg.h"

#include "core/settings/cKeyFile.h"
#include "platform/Desktop.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

const char kProduct[] = "Pellucast";
const char kVersion[] = "2.2.7";

// The opener is created on first use; the returned reference lets setUrlOpener() replace it for
// every later report.
ReportToTavikDlg::UrlOpener &urlOpener()
{
    static ReportToTavikDlg::UrlOpener opener = [](const QUrl &url) { return platform::openUrl(url); };
    return opener;
}

} // namespace

ReportToTavikDlg::ReportToTavikDlg(const QString &fileName, QWidget *parent)
    : QDialog(parent), ui(new Ui::ReportToTavikDlg), m_fileName(fileName)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->lbProgramName->setText(QLatin1String(kProduct) + QLatin1Char(' ') + tr("Program crashed while loading:"));
    ui->lbFileName->setText(fileName);
    adjustSize();
}

ReportToTavikDlg::~ReportToTavikDlg()
{
    delete ui;
}

void ReportToTavikDlg::setUrlOpener(UrlOpener opener)
{
    // An empty function restores the default, so the stored opener can be called without a check.
    urlOpener() = opener ? std::move(opener) : [](const QUrl &url) { return platform::openUrl(url); };
}

QString ReportToTavikDlg::supportMailAddress()
{
    const QString address = readEnvConfigString(QStringLiteral("SupportMailAddress")).trimmed();
    // The pattern admits no '?', '&' or blank, so the configured text cannot start the query part
    // of the mailto URL.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+$"));
    return plain.match(address).hasMatch() ? address : QString();
}

QUrl ReportToTavikDlg::reportMailUrl(const QString &fileName)
{
    const QString product = QLatin1String(kProduct);
    const QString subject = QStringLiteral("%1 software crash report").arg(product);
    // The file name goes into the last piece only and no further arg() runs over it, so a %1 in
    // the name stays text.
    const QString body = QStringLiteral("Automatic %1 software crash report\r\r").arg(product) +
                         QStringLiteral("Name:\rTEL:\rModel:\rS/N:\rSoftware version: %2\rOS version:\r")
                             .arg(QLatin1String(kVersion)) +
                         QStringLiteral("Description:\r\rPlease also attach your file in attachment: %3").arg(fileName);
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(supportMailAddress());
    QUrlQuery query;
    // Fully encoded values: '&', '#', '=' and '+' in the file name stay text.
    auto encode = [](const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    query.setQueryItems({{QStringLiteral("subject"), encode(subject)}, {QStringLiteral("body"), encode(body)}});
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

void ReportToTavikDlg::on_bnOK_clicked()
{
    m_choice = ReportByMail;
    urlOpener()(reportMailUrl(m_fileName));
    accept();
}

void ReportToTavikDlg::on_bnNoAndRetry_clicked()
{
    m_choice = Retry;
    accept();
}

void ReportToTavikDlg::on_bnNoAndSkip_clicked()
{
    m_choice = Skip;
    accept();
}
