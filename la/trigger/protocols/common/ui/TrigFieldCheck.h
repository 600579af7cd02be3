#pragma once
// The marked-field check of the trigger dialogs and event editors. A form
// lists the boxes whose text it reads, each with the name the user knows it
// by; problem() answers the first enabled box (shown, or shown once its page
// is) whose text cannot be read, with the box marked: its text red and the
// focus in it. A dialog refuses OK with that answer (VirtualClauseTrig_UI::
// acceptProgram), an event editor gives it as its invalidField.
//
// A value box follows the value texts of the system (widgets/ValueText.h):
// "1Fh" hexadecimal, "1010b" binary, X for don't care, a decimal number
// without suffix; it must fit its bit width (cEditValueChecker), and an
// empty box is all don't care. A number box takes a decimal number (whole or
// with a fraction, as the box is declared) within its range. While it is
// typed in, a listed box is red whenever its text cannot be read.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

class TrigFieldCheck : public QObject
{
public:
    explicit TrigFieldCheck(QObject* parent) : QObject(parent) {}

    // A value of `bits` bits.
    void addValue(QLineEdit* box, int bits, const QString& name);
    // One named by its label's text at the time of the check (a form that
    // relabels its boxes).
    void addValue(QLineEdit* box, int bits, const QLabel* label);
    // The width of a value box changed (an address mode, a word size); its
    // mark follows.
    void setBits(QLineEdit* box, int bits);
    // Hexadecimal digits without a suffix (a form that shows bytes as "1F");
    // an empty box reads as 0.
    void addHex(QLineEdit* box, const QString& name);
    // A whole decimal number in min..max; an empty box is refused unless
    // emptyAllowed (the form then reads it as its default).
    void addWhole(QLineEdit* box, qint64 min, qint64 max, const QString& name, bool emptyAllowed = false);
    // A decimal number with or without a fraction in min..max; `shownText`
    // is a text the form itself shows for a value (read back as that value).
    void addNumber(QLineEdit* box, double min, double max, const QString& name, bool emptyAllowed = false,
                   const QString& shownText = QString());

    // The first box that cannot be read: "<name>: "<text>" is not ...", the
    // box marked; empty when every box can be read. A box that is disabled,
    // or hidden within `root` (the form: a page a choice leaves out), is
    // not read and not checked.
    QString problem(const QWidget* root = nullptr) const;

    // The readings the checks use.
    static bool readWhole(const QString& text, qint64* value);
    static bool readNumber(const QString& text, double* value);

private:
    enum Kind { ValueBox, HexBox, WholeBox, NumberBox };
    struct Field {
        QPointer<QLineEdit> box;
        Kind kind = ValueBox;
        int bits = 8;
        double min = 0, max = 0;
        bool emptyAllowed = false;
        QString name;
        QString shownText;
        QPointer<const QLabel> label;   // names the box when set
    };
    void add(const Field& f);
    // Red while the box's text cannot be read by its rule, black when it can.
    void showMark(QLineEdit* box) const;
    // Why the box's text cannot be read (empty: it can).
    static QString fault(const Field& f);
    QList<Field> m_fieldCheck;
};
