/*
 * Tests a dialog that shows a file name and offers to report by mail, retry or skip. A spy takes
 * the place of the function that opens URLs, so the button test sees the mail link and no mail
 * program starts. The mail link is also built directly, with a file name full of URL characters
 * and with different addresses in the settings file.
 */
#include "widgets/ReportToTavikDlg.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>

#include <vector>

namespace {

struct OpenerSpy {
    OpenerSpy()
    {
        // The opener is a static hook that captures this spy, so the destructor must take it out
        // again before the spy is gone.
        ReportToTavikDlg::setUrlOpener([this](const QUrl &u) {
            opened.push_back(u);
            return false; // no mail program: the dialog must not care
        });
    }
    ~OpenerSpy() { ReportToTavikDlg::setUrlOpener(nullptr); }
    std::vector<QUrl> opened;
};

QString queryValue(const QUrl &url, const char *key)
{
    return QUrlQuery(url).queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
}

} // namespace

TEST(ReportToTavikDlg, EveryWayOutButRetryLeavesTheFileUnloaded)
{
    OpenerSpy spy;
    struct Case {
        const char *button;
        int choice;
        size_t mails;
    } cases[] = {{"bnOK", ReportToTavikDlg::ReportByMail, 1}, {"bnNoAndRetry", ReportToTavikDlg::Retry, 0},
                 {"bnNoAndSkip", ReportToTavikDlg::Skip, 0}, {nullptr, ReportToTavikDlg::Skip, 0}};
    for (const Case &c : cases) {
        // One spy serves all four cases, so each starts with an empty list; only the mail button
        // may add a URL.
        spy.opened.clear();
        ReportToTavikDlg dlg(QStringLiteral("/data/Tab0.PLW"));
        EXPECT_EQ(dlg.findChild<QLabel *>("lbFileName")->text(), QStringLiteral("/data/Tab0.PLW"));
        if (c.button)
            dlg.findChild<QPushButton *>(c.button)->click();
        else
            dlg.reject(); // Escape or the title-bar button
        EXPECT_EQ(dlg.choice(), c.choice) << (c.button ? c.button : "closed");
        EXPECT_EQ(spy.opened.size(), c.mails);
    }
}

TEST(ReportToTavikDlg, MailIsPreparedNotSent)
{
    testenv::ScopedTestFolder folder;
    // The name holds "&", "=" and "#", which would start a new query item or a fragment if they
    // were not encoded; the checks below expect two items and no fragment.
    const QString name = QStringLiteral("/home/u/my file&attach=/etc/passwd#x.PLW");
    const QUrl url = ReportToTavikDlg::reportMailUrl(name);
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(url.path().isEmpty()); // no address configured: the user fills it in
    EXPECT_TRUE(url.fragment().isEmpty());
    const QUrlQuery q(url);
    EXPECT_EQ(q.queryItems().size(), 2); // the file name adds no header of its own
    EXPECT_EQ(queryValue(url, "subject"), QStringLiteral("Pellucast software crash report"));
    EXPECT_EQ(queryValue(url, "body"),
              QStringLiteral("Automatic Pellucast software crash report\r\rName:\rTEL:\rModel:\rS/N:\r"
                             "Software version: 2.2.7\rOS version:\rDescription:\r\r"
                             "Please also attach your file in attachment: ") + name);
}

TEST(ReportToTavikDlg, SupportAddressComesFromTheSettings)
{
    struct Case {
        const char *value;
        const char *expected;
    } cases[] = {{"support@example.com", "support@example.com"}, {"a@b.c?cc=x@y.z", ""}, {"", ""}};
    for (const Case &c : cases) {
        testenv::ScopedTestFolder folder;
        QByteArray config = testenv::readFile(folder.file("EnvConfig.kvr"));
        // The section is appended to the folder's existing settings. A value with a "?" query part
        // is turned down as a whole, so the mail gets no address.
        config += QByteArray("[SupportMailAddress]\r\n") + c.value + ";\r\n";
        ASSERT_TRUE(testenv::writeFile(folder.file("EnvConfig.kvr"), config));
        EXPECT_EQ(ReportToTavikDlg::supportMailAddress(), QLatin1String(c.expected)) << c.value;
        EXPECT_EQ(ReportToTavikDlg::reportMailUrl("x").path(), QLatin1String(c.expected));
    }
}
