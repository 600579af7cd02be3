#pragma once
// The fields a UART and a Modbus event editor share: sixteen item fields
// of the line's data width, the item count, the line (Tx or Rx) and the
// bypass of data after a break, moved between the widgets and the event.
// An editor makes it from its form (the same object names in both) and
// keeps the rest of its controls (how items are typed) itself.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QRadioButton>
#include <QSpinBox>

class TrigFieldCheck;
class UART_TrigObj;
class cEditValueChecker;

class SerialEventFields
{
public:
    // The item fields are named for the dialog's OK in `names`.
    template <class Form>
    SerialEventFields(Form* ui, cEditValueChecker* checker, TrigFieldCheck* names)
        : m_checker(checker), m_names(names), m_count(ui->cbDataSize), m_bypass(ui->spBypass), m_bypassOn(ui->cbByPass),
          m_bypassLabel(ui->lbBypass), m_rx(ui->raRx), m_tx(ui->raTx), m_ascii(ui->edDataASCII),
          m_edits{ui->edData,    ui->edData_2,  ui->edData_3,  ui->edData_4,  ui->edData_5,  ui->edData_6,
                  ui->edData_7,  ui->edData_8,  ui->edData_9,  ui->edData_10, ui->edData_11, ui->edData_12,
                  ui->edData_13, ui->edData_14, ui->edData_15, ui->edData_16}
    {
        nameItems();
    }

    // The item counts 1..16 (without running the count's handler), the
    // bypass range.
    void fillLists();
    // Every item field into the checker at the data width (and its name's
    // check at that width).
    void checkItems();
    void setDataWidth(int width);
    int dataWidth() const { return m_width; }
    // Item fields up to the count and the bypass as their switches say;
    // the checker looks at every field again.
    void updateRows(QWidget* editor);
    // Numbers from the item fields or the ASCII text (each character
    // compared through asciiMask) into the event.
    void save(UART_TrigObj& e, bool numbers, quint16 asciiMask) const;
    void load(const UART_TrigObj& e);
    void reset();
    const QList<QLineEdit*>& edits() const { return m_edits; }

private:
    void nameItems();
    cEditValueChecker* m_checker;
    TrigFieldCheck* m_names;
    QComboBox* m_count;
    QSpinBox* m_bypass;
    QCheckBox* m_bypassOn;
    QLabel* m_bypassLabel;
    QRadioButton* m_rx;
    QRadioButton* m_tx;
    QLineEdit* m_ascii;
    QList<QLineEdit*> m_edits;
    int m_width = 8;
};
