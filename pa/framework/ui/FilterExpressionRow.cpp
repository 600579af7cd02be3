/*
 * Links a combo box of EtherTypes with a filter expression edit, and sets the edit's help and the
 * status label's text. The constant table feeds the combo, whose item data holds the bare hex
 * digits that the lookup later compares as numbers. A user's pick goes into the edit, and each
 * text change there comes back through the lookup to reselect an item, with index 0 standing for
 * no match.
 */
#include "pa/framework/ui/FilterExpressionRow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {
const EtherTypeQuickSelectRow kRows[] = {
    {"IPv4", "0800"},
    {"ARP", "0806"},
    {"IPv6", "86DD"},
    {"VLAN (802.1Q)", "8100"},
    {"Q-in-Q (802.1ad)", "88A8"},
    {"AVTP (IEEE 1722)", "22F0"},
    {"MSRP (802.1Qat)", "22EA"},
    {"gPTP / PTP (IEEE 1588)", "88F7"},
    {"LLDP", "88CC"},
    {"MVRP", "88F5"},
    {"MACsec (802.1AE)", "88E5"},
    {"R-TAG (802.1CB FRER)", "F1C1"},
    {"Flow control (PAUSE)", "8808"},
    {"Slow protocols (LACP)", "8809"},
    {"EAPoL (802.1X)", "888E"},
    {"MPLS unicast", "8847"},
    {"PROFINET", "8892"},
    {"EtherCAT", "88A4"},
    {"Wake-on-LAN", "0842"},
    {"Loopback (ECTP)", "9000"},
};
} // namespace

const EtherTypeQuickSelectRow *EtherTypeQuickSelect(int *count)
{
    // A null count is allowed; the rows are static, so the caller must not free them.
    if (count)
        *count = int(sizeof(kRows) / sizeof(kRows[0]));
    return kRows;
}

int QuickSelectIndexForText(const QComboBox *combo, const QString &text)
{
    if (!combo)
        return 0;
    QString t = text;
    t.remove(QLatin1Char(' ')).remove(QLatin1Char(','));
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    bool ok = false;
    const uint value = t.toUInt(&ok, 16);
    // A full expression such as "eth.type == 0x22F0" fails to parse as a number and so gives index
    // 0, while "0x22f0" becomes 0x22F0 and finds its item whatever the letter case.
    if (!ok || t.isEmpty())
        return 0;
    // Starts at 1 because item 0 is the prompt, which carries no value.
    for (int i = 1; i < combo->count(); ++i) {
        bool itemOk = false;
        const uint itemValue = combo->itemData(i).toString().toUInt(&itemOk, 16);
        if (itemOk && itemValue == value)
            return i;
    }
    return 0;
}

void FillQuickSelectCombo(QComboBox *combo, QLineEdit *expression)
{
    if (!combo)
        return;
    combo->addItem(QStringLiteral("Quick select..."), QString());
    int n = 0;
    const EtherTypeQuickSelectRow *rows = EtherTypeQuickSelect(&n);
    for (int i = 0; i < n; ++i) {
        const QString value = QString::fromLatin1(rows[i].etherType);
        combo->addItem(QStringLiteral("%1 (0x%2)").arg(QString::fromLatin1(rows[i].name), value), value);
    }
    if (!expression)
        return;
    // activated fires only on a user's choice, not on setCurrentIndex, so reselecting from the
    // text cannot write back into the edit. The pick replaces the whole text; the prompt leaves it
    // alone.
    QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), expression, [combo, expression](int index) {
        if (index > 0)
            expression->setText(combo->itemData(index).toString());
    });
    QObject::connect(expression, &QLineEdit::textChanged, combo, [combo](const QString &text) {
        // Keeps other listeners of the combo from taking this reselection for a change of their
        // own.
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(QuickSelectIndexForText(combo, text));
    });
}

void BuildFilterExpressionHelp(QLineEdit *expression, const QStringList &fieldLines)
{
    if (!expression)
        return;
    expression->setPlaceholderText(QStringLiteral("e.g. eth.type == 0x22F0 && !(avtp.subtype == 2)"));
    const QString tip =
        QStringLiteral("Show only the rows for which the expression is true (ANDed with the boxes above).\n"
                       "Operators: == != < <= > >=  in {a b}  contains   Logic: && || ! ( )   (and / or / not also "
                       "work)\nValues: 42, 0x22F0, 02:00:ac:5e:00:01, 01:02:ab, \"text\"\n\nFields:\n") +
        fieldLines.join(QLatin1Char('\n'));
    expression->setToolTip(tip);
}

void ShowFilterApplyStatus(QLabel *status, const QString &expression, bool accepted, const QString &error)
{
    if (!status)
        return;
    // An accepted empty expression means no filter, so the label is blanked and its colour reset.
    if (accepted && expression.isEmpty()) {
        status->clear();
        status->setStyleSheet(QString());
    } else if (accepted) {
        status->setText(QStringLiteral("Applied."));
        status->setStyleSheet(QStringLiteral("color: #2E7D32;"));
    } else {
        status->setText(QStringLiteral("Not applied: ") + error);
        status->setStyleSheet(QStringLiteral("color: #C62828;"));
    }
}
