// The number boxes of the protocols' filter widgets and setting dialogs on
// the protocol-analyzer page, as a user types into them: a text a box cannot
// mean ("xyz3C" for an address) is refused where the user presses Apply or
// OK, with a message naming the box and the box marked, and nothing of the
// widget is taken; a text it can mean goes through.

#include "page/ribbon/LaToolBar.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/ui/cCommonSetDlg.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "support/PaPageFixture.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// One row drives one test: the bad text is typed into the box and must be refused, then the good
// text must pass. Both suites share the type, and its strings are literals, so the bare pointers
// stay valid for the whole run.
struct FieldCase {
    const char *what;
    qint32 protocol;
    const char *box;       // the line edit's object name (of a combo box: its text)
    const char *bad, *good;
    const char *named;     // the name the refusal gives the box
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FieldCase; a failing case then prints its name instead of raw bytes.
void PrintTo(const FieldCase &c, std::ostream *os) { *os << c.what; }

bool marked(const QLineEdit *box) { return box->palette().color(QPalette::Text) == QColor(255, 0, 0); }

// Returns null when the name is missing or the combo box is not editable, so callers must check
// the result.
QLineEdit *lineEditOf(QWidget *root, const char *name)
{
    if (auto *combo = root->findChild<QComboBox *>(QLatin1String(name)))
        return combo->lineEdit();
    return root->findChild<QLineEdit *>(QLatin1String(name));
}

// Some bad texts are malformed, others well formed but out of range: "400" is hexadecimal 1024,
// above the 10-bit maximum 3FF, and "20" is 32, above the 5-bit PHY maximum 1F.
const FieldCase kFilterCases[] = {
    {"I2C7BitAddress", 100, "m_edAddrValue", "xyz3C", "3C", "7-bit address"},
    {"I2C10BitAddress", 100, "m_edAddrValueEx", "400", "2F0", "10-bit address"},
    {"I2CData", 100, "m_edDataValue", "12 G4", "12 34", "Data"},
    {"CANId", 104, "m_edIDFrom1", "7FFz", "7FF", "ID"},
    {"CANLength", 104, "m_cbLenFrom", "16", "8", "DLC from"},
    {"LINId", 110, "m_edIDValue", "3", "3A", "ID"},
    {"MDIOPhy", 103, "m_edPHYAddr", "20", "1F", "PHY address"},
    {"ModbusAddress", 117, "m_edAddrValue", "1", "01", "Address"},
    {"PMBusCommand", 119, "m_edCmdValue", "1FF", "8B", "Command"},
    {"SMBusCommands", 118, "m_edCmdValue", "08 0Q", "08 09", "Command"},
    {"SPISdi", 101, "m_leSDI", "12 zz", "12, 34", "SDI"},
    {"BissCAddress", 115, "m_edAddrValue", "1x", "1F", "Address"},
};

class PaFieldCheckFilters : public PaPageTestWithParam<FieldCase> {
protected:
    // A fatal failure in startWindow becomes one here, and GoogleTest then skips the test body,
    // which needs the window.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startWindow("{\"seed\": 23}")); }
};

} // namespace

TEST_P(PaFieldCheckFilters, TheHideItemsApplyRefusesATextTheBoxCannotMean)
{
    const FieldCase &c = GetParam();
    PASubWindow *page = openFromStartPage(0);
    ASSERT_TRUE(page);
    if (c.protocol != 100)
        ASSERT_TRUE(pickProtocol(page, quint32(c.protocol)));
    ASSERT_TRUE(page->filterWidget());
    // Looked up after the protocol is picked and only below its filter widget, because protocols
    // reuse names: m_edAddrValue occurs for 100, 115 and 117.
    QLineEdit *box = lineEditOf(page->filterWidget(), c.box);
    ASSERT_TRUE(box) << c.box;
    auto *apply = page->findChild<QPushButton *>(QStringLiteral("m_FilterApply"));
    ASSERT_TRUE(apply);

    KvBoxResponder::enable();
    box->clear();
    // Key events take the path of real typing; setText would bypass an input validator and emit no
    // textEdited.
    QTest::keyClicks(box, QLatin1String(c.bad));
    EXPECT_TRUE(marked(box)) << "red while typed";
    apply->click();
    // Fatal on purpose, since first() below needs a non-empty list.
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    const KvBoxResponder::Asked refusal = KvBoxResponder::asked().first();
    EXPECT_EQ(refusal.title, QStringLiteral("Hide Items"));
    // Only the beginning is compared, for example ID: "7FFz", which leaves the explanation after
    // it free to change.
    EXPECT_TRUE(refusal.text.startsWith(QStringLiteral("%1: \"%2\"").arg(QLatin1String(c.named), QLatin1String(c.bad))))
        << refusal.text.toStdString();
    EXPECT_FALSE(page->IsFilterActive()) << "the filter was applied";
    EXPECT_TRUE(marked(box));

    // A text the box can mean: the filter is applied, no message.
    KvBoxResponder::enable();
    box->clear();
    QTest::keyClicks(box, QLatin1String(c.good));
    EXPECT_FALSE(marked(box));
    apply->click();
    // The refusal above was recorded too, so this relies on the second enable() having started an
    // empty record.
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty()) << KvBoxResponder::asked().value(0).text.toStdString();
    EXPECT_TRUE(page->IsFilterActive());
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Boxes, PaFieldCheckFilters, ::testing::ValuesIn(kFilterCases),
                         [](const ::testing::TestParamInfo<FieldCase> &info) { return std::string(info.param.what); });

