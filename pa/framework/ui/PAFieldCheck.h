#pragma once
// The check of the number boxes of a protocol's setting dialog or filter
// widget: a form lists each box it reads with the grammar the form reads it
// by and the name the user knows it by. While a listed box is typed in, its
// text is red whenever it cannot be read; problem() answers the first box
// that cannot be read (enabled, and shown within the form), with the box
// marked and given the focus, and the form's values are not taken then.
// An empty box can be read (the form leaves its condition out).

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;
class QWidget;

class PAFieldCheck : public QObject
{
public:
    explicit PAFieldCheck(QObject *parent) : QObject(parent) {}

    // Hexadecimal digits, the value at most `max`.
    void addHex(QLineEdit *box, quint64 max, const QString &name);
    // Up to `count` hexadecimal values of at most `max` each, apart by blanks
    // (or by commas when `commas`).
    void addHexList(QLineEdit *box, quint64 max, int count, const QString &name, bool commas = false);
    // Exactly `digits` hexadecimal digits.
    void addHexDigits(QLineEdit *box, int digits, const QString &name);
    // Pairs of hexadecimal digits, one byte each, up to `count` bytes, blanks between pairs allowed.
    void addHexPairs(QLineEdit *box, int count, const QString &name);
    // A whole decimal number in min..max.
    void addWhole(QLineEdit *box, qint64 min, qint64 max, const QString &name);

    // "<name>: "<text>" is not ...", the box marked; empty when every listed
    // box can be read. A box that is disabled or not shown within `root` is
    // not read and not checked.
    QString problem(const QWidget *root) const;
    // Why a text cannot be read by the rule of a listed box (empty: it can).
    QString faultOf(const QLineEdit *box) const;

private:
    enum Kind { Hex, HexList, HexDigits, HexPairs, Whole };
    struct Field {
        QPointer<QLineEdit> box;
        Kind kind = Hex;
        quint64 max = 0;
        qint64 min = 0;
        int count = 1;
        bool commas = false;
        QString name;
    };
    void add(const Field &f);
    static QString fault(const Field &f, const QString &text);
    static void mark(QLineEdit *box, bool bad);
    QList<Field> m_fields;
};
