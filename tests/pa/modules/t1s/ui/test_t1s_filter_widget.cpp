// The 10BASE-T1S filter panel: form -> filter blob -> form, the data text's
// tokens, the expression's status, and boxes that are refused.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/t1s/T1SModule.h"
#include "pa/modules/t1s/ui/XBaseT1SFilterWidget.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <memory>
#include <vector>

using namespace pa::modules::t1s;
namespace FF = T1SFilterField;

namespace {

// One test's protocol context with the filter panel made on it. Tests type into the named boxes,
// call the widget's Filter methods and read the outcome from the filter's blob, so both ends of
// the path are reached through one object.
struct Panel {
    Panel()
    {
        SelectProtocol(&ctx, XBaseT1SProtocolId);
        // The cast gives null if the factory hands back another class. The first test asserts the
        // pointer; the later ones use it directly.
        widget.reset(qobject_cast<XBaseT1SFilterWidget *>(PACreateFilterWidget(32, &ctx, 0)));
    }
    ~Panel()
    {
        // Members are destroyed only after this body has run, so the widget is released by hand;
        // otherwise it would still exist while its module is being closed.
        widget.reset();
        CloseModule(&ctx);
    }
    cXBaseT1SFilter &filter() { return *static_cast<cXBaseT1SFilter *>(ctx.filter); }
    const quint8 *blob() { return filter().Blob(); }
    // findChild gives null when no child has both this name and this type, so the name must match
    // the object name in the form exactly.
    template <class T> T *child(const char *name) { return widget->findChild<T *>(QLatin1String(name)); }
    QLineEdit *edit(const char *name) { return child<QLineEdit>(name); }
    QString status() { return child<QLabel>("m_stExprStatus")->text(); }
    QString expressionField() { return QString::fromLatin1(filter().ExpressionBuffer()); }
    PAModuleCtx ctx;
    std::unique_ptr<XBaseT1SFilterWidget> widget;
};

} // namespace

TEST(T1SFilterWidget, TheRegistryMakesThePanelWithItsForm)
{
    Panel p;
    ASSERT_TRUE(p.widget);
    EXPECT_EQ(p.widget->size(), QSize(313, 414));
    EXPECT_EQ(p.child<QComboBox>("m_cbEtherPreset")->toolTip(),
              QStringLiteral("Quick-load a well-known EtherType into the field on the left"));
    EXPECT_GT(p.child<QComboBox>("m_cbEtherPreset")->count(), 1);
    EXPECT_FALSE(p.edit("m_edExpr")->toolTip().isEmpty());
    for (const char *name : {"m_CK_NotDesAddr", "m_CK_NotSouAddr", "m_CK_NotEther", "m_CK_NotData"})
        EXPECT_EQ(p.child<QCheckBox>(name)->text(), QStringLiteral("Not")) << name;
}