namespace {

// The first two bad texts contain the letter O in place of zeros.
const FieldCase kSettingCases[] = {
    {"CANDataRate", 104, "m_DataRateCombo", "5OO000", "500000", "Data rate"},
    {"DALIBitRate", 122, "m_DataRateEdit", "12OO", "1200", "Data rate"},
    {"MCTPSpdmHashCount", 0x01100578, "edSpdm1", "16", "2", "HashCnt (H)"},
};

class PaFieldCheckSettings : public PaPageTestWithParam<FieldCase> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startWindow("{\"seed\": 23}")); }
};

} // namespace

TEST_P(PaFieldCheckSettings, TheProtocolDialogsOkRefusesATextTheBoxCannotMean)
{
    const FieldCase &c = GetParam();
    PASubWindow *page = openFromStartPage(0);
    ASSERT_TRUE(page);
    bool seen = false, stayedOpen = false, closedAfter = false;
    QString refusal;
    // Queued before the click because the dialog blocks in its own event loop; the timer fires
    // inside that loop and plays the user.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<PAProtocolDlg *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        ASSERT_TRUE(dlg->selectProtocol(c.protocol));
        ASSERT_TRUE(dlg->settingWidget());
        // The pointer turns null if the dialog destroys its settings panel, so a wrongly accepted
        // OK is reported below instead of touching a deleted box.
        QPointer<QLineEdit> box = lineEditOf(dlg->settingWidget(), c.box);
        ASSERT_TRUE(box) << c.box;
        seen = true;
        KvBoxResponder::enable();
        box->clear();
        QTest::keyClicks(box, QLatin1String(c.bad));
        auto *ok = dlg->findChild<QPushButton *>(QStringLiteral("okButton"));
        ok->click();
        stayedOpen = dlg->isVisible() && QApplication::activeModalWidget() == dlg;
        // With no message recorded, value(0) yields an empty entry, and the text check after the
        // dialog fails without a crash.
        refusal = KvBoxResponder::asked().value(0).text;
        ASSERT_TRUE(box) << "the dialog closed";
        EXPECT_TRUE(marked(box));
        // Fixed, OK goes through.
        box->clear();
        QTest::keyClicks(box, QLatin1String(c.good));
        ok->click();
        closedAfter = !dlg->isVisible();
        // A dialog still open must be cancelled, or the ribbon click that opened it would never
        // return.
        if (!closedAfter)
            dlg->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
    });
    page->ribbon()->button("bnPaProtocol")->click();
    // A fatal assertion inside the lambda leaves only the lambda, so this flag stops the test when
    // the box was never reached.
    ASSERT_TRUE(seen);
    EXPECT_TRUE(stayedOpen) << "OK took a box it cannot read";
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("%1: \"%2\"").arg(QLatin1String(c.named), QLatin1String(c.bad))))
        << refusal.toStdString();
    EXPECT_TRUE(closedAfter);
    EXPECT_EQ(page->protocolId(), quint32(c.protocol));
}

INSTANTIATE_TEST_SUITE_P(Boxes, PaFieldCheckSettings, ::testing::ValuesIn(kSettingCases),
                         [](const ::testing::TestParamInfo<FieldCase> &info) { return std::string(info.param.what); });
