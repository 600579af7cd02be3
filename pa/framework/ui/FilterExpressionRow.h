#pragma once
// The display-filter expression row of the filter widgets of Ethernet-carrying
// protocols: a quick-select combo box of common EtherTypes beside the
// expression edit, the edit's help text and the applied/not-applied status.

#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;

struct EtherTypeQuickSelectRow {
    const char *name;
    const char *etherType;   // four hexadecimal digits
};
// The 20 quick-select rows, in the order they are offered.
const EtherTypeQuickSelectRow *EtherTypeQuickSelect(int *count);

// Fills the combo box ("Quick select..." then one item per row) and ties it to
// the edit both ways: activating an item writes its value into the edit; a
// changed edit text selects the matching item (or the first one).
void FillQuickSelectCombo(QComboBox *combo, QLineEdit *expression);
// The index of the item whose value equals the text read as a hexadecimal
// number (blanks and commas removed, an optional "0x" dropped); 0 when none.
int QuickSelectIndexForText(const QComboBox *combo, const QString &text);

// Placeholder and tooltip of the expression edit; `fieldLines` are the
// display filter's "field - description" lines.
void BuildFilterExpressionHelp(QLineEdit *expression, const QStringList &fieldLines);

void ShowFilterApplyStatus(QLabel *status, const QString &expression, bool accepted, const QString &error);