TEST(T1SFilterWidget, DataTextToValuesAndBack)
{
    const struct {
        const char *text;
        std::vector<qint32> values;
    } cases[] = {
        {"1A 2B 3C", {0x1A, 0x2B, 0x3C}},
        {"1a 2b 3c", {0x1A, 0x2B, 0x3C}},
        {"1A 2", {0x1A}},          // a last token of one character is not read
        {"1 2B", {0x01, 0x2B}},    // one character before a blank is
        {"1A2B", {}},              // more than two characters in a row restart the token
        {"1AB 2C", {0x2C}},
        {" 1A", {0x1A}},
        {"08 00", {0x08, 0x00}},
        {"01 02 03 04 05 06 07 08 09 0A", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        qint32 values[FF::MaxDataValues] = {};
        // n counts the values read, not the tokens in the text: the row of ten tokens gives 8.
        const int n = XBaseT1SFilterWidget::QStr2QUI32Buf(QString::fromLatin1(c.text), values);
        // Comparing a vector of just the first n values checks the count and the contents
        // together.
        EXPECT_EQ(std::vector<qint32>(values, values + n), c.values);
    }
    const qint32 values[] = {0x1A, 0x2B, 5};
    // Values are written in upper-case hexadecimal without padding, each followed by a blank. The
    // last blank matters for reading the text again: a single character counts before a blank but
    // not at the very end, so "5 " can be read back where "5" cannot.
    EXPECT_EQ(XBaseT1SFilterWidget::QUI32Buf2QStr(values, 3), QStringLiteral("1A 2B 5 "));
    EXPECT_EQ(XBaseT1SFilterWidget::QUI32Buf2QStr(values, 0), QString());
}

TEST(T1SFilterWidget, ApplyWritesTheBlobAndUpdateShowsIt)
{
    // Two spellings of one address, blanks with capitals and dashes with small letters, must give
    // the same stored number. The source address below uses commas.
    for (const char *entered : {"1A 2B 3C 4D 5E 6F", "1a-2b-3c-4d-5e-6f"}) {
        SCOPED_TRACE(entered);
        Panel p;
        p.edit("m_edDesAddrValue")->setText(QString::fromLatin1(entered));
        p.edit("m_edSouAddrValue")->setText(QStringLiteral("02,00,00,00,00,02"));
        p.child<QCheckBox>("m_CK_NotSouAddr")->setChecked(true);
        p.edit("m_edEtherValue")->setText(QStringLiteral("0800"));
        p.edit("m_edDataValue")->setText(QStringLiteral("45 00"));
        p.child<QCheckBox>("m_CK_NotData")->setChecked(true);
        p.edit("m_edExpr")->setText(QStringLiteral("  udp.port == 30490 "));
        p.widget->FilterApply();
        const quint8 *b = p.blob();
        EXPECT_EQ(PAGetLE<qint32>(b, FF::Enabled), 1);
        EXPECT_EQ(b[FF::DestinationOn], 1);
        // The byte typed first is the most significant of the 48-bit number: 1A ends up in bits 40
        // to 47.
        EXPECT_EQ(PAGetLE<quint64>(b, FF::DestinationValue), 0x1A2B3C4D5E6Full);
        // The "Not" flags of the conditions are read as 32-bit words, while their "On" flags are
        // single bytes.
        EXPECT_EQ(PAGetLE<quint32>(b, FF::DestinationNot), 0u);
        EXPECT_EQ(b[FF::SourceOn], 1);
        EXPECT_EQ(PAGetLE<quint64>(b, FF::SourceValue), 0x020000000002ull);
        EXPECT_EQ(PAGetLE<quint32>(b, FF::SourceNot), 1u);
        EXPECT_EQ(PAGetLE<qint32>(b, FF::EtherTypeValue), 0x0800);
        EXPECT_EQ(b[FF::DataOn], 1);
        EXPECT_EQ(PAGetLE<qint32>(b, FF::DataCount), 2);
        // Each data byte takes a 32-bit entry of its own, so this reads 0x45 alone and not the
        // 0x00 typed after it.
        EXPECT_EQ(PAGetLE<qint32>(b, FF::DataValues), 0x45);
        EXPECT_EQ(PAGetLE<quint32>(b, FF::DataNot), 1u);
        // The blanks typed around the expression are not stored.
        EXPECT_EQ(p.expressionField(), QStringLiteral("udp.port == 30490"));
        EXPECT_NE(p.filter().displayFilter().snapshot(), nullptr);
        EXPECT_EQ(p.status(), QStringLiteral("Applied."));
        EXPECT_FALSE(p.widget->isEdited());

        // A fresh panel on the same filter shows what was stored.
        auto shown = std::unique_ptr<XBaseT1SFilterWidget>(
            qobject_cast<XBaseT1SFilterWidget *>(PACreateFilterWidget(32, &p.ctx, 0)));
        // This panel has had nothing typed into it, so its texts can come only from the filter.
        // Being declared after p, it is destroyed before p closes the module.
        shown->FilterUpdate2UI();
        auto text = [&](const char *name) { return shown->findChild<QLineEdit *>(QLatin1String(name))->text(); };
        EXPECT_EQ(text("m_edDesAddrValue"), QStringLiteral("1A2B3C4D5E6F"));
        // Numbers are shown without leading zeros: 0x020000000002 appears with 11 digits, and
        // 0x0800 as "800".
        EXPECT_EQ(text("m_edSouAddrValue"), QStringLiteral("20000000002"));
        EXPECT_EQ(text("m_edEtherValue"), QStringLiteral("800"));
        EXPECT_EQ(text("m_edDataValue"), QStringLiteral("45 0 "));
        EXPECT_EQ(text("m_edExpr"), QStringLiteral("udp.port == 30490"));
        EXPECT_TRUE(shown->findChild<QCheckBox *>(QStringLiteral("m_CK_NotSouAddr"))->isChecked());
        EXPECT_FALSE(shown->findChild<QCheckBox *>(QStringLiteral("m_CK_NotDesAddr"))->isChecked());
        EXPECT_TRUE(shown->findChild<QCheckBox *>(QStringLiteral("m_CK_NotData"))->isChecked());
    }
}

TEST(T1SFilterWidget, OnlyTheExpressionSwitchesEveryConditionOff)
{
    Panel p;
    p.edit("m_edDesAddrValue")->setText(QStringLiteral("1A2B3C4D5E6F"));
    p.edit("m_edDataValue")->setText(QStringLiteral("08 00"));
    p.widget->FilterApply();
    // Makes sure the condition was really on, so that the zero sum further down shows a change.
    ASSERT_EQ(p.blob()[FF::DestinationOn], 1);
    p.edit("m_edDesAddrValue")->clear();
    p.edit("m_edDataValue")->clear();
    p.edit("m_edExpr")->setText(QStringLiteral("arp"));
    p.widget->FilterApply();
    const quint8 *b = p.blob();
    // The flags are unsigned bytes added as int, so a sum of 0 means that each one is 0.
    EXPECT_EQ(b[FF::DestinationOn] + b[FF::SourceOn] + b[FF::EtherTypeOn] + b[FF::DataOn], 0);
    // The values stay in the blob, unused.
    EXPECT_EQ(PAGetLE<quint64>(b, FF::DestinationValue), 0x1A2B3C4D5E6Full);
    EXPECT_EQ(PAGetLE<qint32>(b, FF::Enabled), 1);
    EXPECT_EQ(p.expressionField(), QStringLiteral("arp"));
}

TEST(T1SFilterWidget, ExpressionsThatFailInstallNothing)
{
    // One case for each way to fail: text that does not parse, text longer than the field, and a
    // character (the euro sign) outside Latin-1.
    const struct {
        QString expression;
        QString status;
    } cases[] = {
        {QStringLiteral("tcp udp"), QStringLiteral("Not applied: Unexpected 'udp'")},
        {QString(300, QLatin1Char('a')), QStringLiteral("Not applied: The expression is too long")},
        {QStringLiteral("ip.src == 1.2.3.4 or eth.type == \u20ac"), QStringLiteral("Not applied: Only Latin-1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expression.toStdString());
        Panel p;
        // A valid expression goes in first, so the checks below show that a failing one also
        // removes its predecessor.
        p.edit("m_edExpr")->setText(QStringLiteral("arp"));
        p.widget->FilterApply();
        ASSERT_NE(p.filter().displayFilter().snapshot(), nullptr);
        // Applying "arp" has switched the filter on. The flag is put back to 0 so that the last
        // check can tell whether the failing apply sets it again.
        PASetLE<qint32>(p.filter().Blob(), FF::Enabled, 0);
        p.edit("m_edExpr")->setText(c.expression);
        p.widget->FilterApply();
        // Only the start of the status is compared; the message may go on after it.
        EXPECT_TRUE(p.status().startsWith(c.status)) << p.status().toStdString();
        EXPECT_EQ(p.filter().displayFilter().snapshot(), nullptr);
        EXPECT_EQ(p.expressionField(), QString());
        EXPECT_EQ(PAGetLE<qint32>(p.blob(), FF::Enabled), 0);   // nothing applied switches it on
    }
}

TEST(T1SFilterWidget, BoxesThatAreNotHexadecimalAreRefused)
{
    // A dash alone is refused because it separates digits but is none itself. Commas, accepted
    // between address bytes, are refused in the data box.
    const struct {
        const char *box;
        const char *text;
        const char *says;
    } cases[] = {
        {"m_edDesAddrValue", "1A 2B 3G", "Destination Address: \"1A 2B 3G\" is not a hexadecimal value"},
        {"m_edSouAddrValue", "-", "Source Address: \"-\" is not a hexadecimal value"},
        {"m_edEtherValue", "IPv4", "EtherType/Length: \"IPv4\" is not a hexadecimal value"},
        {"m_edDataValue", "08,00", "Data: \"08,00\" is not hexadecimal bytes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        Panel p;
        p.edit("m_edDesAddrValue")->setText(QStringLiteral("020000000002"));
        p.widget->FilterApply();
        // A copy of the whole blob after a good apply; a change to any byte by the refused apply
        // shows up in the comparison.
        const std::vector<quint8> before(p.blob(), p.blob() + XBaseT1SFilterBlobSize);
        p.edit(c.box)->setText(QString::fromLatin1(c.text));
        // The expression is valid on purpose: one bad box must hold back the whole form, so "arp"
        // may not be installed either.
        p.edit("m_edExpr")->setText(QStringLiteral("arp"));
        p.widget->FilterApply();
        EXPECT_TRUE(p.status().startsWith(QString::fromLatin1(c.says))) << p.status().toStdString();
        EXPECT_EQ(std::vector<quint8>(p.blob(), p.blob() + XBaseT1SFilterBlobSize), before);
        EXPECT_EQ(p.filter().displayFilter().snapshot(), nullptr);
    }
}

TEST(T1SFilterWidget, ClearThenUpdateShowsEmptyBoxes)
{
    Panel p;
    p.edit("m_edDesAddrValue")->setText(QStringLiteral("1A2B3C4D5E6F"));
    p.child<QCheckBox>("m_CK_NotDesAddr")->setChecked(true);
    p.edit("m_edEtherValue")->setText(QStringLiteral("86DD"));
    p.edit("m_edExpr")->setText(QStringLiteral("ipv6"));
    p.widget->FilterApply();
    p.widget->FilterClear();
    const quint8 *b = p.blob();
    // Clearing leaves the filter enabled, with no condition and no expression in it.
    EXPECT_EQ(PAGetLE<qint32>(b, FF::Enabled), 1);
    EXPECT_EQ(b[FF::DestinationOn] + b[FF::SourceOn] + b[FF::EtherTypeOn] + b[FF::DataOn], 0);
    EXPECT_EQ(p.filter().displayFilter().snapshot(), nullptr);
    EXPECT_EQ(p.expressionField(), QString());
    EXPECT_EQ(p.status(), QString());
    // FilterClear() is judged by the blob, the expression and the status. The boxes are checked
    // only after this call has loaded the cleared blob into the form.
    p.widget->FilterUpdate2UI();
    for (const char *name : {"m_edDesAddrValue", "m_edSouAddrValue", "m_edEtherValue", "m_edDataValue", "m_edExpr"})
        EXPECT_EQ(p.edit(name)->text(), QString()) << name;
    EXPECT_FALSE(p.child<QCheckBox>("m_CK_NotDesAddr")->isChecked());
}
